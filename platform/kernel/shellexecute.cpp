/*
 * Serves ShellExecuteW for the "open" verb or for no verb at all. The file is mapped to a local
 * path, must exist as a file, and is started detached, with its parameters split by Windows
 * command-line rules. Every attempt that passes the verb check is journaled. Results are small
 * numbers cast to HINSTANCE.
 */
#include "platform/winshell.h"

#include "platform/journal.h"
#include "platform/program.h"
#include "platform/windowspath.h"

#include <QFileInfo>

using Platform::Journal;
using Platform::Program;
using Platform::WindowsPath;

namespace {

// ShellExecute's results below 32 are error codes.
constexpr std::intptr_t FileNotFound = 2;
// Returned for an unknown verb, and for a file that exists but fails to start.
constexpr std::intptr_t NoAssociation = 31;
constexpr std::intptr_t Success = 42;

HINSTANCE result(std::intptr_t code)
{
    return reinterpret_cast<HINSTANCE>(code);
}

} // namespace

HINSTANCE ShellExecuteW(HWND window, LPCWSTR operation, LPCWSTR file, LPCWSTR parameters, LPCWSTR directory,
                        int show)
{
    Q_UNUSED(window)
    Q_UNUSED(show)
    const QString verb = Platform::toQString(operation);
    if (!verb.isEmpty() && verb.compare(QLatin1String("open"), Qt::CaseInsensitive) != 0)
        return result(NoAssociation);

    const QString program = Platform::toQString(file);
    const QString argumentText = Platform::toQString(parameters);
    const QString local = program.isEmpty() ? QString() : WindowsPath::toLocal(program);
    if (local.isEmpty() || !QFileInfo(local).isFile()) {
        Journal::append(QStringLiteral("ShellExecute: \"%1\" %2 (file not found)").arg(program, argumentText));
        return result(FileNotFound);
    }

    const QString folder = Platform::toQString(directory);
    // Without a directory, the program runs in its own folder.
    const QString workingFolder = folder.isEmpty() ? QFileInfo(local).absolutePath() : WindowsPath::toLocal(folder);
    const Program::Start start = Program::startLocalDetached(local, Program::splitCommandLine(argumentText), workingFolder);
    Journal::append(
        QStringLiteral("ShellExecute: \"%1\" %2 (%3)").arg(program, argumentText, Program::startText(start)));
    return result(start == Program::Start::Started ? Success : NoAssociation);
}
