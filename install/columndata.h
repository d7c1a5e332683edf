// One value of a row: the column's definition and the value in the member that fits the
// column's type.
#pragma once

#include "install/columndef.h"

#include <string>
#include <vector>

class ColumnData
{
public:
    ColumnData();
    explicit ColumnData(const ColumnDef &definition);
    ColumnData(const ColumnData &) = default;
    ColumnData &operator=(const ColumnData &) = default;
    ColumnData(ColumnData &&) = default;
    ColumnData &operator=(ColumnData &&) = default;
    virtual ~ColumnData();

    const ColumnDef &definition() const { return m_definition; }

    int intValue() const { return m_intValue; }
    void setIntValue(int value) { m_intValue = value; }
    const std::wstring &stringValue() const { return m_stringValue; }
    void setStringValue(const std::wstring &value) { m_stringValue = value; }
    const std::vector<unsigned char> &binaryValue() const { return m_binaryValue; }
    void setBinaryValue(const std::vector<unsigned char> &value) { m_binaryValue = value; }

    // The string value; the integer in decimal; "?" for binary and object values; an
    // empty text for a column of unknown type.
    std::wstring toString() const;

    // Negative, 0 or positive as this value sorts before, with or after other: texts by
    // UTF-16 code units, integers numerically, binary and object values bytewise.
    int compare(const ColumnData &other) const;

private:
    ColumnDef m_definition;
    int m_intValue = 0;
    std::wstring m_stringValue;
    std::vector<unsigned char> m_binaryValue;
};
