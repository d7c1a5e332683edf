// What the engine reads from an .msi package or an .msp patch: its Property table, its
// Upgrade table, its folders (Directory table) and what it lays (files, registry values,
// shortcuts) with its cabinets.
//
// A patch of this stand-in is a database with the patch class id whose Property table
// names the product it applies to (ProductCode) and itself (PatchCode); a ProductVersion
// in it is the version the product has once the patch is applied.
#pragma once

#include "platform/msiengine/msidirectorytable.h"
#include "platform/msiengine/msipackagecontents.h"
#include "platform/msiengine/msiupgraderule.h"
#include "platform/msihandle.h"
#include "platform/msiquery.h"

#include <QHash>
#include <QList>
#include <QString>

#include <functional>

namespace Platform {

class MsiPackage
{
public:
    enum class Kind { Product, Patch };

    // ERROR_SUCCESS; for a product ERROR_INSTALL_PACKAGE_OPEN_FAILED (no such file) or
    // ERROR_INSTALL_PACKAGE_INVALID (not a package, no valid ProductCode); for a patch
    // ERROR_PATCH_PACKAGE_OPEN_FAILED or ERROR_PATCH_PACKAGE_INVALID (not a patch, no
    // valid ProductCode or PatchCode).
    UINT open(const QString &path, Kind kind);

    QString windowsPath() const { return m_windowsPath; }
    QString fileName() const;
    QString sourceFolder() const; // ending in "\"

    QString property(const QString &name) const { return m_properties.value(name); }
    // The whole Property table.
    const QHash<QString, QString> &properties() const { return m_properties; }
    bool hasUpgradeTable() const { return m_hasUpgradeTable; }
    const QList<MsiUpgradeRule> &upgradeRules() const { return m_upgradeRules; }
    const MsiDirectoryTable &directories() const { return m_directories; }
    const MsiPackageContents &contents() const { return m_contents; }
    // The File table's rows, read from the package as they are handed over.
    void forEachFile(const std::function<void(const MsiFileRow &row)> &row) const;
    // Hands a cabinet that is a stream of the package ("#name") to `use` as it is read from
    // the package (see readDatabaseStream); false, with the reason, when it cannot be opened.
    bool readCabinet(const QString &cabinet, const std::function<bool(void *input)> &use, QString *error) const;
    // The local path of a cabinet beside the package (the Media table's name without "#");
    // empty, with the reason, when the name is not a plain file name.
    QString externalCabinet(const QString &cabinet, QString *error) const;

private:
    bool readProperties(MSIHANDLE database);
    void readUpgradeTable(MSIHANDLE database);
    void readDirectoryTable(MSIHANDLE database);

    // Open from `open` until the package goes: its cabinets are read from the very file
    // whose tables were read, and the database is parsed once.
    MsiHandle m_database;
    QString m_windowsPath;
    QHash<QString, QString> m_properties;
    bool m_hasUpgradeTable = false;
    QList<MsiUpgradeRule> m_upgradeRules;
    MsiDirectoryTable m_directories;
    MsiPackageContents m_contents;
};

} // namespace Platform
