/*
 * Supplies Windows environment variables and a few Windows API calls on top of the local machine.
 * windowsEnvironment() builds a fresh map on every call from the special folder names and the
 * machine facts, then lays the facts' "environment" overrides over it. environmentVariable() and
 * expandEnvironment() look names up in that map without regard to case. The exported API functions
 * move text into caller buffers through copyText() and report failures through SetLastError().
 */
#include "platform/winbase.h"

#include "platform/journal.h"
#include "platform/machinefacts.h"
#include "platform/windowspath.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QJsonObject>
#include <QMap>

namespace Platform {

namespace {

// Upper-cased name -> value. Windows matches variable names without regard to case. The
// folders are named, not made: expanding a name changes nothing on the machine.
QMap<QString, QString> windowsEnvironment()
{
    // A missing is64Bit reads as true, so by default the 64-bit variables below are set.
    const bool is64Bit = MachineFacts::value(QStringLiteral("is64Bit")).toBool(true);
    const QString profile = specialFolderName(SpecialFolder::UserProfile);
    QMap<QString, QString> env;
    // Keys are stored upper-cased, so "windir" and "WINDIR" are one entry, and every lookup
    // upper-cases the name first.
    auto set = [&env](const char *name, const QString &value) { env.insert(QString::fromLatin1(name).toUpper(), value); };
    set("SystemDrive", QStringLiteral("C:"));
    set("SystemRoot", specialFolderName(SpecialFolder::Windows));
    set("windir", specialFolderName(SpecialFolder::Windows));
    set("ProgramFiles", specialFolderName(SpecialFolder::ProgramFiles));
    set("CommonProgramFiles", specialFolderName(SpecialFolder::CommonFiles));
    if (is64Bit) {
        set("ProgramFiles(x86)", specialFolderName(SpecialFolder::ProgramFilesX86));
        set("ProgramW6432", specialFolderName(SpecialFolder::ProgramFilesX64));
        set("CommonProgramFiles(x86)", specialFolderName(SpecialFolder::CommonFiles));
        set("CommonProgramW6432", specialFolderName(SpecialFolder::CommonFilesX64));
        set("PROCESSOR_ARCHITEW6432", QStringLiteral("AMD64"));
    }
    set("PROCESSOR_ARCHITECTURE", QStringLiteral("x86"));
    set("ProgramData", specialFolderName(SpecialFolder::ProgramData));
    set("ALLUSERSPROFILE", specialFolderName(SpecialFolder::ProgramData));
    set("USERPROFILE", profile);
    set("HOMEDRIVE", QStringLiteral("C:"));
    set("HOMEPATH", profile.mid(2));
    set("APPDATA", specialFolderName(SpecialFolder::AppData));
    set("LOCALAPPDATA", specialFolderName(SpecialFolder::LocalAppData));
    set("TEMP", specialFolderName(SpecialFolder::Temp));
    set("TMP", specialFolderName(SpecialFolder::Temp));
    set("USERNAME", MachineFacts::userName());
    set("COMPUTERNAME", MachineFacts::value(QStringLiteral("computerName")).toString());
    set("OS", QStringLiteral("Windows_NT"));

    // Overrides are applied last, so they replace built-in values and can add new names. A value
    // that is not a string becomes an empty string.
    const QJsonObject overrides = MachineFacts::value(QStringLiteral("environment")).toObject();
    for (auto it = overrides.begin(); it != overrides.end(); ++it)
        env.insert(it.key().toUpper(), it.value().toString());
    return env;
}

QString runningProgramPath()
{
    // With no application object, the running program is found by resolving the /proc/self/exe
    // link instead.
    if (QCoreApplication::instance())
        return QCoreApplication::applicationFilePath();
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
}

} // namespace

QString environmentVariable(const QString &name)
{
    return windowsEnvironment().value(name.toUpper());
}

QString expandEnvironment(const QString &text)
{
    // Text with no "%" is returned as it is, without building the environment.
    if (!text.contains(QLatin1Char('%')))
        return text;
    const QMap<QString, QString> env = windowsEnvironment();
    QString result;
    int pos = 0;
    while (pos < text.size()) {
        const int open = text.indexOf(QLatin1Char('%'), pos);
        if (open < 0) {
            result += text.mid(pos);
            break;
        }
        const int close = text.indexOf(QLatin1Char('%'), open + 1);
        // An unmatched "%" and everything after it are copied as they stand.
        if (close < 0) {
            result += text.mid(pos);
            break;
        }
        result += text.mid(pos, open - pos);
        const QString name = text.mid(open + 1, close - open - 1);
        const auto found = env.constFind(name.toUpper());
        // An empty name counts as unknown, so "a%%b" comes out unchanged.
        if (!name.isEmpty() && found != env.constEnd()) {
            result += found.value();
            pos = close + 1;
        } else {
            // An unknown name stays as written; its closing "%" may open the next name.
            result += QLatin1Char('%') + name;
            // Example: in "%X%TEMP%" with X unknown, "%X" is kept, and the next search starts at
            // the second "%", so "%TEMP%" is still expanded.
            pos = close;
        }
    }
    return result;
}

} // namespace Platform

// Returns the count needed, terminator included, whether or not the text fits. The text is written
// only when size is at least that count; otherwise ERROR_MORE_DATA is set. With a null
// destination, the count is returned with no error set.
DWORD ExpandEnvironmentStringsW(LPCWSTR source, LPWSTR destination, DWORD size)
{
    if (!source) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const QString expanded = Platform::expandEnvironment(Platform::toQString(source));
    const DWORD needed = Platform::copyText(expanded, destination, size);
    if (destination && size < needed)
        SetLastError(ERROR_MORE_DATA);
    return needed;
}

// Only the running program is known, so a null module is the only one accepted.
DWORD GetModuleFileNameW(HANDLE module, LPWSTR fileName, DWORD size)
{
    if (module) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    const QString path = Platform::runningProgramPath();
    const DWORD needed = Platform::copyText(path, fileName, size);
    // On success the count excludes the terminator: "/a/b" in a 10-unit buffer needs 5 and returns
    // 4.
    if (needed <= size)
        return needed - 1;
    // Windows truncates, terminates, and reports the buffer size.
    if (fileName && size > 0) {
        // Writes the first size-1 units and a terminator, so a buffer of 3 holds two units.
        Platform::copyText(path.left(int(size) - 1), fileName, size);
    }
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return size;
}

UINT GetWindowsDirectoryW(LPWSTR buffer, UINT size)
{
    const QString path = Platform::specialFolderPath(Platform::SpecialFolder::Windows);
    const DWORD needed = Platform::copyText(path, buffer, size);
    // A buffer that is too small is left untouched, and the full count including the terminator
    // comes back. A caller can tell success from a short buffer by comparing the result with size.
    return needed <= size ? needed - 1 : needed;
}

DWORD GetTempPathW(DWORD size, LPWSTR buffer)
{
    // The returned path ends in a backslash. specialFolderPath() also makes the folder on the way.
    const QString path = Platform::specialFolderPath(Platform::SpecialFolder::Temp) + QLatin1Char('\\');
    const DWORD needed = Platform::copyText(path, buffer, size);
    return needed <= size ? needed - 1 : needed;
}

// Nothing is registered: the request is only written to the journal, and 0 (S_OK) is returned.
HRESULT RegisterApplicationRestart(LPCWSTR commandLine, DWORD flags)
{
    Platform::Journal::append(QStringLiteral("RegisterApplicationRestart command=\"%1\" flags=%2")
                                  .arg(Platform::toQString(commandLine))
                                  .arg(flags));
    return 0;
}

BOOL AllowSetForegroundWindow(DWORD)
{
    return TRUE;
}
