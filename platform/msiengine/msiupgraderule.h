// One row of a package's Upgrade table: which installed members of an upgrade family the
// package finds, and whether it removes them (a major upgrade).
#pragma once

#include "platform/msiengine/msiproductrecord.h"

#include <QList>
#include <QString>

namespace Platform {

struct MsiUpgradeRule
{
    // Attribute bits of the Upgrade table.
    static constexpr int OnlyDetect = 0x002;
    static constexpr int VersionMinInclusive = 0x100;
    static constexpr int VersionMaxInclusive = 0x200;
    static constexpr int LanguagesExclusive = 0x400;

    QString upgradeCode;
    QString versionMin; // empty: no lower bound
    QString versionMax; // empty: no upper bound
    QList<int> languages; // empty: every language
    int attributes = 0;

    bool removesMatches() const { return !(attributes & OnlyDetect); }
    // The product belongs to the family and its version and language lie in the ranges.
    bool matches(const MsiProductRecord &product) const;
};

} // namespace Platform
