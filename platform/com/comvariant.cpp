#include "platform/comvariant.h"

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
    if (m_value.vt != VT_BSTR)
        return QString();
    return QString::fromUtf16(m_value.bstrVal, int(SysStringLen(m_value.bstrVal)));
}

} // namespace Platform
