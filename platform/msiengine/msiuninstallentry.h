// The entry of an installed product under
// HKLM\SOFTWARE\Microsoft\Windows\CurrentVersion\Uninstall\<product code> in the 32-bit
// view (SOFTWARE\WOW6432Node), with the values Windows Installer writes there.
#pragma once

#include "platform/msiengine/msiproductrecord.h"
#include "platform/windefs.h"

namespace Platform {

class MsiUninstallEntry
{
public:
    static constexpr const char16_t *keyPath = u"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall";

    // Creates or replaces the entry; a registry error code on failure.
    static LONG write(const MsiProductRecord &record);
    // Removes the entry with everything below it; a missing entry is no error.
    static LONG remove(const QString &productCode);
};

} // namespace Platform
