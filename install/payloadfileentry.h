// One entry of the payload table: a file carried in the payload, or a virtual entry that
// only describes a package the program obtains elsewhere.
#pragma once

#include <QMap>
#include <QString>

struct PayloadFileEntry
{
    // Relative to the payload root, "/" separated ("support/customerExperience.dll").
    QString name;
    // The file's length; 0 marks a virtual entry.
    qint64 size = -1;
    // The number of data bytes stored after the record.
    qint64 storedSize = -1;
    // Absolute file offset of the entry's first data byte.
    qint64 offset = -1;
    // The real size of a virtual entry, when its virtual-size property could be read.
    qint64 virtualSize = 0;
    // Package properties (a package's Property table, or the file's "ProductVersion").
    // Duplicate keys read from a payload are kept.
    QMap<QString, QString> properties;
    bool isVirtual = false;
    // The data is one compressed block (qCompress).
    bool compressed = false;
};
