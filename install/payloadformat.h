// The fixed numbers and texts of the payload appended to the program file: a header, one
// record plus data per entry, and a 24-byte trailer pointing back at the header. All
// numbers are big-endian, as Qt's data streams write them.
#pragma once

#include <QByteArray>
#include <QString>

namespace PayloadFormat {

// Opens the payload and stands twice in the trailer: 8 bytes, no terminator.
extern const QByteArray s_payloadMarker;
// The property of a virtual entry that carries the real size of the package it describes.
extern const QString s_virtualSizeKey;

constexpr int MarkerSize = 8;
// Marker, entry count (32-bit), total of the entry sizes (64-bit).
constexpr int HeaderSize = MarkerSize + 4 + 8;
// Marker, payload offset (64-bit), marker.
constexpr int TrailerSize = MarkerSize + 8 + MarkerSize;
// The smallest record: name length, size, compressed flag, stored size, property count.
constexpr int MinimumRecordSize = 4 + 8 + 1 + 8 + 4;
// The encoded length of a null string; every other length counts UTF-16 bytes.
constexpr quint32 NullStringLength = 0xFFFFFFFFu;

// Limits on what one table may declare. Bounding by the file's length alone is not enough:
// a damaged multi-gigabyte file could still make the reader allocate without end. The
// writer refuses what the reader would refuse, so every payload it writes reads back.
// A name is a relative path; the longest Windows path has 32,767 UTF-16 units.
constexpr quint32 MaxNameBytes = 65536;
// Property names and values are texts of a package's Property table, far below this.
constexpr quint32 MaxPropertyTextBytes = 1048576;
// A Property table has a few hundred rows.
constexpr quint32 MaxPropertyCount = 65536;
// A suite carries or describes a few hundred files.
constexpr qint32 MaxEntryCount = 65536;

// Entry data moves in chunks of this size; a compressed block must fit into one chunk,
// since the reader decompresses every chunk on its own.
constexpr qint64 ChunkSize = 1048576;
// Files up to this size are candidates for compression.
constexpr qint64 MaxCompressedFileSize = 1048576;
// The trailer is searched for in windows of this size, from the end of the file.
constexpr qint64 SearchWindowSize = 10240;

} // namespace PayloadFormat
