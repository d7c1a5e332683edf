/*
 * Owns one VARIANT, initialised on construction and cleared on destruction. put() clears any held
 * value first, so refilling it through an out-parameter releases the old contents.
 */
#include "platform/comvariant.h"

#include "platform/comstring.h"

namespace Platform {

ComVariant::ComVariant()
{
    VariantInit(&m_value);
}

ComVariant::~ComVariant()
{
    VariantClear(&m_value);
}

VARIANT *ComVariant::put()
{
    VariantClear(&m_value);
    return &m_value;
}

QString ComVariant::text() const
{
    return m_value.vt == VT_BSTR ? stringText(m_value.bstrVal) : QString();
}

} // namespace Platform
