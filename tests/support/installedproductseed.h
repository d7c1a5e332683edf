// Puts products that the program under test only looks for (the maker's older and
// conflicting software) into the installer stand-in's product database of the current
// machine folder, without building a package for each.
#pragma once

#include <QString>

class InstalledProductSeed
{
public:
    // Records an installed product of that code, upgrade code and version ("1.1.188.0").
    static bool add(const QString &productCode, const QString &upgradeCode, const QString &version,
                    const QString &name = QStringLiteral("Seeded Product"));
};
