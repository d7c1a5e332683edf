// msiexec-sim: the stand-in platform's msiexec. Installs, removes and repairs products on
// the machine that $CORRIMAND_MACHINE names, through the same engine the program calls:
//
//   msiexec-sim /i PACKAGE [/qn] [NAME=VALUE...]    install or upgrade
//   msiexec-sim /x {ProductCode} [/qn]               remove
//   msiexec-sim /f[poedcaumsv] {ProductCode} [/qn]   repair ("omus" without letters; it takes
//                                                    no NAME=VALUE: they are ignored, and said so)
//   msiexec-sim /?                                   the usage, on stdout
//
// Each takes /l[iwearucmopvx+!*] FILE (the engine's messages into FILE) and /norestart
// (accepted: the stand-in never restarts the machine).
//
// The engine's errors and warnings go to stderr (with /qn as without); without /qn the
// actions and information lines go to stdout. The exit code is the engine's result, as
// msiexec's is: 0, 1602, 1603, 1605, 1618, 3010, ...; 1639 for a command line it cannot use.
// The status of a process keeps the low 8 bits of it, so the last line on stderr,
// "msiexec-sim: exit code N", gives the whole code.
#include "msiexecarguments.h"
#include "msiexeclog.h"

#include "common/logtext.h"
#include "platform/msi.h"
#include "platform/processsignals.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QString>

#include <cstdio>
#include <string>

namespace {

const char Usage[] = "usage: msiexec-sim /i PACKAGE | /x {ProductCode} | /f[poedcaumsv] {ProductCode} "
                     "[/qn] [/norestart] [/l[iwearucmopvx+!*] FILE] [NAME=VALUE...]\n";

const char Help[] =
    "  /i PACKAGE          install or upgrade the product of a package (.msi)\n"
    "  /x {ProductCode}    remove a product\n"
    "  /f[poedcaumsv] {ProductCode}\n"
    "                      repair a product (\"omus\" without letters)\n"
    "  /qn, /quiet         no progress on stdout (errors still go to stderr)\n"
    "  /qb, /qr, /passive  the actions on stdout (the default)\n"
    "  /norestart          accepted; this machine is never restarted\n"
    "  /l[letters] FILE    the engine's messages into FILE:\n"
    "                      i information  w warnings  e errors  a action starts\n"
    "                      r action data  u user requests  c initial parameters\n"
    "                      m fatal exits  o out of disk space  p the properties given\n"
    "                      v verbose (what stands behind a message)  x the libraries' lines\n"
    "                      * all but v and x  + append to FILE  ! flush each line\n"
    "  NAME=VALUE          a public property of the installation\n"
    "  /?, /help           this text\n"
    "\n"
    "The exit code is the engine's result (0, 1602, 1603, 1605, 1618, 1619, 1620, 3010, ...;\n"
    "1639 for a command line that cannot be used); stderr's last line gives it whole.\n";

struct Session
{
    bool quiet = false;
    MsiexecLog *log = nullptr;
};

std::u16string wide(const QString &text)
{
    return std::u16string(reinterpret_cast<const char16_t *>(text.utf16()), size_t(text.size()));
}

QString formatted(MSIHANDLE record)
{
    DWORD size = 0;
    MsiFormatRecordW(0, record, nullptr, &size);
    std::u16string buffer(size + 1, u'\0');
    DWORD chars = size + 1;
    if (MsiFormatRecordW(0, record, &buffer[0], &chars) != UINT(ERROR_SUCCESS))
        return QString();
    return QString::fromUtf16(buffer.data(), int(chars));
}

void print(std::FILE *stream, const char *prefix, const QString &text)
{
    // Package data can hold line breaks: each message stays on its own line.
    std::fprintf(stream, "%s%s\n", prefix, LogText::escaped(text).toLocal8Bit().constData());
}

// The /l letter of each kind of message.
char logLetter(UINT kind)
{
    switch (kind) {
    case INSTALLMESSAGE_FATALEXIT:
        return 'm';
    case INSTALLMESSAGE_ERROR:
        return 'e';
    case INSTALLMESSAGE_OUTOFDISKSPACE:
        return 'o';
    case INSTALLMESSAGE_WARNING:
        return 'w';
    case INSTALLMESSAGE_USER:
    case INSTALLMESSAGE_FILESINUSE:
    case INSTALLMESSAGE_RMFILESINUSE:
        return 'u';
    case INSTALLMESSAGE_INFO:
        return 'i';
    case INSTALLMESSAGE_ACTIONSTART:
        return 'a';
    case INSTALLMESSAGE_ACTIONDATA:
        return 'r';
    case INSTALLMESSAGE_COMMONDATA:
        return 'c';
    default:
        return 0;
    }
}

// Prints what the engine says and logs it; answers every question with the engine's
// default, as an unattended msiexec does.
int onMessage(LPVOID context, UINT type, MSIHANDLE record)
{
    const Session &session = *static_cast<const Session *>(context);
    const UINT kind = type & 0xFF000000u;
    const QString text = formatted(record);
    if (const char letter = logLetter(kind))
        session.log->write(letter, text);
    switch (kind) {
    case INSTALLMESSAGE_FATALEXIT:
    case INSTALLMESSAGE_ERROR:
    case INSTALLMESSAGE_OUTOFDISKSPACE:
        print(stderr, "error: ", text);
        break;
    case INSTALLMESSAGE_WARNING:
        print(stderr, "warning: ", text);
        break;
    case INSTALLMESSAGE_FILESINUSE:
    case INSTALLMESSAGE_RMFILESINUSE:
        print(stderr, "files in use: ", text);
        break;
    case INSTALLMESSAGE_INFO:
    case INSTALLMESSAGE_ACTIONSTART:
        if (!session.quiet)
            print(stdout, "", text);
        break;
    default:
        break;
    }
    return 0;
}

// The kinds of messages asked of the engine: those printed, and those the log takes.
DWORD messageFilter(const MsiexecArguments &arguments)
{
    DWORD filter = INSTALLLOGMODE_FATALEXIT | INSTALLLOGMODE_ERROR | INSTALLLOGMODE_WARNING | INSTALLLOGMODE_INFO
                   | INSTALLLOGMODE_ACTIONSTART | INSTALLLOGMODE_OUTOFDISKSPACE | INSTALLLOGMODE_FILESINUSE
                   | INSTALLLOGMODE_RMFILESINUSE;
    if (arguments.logs('u'))
        filter |= INSTALLLOGMODE_USER;
    if (arguments.logs('r'))
        filter |= INSTALLLOGMODE_ACTIONDATA;
    if (arguments.logs('c'))
        filter |= INSTALLLOGMODE_COMMONDATA;
    return filter;
}

// Why a package named on the command line cannot be opened, in words: what stands at its
// name (1619) or what it holds (1620).
QString packageFailure(const QString &package, UINT result)
{
    const QFileInfo file(package);
    QString why;
    if (result == UINT(ERROR_INSTALL_PACKAGE_INVALID))
        why = file.size() == 0 ? QStringLiteral("the file is empty")
                               : QStringLiteral("the file is not a Windows Installer package, or it is damaged or cut short");
    else if (!file.exists() && !file.isSymLink())
        why = QStringLiteral("no file of that name exists");
    else if (file.isSymLink() && !file.exists())
        why = QStringLiteral("it is a link that leads nowhere");
    else if (file.isDir())
        why = QStringLiteral("it is a folder, not a file");
    else if (!file.isFile())
        why = QStringLiteral("it is not a regular file");
    else
        why = QStringLiteral("the file cannot be read");
    return QStringLiteral("the package \"%1\" cannot be opened (error %2): %3.").arg(package).arg(result).arg(why);
}

UINT run(const MsiexecArguments &arguments)
{
    const std::u16string target = wide(arguments.target);
    const std::u16string commandLine = wide(arguments.commandLine());
    switch (arguments.operation) {
    case MsiexecArguments::Operation::Install:
        return MsiInstallProductW(target.c_str(), commandLine.c_str());
    case MsiexecArguments::Operation::Uninstall:
        return MsiConfigureProductExW(target.c_str(), INSTALLLEVEL_DEFAULT, INSTALLSTATE_ABSENT, commandLine.c_str());
    case MsiexecArguments::Operation::Repair:
        return MsiReinstallProductW(target.c_str(), DWORD(arguments.reinstallMode));
    case MsiexecArguments::Operation::None:
        break;
    }
    return ERROR_INVALID_COMMAND_LINE;
}

// An exit status keeps only 8 bits here: the whole code is said in words too.
int finish(UINT result, MsiexecLog *log = nullptr)
{
    if (log)
        log->close(result);
    std::fprintf(stderr, "msiexec-sim: exit code %u\n", result);
    return int(result);
}

} // namespace

int main(int argc, char **argv)
{
    Platform::ProcessSignals::reportFileSizeLimitAsWriteError();
    QCoreApplication app(argc, argv);
    const MsiexecArguments arguments = MsiexecArguments::parse(app.arguments().mid(1));
    if (arguments.help) {
        std::fputs(Usage, stdout);
        std::fputs(Help, stdout);
        return finish(ERROR_SUCCESS);
    }
    if (!arguments.error.isEmpty()) {
        print(stderr, "msiexec-sim: ", arguments.error);
        std::fputs(Usage, stderr);
        return finish(ERROR_INVALID_COMMAND_LINE);
    }
    // From here on every Qt message (the engine's, the libraries') goes through the log.
    MsiexecLog log(arguments);
    QString logError;
    if (!arguments.logFile.isEmpty() && !log.open(&logError)) {
        print(stderr, "msiexec-sim: ",
              QStringLiteral("the log file \"%1\" cannot be written: %2").arg(arguments.logFile, logError));
        return finish(ERROR_INSTALL_LOG_FAILURE);
    }
    if (arguments.operation == MsiexecArguments::Operation::Repair && !arguments.properties.isEmpty()) {
        const QString ignored =
            QStringLiteral("a repair takes no properties; ignored: %1").arg(arguments.properties.join(QLatin1Char(' ')));
        log.write('w', ignored);
        print(stderr, "msiexec-sim: warning: ", ignored);
    }
    Session session;
    session.quiet = arguments.quiet;
    session.log = &log;
    MsiSetInternalUI(session.quiet ? INSTALLUILEVEL_NONE : INSTALLUILEVEL_BASIC, nullptr);
    MsiSetExternalUIRecord(&onMessage, messageFilter(arguments), &session, nullptr);
    const UINT result = run(arguments);
    MsiSetExternalUIRecord(nullptr, 0, nullptr, nullptr);
    if (arguments.operation == MsiexecArguments::Operation::Install
        && (result == UINT(ERROR_INSTALL_PACKAGE_OPEN_FAILED) || result == UINT(ERROR_INSTALL_PACKAGE_INVALID))) {
        const QString failure = packageFailure(arguments.target, result);
        log.write('e', failure);
        print(stderr, "msiexec-sim: ", failure);
    }
    return finish(result, &log);
}
