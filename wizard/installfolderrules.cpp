#include "wizard/installfolderrules.h"

#include "platform/regkeyguard.h"
#include "platform/winreg.h"
#include "platform/winshell.h"

#include <QRegularExpression>
#include <QStringList>

namespace {

bool isReservedDeviceName(const QString &component)
{
    // The device is reserved with any extension, and Windows drops the spaces before it.
    const QString base = component.section(QLatin1Char('.'), 0, 0).trimmed().toUpper();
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
    static const QRegularExpression forbidden(QStringLiteral("[*<>?|/\"]"));
    if (folder.isEmpty() || folder.contains(forbidden) || folder.startsWith(QLatin1Char(' '))
        || folder.endsWith(QLatin1Char(' ')) || folder.size() > MaxFolderLength)
        return false;

    static const QRegularExpression drivePath(QStringLiteral("^[A-Za-z]:\\\\"));
    if (!drivePath.match(folder).hasMatch() || folder.indexOf(QLatin1Char(':'), 2) >= 0)
        return false;
    for (const QChar c : folder) {
        if (c.unicode() < 0x20)
            return false;
    }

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
    const QString inside64 = programFiles64 + QLatin1Char('\\');
    const QString inside32 = programFiles32 + QLatin1Char('\\');
    const bool needsMove = (folder.contains(inside64, Qt::CaseInsensitive)
                            && !folder.contains(inside32, Qt::CaseInsensitive))
        || folder.compare(programFiles64, Qt::CaseInsensitive) == 0;
    if (!needsMove)
        return folder;
    QString moved = folder;
    moved.replace(programFiles64, programFiles32, Qt::CaseInsensitive);
    return moved;
}

QString InstallFolderRules::programFiles64()
{
    Platform::RegKeyGuard key;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Microsoft\\Windows\\CurrentVersion", 0,
                      KEY_READ | KEY_WOW64_64KEY, key.receive())
        != ERROR_SUCCESS)
        return QString();
    WCHAR buffer[MAX_PATH] = {};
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
