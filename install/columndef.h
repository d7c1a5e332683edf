// One column of a statement's result, as the column-info records of a view describe it:
// its name, the kind of value it holds, the size given with the type, and whether it
// accepts nulls.
#pragma once

#include <string>

class ColumnDef
{
public:
    enum Type {
        String = 0,
        Integer = 1,
        Binary = 2,
        Object = 3,
        Unknown = 4,
    };

    ColumnDef();
    // typeText is a column-info type: "s72", "L255", "i2", "V0", ...
    ColumnDef(const std::wstring &name, const std::wstring &typeText);
    ColumnDef(const ColumnDef &) = default;
    ColumnDef &operator=(const ColumnDef &) = default;
    ColumnDef(ColumnDef &&) = default;
    ColumnDef &operator=(ColumnDef &&) = default;
    virtual ~ColumnDef();

    const std::wstring &name() const { return m_name; }
    Type type() const { return m_type; }
    // The number after the type letter of a string or integer column; 0 when none.
    int size() const { return m_size; }
    bool isNullable() const { return m_nullable; }

private:
    std::wstring m_name;
    Type m_type = Unknown;
    int m_size = 0;
    bool m_nullable = false;
    bool m_reserved = false; // a second flag the column-info records never set
};
