/*
 * Resolves the folders of the package's Directory table to Windows paths. Each row names a parent
 * and a DefaultDir. resolve() walks up the parents until it reaches an override, a standard folder
 * or the root (C:\), adding each folder's long target name on the way back down. ownFolders()
 * lists the folders along that chain that the package itself must make. brokenParents() explains
 * why a chain cannot resolve, and ownName() gives a folder's own name. Walks stop after 64 levels
 * to guard against loops.
 */
#include "platform/msiengine/msidirectorytable.h"
#include "platform/windowsname.h"

#include "platform/windowspath.h"

namespace Platform {

namespace {

// Every resolved path ends in a backslash, so paths join and compare the same way.
QString withTrailingBackslash(QString path)
{
    if (!path.endsWith(QLatin1Char('\\')))
        path += QLatin1Char('\\');
    return path;
}

} // namespace

void MsiDirectoryTable::addRow(const QString &directory, const QString &parent, const QString &defaultDir)
{
    m_rows.insert(directory, Row{parent, defaultDir});
}

void MsiDirectoryTable::setOverride(const QString &directory, const QString &windowsPath)
{
    m_overrides.insert(directory, windowsPath);
}

QStringList MsiDirectoryTable::ownFolders(const QString &directory) const
{
    QStringList folders;
    QString current = directory;
    // The walk stops at a standard folder or the root, since the package does not make those.
    for (int depth = 0; depth <= 64; ++depth) {
        if (!standardFolder(current).isEmpty())
            break;
        const auto row = m_rows.constFind(current);
        if (row == m_rows.constEnd() || row->parent.isEmpty() || row->parent == current)
            break; // the root
        const QString path = resolve(current);
        if (path.isEmpty())
            break;
        // The list runs from the outermost folder to the innermost; a path already in it is not
        // added again.
        if (!WindowsName::contains(folders, path))
            folders.prepend(path);
        // An overridden folder is the package's own, but its parents in the table are not.
        if (m_overrides.contains(current))
            break;
        current = row->parent;
    }
    return folders;
}

QString MsiDirectoryTable::resolve(const QString &directory) const
{
    return resolve(directory, 0);
}

QString MsiDirectoryTable::resolve(const QString &directory, int depth) const
{
    // A table deeper than this has a loop in it.
    if (depth > 64)
        return QString();
    // An override wins over both a standard folder and the table row.
    if (const auto overridden = m_overrides.constFind(directory); overridden != m_overrides.constEnd())
        return withTrailingBackslash(*overridden);
    const QString standard = standardFolder(directory);
    if (!standard.isEmpty())
        return withTrailingBackslash(standard);
    const auto row = m_rows.constFind(directory);
    if (row == m_rows.constEnd())
        return QString();
    // A row with no parent, or with itself as parent, is the root.
    if (row->parent.isEmpty() || row->parent == directory)
        return QStringLiteral("C:\\"); // the root of the tree, TARGETDIR
    const QString parentPath = resolve(row->parent, depth + 1);
    if (parentPath.isEmpty())
        return QString();
    const QString name = targetName(row->defaultDir);
    // "." means the folder is its parent, so it adds no level.
    if (name.isEmpty() || name == QLatin1String("."))
        return parentPath;
    return withTrailingBackslash(WindowsPath::join(parentPath, name));
}

QString MsiDirectoryTable::brokenParents(const QString &directory) const
{
    QStringList chain;
    QString current = directory;
    for (;;) {
        // A chain that reaches an override, a standard folder or the root is sound.
        if (m_overrides.contains(current) || !standardFolder(current).isEmpty())
            return QString();
        const auto row = m_rows.constFind(current);
        if (row == m_rows.constEnd()) {
            return chain.isEmpty() ? QStringLiteral("the folder '%1' is not in it").arg(current)
                                   : QStringLiteral("the parent '%1' of the folder '%2' is not in it")
                                         .arg(current, chain.constLast());
        }
        if (row->parent.isEmpty() || row->parent == current)
            return QString(); // the root
        // For A -> B -> A, the chain is [A, B] when A comes round again, and the message reads "A
        // -> B -> A".
        if (chain.contains(current)) {
            chain.append(current);
            return QStringLiteral("its folders %1 form a loop").arg(chain.mid(chain.indexOf(current)).join(QStringLiteral(" -> ")));
        }
        chain.append(current);
        current = row->parent;
    }
}

QString MsiDirectoryTable::ownName(const QString &directory) const
{
    // Only folders the table itself makes have an own name.
    if (m_overrides.contains(directory) || !standardFolder(directory).isEmpty())
        return QString();
    const auto row = m_rows.constFind(directory);
    if (row == m_rows.constEnd() || row->parent.isEmpty() || row->parent == directory)
        return QString();
    const QString name = targetName(row->defaultDir);
    return name == QLatin1String(".") ? QString() : name;
}

QString MsiDirectoryTable::standardFolder(const QString &directory)
{
    static const QHash<QString, SpecialFolder> folders = {
        {QStringLiteral("ProgramFilesFolder"), SpecialFolder::ProgramFiles},
        {QStringLiteral("ProgramFiles64Folder"), SpecialFolder::ProgramFilesX64},
        {QStringLiteral("CommonFilesFolder"), SpecialFolder::CommonFiles},
        {QStringLiteral("CommonFiles64Folder"), SpecialFolder::CommonFilesX64},
        {QStringLiteral("CommonAppDataFolder"), SpecialFolder::ProgramData},
        {QStringLiteral("AppDataFolder"), SpecialFolder::AppData},
        {QStringLiteral("LocalAppDataFolder"), SpecialFolder::LocalAppData},
        {QStringLiteral("WindowsFolder"), SpecialFolder::Windows},
        {QStringLiteral("SystemFolder"), SpecialFolder::System},
        {QStringLiteral("TempFolder"), SpecialFolder::Temp},
        {QStringLiteral("DesktopFolder"), SpecialFolder::Desktop},
    };
    const auto folder = folders.constFind(directory);
    // Only the name: the installation makes the folders it lays files into, and takes
    // them back when it fails.
    return folder == folders.constEnd() ? QString() : specialFolderName(*folder);
}

QString MsiDirectoryTable::targetName(const QString &defaultDir)
{
    // "target:source", each "short|long"; the installed folder uses the long target name.
    const QString target = defaultDir.section(QLatin1Char(':'), 0, 0);
    return target.contains(QLatin1Char('|')) ? target.section(QLatin1Char('|'), 1) : target;
}

} // namespace Platform
