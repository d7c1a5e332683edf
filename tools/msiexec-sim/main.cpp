// msiexec-sim: the stand-in platform's msiexec. Installs, removes and repairs products on
// the machine that $CORRIMAND_MACHINE names, through the same engine the program calls:
//
//   msiexec-sim /i PACKAGE [/qn] [NAME=VALUE...]    install or upgrade
//   msiexec-sim /x {ProductCode} [/qn]               remove
//   msiexec-sim /f[poedcaumsv] {ProductCode} [/qn]   repair ("omus" without letters; it takes
//                                                    no NAME=VALUE: they are ignored, and said so)
//
// The engine's errors and warnings go to stderr (with /qn as without); without /qn the
// actions and information lines go to stdout. The exit code is the engine's result, as
// msiexec's is: 0, 1602, 1603, 1605, 1618, 3010, ...; 1639 for a command line it cannot use.
// The status of a process keeps the low 8 bits of it, so the last line on stderr,
// "msiexec-sim: exit code N", gives the whole code.
#include "msiexecarguments.h"

#include "common/logtext.h"
#include "platform/msi.h"
#include "platform/processsignals.h"

#include <QCoreApplication>
#include <QString>

#include <cstdio>
#include <string>

namespace {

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

// Prints what the engine says; answers every question with the engine's default, as an
// unattended msiexec does.
int onMessage(LPVOID context, UINT type, MSIHANDLE record)
{
    const bool quiet = *static_cast<const bool *>(context);
    switch (type & 0xFF000000u) {
    case INSTALLMESSAGE_FATALEXIT:
    case INSTALLMESSAGE_ERROR:
    case INSTALLMESSAGE_OUTOFDISKSPACE:
        print(stderr, "error: ", formatted(record));
        break;
    case INSTALLMESSAGE_WARNING:
        print(stderr, "warning: ", formatted(record));
        break;
    case INSTALLMESSAGE_FILESINUSE:
    case INSTALLMESSAGE_RMFILESINUSE:
        print(stderr, "files in use: ", formatted(record));
        break;
    case INSTALLMESSAGE_INFO:
    case INSTALLMESSAGE_ACTIONSTART:
        if (!quiet)
            print(stdout, "", formatted(record));
        break;
    default:
        break;
    }
    return 0;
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
int finish(UINT result)
{
    std::fprintf(stderr, "msiexec-sim: exit code %u\n", result);
    return int(result);
}

} // namespace

int main(int argc, char **argv)
{
    Platform::ProcessSignals::reportFileSizeLimitAsWriteError();
    QCoreApplication app(argc, argv);
    const MsiexecArguments arguments = MsiexecArguments::parse(app.arguments().mid(1));
    if (!arguments.error.isEmpty()) {
        print(stderr, "msiexec-sim: ", arguments.error);
        std::fprintf(stderr, "usage: msiexec-sim /i PACKAGE | /x {ProductCode} | /f[poedcaumsv] {ProductCode} "
                             "[/qn] [NAME=VALUE...]\n");
        return finish(ERROR_INVALID_COMMAND_LINE);
    }
    if (arguments.operation == MsiexecArguments::Operation::Repair && !arguments.properties.isEmpty()) {
        print(stderr, "msiexec-sim: warning: ",
              QStringLiteral("a repair takes no properties; ignored: %1").arg(arguments.properties.join(QLatin1Char(' '))));
    }
    bool quiet = arguments.quiet;
    MsiSetInternalUI(quiet ? INSTALLUILEVEL_NONE : INSTALLUILEVEL_BASIC, nullptr);
    const DWORD filter = INSTALLLOGMODE_FATALEXIT | INSTALLLOGMODE_ERROR | INSTALLLOGMODE_WARNING
                         | INSTALLLOGMODE_INFO | INSTALLLOGMODE_ACTIONSTART | INSTALLLOGMODE_OUTOFDISKSPACE
                         | INSTALLLOGMODE_FILESINUSE | INSTALLLOGMODE_RMFILESINUSE;
    MsiSetExternalUIRecord(&onMessage, filter, &quiet, nullptr);
    const UINT result = run(arguments);
    MsiSetExternalUIRecord(nullptr, 0, nullptr, nullptr);
    return finish(result);
}
