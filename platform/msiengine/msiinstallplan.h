// What an installation of a package lays, computed before anything is changed: each file
// with its folder on drive C: and its cabinet, each registry value with its hive, view and
// data, each shortcut record. Folders come from the Directory table (INSTALLDIR from the
// product's install location), formatted texts are resolved (MsiFormatter).
#pragma once

#include "platform/msiengine/msiproductrecord.h"
#include "platform/windefs.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringView>
#include <QVector>

namespace Platform {

class MsiPackage;

// A package may lay many thousand files: each is its name and the index of its folder, the
// Windows path made when it is asked for (MsiInstallPlan::windowsPath).
struct MsiPlannedFile
{
    int folder = 0;  // in MsiInstallPlan::fileFolders()
    QString name;    // in that folder
    QString cabinet; // the Media table's Cabinet text
    int keyAt = 0;   // the file's name in the cabinet: MsiInstallPlan::cabinetKey()
    int keySize = 0;
    qint64 size = 0;
};

struct MsiPlannedValue
{
    MsiRegistryItem item;
    DWORD type = 0;  // REG_SZ, REG_EXPAND_SZ, REG_MULTI_SZ, REG_DWORD or REG_BINARY
    QByteArray data; // as RegSetValueExW takes it
    bool keyOnly = false; // a row that only makes its key
};

struct MsiPlannedShortcut
{
    QString windowsPath;
    QString target;
    QString arguments;
    QString workingFolder;
};

class MsiInstallPlan
{
public:
    // False, with the installer's message text, when a folder or file name is not one
    // Windows accepts (a name with "|", "<", ... in it) or a file has no cabinet.
    bool build(const MsiPackage &package, const QString &installLocation,
               const QList<QPair<QString, QString>> &commandLineProperties, QString *error);

    const QVector<MsiPlannedFile> &files() const { return m_files; }
    // The folders of the files, each a Windows path ending in "\\".
    const QStringList &fileFolders() const { return m_fileFolders; }
    QString windowsPath(const MsiPlannedFile &file) const;
    // The file's name in its cabinet; it lives as long as the plan.
    QStringView cabinetKey(const MsiPlannedFile &file) const { return QStringView(m_cabinetKeys).mid(file.keyAt, file.keySize); }
    const QList<MsiPlannedValue> &values() const { return m_values; }
    const QList<MsiPlannedShortcut> &shortcuts() const { return m_shortcuts; }
    qint64 totalBytes() const;
    // The package's own folders that hold its files and shortcuts, outermost first.
    const QStringList &folders() const { return m_folders; }

    // Whether a Windows path is one the installer accepts: "C:\" and names without
    // characters Windows refuses in a file name.
    static bool isValidPath(const QString &windowsPath, QString *badName = nullptr);
    // Why Windows refuses the path (a name it refuses, a device name, too long); empty when
    // it takes it. `badName` gets the name at fault, or the whole path.
    static QString pathProblem(const QString &windowsPath, QString *badName = nullptr);

private:
    static bool planValue(const QString &formattedValue, bool valueIsNull, MsiPlannedValue *value);

    QVector<MsiPlannedFile> m_files;
    QStringList m_fileFolders;
    QString m_cabinetKeys; // every file's name in its cabinet, one after another: no string each
    QList<MsiPlannedValue> m_values;
    QList<MsiPlannedShortcut> m_shortcuts;
    QStringList m_folders;
};

} // namespace Platform
