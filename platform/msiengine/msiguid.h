// Product, upgrade and patch codes: GUIDs in braces, "{12345678-1234-1234-1234-123456789ABC}".
#pragma once

#include <QString>

namespace Platform {

class MsiGuid
{
public:
    // Exactly 38 characters: braces, hexadecimal digits and hyphens in the 8-4-4-4-12 form.
    static bool isValid(const QString &text);
    // The upper-case form the installer keeps; valid codes only.
    static QString normalized(const QString &text);
};

} // namespace Platform
