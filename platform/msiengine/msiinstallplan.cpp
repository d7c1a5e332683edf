/*
 * Builds an install plan from a package: it resolves the Directory table with command-line and
 * install-location overrides, checks every folder, file and shortcut name against Windows' rules,
 * and fills a formatter with properties and only the file paths and component folders that some
 * text names. Files arrive one row at a time through forEachFile and are kept once per folder and
 * name, their folders stored once and referred to by index. Registry values and shortcuts are
 * planned after the files, because formatting needs the file paths and shortcuts need each
 * component's first file. The first problem ends the build with an installer-style error.
 */
#include "platform/msiengine/msiinstallplan.h"
#include "platform/windowsname.h"

#include "platform/msiengine/msiformatter.h"
#include "platform/msiengine/msipackage.h"
#include "platform/windowspath.h"
#include "platform/winreg.h"

#include <QSet>

namespace Platform {

namespace {

// The component attribute bit tested below to put a component's registry values in the 64-bit
// view.
constexpr int Component64Bit = 256;
// Windows' limits: a name of a file or folder, a whole path (MAX_PATH less its NUL), a
// registry value's name.
constexpr int MaxNameLength = 255;
constexpr int MaxPathLength = 259;
constexpr int MaxValueNameLength = 16383;

QString asFolder(QString path)
{
    // An empty path stays empty; any other gains one trailing backslash, so "C:\App" becomes
    // "C:\App\".
    if (!path.isEmpty() && !path.endsWith(QLatin1Char('\\')))
        path += QLatin1Char('\\');
    return path;
}

// Example: "ab" gives 6 bytes: two UTF-16 units and the NUL.
QByteArray utf16Bytes(const QString &text)
{
    // The text and its terminating NUL, as REG_SZ data carries it.
    return QByteArray(reinterpret_cast<const char *>(text.utf16()), (text.size() + 1) * 2);
}

// Why Windows refuses `name` as a file or folder name; empty when it takes it.
QString nameProblem(const QString &name)
{
    // The characters Windows refuses anywhere in a name; control characters below 32 are refused
    // separately.
    static const QString refused = QStringLiteral("<>:\"/\\|?*");
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return QStringLiteral("it is empty or a dot");
    for (const QChar c : name) {
        if (c.unicode() < 32 || refused.contains(c))
            return QStringLiteral("it holds a character Windows refuses");
    }
    // The length is counted in UTF-16 units, as QString sizes are.
    if (name.size() > MaxNameLength)
        return QStringLiteral("it is longer than %1 characters").arg(MaxNameLength);
    if (name.endsWith(QLatin1Char('.')) || name.endsWith(QLatin1Char(' ')))
        return QStringLiteral("it ends in a dot or a space");
    // The device names stay devices whatever extension follows them ("nul.txt").
    const QString base = WindowsName::key(name.section(QLatin1Char('.'), 0, 0).trimmed());
    static const QStringList devices = {QStringLiteral("CON"), QStringLiteral("PRN"), QStringLiteral("AUX"),
                                        QStringLiteral("NUL")};
    // Only COM1 to COM9 and LPT1 to LPT9 count as devices: the base must be exactly four
    // characters, so "COM10" is an ordinary name.
    const bool numbered = base.size() == 4 && (base.startsWith(QLatin1String("COM")) || base.startsWith(QLatin1String("LPT")))
                          && base.at(3) >= QLatin1Char('1') && base.at(3) <= QLatin1Char('9');
    if (devices.contains(base) || numbered)
        return QStringLiteral("it is the name of a device");
    return QString();
}

QString folderError(const QString &name, const QString &problem)
{
    return QStringLiteral("Error 1324. The folder path '%1' contains an invalid character (%2).").arg(name, problem);
}

QString fileError(const QString &path, const QString &problem)
{
    return QStringLiteral("Error 1324. The file name '%1' of the package is not valid: %2.").arg(path, problem);
}

} // namespace

bool MsiInstallPlan::isValidPath(const QString &windowsPath, QString *badName)
{
    return pathProblem(windowsPath, badName).isEmpty();
}

QString MsiInstallPlan::pathProblem(const QString &windowsPath, QString *badName)
{
    // One trailing backslash is dropped, so "C:\App\" is checked as "C:\App".
    const QString path = windowsPath.endsWith(QLatin1Char('\\')) ? windowsPath.chopped(1) : windowsPath;
    // Until a single name is blamed, the whole path is what gets reported.
    if (badName)
        *badName = windowsPath;
    // The path needs a letter, a colon and, when anything follows, a backslash: "C:" passes, while
    // "C:App" and "\\server\share" do not.
    if (path.size() < 2 || !path.at(0).isLetter() || path.at(1) != QLatin1Char(':')
        || (path.size() > 2 && path.at(2) != QLatin1Char('\\'))) {
        return QStringLiteral("it is not a path on a drive");
    }
    // The length test runs on the path without its trailing backslash, before any name is looked
    // at.
    if (path.size() > MaxPathLength)
        return QStringLiteral("the path is longer than %1 characters").arg(MaxPathLength);
    // Empty pieces from doubled backslashes are skipped rather than refused, and "C:\" has no
    // names to check.
    const QStringList names = path.mid(3).split(QLatin1Char('\\'), Qt::SkipEmptyParts);
    for (const QString &name : names) {
        const QString problem = nameProblem(name);
        if (!problem.isEmpty()) {
            if (badName)
                *badName = name;
            return problem;
        }
    }
    return QString();
}

QString MsiInstallPlan::windowsPath(const MsiPlannedFile &file) const
{
    // Made to its size: a record holds one per file laid (an appended string keeps room to grow).
    const QString &folder = m_fileFolders.at(file.folder);
    QString path;
    path.reserve(folder.size() + file.name.size());
    return path.append(folder).append(file.name);
}

qint64 MsiInstallPlan::totalBytes() const
{
    // Each file is in m_files only once per folder and name, so a duplicated row's size is not
    // counted twice.
    qint64 total = 0;
    for (const MsiPlannedFile &file : m_files)
        total += file.size;
    return total;
}

// Turns formatted registry data into a type and bytes by its prefix. The prefixes are tested in
// this order, so "##" and "#x" are caught before the bare "#" that means a number.
bool MsiInstallPlan::planValue(const QString &formatted, bool valueIsNull, MsiPlannedValue *value)
{
    if (valueIsNull) {
        // With no data, an empty name or one of "+", "*" and "-" plans just the key and clears the
        // name; any other name gets an empty REG_SZ.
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
    // "#x" in either case: the rest is read as hexadecimal, so "#x0A1B" gives the two bytes 0x0A
    // and 0x1B.
    if (formatted.startsWith(QLatin1String("#x"), Qt::CaseInsensitive)) {
        value->type = REG_BINARY;
        value->data = QByteArray::fromHex(formatted.mid(2).toLatin1());
        return true;
    }
    // "#%" stores the rest unexpanded as REG_EXPAND_SZ.
    if (formatted.startsWith(QLatin1String("#%"))) {
        value->type = REG_EXPAND_SZ;
        value->data = utf16Bytes(formatted.mid(2));
        return true;
    }
    // "##" escapes the hash: "##5" stores the string "#5". It must be tested before the bare "#"
    // below, which would read it as a number.
    if (formatted.startsWith(QLatin1String("##"))) {
        value->type = REG_SZ;
        value->data = utf16Bytes(formatted.mid(1));
        return true;
    }
    if (formatted.startsWith(QLatin1Char('#'))) {
        bool ok = false;
        // Example: "#42" gives 42, and "#-1" becomes 0xFFFFFFFF through the DWORD cast. A text
        // that is not a number fails the whole build.
        const qlonglong number = formatted.mid(1).toLongLong(&ok);
        if (!ok)
            return false;
        const DWORD dword = DWORD(number);
        value->type = REG_DWORD;
        // The DWORD's four bytes are stored in the machine's own order.
        value->data = QByteArray(reinterpret_cast<const char *>(&dword), sizeof dword);
        return true;
    }
    // This is tested only after the "#" prefixes: a NUL, which comes from "[~]", marks a
    // multi-string.
    if (formatted.contains(QChar(0))) {
        // "[~]" separates a multi-string's entries; one at either end adds to the list.
        QStringList entries = formatted.split(QChar(0));
        // Example: "a\0b\0" splits into "a", "b" and ""; dropping the empties leaves a and b, each
        // with its NUL, and then one more NUL ends the list.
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
    // A copy, so the overrides below change this plan's table only.
    MsiDirectoryTable directories = package.directories();
    MsiFormatter formatter;
    // Every property of the package; the command line and the folders override them.
    QHash<QString, QString> properties = package.properties();
    for (const auto &property : commandLineProperties) {
        properties.insert(property.first, property.second);
        // A command-line property that names a directory moves that folder only when its value is
        // non-empty; an empty value just sets the property.
        if (directories.contains(property.first) && !property.second.isEmpty())
            directories.setOverride(property.first, asFolder(property.second));
    }
    // The install location is checked before it overrides INSTALLDIR, so a bad one fails with the
    // name at fault.
    if (!installLocation.isEmpty()) {
        QString badName;
        const QString problem = pathProblem(installLocation, &badName);
        if (!problem.isEmpty()) {
            *error = folderError(badName, problem);
            return false;
        }
        // This is set after the command line, so it wins over an INSTALLDIR given there.
        directories.setOverride(QStringLiteral("INSTALLDIR"), asFolder(installLocation));
    }

    QHash<QString, QString> folders;
    for (const QString &directory : directories.directories()) {
        // Each directory is checked for a broken parent chain, a bad own name and a bad resolved
        // path, in that order; the first failure ends the build.
        const QString broken = directories.brokenParents(directory);
        if (!broken.isEmpty()) {
            *error = QStringLiteral("The Directory table of the package is not valid: %1.").arg(broken);
            return false;
        }
        // A name of the table that holds "\" would make folders of its own.
        const QString ownName = directories.ownName(directory);
        if (!ownName.isEmpty() && !nameProblem(ownName).isEmpty()) {
            *error = folderError(ownName, nameProblem(ownName));
            return false;
        }
        const QString path = directories.resolve(directory);
        // A directory that resolves to nothing stays out of folders, so a file or shortcut placed
        // in it fails later with its own message.
        if (path.isEmpty())
            continue;
        QString badName;
        const QString problem = pathProblem(path, &badName);
        if (!problem.isEmpty()) {
            *error = folderError(badName.isEmpty() ? directory : badName, problem);
            return false;
        }
        folders.insert(directory, path);
        // Each folder also becomes the property of its Directory key, overriding any package
        // property of that name, so "[INSTALLDIR]" formats to the resolved path.
        properties.insert(directory, path);
    }
    for (auto property = properties.cbegin(); property != properties.cend(); ++property)
        formatter.setProperty(property.key(), property.value());
    // The files and components the package's texts name: the formatter is given those only.
    QSet<QString> namedFiles;
    QSet<QString> namedComponents;
    // Only the texts formatted later are scanned: registry keys, names and values, and shortcut
    // targets and arguments.
    for (const MsiRegistryRow &row : contents.registry) {
        for (const QString *text : {&row.key, &row.name, &row.value})
            MsiFormatter::addReferences(*text, &namedFiles, &namedComponents);
    }
    for (const MsiShortcutRow &row : contents.shortcuts) {
        for (const QString *text : {&row.target, &row.arguments})
            MsiFormatter::addReferences(*text, &namedFiles, &namedComponents);
    }
    for (const MsiComponentRow &component : contents.components) {
        // A named component whose directory did not resolve gets an empty folder.
        if (namedComponents.contains(component.component))
            formatter.setComponentFolder(component.component, folders.value(component.directory));
    }

    // Seeded with the folders already planned, so none is appended twice.
    QSet<QString> knownFolders; // as Windows compares names
    for (const QString &folder : qAsConst(m_folders))
        knownFolders.insert(WindowsName::key(folder));
    // Appends each folder not yet planned, compared as Windows compares names; the first spelling
    // seen is kept.
    const auto addFolders = [this, &knownFolders](const QStringList &folders) {
        for (const QString &folder : folders) {
            const QString key = WindowsName::key(folder);
            if (!knownFolders.contains(key)) {
                knownFolders.insert(key);
                m_folders.append(folder);
            }
        }
    };
    // An advertised shortcut (a target that names no path) starts its component's first file.
    QHash<QString, QString> firstFileOf; // a shortcut's component -> the path of its first file
    // Each shortcut's component starts with an empty entry; planFile fills it with that
    // component's first file, in the order forEachFile hands the rows.
    for (const MsiShortcutRow &row : contents.shortcuts)
        firstFileOf.insert(row.component, QString());
    QHash<QString, int> folderIndex;          // a Directory key -> its folder in m_fileFolders
    QHash<WindowsNameKey, int> folderOfPath;   // a folder's path -> its index in m_fileFolders
    QVector<QSet<WindowsNameKey>> namesIn;     // by folder: the names of its files planned
    // Checks one file row and plans it. It returns false, with error set, on the first problem.
    const auto planFile = [&](const MsiFileRow &row) {
        const MsiComponentRow *component = contents.component(row.component);
        if (!component) {
            *error = QStringLiteral("The component '%1' of the file '%2' is not in the package.")
                         .arg(row.component, row.fileName);
            return false;
        }
        const QString folder = folders.value(component->directory);
        if (folder.isEmpty()) {
            *error = QStringLiteral("The folder '%1' of the file '%2' is not in the package's Directory table.")
                         .arg(component->directory, row.fileName);
            return false;
        }
        const QString problem = nameProblem(row.fileName);
        if (!problem.isEmpty()) {
            *error = fileError(row.fileName, problem);
            return false;
        }
        // The file's full path, joined as windowsPath() joins it later.
        const QString path = folder + row.fileName;
        if (!pathProblem(path).isEmpty()) {
            *error = fileError(path, pathProblem(path));
            return false;
        }
        // The medium is found by the row's sequence; a file whose medium names no cabinet fails
        // the build.
        const MsiMediaRow *medium = contents.mediumOf(row.sequence);
        if (!medium || medium->cabinet.isEmpty()) {
            *error = QStringLiteral("The file '%1' is on no cabinet of the package.").arg(row.fileName);
            return false;
        }
        // Only files that some text names get a path in the formatter.
        if (namedFiles.contains(row.file))
            formatter.setFilePath(row.file, path);
        const auto first = firstFileOf.find(row.component);
        // Only the first file of each shortcut's component is kept, since later rows find the
        // entry filled.
        if (first != firstFileOf.end() && first->isEmpty())
            *first = path;
        // On the first file of a Directory key, its folder is looked up by path, appended if new,
        // and the directory's own folders are planned once.
        auto index = folderIndex.constFind(component->directory);
        if (index == folderIndex.constEnd()) {
            // Two Directory rows may name one folder: its files are one list of names.
            auto same = folderOfPath.constFind(WindowsNameKey{folder});
            if (same == folderOfPath.constEnd()) {
                same = folderOfPath.insert(WindowsNameKey{folder}, m_fileFolders.size());
                m_fileFolders.append(folder);
                namesIn.append(QSet<WindowsNameKey>());
            }
            index = folderIndex.insert(component->directory, *same);
            addFolders(directories.ownFolders(component->directory));
        }
        // Two rows at one place, as Windows compares names, are one file: it is laid once.
        QSet<WindowsNameKey> &names = namesIn[*index];
        const WindowsNameKey name{row.fileName};
        // A duplicate is dropped without error: the first row's name, cabinet and size stay.
        if (!names.contains(name)) {
            names.insert(name);
            // The cabinet key is recorded as an offset and length into m_cabinetKeys. For example,
            // after keys "F1" and "Data2" the next key starts at offset 7.
            m_files.append(MsiPlannedFile{*index, row.fileName, medium->cabinet, int(m_cabinetKeys.size()),
                                          int(row.file.size()), row.size});
            m_cabinetKeys += row.file;
        }
        return true;
    };
    // The rows come from the package one at a time and are not kept: the plan is what stays.
    bool valid = true;
    package.forEachFile([&](const MsiFileRow &row) { valid = valid && planFile(row); });
    if (!valid)
        return false;
    // The file lists stop growing here, so their spare room is dropped.
    m_files.squeeze();
    m_cabinetKeys.squeeze();

    // Any non-empty ALLUSERS, whatever its value, sends root -1 to the machine hive.
    const bool perMachine = !properties.value(QStringLiteral("ALLUSERS")).isEmpty();
    for (const MsiRegistryRow &row : contents.registry) {
        const MsiComponentRow *component = contents.component(row.component);
        MsiPlannedValue value;
        QString key = formatter.format(row.key);
        // Root -1 follows ALLUSERS, 0 is the classes key under HKLM, 1 is HKCU and 2 is HKLM; a
        // row with any other root is skipped without error.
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
        // A row whose component is missing is still planned, in the default view.
        value.item.view64 = component && (component->attributes & Component64Bit);
        value.item.key = key;
        value.item.name = formatter.format(row.name);
        // The limit is checked on the formatted name, since properties can lengthen it.
        if (value.item.name.size() > MaxValueNameLength) {
            *error = QStringLiteral("The registry value '%1' of the package is not valid: its name is longer than %2 "
                                    "characters.")
                         .arg(row.registry)
                         .arg(MaxValueNameLength);
            return false;
        }
        // The value is formatted before its prefix is read, so a "#" prefix that comes from a
        // property's text also selects the type.
        if (!planValue(formatter.format(row.value), row.valueIsNull, &value)) {
            *error = QStringLiteral("The registry value '%1' of the package is not valid.").arg(row.registry);
            return false;
        }
        m_values.append(value);
    }

    for (const MsiShortcutRow &row : contents.shortcuts) {
        const QString folder = folders.value(row.directory);
        // The table names the shortcut; its file is that name with ".lnk" added.
        const QString fileName = row.name + QStringLiteral(".lnk");
        QString problem = folder.isEmpty() ? QStringLiteral("its folder is not in the Directory table")
                                           : nameProblem(row.name);
        // Adding ".lnk" can push a name over the length limit: a 252-character name becomes 256,
        // so both forms are checked.
        if (problem.isEmpty() && !nameProblem(fileName).isEmpty())
            problem = QStringLiteral("with \".lnk\" added, %1").arg(nameProblem(fileName));
        // Only a name that passed both checks reaches the whole-path check.
        if (problem.isEmpty())
            problem = pathProblem(folder + fileName);
        if (!problem.isEmpty()) {
            *error = QStringLiteral("Error 1324. The shortcut '%1' of the package is not valid: %2.").arg(row.name, problem);
            return false;
        }
        addFolders(directories.ownFolders(row.directory));
        // A target that names a Feature (an advertised shortcut) starts the component's key file.
        QString target = formatter.format(row.target);
        // A formatted target with no backslash, such as a feature name, becomes the component's
        // first file when file planning saw one; otherwise it stays as formatted.
        if (!target.contains(QLatin1Char('\\')) && !firstFileOf.value(row.component).isEmpty())
            target = firstFileOf.value(row.component);
        // The working directory is looked up as a Directory key rather than formatted, so an
        // unknown key gives an empty folder.
        m_shortcuts.append(MsiPlannedShortcut{folder + fileName, target, formatter.format(row.arguments),
                                              folders.value(row.workingDirectory)});
    }
    return true;
}

} // namespace Platform
