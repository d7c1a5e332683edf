/*
 * Checks install folders against Windows path rules, and moves folders out of the 64-bit Program
 * Files folder. isValidFolder first tests the whole string (characters, spaces, length, drive
 * prefix), then each backslash-separated component. movedToProgramFiles32 compares through
 * WindowsName::key and splices the 32-bit path into the original text. The two Program Files paths
 * come from the 64-bit registry view and from the shell.
 */
#include "wizard/installfolderrules.h"

#include "platform/regkeyguard.h"
#include "platform/windowsname.h"
#include "platform/winreg.h"
#include "platform/winshell.h"

#include <QRegularExpression>
#include <QStringList>

namespace {

bool isReservedDeviceName(const QString &component)
{
    // The device is reserved with any extension, and Windows drops the spaces before it.
    const QString base = Platform::WindowsName::key(component.section(QLatin1Char('.'), 0, 0).trimmed());
    static const QRegularExpression device(QStringLiteral("^(CON|PRN|AUX|NUL|COM[1-9]|LPT[1-9])$"));
    return device.match(base).hasMatch();
}

bool isValidComponent(const QString &component)
{
    if (component == QLatin1String(".") || component == QLatin1String(".."))
        return false;
    if (component.endsWith(QLatin1Char('.')) || component.endsWith(QLatin1Char(' ')))
        return false;
    return !isReservedDeviceName(component);
}

} // namespace

bool InstallFolderRules::isValidFolder(const QString &folder)
{
    // Backslash and colon are absent here: the backslash separates components, and a colon is
    // checked against the drive prefix below.
    static const QRegularExpression forbidden(QStringLiteral("[*<>?|/\"]"));
    if (folder.isEmpty() || folder.contains(forbidden) || folder.startsWith(QLatin1Char(' '))
        || folder.endsWith(QLatin1Char(' ')) || folder.size() > MaxFolderLength)
        return false;

    static const QRegularExpression drivePath(QStringLiteral("^[A-Za-z]:\\\\"));
    // The search starts after the drive's colon, so "C:\a:b" is refused; a relative "C:a" already
    // fails the pattern.
    if (!drivePath.match(folder).hasMatch() || folder.indexOf(QLatin1Char(':'), 2) >= 0)
        return false;
    for (const QChar c : folder) {
        if (c.unicode() < 0x20)
            return false;
    }

    // mid(3) drops "C:\". For "C:\" alone the list is one empty last component, which is skipped,
    // so the drive root is valid; "C:\\Apps" gives an empty inner component and is refused.
    const QStringList components = folder.mid(3).split(QLatin1Char('\\'));
    for (int i = 0; i < components.size(); ++i) {
        const QString &component = components.at(i);
        // "C:\Apps\" names the same folder as "C:\Apps".
        if (component.isEmpty() && i == components.size() - 1)
            continue;
        if (component.isEmpty() || !isValidComponent(component))
            return false;
    }
    return true;
}

QString InstallFolderRules::movedToProgramFiles32(const QString &folder, const QString &programFiles64,
                                                  const QString &programFiles32)
{
    // An unknown 64-bit folder would be found in almost any folder.
    if (programFiles64.isEmpty() || programFiles32.isEmpty())
        return folder;
    // Folder names compare as Windows compares them. A name's key keeps every character's
    // place, so what is found in the keys is found at the same place in the names.
    const QString key = Platform::WindowsName::key(folder);
    const QString key64 = Platform::WindowsName::key(programFiles64);
    const QString key32 = Platform::WindowsName::key(programFiles32);
    // With "C:\Program Files" and "C:\Program Files (x86)", "C:\Program Files\App" moves to
    // "C:\Program Files (x86)\App". "C:\Program Files (x86)\App" stays, because in it the 64-bit
    // name is not followed by a backslash.
    const bool needsMove = (key.contains(key64 + QLatin1Char('\\')) && !key.contains(key32 + QLatin1Char('\\')))
                           || key == key64;
    if (!needsMove)
        return folder;
    QString moved;
    int copied = 0;
    // Each non-overlapping occurrence of the 64-bit key is replaced, and the original text between
    // occurrences is copied unchanged.
    for (int at = key.indexOf(key64); at >= 0; at = key.indexOf(key64, at + key64.size())) {
        moved += folder.mid(copied, at - copied) + programFiles32;
        copied = at + key64.size();
    }
    return moved + folder.mid(copied);
}

QString InstallFolderRules::programFiles64()
{
    Platform::RegKeyGuard key;
    // KEY_WOW64_64KEY asks for the 64-bit view; a 32-bit process would otherwise be given its own
    // view.
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Microsoft\\Windows\\CurrentVersion", 0,
                      KEY_READ | KEY_WOW64_64KEY, key.receive())
        != ERROR_SUCCESS)
        return QString();
    WCHAR buffer[MAX_PATH] = {};
    // The size is counted in bytes, not characters.
    DWORD size = sizeof(buffer);
    DWORD type = REG_NONE;
    if (RegQueryValueExW(key.get(), u"ProgramFilesDir", nullptr, &type, reinterpret_cast<LPBYTE>(buffer), &size)
        != ERROR_SUCCESS)
        return QString();
    if (type != REG_SZ && type != REG_EXPAND_SZ)
        return QString();
    // A value that fills the buffer has no room left for its terminator.
    const int chars = int(size / sizeof(WCHAR));
    int length = 0;
    while (length < chars && buffer[length] != 0)
        ++length;
    if (length >= int(MAX_PATH))
        return QString();
    return QString::fromUtf16(buffer, length);
}

QString InstallFolderRules::programFiles32()
{
    WCHAR buffer[MAX_PATH] = {};
    if (FAILED(SHGetFolderPathW(nullptr, CSIDL_PROGRAM_FILES, nullptr, SHGFP_TYPE_CURRENT, buffer)))
        return QString();
    return QString::fromUtf16(buffer);
}
