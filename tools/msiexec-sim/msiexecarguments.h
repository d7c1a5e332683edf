// The command line of the stand-in's msiexec, read as msiexec reads its own: options are
// case-insensitive and start with "/" or "-"; NAME=VALUE words are public properties.
#pragma once

#include <QString>
#include <QStringList>

struct MsiexecArguments
{
    enum class Operation { None, Install, Uninstall, Repair };

    Operation operation = Operation::None;
    // The package (install) or the product code (uninstall, repair).
    QString target;
    // The REINSTALLMODE bits of a repair ("omus" when /f has no letters).
    unsigned long reinstallMode = 0;
    bool quiet = false;
    // /? or /help: the usage is asked for; nothing else is done.
    bool help = false;
    // /l[letters] FILE: the engine's messages of the kinds the letters name go to FILE
    // ("*" all but v and x; "+" appends, "!" flushes each line). Empty: no log.
    QString logFile;
    QString logLetters;
    // NAME=VALUE words, as given.
    QStringList properties;
    // Why the command line cannot be used; empty when it can.
    QString error;

    static MsiexecArguments parse(const QStringList &arguments);
    // Whether the log takes the messages of `letter` ("*" counts for all but v and x).
    bool logs(char letter) const;

    // The properties as an engine command line: a value with a blank or a quote is quoted,
    // a quote inside doubled.
    QString commandLine() const;
};
