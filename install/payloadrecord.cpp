/*
 * Reads one entry record through RecordDecoder, which reads big-endian numbers and length-prefixed
 * UTF-16 strings from the device and turns every short read or failed check into a message. read()
 * builds a fresh entry and copies it to the caller's only once every field has passed, so a
 * damaged record leaves the caller's entry untouched. write() produces the same layout through
 * QDataStream, whose string encoding (a 32-bit byte count, 0xFFFFFFFF for null, then UTF-16 units)
 * is what readString() expects. fitsLimits() applies the reader's limits before anything is
 * written.
 */
#include "install/payloadrecord.h"

#include "install/payloadformat.h"

#include <QDataStream>
#include <QIODevice>
#include <QMultiMap>
#include <QtEndian>

using namespace PayloadFormat;

namespace {

class RecordDecoder
{
public:
    RecordDecoder(QIODevice &file, QString *error, qint64 fileLength)
        : m_file(file)
        , m_error(error)
        , m_length(fileLength >= 0 ? fileLength : file.size())
    {
    }

    // Counts the bytes left between the device position and the length taken at construction.
    qint64 remaining() const { return m_length - m_file.pos(); }

    bool fail(const QString &reason)
    {
        if (m_error)
            *m_error = reason;
        return false;
    }

    bool readBytes(char *data, qint64 count, const char *what)
    {
        if (m_file.read(data, count) != count)
            return fail(QStringLiteral("the file ends inside the %1").arg(QLatin1String(what)));
        return true;
    }

    template <typename T>
    bool readNumber(T &value, const char *what)
    {
        char raw[sizeof(T)];
        if (!readBytes(raw, sizeof(T), what))
            return false;
        value = qFromBigEndian<T>(raw);
        return true;
    }

    bool readString(QString &text, const char *what, quint32 maxBytes)
    {
        quint32 length = 0;
        if (!readNumber(length, what))
            return false;
        if (length == NullStringLength) {
            text = QString();
            return true;
        }
        // UTF-16 units take two bytes each, so an odd count cannot be a string.
        if (length % 2 != 0)
            return fail(QStringLiteral("the %1 has an odd byte count (%2)").arg(QLatin1String(what)).arg(length));
        // Checked before the rest of the file: a huge file must not make a huge string.
        if (length > maxBytes)
            return fail(QStringLiteral("the %1 is longer (%2 bytes) than the limit of %3 bytes")
                            .arg(QLatin1String(what))
                            .arg(length)
                            .arg(maxBytes));
        // Keeps the text from being resized for bytes the file cannot hold.
        if (qint64(length) > remaining())
            return fail(QStringLiteral("the %1 is longer (%2 bytes) than the rest of the file")
                            .arg(QLatin1String(what))
                            .arg(length));
        // Read straight into the text and turned into host order in place.
        text.resize(int(length / 2));
        if (!readBytes(reinterpret_cast<char *>(text.data()), length, what))
            return false;
        // Converts the length / 2 units in place: a two-unit name arrives with length 4 and has
        // resized the text to 2 units.
        qFromBigEndian<quint16>(text.constData(), length / 2, text.data());
        return true;
    }

private:
    QIODevice &m_file;
    QString *m_error;
    // Asking a file for its size costs a system call; the length is taken once.
    qint64 m_length;
};

} // namespace

bool PayloadRecord::read(QIODevice &file, PayloadFileEntry &entry, QString *error, qint64 fileLength)
{
    RecordDecoder decoder(file, error, fileLength);
    // A record needs at least 25 bytes, the five fixed-size fields, even with an empty name and no
    // properties.
    if (decoder.remaining() < MinimumRecordSize)
        return decoder.fail(QStringLiteral("the file ends inside the record"));

    // Filled apart from entry and copied over it only at the end, so on failure the caller's entry
    // is unchanged.
    PayloadFileEntry read;
    if (!decoder.readString(read.name, "name", MaxNameBytes))
        return false;
    if (!decoder.readNumber(read.size, "size"))
        return false;
    if (read.size < 0)
        return decoder.fail(QStringLiteral("the size is negative (%1)").arg(read.size));
    quint8 compressed = 0;
    if (!decoder.readNumber(compressed, "compressed flag"))
        return false;
    // Any nonzero byte counts as compressed.
    read.compressed = compressed != 0;
    if (!decoder.readNumber(read.storedSize, "stored size"))
        return false;
    if (read.storedSize < 0)
        return decoder.fail(QStringLiteral("the stored size is negative (%1)").arg(read.storedSize));

    quint32 pairCount = 0;
    if (!decoder.readNumber(pairCount, "property count"))
        return false;
    if (pairCount > MaxPropertyCount)
        return decoder.fail(
            QStringLiteral("the property count (%1) exceeds the limit of %2").arg(pairCount).arg(MaxPropertyCount));
    // Each pair needs two string lengths at least.
    if (qint64(pairCount) * 8 > decoder.remaining())
        return decoder.fail(QStringLiteral("the property count (%1) exceeds the rest of the file").arg(pairCount));
    // A multi-map, so that a key appearing twice keeps both of its values.
    QMultiMap<QString, QString> properties;
    for (quint32 pair = 0; pair < pairCount; ++pair) {
        QString key;
        QString value;
        if (!decoder.readString(key, "property name", MaxPropertyTextBytes)
            || !decoder.readString(value, "property value", MaxPropertyTextBytes))
            return false;
        properties.insert(key, value);
    }
    read.properties = properties;

    // The data starts right after the last property, so its offset is the current position.
    read.offset = file.pos();
    if (read.storedSize > decoder.remaining())
        return decoder.fail(QStringLiteral("its data (%1 bytes) runs past the end of the file").arg(read.storedSize));

    // The size alone decides this: any record whose size is zero reads back as virtual.
    read.isVirtual = read.size == 0;
    if (read.isVirtual && read.properties.contains(s_virtualSizeKey)) {
        bool parsed = false;
        // Only a base-10 number is taken; otherwise virtualSize stays 0. The key is removed either
        // way, so callers never see it among the package properties.
        const qint64 virtualSize = read.properties.value(s_virtualSizeKey).toLongLong(&parsed, 10);
        if (parsed)
            read.virtualSize = virtualSize;
        read.properties.remove(s_virtualSizeKey);
    }

    entry = read;
    return true;
}

bool PayloadRecord::fitsLimits(const PayloadFileEntry &entry, QString *error)
{
    const auto over = [error](const QString &reason) {
        if (error)
            *error = reason;
        return false;
    };
    // A string is stored as two bytes per UTF-16 unit.
    if (qint64(entry.name.size()) * 2 > MaxNameBytes)
        return over(QStringLiteral("the name is longer (%1 bytes) than the limit of %2 bytes")
                        .arg(qint64(entry.name.size()) * 2)
                        .arg(MaxNameBytes));
    // Counts every stored pair, duplicates included, the same way the reader counts pairs.
    if (quint64(entry.properties.size()) > MaxPropertyCount)
        return over(QStringLiteral("the property count (%1) exceeds the limit of %2")
                        .arg(entry.properties.size())
                        .arg(MaxPropertyCount));
    for (auto it = entry.properties.constBegin(); it != entry.properties.constEnd(); ++it) {
        for (const QString &text : {it.key(), it.value()}) {
            // Checks key and value alike; the key is cut to 80 characters in the message, so a
            // huge key does not make a huge message.
            if (qint64(text.size()) * 2 > MaxPropertyTextBytes)
                return over(QStringLiteral("the property %1 is longer (%2 bytes) than the limit of %3 bytes")
                                .arg(it.key().left(80))
                                .arg(qint64(text.size()) * 2)
                                .arg(MaxPropertyTextBytes));
        }
    }
    return true;
}

bool PayloadRecord::write(QIODevice &file, const PayloadFileEntry &entry)
{
    QDataStream out(&file);
    // Fixes the stream version and byte order, so the encoding does not depend on the stream's
    // defaults.
    out.setVersion(QDataStream::Qt_5_15);
    out.setByteOrder(QDataStream::BigEndian);
    out << entry.name << qint64(entry.size) << quint8(entry.compressed ? 1 : 0) << qint64(entry.storedSize);
    out << quint32(entry.properties.size());
    for (auto it = entry.properties.constEnd(); it != entry.properties.constBegin();) {
        --it;
        out << it.key() << it.value();
    }
    // A device that refused any write leaves the stream in a failed status, which is reported as
    // false.
    return out.status() == QDataStream::Ok;
}
