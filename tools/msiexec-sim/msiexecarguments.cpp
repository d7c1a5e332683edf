/*
 * Turns the command line into an MsiexecArguments in one pass. Options set the operation and its
 * target, the repair bits, quietness and the log, and NAME=VALUE words are kept as given. The
 * first word that cannot be used stops the pass and leaves its reason in error. logs() then
 * answers, for each message letter, whether the log takes it, and commandLine() rebuilds the kept
 * properties into the one string the engine's calls take.
 */
#include "msiexecarguments.h"

#include "platform/msi.h"

#include <QRegularExpression>

namespace {

// The letters of /f and of the REINSTALLMODE property.
bool reinstallBits(const QString &letters, unsigned long *mode)
{
    // Each letter maps to one REINSTALLMODE bit, so a repeated letter changes nothing: "oo" gives
    // the same mode as "o".
    static const struct
    {
        QChar letter;
        unsigned long bit;
    } table[] = {
        {QLatin1Char('p'), REINSTALLMODE_FILEMISSING},  {QLatin1Char('o'), REINSTALLMODE_FILEOLDERVERSION},
        {QLatin1Char('e'), REINSTALLMODE_FILEEQUALVERSION}, {QLatin1Char('d'), REINSTALLMODE_FILEEXACT},
        {QLatin1Char('c'), REINSTALLMODE_FILEVERIFY},   {QLatin1Char('a'), REINSTALLMODE_FILEREPLACE},
        {QLatin1Char('u'), REINSTALLMODE_USERDATA},     {QLatin1Char('m'), REINSTALLMODE_MACHINEDATA},
        {QLatin1Char('s'), REINSTALLMODE_SHORTCUT},     {QLatin1Char('v'), REINSTALLMODE_PACKAGE},
    };
    *mode = 0;
    for (const QChar letter : letters) {
        bool known = false;
        for (const auto &entry : table) {
            if (entry.letter == letter) {
                *mode |= entry.bit;
                known = true;
            }
        }
        // One unknown letter rejects the whole set; for example, "/fpz" fails at "z".
        if (!known)
            return false;
    }
    return true;
}

// The letters of /l: the kinds of messages, then "+" (append) and "!" (flush each line).
const QLatin1String LogLetters("iwearucmopvx+!*");

} // namespace

bool MsiexecArguments::logs(char letter) const
{
    if (logFile.isEmpty())
        return false;
    // With "*", every letter but v and x counts, so "/l* f" logs p but not the verbose lines,
    // while "/l*v f" logs both.
    const bool all = logLetters.contains(QLatin1Char('*')) && letter != 'v' && letter != 'x';
    return all || logLetters.contains(QLatin1Char(letter));
}

MsiexecArguments MsiexecArguments::parse(const QStringList &arguments)
{
    static const QRegularExpression property(QStringLiteral("^[A-Za-z_][A-Za-z0-9_.]*="));
    MsiexecArguments parsed;
    const auto fail = [&parsed](const QString &why) {
        parsed.error = why;
        return parsed;
    };
    // Asked for anywhere on the line, the usage is all there is to do.
    for (const QString &word : arguments) {
        // A help word wins before anything else is checked, so "/bogus /?" prints the usage rather
        // than an error.
        const QString option = word.toLower();
        if (option == QLatin1String("/?") || option == QLatin1String("-?") || option == QLatin1String("/h")
            || option == QLatin1String("-h") || option == QLatin1String("/help") || option == QLatin1String("-help")
            || option == QLatin1String("--help")) {
            parsed.help = true;
            return parsed;
        }
    }
    for (int i = 0; i < arguments.size(); ++i) {
        const QString &word = arguments.at(i);
        const bool isOption = word.size() > 1 && (word.startsWith(QLatin1Char('/')) || word.startsWith(QLatin1Char('-')));
        if (!isOption) {
            // The name must start with a letter or underscore and hold only letters, digits,
            // underscores and dots before the first "=". The value may be empty or hold anything:
            // "A.B=" passes, "1A=x" fails.
            if (!property.match(word).hasMatch())
                return fail(QStringLiteral("\"%1\" is neither an option nor NAME=VALUE").arg(word));
            parsed.properties.append(word);
            continue;
        }
        const QString option = word.mid(1).toLower();
        Operation operation = Operation::None;
        if (option == QLatin1String("i") || option == QLatin1String("package")) {
            operation = Operation::Install;
        } else if (option == QLatin1String("x") || option == QLatin1String("uninstall")) {
            operation = Operation::Uninstall;
        } else if (option.startsWith(QLatin1Char('f'))) {
            operation = Operation::Repair;
            // A bare "/f" repairs with "omus"; any longer word starting with f, such as "/fav",
            // takes the rest as its letters.
            const QString letters = option.size() > 1 ? option.mid(1) : QStringLiteral("omus");
            if (!reinstallBits(letters, &parsed.reinstallMode))
                return fail(QStringLiteral("/%1: unknown repair letters").arg(option));
        } else if (option == QLatin1String("qn") || option == QLatin1String("quiet") || option == QLatin1String("q")) {
            // The last of the quiet and progress options on the line wins.
            parsed.quiet = true;
            continue;
        } else if (option == QLatin1String("qb") || option == QLatin1String("qr") || option == QLatin1String("qf")
                   || option == QLatin1String("passive")) {
            parsed.quiet = false;
            continue;
        } else if (option == QLatin1String("norestart")) {
            continue; // the stand-in never restarts the machine
        } else if (option.startsWith(QLatin1Char('l'))) {
            // Only "/log" is read as a whole word; any other /l word takes what follows the l as
            // its letters.
            const QString letters = option == QLatin1String("log") ? QStringLiteral("*") : option.mid(1);
            bool namesKind = false;
            for (const QChar letter : letters) {
                if (!QString(LogLetters).contains(letter))
                    return fail(QStringLiteral("%1: unknown log letters").arg(word));
                namesKind = namesKind || (letter != QLatin1Char('+') && letter != QLatin1Char('!'));
            }
            if (i + 1 >= arguments.size() || arguments.at(i + 1).isEmpty())
                return fail(QStringLiteral("%1 needs a log file").arg(word));
            // Without a kind named, msiexec logs what "*" names.
            parsed.logLetters = namesKind ? letters : letters + QLatin1Char('*');
            // For example, "/l+ f" keeps the letters "+*" and appends all kinds but v and x. A
            // later /l replaces both the file and the letters of an earlier one.
            parsed.logFile = arguments.at(++i);
            continue;
        } else {
            return fail(QStringLiteral("unknown option %1").arg(word));
        }
        // Only /i, /x and /f reach this point; a second one fails even when it repeats the same
        // operation.
        if (parsed.operation != Operation::None)
            return fail(QStringLiteral("only one of /i, /x and /f may be given"));
        if (i + 1 >= arguments.size())
            return fail(QStringLiteral("%1 needs a package or product code").arg(word));
        parsed.operation = operation;
        // The next word is taken verbatim, so "/i /qn" makes "/qn" the package.
        parsed.target = arguments.at(++i);
    }
    if (parsed.operation == Operation::None)
        return fail(QStringLiteral("one of /i, /x and /f is needed"));
    return parsed;
}

QString MsiexecArguments::commandLine() const
{
    QStringList words;
    for (const QString &word : properties) {
        const int equals = word.indexOf(QLatin1Char('='));
        QString value = word.mid(equals + 1);
        // An empty value is quoted too, so NAME= reaches the engine as NAME="". For NAME=a "b",
        // the quotes are doubled to a ""b"" and then wrapped, giving NAME="a ""b""".
        if (value.contains(QLatin1Char(' ')) || value.contains(QLatin1Char('\t')) || value.contains(QLatin1Char('"'))
            || value.isEmpty()) {
            value.replace(QLatin1Char('"'), QLatin1String("\"\""));
            value = QLatin1Char('"') + value + QLatin1Char('"');
        }
        words.append(word.left(equals + 1) + value);
    }
    return words.join(QLatin1Char(' '));
}
