/*
 * Opens an .msi product or .msp patch database read-only, checks its codes and, for a product,
 * reads its Property, Upgrade, Directory and content tables into members. The open database handle
 * is kept so that readCabinet and forEachFile later read from the same file. If open fails,
 * m_database stays empty; readCabinet then reports an error and forEachFile hands over nothing.
 * Products and patches go through the same steps but return different error codes.
 */
#include "platform/msiengine/msipackage.h"

#include "platform/loader/lazylibraries.h"
#include "platform/logescape.h"
#include "platform/msi.h"
#include "platform/msiengine/msiguid.h"
#include "platform/msiengine/msitablerows.h"
#include "platform/msihandle.h"
#include "platform/msidatabasestream.h"
#include "platform/windowspath.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <optional>

namespace Platform {

namespace {

// Callers treat no value as a table that cannot be read (readUpgradeTable records this as
// hasUpgradeTable false), and an empty list as a table with no rows.
std::optional<QList<QStringList>> selectRows(MSIHANDLE database, const char16_t *query, int columns)
{
    return MsiTableRows::select(database, query, columns);
}

} // namespace

UINT MsiPackage::open(const QString &path, Kind kind)
{
    const bool patch = kind == Kind::Patch;
    // The two failures differ by kind: a file that is not there is "open failed", while an
    // unreadable database or a bad code is "invalid".
    const UINT openFailed = patch ? ERROR_PATCH_PACKAGE_OPEN_FAILED : ERROR_INSTALL_PACKAGE_OPEN_FAILED;
    const UINT invalid = patch ? ERROR_PATCH_PACKAGE_INVALID : ERROR_INSTALL_PACKAGE_INVALID;

    const QString localPath = WindowsPath::toLocal(path);
    // An empty path, or one that maps to no local regular file, fails before the database library
    // is loaded, so a missing file is never reported as an invalid package.
    if (path.isEmpty() || localPath.isEmpty() || !QFileInfo(localPath).isFile())
        return openFailed;
    // Kept in the form WindowsPath::fromLocal gives; fileName and sourceFolder split it at
    // backslashes.
    m_windowsPath = WindowsPath::fromLocal(localPath);

    // Without its database library no package can be read: that is a failure of this
    // machine, said with the library's name, not a fault of the package.
    QString missingLibrary;
    if (!LazyLibraries::loadInstallerDatabase(&missingLibrary)) {
        qWarning("Windows Installer stand-in: the package %s cannot be read: %s",
                 qPrintable(LogEscape::escaped(m_windowsPath)), qPrintable(LogEscape::escaped(missingLibrary)));
        return ERROR_INSTALL_FAILURE;
    }
    MsiHandle database;
    // For a patch the patch-file flag is added to the read-only mode.
    const UINT mode = MSIDBOPEN_READONLY + (patch ? MSIDBOPEN_PATCHFILE : 0);
    if (MsiOpenDatabaseW(reinterpret_cast<LPCWSTR>(path.utf16()), mode, database.put()) != ERROR_SUCCESS)
        return invalid;
    // A Property table that cannot be read, or a ProductCode that is not a valid GUID, makes
    // patches invalid as well as products.
    if (!readProperties(database.get()) || !MsiGuid::isValid(property(QStringLiteral("ProductCode"))))
        return invalid;
    if (patch && !MsiGuid::isValid(property(QStringLiteral("PatchCode"))))
        return invalid;
    // Only a product reads these tables; a patch keeps just its properties.
    if (!patch) {
        readUpgradeTable(database.get());
        readDirectoryTable(database.get());
        m_contents.read(database.get());
    }
    // The handle is moved in only after every check has passed, so m_database is set only for a
    // package whose open succeeded.
    m_database = std::move(database);
    return ERROR_SUCCESS;
}

QString MsiPackage::fileName() const
{
    // "C:\Setup\app.msi" gives "app.msi"; a path with no backslash comes back whole.
    return m_windowsPath.section(QLatin1Char('\\'), -1);
}

QString MsiPackage::sourceFolder() const
{
    // With no backslash, lastIndexOf gives -1 and left(0) is empty; "C:\Setup\app.msi" gives
    // "C:\Setup\".
    return m_windowsPath.left(m_windowsPath.lastIndexOf(QLatin1Char('\\')) + 1);
}

bool MsiPackage::readProperties(MSIHANDLE database)
{
    const std::optional<QList<QStringList>> rows = selectRows(database, u"SELECT `Property`, `Value` FROM `Property`", 2);
    if (!rows)
        return false;
    // If a property name appears twice, the later row overwrites the earlier one.
    for (const QStringList &row : *rows)
        m_properties.insert(row.at(0), row.at(1));
    return true;
}

void MsiPackage::readUpgradeTable(MSIHANDLE database)
{
    const std::optional<QList<QStringList>> rows = selectRows(
        database, u"SELECT `UpgradeCode`, `VersionMin`, `VersionMax`, `Language`, `Attributes` FROM `Upgrade`", 5);
    // An absent table is told apart from an empty one, through hasUpgradeTable.
    m_hasUpgradeTable = rows.has_value();
    if (!rows)
        return;
    for (const QStringList &row : *rows) {
        MsiUpgradeRule rule;
        rule.upgradeCode = row.at(0);
        rule.versionMin = row.at(1);
        rule.versionMax = row.at(2);
        // A Language of "1033, 1031" gives [1033, 1031]; empty parts are skipped, and an entry
        // that is not a number becomes 0.
        const QStringList languages = row.at(3).split(QLatin1Char(','), Qt::SkipEmptyParts);
        for (const QString &language : languages)
            rule.languages.append(language.trimmed().toInt());
        rule.attributes = row.at(4).toInt();
        m_upgradeRules.append(rule);
    }
}

void MsiPackage::readDirectoryTable(MSIHANDLE database)
{
    const std::optional<QList<QStringList>> rows =
        selectRows(database, u"SELECT `Directory`, `Directory_Parent`, `DefaultDir` FROM `Directory`", 3);
    if (!rows)
        return;
    for (const QStringList &row : *rows)
        m_directories.addRow(row.at(0), row.at(1), row.at(2));
}

} // namespace Platform

namespace Platform {

bool MsiPackage::readCabinet(const QString &cabinet, const std::function<bool(void *input)> &use, QString *error) const
{
    if (!m_database) {
        *error = QStringLiteral("the package %1 is not open").arg(m_windowsPath);
        return false;
    }
    // mid(1) drops the first character, the "#" that marks a stream: "#data1.cab" is read as the
    // stream "data1.cab".
    return readDatabaseStream(m_database.get(), cabinet.mid(1), use, error);
}

void MsiPackage::forEachFile(const std::function<void(const MsiFileRow &row)> &row) const
{
    if (m_database)
        m_contents.forEachFile(m_database.get(), row);
}

QString MsiPackage::externalCabinet(const QString &cabinet, QString *error) const
{
    // A cabinet beside the package: a plain file name, never a path of its own.
    if (cabinet.isEmpty() || cabinet.contains(QLatin1Char('\\')) || cabinet.contains(QLatin1Char('/'))
        || cabinet == QLatin1String("..") || cabinet == QLatin1String(".")) {
        *error = QStringLiteral("the cabinet name \"%1\" is not a file name").arg(cabinet);
        return QString();
    }
    // sourceFolder ends in a backslash, so plain joining gives "C:\Setup\" + "data2.cab".
    return WindowsPath::toLocal(sourceFolder() + cabinet);
}

} // namespace Platform
