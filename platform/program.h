// Programs on the drive and the processes this program starts from them. Windows starts
// any ".exe"; here a file starts when it is a script with a shebang ("#!") or an ELF file
// and has the execute bit. Every start of a program, by a package run or by the shell,
// goes through this one rule.
#pragma once

#include <QString>
#include <QStringList>

class QFile;

namespace Platform {

class Program
{
public:
    // Whether the local file can start as a program here.
    static bool canRun(const QString &localPath);

    // Whether Windows would run a file of this name as a program (".exe", any case).
    static bool isProgramName(const QString &name);
    // Gives the local file the execute bits, so that a program written here (an extracted
    // ".exe") can start as Windows would start it. False when they cannot be set.
    static bool allowToRun(const QString &localPath);
    // The same for a file this program has open (set through the open file, so that nothing
    // put at its path in the meantime is changed instead).
    static bool allowToRun(QFile &openFile);

    // Starts the program at the Windows path with the arguments (a command line, split as
    // Windows would), waits for it and returns its exit status: -2 when it cannot start
    // here, -1 when it crashed. Its output goes to this program's output.
    static int execute(const QString &windowsPath, const QString &arguments);
    // How a detached start went.
    enum class Start { Started, NotRunnable, Failed };
    // The journal's words for it: "started", "not runnable here", "failed to start".
    static QString startText(Start start);

    // Starts the program at the Windows path in the folder (a Windows path), detached from
    // this program.
    static Start startDetached(const QString &windowsPath, const QString &arguments,
                               const QString &windowsFolder);
    // Starts the local program detached, with the arguments as given, in the local folder.
    static Start startLocalDetached(const QString &localPath, const QStringList &arguments,
                                    const QString &localFolder);

    // Starts the program at the Windows path detached, in its own folder, with a native
    // command line: Windows hands the text to the program unchanged, and a program that
    // reads its own command line sees it byte for byte. Here the program gets the text split
    // as Windows' C runtime splits it (splitCommandLine). Every call is journalled as
    // `Started detached: "<program>" <text> (started|not runnable here|failed to start)`.
    static bool startDetachedNative(const QString &windowsPath, const QString &nativeArguments);

    // The arguments of a command line by the C runtime's rules: blanks and tabs outside
    // double quotes separate; 2n backslashes before a quote give n backslashes and the quote
    // opens or closes quoting, 2n+1 give n backslashes and a literal quote; other
    // backslashes are literal; "" inside quotes is a literal quote.
    static QStringList splitCommandLine(const QString &commandLine);
};

} // namespace Platform
