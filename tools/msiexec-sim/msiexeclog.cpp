/*
 * Ties the log's lifetime to Qt's message handling. The constructor installs handleMessage and
 * records itself as the current log, and the destructor puts the previous handler back. open()
 * must succeed before anything reaches the file; write() then filters each line by the /l letters,
 * and close() adds the given properties and the result. Qt messages that come without an open file
 * reach no file, though warnings still go on to the previous handler.
 */
#include "msiexeclog.h"

#include "common/logtext.h"
#include "common/propertymask.h"
#include "platform/securefile.h"

#include <QDateTime>
#include <QLoggingCategory>

namespace {

// The one log of this process that takes Qt's messages (a handler is a plain function).
MsiexecLog *&current()
{
    static MsiexecLog *log = nullptr;
    return log;
}

QString now()
{
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

const char LibraryCategory[] = "corrimand.glib";

} // namespace

MsiexecLog::MsiexecLog(const MsiexecArguments &arguments)
    : m_arguments(arguments)
    , m_consoleDebug(qEnvironmentVariableIsSet("QT_LOGGING_RULES") || qEnvironmentVariableIsSet("QT_LOGGING_CONF"))
{
    current() = this;
    m_previousHandler = qInstallMessageHandler(&MsiexecLog::handleMessage);
}

MsiexecLog::~MsiexecLog()
{
    qInstallMessageHandler(m_previousHandler);
    current() = nullptr;
}

bool MsiexecLog::open(QString *error)
{
    const auto mode = m_arguments.logLetters.contains(QLatin1Char('+')) ? Platform::SecureFile::WriteMode::Append
                                                                        : Platform::SecureFile::WriteMode::Truncate;
    if (!Platform::SecureFile::openForWriting(m_file, m_arguments.logFile, mode, error))
        return false;
    // The start line, like the exit-code and end lines in close(), is written whatever the letters
    // name.
    writeLine(QStringLiteral("=== Logging started: %1 ===").arg(now()));
    // The libraries' debug lines are off unless asked for; "x" asks.
    if (m_arguments.logs('x'))
        QLoggingCategory::setFilterRules(QStringLiteral("%1.debug=true").arg(QLatin1String(LibraryCategory)));
    return true;
}

void MsiexecLog::write(char letter, const QString &text)
{
    if (isOpen() && m_arguments.logs(letter))
        writeLine(LogText::escaped(text));
}

void MsiexecLog::close(unsigned result)
{
    // A log that was never opened writes nothing, so finish() may call close() either way.
    if (!isOpen())
        return;
    if (m_arguments.logs('p')) {
        for (const QString &word : m_arguments.properties) {
            const int equals = word.indexOf(QLatin1Char('='));
            const QString name = word.left(equals);
            // Each value passes through maskedPropertyValue before it is written.
            write('p', QStringLiteral("Property(C): %1 = %2").arg(name, maskedPropertyValue(name, word.mid(equals + 1))));
        }
    }
    writeLine(QStringLiteral("msiexec-sim: exit code %1").arg(result));
    writeLine(QStringLiteral("=== Logging stopped: %1 ===").arg(now()));
    m_file.close();
}

void MsiexecLog::writeLine(const QString &line)
{
    const std::lock_guard<std::mutex> locked(m_writing);
    m_file.write(line.toUtf8() + '\n');
    // With "!", each line is flushed at once.
    if (m_arguments.logLetters.contains(QLatin1Char('!')))
        m_file.flush();
}

void MsiexecLog::handleMessage(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    MsiexecLog *log = current();
    const bool debug = type == QtDebugMsg || type == QtInfoMsg;
    const bool library = qstrcmp(context.category, LibraryCategory) == 0;
    // Warnings, critical and fatal messages log under w; debug and info lines log under x from the
    // library category, and under v otherwise.
    const char letter = !debug ? 'w' : library ? 'x' : 'v';
    log->write(letter, qFormatLogMessage(type, context, message));
    // Non-debug messages always go on to the previous handler; debug ones do only when a
    // logging-rules variable was set at construction.
    if ((!debug || log->m_consoleDebug) && log->m_previousHandler)
        log->m_previousHandler(type, context, message);
}
