// What the installer keeps about one installed product, and its JSON form in the machine
// folder's installer/ database.
#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace Platform {

struct MsiPatchRecord
{
    QString patchCode;
    QString package;   // the Windows path the patch was applied from
    QString appliedOn; // yyyyMMdd
};

struct MsiProductRecord
{
    QString productCode;
    QString upgradeCode;
    QString version;         // the package's ProductVersion text
    QString name;            // ProductName
    QString publisher;       // Manufacturer
    int language = 0;        // ProductLanguage
    QString installLocation; // Windows path, may be empty
    QString installSource;   // the package's folder, Windows path ending in "\"
    QString packageName;     // the package's file name
    QString installDate;     // yyyyMMdd
    int state = 5;           // INSTALLSTATE_DEFAULT
    QList<MsiPatchRecord> patches;

    QJsonObject toJson() const;
    // Nothing for an object without a product code.
    static std::optional<MsiProductRecord> fromJson(const QJsonObject &object);
};

} // namespace Platform
