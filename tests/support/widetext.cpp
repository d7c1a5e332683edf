/*
 * Copies exactly size() UTF-16 code units of the QString into a std::u16string.
 */
#include "tests/support/widetext.h"

std::u16string wide(const QString &text)
{
    return std::u16string(reinterpret_cast<const char16_t *>(text.utf16()), size_t(text.size()));
}
