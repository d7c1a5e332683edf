/*
 * Reads the payload table: checks the header at the given offset, then reads each record with
 * PayloadRecord::read and seeks past its data to the next record. Every failure goes through
 * fail(), which stores the reason for errorString(). read() clears that reason when it starts, so
 * an earlier failure is never reported again.
 */
#include "install/payloadtable.h"

#include "install/payloadformat.h"
#include "install/payloadlogline.h"
#include "install/payloadrecord.h"

#include <QDebug>
#include <QIODevice>
#include <QtEndian>

using namespace PayloadFormat;

bool PayloadTable::read(QIODevice &file, qint64 payloadOffset, QList<PayloadFileEntry> &table)
{
    m_errorString.clear();
    const qint64 length = file.size();
    // The header's 20 bytes must fit between the offset and the end: in a 100-byte file, offsets
    // above 80 are refused.
    if (payloadOffset < 0 || payloadOffset > length - HeaderSize || !file.seek(payloadOffset))
        return fail(QStringLiteral("the payload offset %1 lies outside the file").arg(payloadOffset));

    const QByteArray header = file.read(HeaderSize);
    if (header.size() != HeaderSize)
        return fail(QStringLiteral("the file ends inside the payload header"));
    if (header.left(MarkerSize) != s_payloadMarker)
        return fail(QStringLiteral("no payload marker at offset %1").arg(payloadOffset));

    // The header's total of all entry sizes is not needed for reading.
    const qint32 count = qFromBigEndian<qint32>(header.constData() + MarkerSize);
    qDebug() << "Found" << count << "files";
    // A zero or negative count yields an empty table without an error.
    if (count <= 0)
        return true;
    if (count > MaxEntryCount)
        return fail(QStringLiteral("the entry count %1 exceeds the limit of %2 entries").arg(count).arg(MaxEntryCount));
    const qint64 roomForRecords = length - payloadOffset - HeaderSize;
    // Each record takes at least 25 bytes: 1,000 bytes after the header allow at most 40 entries.
    if (qint64(count) > roomForRecords / MinimumRecordSize)
        return fail(QStringLiteral("the entry count %1 does not fit into the %2 bytes after the header")
                        .arg(count)
                        .arg(roomForRecords));

    PayloadLogLine logLine;
    for (qint32 index = 0; index < count; ++index) {
        PayloadFileEntry entry;
        QString reason;
        if (!PayloadRecord::read(file, entry, &reason, length))
            return fail(QStringLiteral("entry %1 of %2 is damaged: %3").arg(index).arg(count).arg(reason));
        // Only entries carrying data are logged; virtual and empty entries are still appended.
        if (entry.size > 0 && entry.storedSize > 0)
            logLine.logTableEntry(entry);
        table.append(entry);
        // The record was checked to end inside the file: stepping over its data is a jump.
        if (!file.seek(entry.offset + entry.storedSize))
            return fail(QStringLiteral("cannot step over the data of entry %1 (%2)").arg(index).arg(entry.name));
    }
    return true;
}

bool PayloadTable::fail(const QString &reason)
{
    m_errorString = reason;
    return false;
}
