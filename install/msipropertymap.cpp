#include "install/msipropertymap.h"

#include <algorithm>

namespace {

// The first UTF-16 code unit of a code point: itself, or its high surrogate.
unsigned firstCodeUnit(wchar_t character)
{
    const auto codePoint = static_cast<unsigned>(character);
    if (codePoint <= 0xFFFF)
        return codePoint;
    return 0xD800 + ((codePoint - 0x10000) >> 10);
}

} // namespace

bool Utf16Less::operator()(const std::wstring &left, const std::wstring &right) const
{
    const std::size_t common = std::min(left.size(), right.size());
    for (std::size_t i = 0; i < common; ++i) {
        if (left[i] == right[i])
            continue;
        const unsigned leftUnit = firstCodeUnit(left[i]);
        const unsigned rightUnit = firstCodeUnit(right[i]);
        if (leftUnit != rightUnit)
            return leftUnit < rightUnit;
        // Same high surrogate: the low surrogates keep the code points' order.
        return static_cast<unsigned>(left[i]) < static_cast<unsigned>(right[i]);
    }
    return left.size() < right.size();
}
