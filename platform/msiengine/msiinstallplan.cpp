#include "platform/msiengine/msiinstallplan.h"

#include "platform/msiengine/msiformatter.h"
#include "platform/msiengine/msipackage.h"
#include "platform/windowspath.h"
#include "platform/winreg.h"

#include <QSet>

namespace Platform {

namespace {

constexpr int Component64Bit = 256;

QString asFolder(QString path)
{
    if (!path.isEmpty() && !path.endsWith(QLatin1Char('\\')))
        path += QLatin1Char('\\');
    return path;
}

QByteArray utf16Bytes(const QString &text)
{
    // The text and its terminating NUL, as REG_SZ data carries it.
    return QByteArray(reinterpret_cast<const char *>(text.utf16()), (text.size() + 1) * 2);
}

bool isValidName(const QString &name)
{
    static const QString refused = QStringLiteral("<>:\"/\\|?*");
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    for (const QChar c : name) {
        if (c.unicode() < 32 || refused.contains(c))
            return false;
    }
    return true;
}

} // namespace

bool MsiInstallPlan::isValidPath(const QString &windowsPath, QString *badName)
{
    const QString path = windowsPath.endsWith(QLatin1Char('\\')) ? windowsPath.chopped(1) : windowsPath;
    if (path.size() < 2 || !path.at(0).isLetter() || path.at(1) != QLatin1Char(':')
        || (path.size() > 2 && path.at(2) != QLatin1Char('\\'))) {
        if (badName)
            *badName = windowsPath;
        return false;
    }
    const QStringList names = path.mid(3).split(QLatin1Char('\\'), Qt::SkipEmptyParts);
    for (const QString &name : names) {
        if (!isValidName(name)) {
            if (badName)
                *badName = name;
            return false;
        }
    }
    return true;
}

qint64 MsiInstallPlan::totalBytes() const
{
    qint64 total = 0;
    for (const MsiPlannedFile &file : m_files)
        total += file.size;
    return total;
}

bool MsiInstallPlan::planValue(const QString &formatted, bool valueIsNull, MsiPlannedValue *value)
{
    if (valueIsNull) {
        value->keyOnly = value->item.name.isEmpty() || value->item.name == QLatin1String("+")
                         || value->item.name == QLatin1String("*") || value->item.name == QLatin1String("-");
        if (value->keyOnly) {
            value->item.name.clear();
            return true;
        }
        value->type = REG_SZ;
        value->data = utf16Bytes(QString());
        return true;
    }
    if (formatted.startsWith(QLatin1String("#x"), Qt::CaseInsensitive)) {
        value->type = REG_BINARY;
        value->data = QByteArray::fromHex(formatted.mid(2).toLatin1());
        return true;
    }
    if (formatted.startsWith(QLatin1String("#%"))) {
        value->type = REG_EXPAND_SZ;
        value->data = utf16Bytes(formatted.mid(2));
        return true;
    }
    if (formatted.startsWith(QLatin1String("##"))) {
        value->type = REG_SZ;
        value->data = utf16Bytes(formatted.mid(1));
        return true;
    }
    if (formatted.startsWith(QLatin1Char('#'))) {
        bool ok = false;
        const qlonglong number = formatted.mid(1).toLongLong(&ok);
        if (!ok)
            return false;
        const DWORD dword = DWORD(number);
        value->type = REG_DWORD;
        value->data = QByteArray(reinterpret_cast<const char *>(&dword), sizeof dword);
        return true;
    }
    if (formatted.contains(QChar(0))) {
        // "[~]" separates a multi-string's entries; one at either end adds to the list.
        QStringList entries = formatted.split(QChar(0));
        entries.removeAll(QString());
        QByteArray data;
        for (const QString &entry : qAsConst(entries))
            data += utf16Bytes(entry);
        data += QByteArray(2, '\0');
        value->type = REG_MULTI_SZ;
        value->data = data;
        return true;
    }
    value->type = REG_SZ;
    value->data = utf16Bytes(formatted);
    return true;
}

bool MsiInstallPlan::build(const MsiPackage &package, const QString &installLocation,
                           const QList<QPair<QString, QString>> &commandLineProperties, QString *error)
{
    const MsiPackageContents &contents = package.contents();
    MsiDirectoryTable directories = package.directories();
    MsiFormatter formatter;
    QHash<QString, QString> properties;
    for (const QString &name : {QStringLiteral("ProductCode"), QStringLiteral("UpgradeCode"),
                                QStringLiteral("ProductVersion"), QStringLiteral("ProductName"),
                                QStringLiteral("Manufacturer"), QStringLiteral("ProductLanguage"),
                                QStringLiteral("ALLUSERS")}) {
        properties.insert(name, package.property(name));
    }
    for (const auto &property : commandLineProperties) {
        properties.insert(property.first, property.second);
        if (directories.contains(property.first) && !property.second.isEmpty())
            directories.setOverride(property.first, asFolder(property.second));
    }
    if (!installLocation.isEmpty()) {
        QString badName;
        if (!isValidPath(installLocation, &badName)) {
            *error = QStringLiteral("Error 1324. The folder path '%1' contains an invalid character.").arg(badName);
            return false;
        }
        directories.setOverride(QStringLiteral("INSTALLDIR"), asFolder(installLocation));
    }

    QHash<QString, QString> folders;
    for (const QString &directory : directories.directories()) {
        const QString path = directories.resolve(directory);
        if (path.isEmpty())
            continue; // a standard folder this machine does not have; nothing may go there
        QString badName;
        if (!isValidPath(path, &badName)) {
            *error = QStringLiteral("Error 1324. The folder path '%1' contains an invalid character.").arg(badName.isEmpty() ? directory : badName);
            return false;
        }
        folders.insert(directory, path);
        properties.insert(directory, path);
    }
    for (auto property = properties.cbegin(); property != properties.cend(); ++property)
        formatter.setProperty(property.key(), property.value());
    for (const MsiComponentRow &component : contents.components)
        formatter.setComponentFolder(component.component, folders.value(component.directory));

    const auto addFolders = [this](const QStringList &folders) {
        for (const QString &folder : folders) {
            if (!m_folders.contains(folder, Qt::CaseInsensitive))
                m_folders.append(folder);
        }
    };
    QSet<QString> laidPaths;
    for (const MsiFileRow &row : contents.files) {
        const MsiComponentRow *component = contents.component(row.component);
        const QString folder = component ? folders.value(component->directory) : QString();
        if (folder.isEmpty() || !isValidName(row.fileName)) {
            *error = QStringLiteral("The file name '%1' of the package is not valid.").arg(row.fileName);
            return false;
        }
        const MsiMediaRow *medium = contents.mediumOf(row.sequence);
        if (!medium || medium->cabinet.isEmpty()) {
            *error = QStringLiteral("The file '%1' is on no cabinet of the package.").arg(row.fileName);
            return false;
        }
        const QString path = folder + row.fileName;
        formatter.setFilePath(row.file, path);
        addFolders(directories.ownFolders(component->directory));
        // Two components laying the same file lay it once.
        if (laidPaths.contains(path.toLower()))
            continue;
        laidPaths.insert(path.toLower());
        m_files.append(MsiPlannedFile{path, medium->cabinet, row.file, row.size});
    }

    const bool perMachine = !properties.value(QStringLiteral("ALLUSERS")).isEmpty();
    for (const MsiRegistryRow &row : contents.registry) {
        const MsiComponentRow *component = contents.component(row.component);
        MsiPlannedValue value;
        QString key = formatter.format(row.key);
        switch (row.root) {
        case -1:
            value.item.root = perMachine ? QStringLiteral("HKLM") : QStringLiteral("HKCU");
            break;
        case 0:
            value.item.root = QStringLiteral("HKLM");
            key = QStringLiteral("SOFTWARE\\Classes\\") + key;
            break;
        case 1:
            value.item.root = QStringLiteral("HKCU");
            break;
        case 2:
            value.item.root = QStringLiteral("HKLM");
            break;
        default:
            continue; // HKEY_USERS has no hive on this machine
        }
        value.item.view64 = component && (component->attributes & Component64Bit);
        value.item.key = key;
        value.item.name = formatter.format(row.name);
        if (!planValue(formatter.format(row.value), row.valueIsNull, &value)) {
            *error = QStringLiteral("The registry value '%1' of the package is not valid.").arg(row.registry);
            return false;
        }
        m_values.append(value);
    }

    for (const MsiShortcutRow &row : contents.shortcuts) {
        const QString folder = folders.value(row.directory);
        if (folder.isEmpty() || !isValidName(row.name)) {
            *error = QStringLiteral("The shortcut '%1' of the package is not valid.").arg(row.name);
            return false;
        }
        addFolders(directories.ownFolders(row.directory));
        // A target that names a Feature (an advertised shortcut) starts the component's key file.
        QString target = formatter.format(row.target);
        if (!target.contains(QLatin1Char('\\'))) {
            for (const MsiFileRow &file : contents.files) {
                if (file.component == row.component) {
                    target = formatter.format(QStringLiteral("[#%1]").arg(file.file));
                    break;
                }
            }
        }
        m_shortcuts.append(MsiPlannedShortcut{folder + row.name, target, formatter.format(row.arguments),
                                              folders.value(row.workingDirectory)});
    }
    return true;
}

} // namespace Platform
