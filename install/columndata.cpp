/*
 * Converts a typed column value to text and orders two values, first by column type and then
 * within the type.
 */
#include "install/columndata.h"

#include "platform/windefs.h"

#include <algorithm>

ColumnData::ColumnData() = default;

ColumnData::ColumnData(const ColumnDef &definition)
    : m_definition(definition)
{
}

ColumnData::~ColumnData() = default;

std::wstring ColumnData::toString() const
{
    switch (m_definition.type()) {
    case ColumnDef::String:
        return m_stringValue;
    case ColumnDef::Integer:
        return std::to_wstring(m_intValue);
    case ColumnDef::Binary:
    case ColumnDef::Object:
        return L"?";
    case ColumnDef::Unknown:
        break;
    }
    return std::wstring();
}

int ColumnData::compare(const ColumnData &other) const
{
    // Values of different types sort by the enum's order: String, Integer, Binary, Object,
    // Unknown.
    if (m_definition.type() != other.m_definition.type())
        return m_definition.type() < other.m_definition.type() ? -1 : 1;
    switch (m_definition.type()) {
    case ColumnDef::String:
        // wchar_t is 32-bit here; the Windows Installer orders by UTF-16 code units.
        return Platform::toUtf16(m_stringValue).compare(Platform::toUtf16(other.m_stringValue));
    case ColumnDef::Integer:
        return m_intValue < other.m_intValue ? -1 : (m_intValue > other.m_intValue ? 1 : 0);
    case ColumnDef::Binary:
    case ColumnDef::Object:
        if (m_binaryValue == other.m_binaryValue)
            return 0;
        // Equal values return 0 first, since lexicographical_compare alone cannot tell equal from
        // greater; a prefix sorts first, so {1, 2} precedes {1, 2, 3}.
        return std::lexicographical_compare(m_binaryValue.begin(), m_binaryValue.end(),
                                            other.m_binaryValue.begin(), other.m_binaryValue.end())
                   ? -1
                   : 1;
    case ColumnDef::Unknown:
        break;
    }
    // A column of unknown type compares equal to any other value of unknown type.
    return 0;
}
