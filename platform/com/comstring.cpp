#include "platform/comstring.h"

#include <utility>

namespace Platform {

ComString::ComString(const QString &text)
    : m_text(SysAllocStringLen(reinterpret_cast<const OLECHAR *>(text.utf16()), UINT(text.size())))
{
}

ComString::ComString(const std::wstring &text)
    : ComString(QString::fromStdWString(text))
{
}

ComString::ComString(const std::u16string &text)
    : m_text(SysAllocStringLen(text.data(), UINT(text.size())))
{
}

ComString::ComString(ComString &&other) noexcept
    : m_text(std::exchange(other.m_text, nullptr))
{
}

ComString &ComString::operator=(ComString &&other) noexcept
{
    std::swap(m_text, other.m_text);
    return *this;
}

ComString::~ComString()
{
    SysFreeString(m_text);
}

QString ComString::toQString() const
{
    return QString::fromUtf16(m_text, int(SysStringLen(m_text)));
}

} // namespace Platform
