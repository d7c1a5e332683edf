/*
 * Runs programs named by Windows paths or local paths, once the local file is shown to be able to
 * run here: a regular executable file that starts with "#!" or the ELF header. Windows paths are
 * mapped through WindowsPath::toLocal. execute and startDetached split arguments by Qt's rules;
 * startDetachedNative uses the Windows rules of splitCommandLine. A detached start reports a Start
 * value, which startText turns into words for the journal.
 */
#include "platform/program.h"

#include "platform/journal.h"
#include "platform/windowspath.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>

namespace Platform {

namespace {

bool startsAsProgram(const QString &localPath)
{
    QFile file(localPath);
    if (!file.open(QIODevice::ReadOnly)) // file-call(QFile::open): read-only: the first bytes of a program about to run
        return false;
    // Four bytes cover both marks. A shorter file cannot equal the ELF header but may still start
    // with "#!".
    const QByteArray head = file.read(4);
    return head.startsWith("#!") || head == QByteArrayLiteral("\x7F" "ELF");
}

} // namespace

bool Program::canRun(const QString &localPath)
{
    const QFileInfo file(localPath);
    return file.isFile() && file.isExecutable() && startsAsProgram(localPath);
}

bool Program::isProgramName(const QString &name)
{
    // Only the ".exe" ending counts, in any case, so "SETUP.EXE" is a program name and "setup.bat"
    // is not.
    return name.endsWith(QLatin1String(".exe"), Qt::CaseInsensitive);
}

bool Program::allowToRun(const QString &localPath)
{
    QFile file(localPath);
    return allowToRun(file);
}

// Adds execute permission for owner, group and others while keeping the bits already set. Returns
// false when the permissions cannot be changed.
bool Program::allowToRun(QFile &file)
{
    // An open file without a name is changed through its descriptor.
    return file.setPermissions(file.permissions() | QFileDevice::ExeOwner | QFileDevice::ExeGroup // file-call(QFile::setPermissions): through the descriptor of an open file; by name only for the tests' own machines
                               | QFileDevice::ExeOther);
}

int Program::execute(const QString &windowsPath, const QString &arguments)
{
    const QString local = WindowsPath::toLocal(windowsPath);
    // -2 is also what QProcess::execute returns when a program cannot be started, so callers see
    // one code for both.
    if (!canRun(local))
        return -2;
    return QProcess::execute(local, QProcess::splitCommand(arguments));
}

QString Program::startText(Start start)
{
    switch (start) {
    case Start::Started:
        return QStringLiteral("started");
    case Start::NotRunnable:
        return QStringLiteral("not runnable here");
    case Start::Failed:
        // Failed falls through to the text after the switch, which also covers any value outside
        // the enum.
        break;
    }
    return QStringLiteral("failed to start");
}

Program::Start Program::startDetached(const QString &windowsPath, const QString &arguments,
                                      const QString &windowsFolder)
{
    // QProcess::splitCommand follows Qt's quoting, not the Windows rules of splitCommandLine.
    return startLocalDetached(WindowsPath::toLocal(windowsPath), QProcess::splitCommand(arguments),
                              WindowsPath::toLocal(windowsFolder));
}

Program::Start Program::startLocalDetached(const QString &localPath, const QStringList &arguments,
                                           const QString &localFolder)
{
    if (!canRun(localPath))
        return Start::NotRunnable;
    return QProcess::startDetached(QFileInfo(localPath).absoluteFilePath(), arguments, localFolder) ? Start::Started
                                                                                                  : Start::Failed;
}

bool Program::startDetachedNative(const QString &windowsPath, const QString &nativeArguments)
{
    const QFileInfo file(WindowsPath::toLocal(windowsPath));
    // The working folder is the program's own folder.
    const Start start = startLocalDetached(file.filePath(), splitCommandLine(nativeArguments), file.absolutePath());
    Journal::append(
        QStringLiteral("Started detached: \"%1\" %2 (%3)").arg(windowsPath, nativeArguments, startText(start)));
    return start == Start::Started;
}

// Splits by Windows command-line rules. Blanks and tabs outside quotes end an argument. Quotes
// toggle quoting and are dropped, and inside quotes a doubled quote gives one literal quote.
// Backslashes are literal except before a quote. So "a""b" gives a"b, and "" gives one empty
// argument.
QStringList Program::splitCommandLine(const QString &commandLine)
{
    QStringList arguments;
    QString current;
    bool inArgument = false;
    bool quoted = false;
    const int length = commandLine.size();
    for (int index = 0; index < length; ++index) {
        const QChar character = commandLine.at(index);
        if (!quoted && (character == QLatin1Char(' ') || character == QLatin1Char('\t'))) {
            if (inArgument) {
                arguments.append(current);
                current.clear();
                inArgument = false;
            }
            continue;
        }
        inArgument = true;
        if (character == QLatin1Char('\\')) {
            int backslashes = 0;
            while (index < length && commandLine.at(index) == QLatin1Char('\\')) {
                ++backslashes;
                ++index;
            }
            if (index < length && commandLine.at(index) == QLatin1Char('"')) {
                // Before a quote, 2n backslashes give n backslashes and let the quote toggle
                // quoting; 2n+1 give n and a literal quote. So a\\\"b gives a\"b, and \\"x y"
                // gives \x y.
                current += QString(backslashes / 2, QLatin1Char('\\'));
                if (backslashes % 2 == 1)
                    current += QLatin1Char('"');
                else
                    quoted = !quoted;
            } else {
                current += QString(backslashes, QLatin1Char('\\'));
                --index; // the character after the backslashes is read on the next turn
            }
            continue;
        }
        if (character == QLatin1Char('"')) {
            if (quoted && index + 1 < length && commandLine.at(index + 1) == QLatin1Char('"')) {
                current += QLatin1Char('"');
                ++index;
            } else {
                quoted = !quoted;
            }
            continue;
        }
        current += character;
    }
    if (inArgument)
        arguments.append(current);
    return arguments;
}

} // namespace Platform
