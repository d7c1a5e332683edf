/*
 * Converts text between QString and BSTR and owns one BSTR through ComString, freeing it on
 * destruction. Lengths are always passed explicitly, so embedded null characters survive both
 * ways. A moved-from ComString holds null, and move assignment swaps the strings so that the
 * target's old string is freed by the source's destructor.
 */
#include "platform/comstring.h"

#include <utility>

namespace Platform {

BSTR allocString(const QString &text)
{
    return SysAllocStringLen(reinterpret_cast<const OLECHAR *>(text.utf16()), UINT(text.size()));
}

QString stringText(const BSTR text)
{
    return text ? QString::fromUtf16(text, int(SysStringLen(text))) : QString();
}

ComString::ComString(const QString &text)
    : m_text(allocString(text))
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
    return stringText(m_text);
}

} // namespace Platform
