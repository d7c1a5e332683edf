#include "platform/msiengine/msipackage.h"

#include "platform/msi.h"
#include "platform/msiengine/msiguid.h"
#include "platform/msihandle.h"
#include "platform/windowspath.h"

#include <QFileInfo>
#include <QStringList>

#include <optional>

namespace Platform {

namespace {

QString fieldText(MSIHANDLE record, UINT field)
{
    DWORD size = 0;
    if (MsiRecordGetStringW(record, field, nullptr, &size) != ERROR_SUCCESS || size == 0)
        return QString();
    std::u16string buffer(size + 1, u'\0');
    DWORD chars = size + 1;
    if (MsiRecordGetStringW(record, field, &buffer[0], &chars) != ERROR_SUCCESS)
        return QString();
    return QString::fromUtf16(buffer.data(), int(chars));
}

// The rows of a SELECT, each as text; nothing when the table does not exist.
std::optional<QList<QStringList>> selectRows(MSIHANDLE database, const char16_t *query, int columns)
{
    MsiHandle view;
    if (MsiDatabaseOpenViewW(database, query, view.put()) != ERROR_SUCCESS)
        return std::nullopt;
    if (MsiViewExecute(view.get(), 0) != ERROR_SUCCESS)
        return std::nullopt;
    QList<QStringList> rows;
    for (;;) {
        MsiHandle record;
        if (MsiViewFetch(view.get(), record.put()) != ERROR_SUCCESS)
            break;
        QStringList row;
        for (int column = 1; column <= columns; ++column)
            row.append(fieldText(record.get(), UINT(column)));
        rows.append(row);
    }
    MsiViewClose(view.get());
    return rows;
}

} // namespace

UINT MsiPackage::open(const QString &path, Kind kind)
{
    const bool patch = kind == Kind::Patch;
    const UINT openFailed = patch ? ERROR_PATCH_PACKAGE_OPEN_FAILED : ERROR_INSTALL_PACKAGE_OPEN_FAILED;
    const UINT invalid = patch ? ERROR_PATCH_PACKAGE_INVALID : ERROR_INSTALL_PACKAGE_INVALID;

    const QString localPath = WindowsPath::toLocal(path);
    if (path.isEmpty() || localPath.isEmpty() || !QFileInfo(localPath).isFile())
        return openFailed;
    m_windowsPath = WindowsPath::fromLocal(localPath);

    MsiHandle database;
    const UINT mode = MSIDBOPEN_READONLY + (patch ? MSIDBOPEN_PATCHFILE : 0);
    if (MsiOpenDatabaseW(reinterpret_cast<LPCWSTR>(path.utf16()), mode, database.put()) != ERROR_SUCCESS)
        return invalid;
    if (!readProperties(database.get()) || !MsiGuid::isValid(property(QStringLiteral("ProductCode"))))
        return invalid;
    if (patch && !MsiGuid::isValid(property(QStringLiteral("PatchCode"))))
        return invalid;
    if (!patch) {
        readUpgradeTable(database.get());
        readDirectoryTable(database.get());
    }
    return ERROR_SUCCESS;
}

QString MsiPackage::fileName() const
{
    return m_windowsPath.section(QLatin1Char('\\'), -1);
}

QString MsiPackage::sourceFolder() const
{
    return m_windowsPath.left(m_windowsPath.lastIndexOf(QLatin1Char('\\')) + 1);
}

bool MsiPackage::readProperties(MSIHANDLE database)
{
    const std::optional<QList<QStringList>> rows = selectRows(database, u"SELECT `Property`, `Value` FROM `Property`", 2);
    if (!rows)
        return false;
    for (const QStringList &row : *rows)
        m_properties.insert(row.at(0), row.at(1));
    return true;
}

void MsiPackage::readUpgradeTable(MSIHANDLE database)
{
    const std::optional<QList<QStringList>> rows = selectRows(
        database, u"SELECT `UpgradeCode`, `VersionMin`, `VersionMax`, `Language`, `Attributes` FROM `Upgrade`", 5);
    m_hasUpgradeTable = rows.has_value();
    if (!rows)
        return;
    for (const QStringList &row : *rows) {
        MsiUpgradeRule rule;
        rule.upgradeCode = row.at(0);
        rule.versionMin = row.at(1);
        rule.versionMax = row.at(2);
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
