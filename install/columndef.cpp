/*
 * Reads a column-info type text into a kind, a size and a nullable flag.
 */
#include "install/columndef.h"

#include <algorithm>
#include <climits>
#include <cwchar>
#include <cwctype>

namespace {

// The digits after the type letter ("72" of "s72").
int sizeAfterLetter(const std::wstring &typeText)
{
    // wcstol stops at the first non-digit, so "s" alone gives 0, and negative or overlong numbers
    // are clamped into 0..INT_MAX.
    const long size = std::wcstol(typeText.c_str() + 1, nullptr, 10);
    return static_cast<int>(std::clamp<long>(size, 0, INT_MAX));
}

} // namespace

ColumnDef::ColumnDef() = default;

ColumnDef::ColumnDef(const std::wstring &name, const std::wstring &typeText)
    : m_name(name)
{
    if (typeText.empty())
        return;
    const wchar_t letter = typeText.front();
    // An upper-case type letter marks a column that accepts nulls.
    m_nullable = std::iswupper(std::wint_t(letter)) != 0;
    // Case is ignored here, so "L255" is a nullable String of size 255; any letter other than
    // these leaves the type Unknown.
    switch (std::towlower(std::wint_t(letter))) {
    case L's':
    case L'l':
    case L'g':
        m_type = String;
        m_size = sizeAfterLetter(typeText);
        break;
    case L'i':
    case L'j':
        m_type = Integer;
        m_size = sizeAfterLetter(typeText);
        break;
    case L'v':
        m_type = Binary;
        break;
    case L'o':
        m_type = Object;
        break;
    default:
        break;
    }
}

ColumnDef::~ColumnDef() = default;
