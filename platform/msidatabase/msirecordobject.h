// The object behind a record handle: fields 1..count and field 0 (the format template),
// each null, an integer, a text or a stream, with the Windows Installer's conversions
// between them.
#pragma once

#include "platform/msidatabase/msihandletable.h"

#include <QByteArray>
#include <QString>

#include <vector>

namespace Platform {

class MsiRecordObject : public MsiObject
{
public:
    enum class Kind { Null, Integer, Text, Stream };

    // The most fields a record can hold.
    static constexpr UINT maximumFieldCount = 65535;

    explicit MsiRecordObject(UINT fieldCount);

    UINT fieldCount() const;
    bool hasField(UINT field) const; // 0..fieldCount
    Kind kind(UINT field) const;     // Null beyond the count

    // MSI_NULL_INTEGER for null fields, streams and texts that are not integers.
    int integer(UINT field) const;
    // Integers as decimal text; null fields and streams give an empty text.
    QString text(UINT field) const;
    QByteArray stream(UINT field) const;

    // False for a field beyond the count. An empty text and MSI_NULL_INTEGER make the
    // field null.
    bool setInteger(UINT field, int value);
    bool setText(UINT field, const QString &text);
    bool setStream(UINT field, const QByteArray &data);

    // Reads the next piece of a stream field, as MsiRecordReadStream.
    UINT readStream(UINT field, char *buffer, DWORD *bufferBytes);

    // The text of MsiFormatRecordW without an installer session.
    QString format() const;

private:
    struct Field
    {
        Kind kind = Kind::Null;
        int integer = 0;
        QString text;
        QByteArray data;
        int readPosition = 0;
    };

    QString expandTemplate(const QString &pattern) const;

    std::vector<Field> m_fields;
};

} // namespace Platform
