// Installed products simulated for dry runs, under HKEY_CURRENT_USER
// "Software\Quorvane\Corrimand\MSIOverrides": a subkey per upgrade code, below it a subkey
// per product code whose default value is the installed version.
#pragma once

#include "products/installedversionmap.h"

#include <QString>

class MsiOverrides
{
public:
    // Fills found with the simulated installations of the upgrade code. False when the
    // simulation does not know the upgrade code (a known code without subkeys simulates
    // "nothing installed" and answers true).
    static bool findInstalled(const QString &upgradeCode, InstalledVersionMap &found);
    // Backslash before every character of { } ^ . $ | ( ) [ ] * + ? / \ .
    static QString escapeRegex(const QString &text);
};
