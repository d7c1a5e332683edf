// Encodes and decodes the record that opens every payload entry: name, size, compressed
// flag, stored size and properties, in Qt's data-stream encoding.
#pragma once

#include "install/payloadfileentry.h"

#include <QtGlobal>

class QIODevice;
class QString;

class PayloadRecord
{
public:
    // Reads the record at the device's position into entry and leaves the position at the
    // entry's first data byte (its offset). Every length is checked against the format's
    // limits and the rest of the file before anything is read or allocated, so a damaged
    // record fails at once; error then says what is wrong. A caller that reads many
    // records passes the file's length, which is then not asked of the file each time.
    static bool read(QIODevice &file, PayloadFileEntry &entry, QString *error, qint64 fileLength = -1);

    // Whether read() would accept the record of entry: its name and property texts and
    // its property count stay within the format's limits. error then says what is over.
    static bool fitsLimits(const PayloadFileEntry &entry, QString *error);

    // Writes the record of entry at the device's position; properties go out in descending
    // order of their keys. False when the device refused a write.
    static bool write(QIODevice &file, const PayloadFileEntry &entry);
};
