/*
 * Maps Windows paths on drive C: to local paths under the machine folder's "drive" directory and
 * back, and names the standard Windows folders. toLocal() resolves "." and ".." by name. It then
 * matches each component to an existing entry that differs only in case, either by listing the
 * folder each time or through a WindowsPathNames cache. The cache remembers each folder's listing
 * and the names it has handed out. specialFolderName() builds each folder's Windows path from the
 * machine facts, and specialFolderPath() also makes that folder on disk through SecureFolder.
 */
#include "platform/windowspath.h"

#include "platform/machinefacts.h"
#include "platform/logescape.h"
#include "platform/machinefolder.h"
#include "platform/securefolder.h"
#include "platform/windowsname.h"

#include <QDir>
#include <QFileInfo>

namespace Platform {

namespace {

QString driveRoot()
{
    return MachineFolder::filePath(QStringLiteral("drive"));
}

// Windows names are case-insensitive: reuse an existing entry that differs only in case,
// so that "C:\program files (x86)" and "C:\Program Files (x86)" are one folder.
QString matchExistingCase(const QString &folder, const QString &name)
{
    // An exact match is checked first to avoid listing the folder. When no entry matches, the name
    // is kept as given.
    if (QFileInfo::exists(folder + QLatin1Char('/') + name))
        return name;
    const QStringList entries = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        if (WindowsName::same(entry, name))
            return entry;
    }
    return name;
}

bool hasDrivePrefix(const QString &path)
{
    // Only an "X:" start counts: "\\server" and relative paths fail here.
    return path.size() >= 2 && path.at(1) == QLatin1Char(':') && path.at(0).isLetter();
}

} // namespace

QString WindowsPath::toSlashes(const QString &path)
{
    QString result = path;
    result.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return result;
}

QString WindowsPath::toBackslashes(const QString &path)
{
    QString result = path;
    result.replace(QLatin1Char('/'), QLatin1Char('\\'));
    return result;
}

// Trailing separators on the left and leading ones on the right are all dropped, so "C:\a\" and
// "/b" give "C:\a\b". An empty side returns the other side unchanged.
QString WindowsPath::join(const QString &left, const QString &right)
{
    if (left.isEmpty())
        return right;
    if (right.isEmpty())
        return left;
    QString result = left;
    while (result.endsWith(QLatin1Char('\\')) || result.endsWith(QLatin1Char('/')))
        result.chop(1);
    QString tail = right;
    while (tail.startsWith(QLatin1Char('\\')) || tail.startsWith(QLatin1Char('/')))
        tail.remove(0, 1);
    return result + QLatin1Char('\\') + tail;
}

QString WindowsPathNames::match(const QString &folder, const QString &name)
{
    // Each folder is listed once per WindowsPathNames, so later changes on disk are not seen.
    // Names handed out are added to the cache: asking for "Foo" and then "FOO" in a folder holding
    // neither gives "Foo" both times.
    auto listed = m_folders.find(folder);
    if (listed == m_folders.end()) {
        QHash<QString, QString> names;
        const QStringList entries =
            QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        for (const QString &entry : entries)
            names.insert(WindowsName::key(entry), entry);
        listed = m_folders.insert(folder, names);
    }
    const QString key = WindowsName::key(name);
    const auto found = listed->constFind(key);
    if (found != listed->constEnd())
        return *found;
    listed->insert(key, name);
    return name;
}

QString WindowsPath::toLocal(const QString &windowsPath)
{
    return toLocal(windowsPath, nullptr);
}

QString WindowsPath::toLocal(const QString &windowsPath, WindowsPathNames *names)
{
    if (windowsPath.startsWith(QStringLiteral("\\\\")))
        return QString(); // network paths have no place on this machine
    // A path without a drive letter only has its slashes turned; it is not placed under the drive
    // folder.
    if (!hasDrivePrefix(windowsPath))
        return toSlashes(windowsPath);
    // Any drive other than C: has no local place and gives an empty path.
    if (windowsPath.at(0).toUpper() != QLatin1Char('C'))
        return QString();

    // Resolve "." and ".." by name, as Windows does; nothing climbs above the drive.
    QStringList parts;
    // Empty parts are skipped, so doubled separators add nothing. In "C:\a\..\..\b", the second
    // ".." finds nothing to remove, and the result is just "b".
    const QStringList pieces = toSlashes(windowsPath.mid(2)).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (const QString &piece : pieces) {
        if (piece == QLatin1String("."))
            continue;
        if (piece == QLatin1String("..")) {
            if (!parts.isEmpty())
                parts.removeLast();
            continue;
        }
        parts.append(piece);
    }

    QString local = driveRoot();
    for (const QString &part : qAsConst(parts))
        local += QLatin1Char('/') + (names ? names->match(local, part) : matchExistingCase(local, part));
    return local;
}

QString WindowsPath::fromLocal(const QString &localPath)
{
    const QString root = driveRoot();
    // The path is made absolute and cleaned before the comparison, so "<drive>/a/../b" gives
    // "C:\b". A path outside the drive folder comes back as given, with its slashes turned.
    const QString clean = QDir::cleanPath(QFileInfo(localPath).absoluteFilePath());
    if (clean == root)
        return QStringLiteral("C:\\");
    if (clean.startsWith(root + QLatin1Char('/')))
        return QStringLiteral("C:") + toBackslashes(clean.mid(root.size()));
    return toBackslashes(localPath);
}

QString specialFolderPath(SpecialFolder folder)
{
    const QString path = specialFolderName(folder);
    // Made one folder at a time from the machine folder, never through a link: a link on the
    // way (a profile redirected elsewhere) is left as it is, and nothing is made beyond it.
    const QString root = MachineFolder::root();
    const QString local = WindowsPath::toLocal(path);
    SecureFolder made;
    QString error;
    // A path outside the machine folder, or one whose making fails or stops at a link, is only
    // logged. The Windows name is returned either way.
    if (!local.startsWith(root + QLatin1Char('/'))
        || made.make(root, local.mid(root.size() + 1), {}, &error) != SecureFolder::Walk::Opened) {
        qWarning("The standard folder %s is not made: %s", qPrintable(LogEscape::escaped(path)),
                 qPrintable(LogEscape::escaped(error)));
    }
    return path;
}

QString specialFolderName(SpecialFolder folder)
{
    // is64Bit defaults to true. When it is false, both Program Files names are "C:\Program Files".
    const bool is64Bit = MachineFacts::value(QStringLiteral("is64Bit")).toBool(true);
    const QString programFiles64 = QStringLiteral("C:\\Program Files");
    const QString programFiles32 = is64Bit ? QStringLiteral("C:\\Program Files (x86)") : programFiles64;
    const QString profile = QStringLiteral("C:\\Users\\") + MachineFacts::userName();

    QString path;
    switch (folder) {
    case SpecialFolder::Windows: path = QStringLiteral("C:\\Windows"); break;
    case SpecialFolder::System: path = QStringLiteral("C:\\Windows\\System32"); break;
    case SpecialFolder::ProgramFiles: path = programFiles32; break;
    case SpecialFolder::ProgramFilesX64: path = programFiles64; break;
    case SpecialFolder::ProgramFilesX86: path = programFiles32; break;
    // Common Files follows the 32-bit program folder, so CommonProgramFiles and
    // CommonProgramFiles(x86) get the same value.
    case SpecialFolder::CommonFiles: path = programFiles32 + QStringLiteral("\\Common Files"); break;
    case SpecialFolder::CommonFilesX64: path = programFiles64 + QStringLiteral("\\Common Files"); break;
    case SpecialFolder::ProgramData: path = QStringLiteral("C:\\ProgramData"); break;
    case SpecialFolder::AppData: path = profile + QStringLiteral("\\AppData\\Roaming"); break;
    case SpecialFolder::LocalAppData: path = profile + QStringLiteral("\\AppData\\Local"); break;
    case SpecialFolder::Temp: path = profile + QStringLiteral("\\AppData\\Local\\Temp"); break;
    case SpecialFolder::Desktop: path = profile + QStringLiteral("\\Desktop"); break;
    case SpecialFolder::UserProfile: path = profile; break;
    }
    return path;
}

} // namespace Platform
