// A VARIANT owned by its holder: cleared (text freed, object released) before it is
// filled again and when the holder goes.
#pragma once

#include "platform/wincom.h"

#include <QString>

namespace Platform {

class ComVariant
{
public:
    ComVariant();
    ComVariant(const ComVariant &) = delete;
    ComVariant &operator=(const ComVariant &) = delete;
    ~ComVariant();

    // For out parameters: clears the value and lets the call fill it.
    VARIANT *put();
    const VARIANT &get() const { return m_value; }
    VARTYPE type() const { return m_value.vt; }

    // The text of a VT_BSTR value, embedded NULs included; empty for any other type.
    QString text() const;

private:
    VARIANT m_value;
};

} // namespace Platform
