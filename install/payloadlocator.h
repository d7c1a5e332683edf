// Finds the payload of a program file from its trailer: two markers 16 bytes apart with
// the payload's offset between them, searched for from the end of the file so that data
// appended after the payload (a code signature's certificate table) does not hide it.
#pragma once

#include <QtGlobal>

class QIODevice;

class PayloadLocator
{
public:
    // The absolute offset of the payload's header as the trailer gives it, or -1 when the
    // file has no trailer. The device must be open for reading and seekable.
    static qint64 locate(QIODevice &file);
};
