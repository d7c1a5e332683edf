/*
 * Keeps a record's fields in a vector one longer than the field count, so index 0 is the template
 * field and indexes 1..count hold the data, while reads beyond it give null and writes beyond it
 * fail. Each setter resets the field to a default Field before filling it, so no earlier kind,
 * text or read position survives. The getters convert between integers and texts the way the
 * Windows Installer does. readStream hands a stream field out in pieces, advancing that field's
 * own read position. format builds a template when field 0 is empty, then expands its bracketed
 * field references through text.
 */
#include "platform/msidatabase/msirecordobject.h"

#include <algorithm>
#include <cstring>

namespace Platform {

namespace {

// The Windows Installer reads a text as an integer only when all of it is one.
bool parseInteger(const QString &text, int *value)
{
    if (text.isEmpty())
        return false;
    // A single leading minus is allowed, and start skips it so the digit check covers the rest;
    // "-" alone leaves nothing after it and is rejected at once.
    const int start = text.at(0) == QLatin1Char('-') ? 1 : 0;
    if (start == text.size())
        return false;
    // Only ASCII digits pass, so texts such as "+5", " 5" or "5x" are rejected before toInt ever
    // sees them.
    for (int i = start; i < text.size(); ++i) {
        if (text.at(i) < QLatin1Char('0') || text.at(i) > QLatin1Char('9'))
            return false;
    }
    bool ok = false;
    // toInt still fails on digit strings outside int's range, such as "99999999999".
    const int parsed = text.toInt(&ok);
    // MSI_NULL_INTEGER marks a null field, so a text spelling exactly that value does not count as
    // an integer.
    if (!ok || parsed == MSI_NULL_INTEGER)
        return false;
    *value = parsed;
    return true;
}

} // namespace

// Counts above maximumFieldCount are clamped, and one extra slot holds field 0: MsiRecordObject(3)
// makes four fields, all of them null.
MsiRecordObject::MsiRecordObject(UINT fieldCount)
    : m_fields(size_t(std::min(fieldCount, maximumFieldCount)) + 1)
{
}

UINT MsiRecordObject::fieldCount() const
{
    return UINT(m_fields.size() - 1);
}

bool MsiRecordObject::hasField(UINT field) const
{
    // Field 0 always exists, because the vector holds at least one element.
    return field < m_fields.size();
}

MsiRecordObject::Kind MsiRecordObject::kind(UINT field) const
{
    return hasField(field) ? m_fields[field].kind : Kind::Null;
}

int MsiRecordObject::integer(UINT field) const
{
    switch (kind(field)) {
    case Kind::Integer:
        return m_fields[field].integer;
    case Kind::Text: {
        int value = 0;
        // A text field reads as an integer only when parseInteger accepts all of it: "42" gives
        // 42, while "42a" gives MSI_NULL_INTEGER.
        return parseInteger(m_fields[field].text, &value) ? value : MSI_NULL_INTEGER;
    }
    case Kind::Null:
    case Kind::Stream:
        break;
    }
    return MSI_NULL_INTEGER;
}

QString MsiRecordObject::text(UINT field) const
{
    switch (kind(field)) {
    case Kind::Integer:
        return QString::number(m_fields[field].integer);
    case Kind::Text:
        return m_fields[field].text;
    case Kind::Null:
    case Kind::Stream:
        break;
    }
    return QString();
}

QByteArray MsiRecordObject::stream(UINT field) const
{
    return kind(field) == Kind::Stream ? m_fields[field].data : QByteArray();
}

bool MsiRecordObject::setInteger(UINT field, int value)
{
    if (!hasField(field))
        return false;
    Field &f = m_fields[field];
    // Resetting first clears any text, data and readPosition left behind by the field's earlier
    // kind.
    f = Field();
    // Storing MSI_NULL_INTEGER leaves the field null rather than making it an integer.
    if (value != MSI_NULL_INTEGER) {
        f.kind = Kind::Integer;
        f.integer = value;
    }
    return true;
}

bool MsiRecordObject::setText(UINT field, const QString &text)
{
    if (!hasField(field))
        return false;
    Field &f = m_fields[field];
    f = Field();
    if (!text.isEmpty()) {
        f.kind = Kind::Text;
        f.text = text;
    }
    return true;
}

bool MsiRecordObject::setStream(UINT field, const QByteArray &data)
{
    if (!hasField(field))
        return false;
    Field &f = m_fields[field];
    f = Field();
    // Unlike the other setters, an empty array still makes a stream field, and the reset also
    // rewinds its read position to 0.
    f.kind = Kind::Stream;
    f.data = data;
    return true;
}

UINT MsiRecordObject::readStream(UINT field, char *buffer, DWORD *bufferBytes)
{
    if (!hasField(field) || !bufferBytes)
        return ERROR_INVALID_PARAMETER;
    Field &f = m_fields[field];
    // A null field reads as an empty stream rather than as an error.
    if (f.kind == Kind::Null) {
        *bufferBytes = 0;
        return ERROR_SUCCESS;
    }
    if (f.kind != Kind::Stream)
        return ERROR_INVALID_DATATYPE;
    // Without a buffer the call reports the whole stream size, not the bytes that remain, and
    // leaves the read position where it is.
    if (!buffer) {
        *bufferBytes = DWORD(f.data.size());
        return ERROR_SUCCESS;
    }
    // Copies at most what is left after readPosition: with 10 bytes, position 6 and an 8-byte
    // buffer, count is 4; once the stream is used up, count is 0.
    const int count = int(std::min<qint64>(*bufferBytes, f.data.size() - f.readPosition));
    std::memcpy(buffer, f.data.constData() + f.readPosition, size_t(count));
    f.readPosition += count;
    *bufferBytes = DWORD(count);
    return ERROR_SUCCESS;
}

QString MsiRecordObject::format() const
{
    QString pattern = text(0);
    if (pattern.isEmpty()) {
        // With no template every field is listed as "n: [n] ", so two fields give "1: [1] 2: [2] "
        // before expansion.
        for (UINT field = 1; field <= fieldCount(); ++field)
            pattern += QStringLiteral("%1: [%1] ").arg(field);
    }
    return expandTemplate(pattern);
}

QString MsiRecordObject::expandTemplate(const QString &pattern) const
{
    QString result;
    int i = 0;
    while (i < pattern.size()) {
        const QChar c = pattern.at(i);
        if (c != QLatin1Char('[')) {
            result += c;
            ++i;
            continue;
        }
        // "[\x]": the character x, even when it is a bracket.
        if (i + 3 < pattern.size() && pattern.at(i + 1) == QLatin1Char('\\')
            && pattern.at(i + 3) == QLatin1Char(']')) {
            result += pattern.at(i + 2);
            i += 4;
            continue;
        }
        // Any other bracket runs to the next ']', and an unclosed '[' copies the rest of the
        // pattern literally.
        const int close = pattern.indexOf(QLatin1Char(']'), i + 1);
        if (close < 0) {
            result += pattern.mid(i);
            break;
        }
        const QString inner = pattern.mid(i + 1, close - i - 1);
        int field = 0;
        // A non-negative number names a field, so "[2]" becomes text(2), and a number beyond the
        // count gives empty text because kind reports Null; "[~]" becomes a NUL character.
        if (parseInteger(inner, &field) && field >= 0)
            result += text(UINT(field));
        else if (inner == QLatin1String("~"))
            result += QChar(0);
        else
            result += pattern.mid(i, close - i + 1); // a property: needs an installer session
        i = close + 1;
    }
    return result;
}

} // namespace Platform
