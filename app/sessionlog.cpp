#include "app/sessionlog.h"

#include "common/logtext.h"
#include "platform/securefile.h"
#include "platform/winbase.h"
#include "platform/winthread.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QMutex>
#include <QMutexLocker>
#include <QRandomGenerator>
#include <QFileInfo>
#include <QTime>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

// QBasicMutex needs no destructor, so threads that still log while the process
// exits never meet a destroyed mutex.
static QBasicMutex s_logMutex;
// The open log file; null while no log file is open.
static QFile *s_logFile = nullptr;
static QString s_logFilePath;
// Lines formatted and waiting to be written, as UTF-8.
static QByteArray &s_pending = *new QByteArray;
// A write to the log file failed (a full disk): the reason went to the standard error
// output, and so does every later line, so that an administrator still sees how the run
// ended.
static bool s_logFailed = false;

// Lines are written to the file at least this often: a run that hangs and is killed
// still shows where it stopped. Half the promised 100 ms leaves room for a busy machine.
static constexpr std::chrono::milliseconds FlushInterval(50);
using Clock = std::chrono::steady_clock;
// Guarded by s_logMutex: lines written since the last flush, and when that was.
static bool s_unflushed = false;
static Clock::time_point s_lastFlush;
// Wakes the flushing thread when lines wait, or when it must stop. Never destroyed, like
// the mutex: a thread may still wait on it while the process exits.
static std::condition_variable_any &s_flushWanted = *new std::condition_variable_any;
static bool s_stopFlushing = false;

// Lines for the standard error output: LF line ends there.
static void writeToStandardError(QByteArray lines)
{
    lines.replace("\r\n", "\n");
    std::fwrite(lines.constData(), 1, size_t(lines.size()), stderr);
    std::fflush(stderr);
}

// Caller holds s_logMutex.
static void flushLocked()
{
    s_unflushed = false;
    s_lastFlush = Clock::now();
    if (s_pending.isEmpty())
        return;
    if (!s_logFile || s_logFailed) {
        writeToStandardError(s_pending);
        s_pending.clear();
        return;
    }
    qint64 written = 0;
    qint64 last = 0;
    while (written < s_pending.size()) {
        last = s_logFile->write(s_pending.constData() + written, s_pending.size() - written);
        if (last <= 0)
            break;
        written += last;
    }
    if (written < s_pending.size()) {
        s_logFailed = true;
        const QString reason = last < 0 ? s_logFile->errorString() : QStringLiteral("nothing more could be written");
        const QString notice = QStringLiteral("The session log %1 cannot be written (%2); the rest of the log follows here.\n")
                                   .arg(LogText::escaped(QDir::toNativeSeparators(s_logFilePath + QLatin1String(".log"))),
                                        LogText::escaped(reason));
        writeToStandardError(notice.toLocal8Bit());
        // From the start of the line that did not reach the file whole.
        const int from = written == 0 ? 0 : s_pending.lastIndexOf('\n', int(written) - 1) + 1;
        writeToStandardError(s_pending.mid(from));
    }
    s_pending.clear();
}

// "hh:mm:ss" of now. The local time is worked out once a second: converting it asks the
// time-zone file each time, which would cost more than writing the line. Caller holds
// s_logMutex.
static const QString &timeOfDay()
{
    static qint64 cachedSecond = -1;
    static QString &cachedText = *new QString;
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    const qint64 second = now / 1000;
    if (second != cachedSecond) {
        cachedSecond = second;
        cachedText = QDateTime::fromMSecsSinceEpoch(second * 1000).time().toString(QStringLiteral("hh:mm:ss"));
    }
    return cachedText;
}

static DWORD currentThreadId()
{
    thread_local const DWORD id = GetCurrentThreadId();
    return id;
}

static const char *levelTag(QtMsgType type)
{
    switch (type) {
    case QtDebugMsg:
        return "[D]";
    case QtWarningMsg:
        return "[W]";
    case QtCriticalMsg:
        return "[C]";
    case QtFatalMsg:
        return "[F]";
    default:
        return "";
    }
}

void logMessageHandler(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    QMutexLocker locker(&s_logMutex);
    if (!s_logFile) {
        // The log has been closed: the message still reaches the console, never the file.
        locker.unlock();
        std::fprintf(stderr, "%s\n", qFormatLogMessage(type, context, message).toLocal8Bit().constData());
        if (type == QtFatalMsg)
            std::abort();
        return;
    }

    // The log is a Windows text file: CR LF line ends.
    s_pending += timeOfDay().toUtf8();
    s_pending += levelTag(type);
    s_pending += "[TID:";
    s_pending += QByteArray::number(qulonglong(currentThreadId()));
    s_pending += "] ";
    s_pending += message.toUtf8();
    s_pending += "\r\n";
    // Warnings and errors are on disk at once, and so is the first line after a quiet
    // while; lines that follow closely are written together by the flushing thread. Once
    // the file failed, every line goes to the standard error output at once.
    if ((type != QtDebugMsg && type != QtInfoMsg) || s_logFailed) {
        flushLocked();
    } else if (Clock::now() - s_lastFlush >= FlushInterval) {
        flushLocked();
    } else if (!s_unflushed) {
        s_unflushed = true;
        s_flushWanted.notify_one();
    }
    if (type == QtFatalMsg)
        std::abort(); // at once, with the line on disk
}

QString getLogFilePath()
{
    QMutexLocker locker(&s_logMutex);
    // Whoever asks for the path reads the file next: it holds every line written so far.
    if (s_unflushed)
        flushLocked();
    return s_logFilePath;
}

// The flushing thread: writes waiting lines at most FlushInterval after the last flush.
static void flushPeriodically()
{
    std::unique_lock<QBasicMutex> lock(s_logMutex);
    while (!s_stopFlushing) {
        if (!s_unflushed) {
            s_flushWanted.wait(lock);
            continue;
        }
        const Clock::time_point due = s_lastFlush + FlushInterval;
        if (Clock::now() < due) {
            s_flushWanted.wait_until(lock, due);
            continue;
        }
        flushLocked();
    }
}

// A process that ends through exit() rather than by returning from main still writes
// what it logged last.
static void flushAtExit()
{
    QMutexLocker locker(&s_logMutex);
    if (s_unflushed)
        flushLocked();
}

SessionLog::SessionLog(const QString &productVersion, const QDateTime &startTime)
    : m_fileName(fileNameFor(productVersion, startTime))
    , m_hasTempFolder(!QDir::tempPath().isEmpty())
{
    QMutexLocker locker(&s_logMutex);
    s_logFilePath = basePath();
}

SessionLog::~SessionLog()
{
    close();
}

QString SessionLog::fileNameFor(const QString &productVersion, const QDateTime &startTime)
{
    return QDir::toNativeSeparators(QDir::tempPath() + QLatin1String("/ZeltoCorrimand_") + productVersion
                                    + QLatin1Char('_') + startTime.toString(QStringLiteral("MMddhhmmss"))
                                    + QLatin1String(".log"));
}

// The name for attempt n: the planned name first, then the same with "_2", "_3", ... and
// at last random suffixes, which nobody can take in advance.
static QString candidateName(const QString &planned, int attempt)
{
    if (attempt == 0)
        return planned;
    const QString base = planned.chopped(int(qstrlen(".log")));
    const QString suffix = attempt < 10 ? QString::number(attempt + 1)
                                        : QString::number(QRandomGenerator::global()->generate(), 16);
    return base + QLatin1Char('_') + suffix + QLatin1String(".log");
}

static bool isTaken(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

bool SessionLog::open()
{
    if (isOpen())
        return true;

    // Qt reports no temporary folder when the one configured does not exist; the name
    // would then point at the root folder. Append: a second run started in the same second
    // continues the same file. The temporary folder may be shared and names made of the
    // start time can be taken in advance: when something stands at the name that is not a
    // file of ours alone (a folder, a link, another user's file, a second name of a file),
    // it is left as it is and the log gets a free name beside it.
    QString error;
    bool opened = false;
    const QString planned = m_fileName;
    if (m_hasTempFolder) {
        for (int attempt = 0; attempt < 100 && !opened; ++attempt) {
            const QString candidate = candidateName(planned, attempt);
            opened = Platform::SecureFile::openForWriting(m_file, candidate, Platform::SecureFile::WriteMode::AppendOwn,
                                                          &error, true);
            if (opened)
                m_fileName = candidate;
            else if (!isTaken(candidate))
                break; // nothing stands there: the folder cannot take the file
        }
    }
    if (!opened) {
        qDebug().noquote() << QStringLiteral("Error opening log file '%1'. All debug output redirected to console.")
                                  .arg(LogText::escaped(m_fileName));
        if (!error.isEmpty())
            qDebug().noquote() << LogText::escaped(error);
        return false;
    }
    if (m_fileName != planned)
        m_takenFileName = planned;

    {
        QMutexLocker locker(&s_logMutex);
        s_logFilePath = basePath();
        s_logFile = &m_file;
        s_pending.clear();
        s_logFailed = false;
        s_unflushed = false;
        s_stopFlushing = false;
        s_lastFlush = Clock::time_point();
    }
    m_open = true;
    static std::once_flag exitHook;
    std::call_once(exitHook, [] { std::atexit(flushAtExit); });
    m_flusher = std::thread(flushPeriodically);
    m_previousHandler = qInstallMessageHandler(logMessageHandler);
    return true;
}

void SessionLog::close()
{
    if (!isOpen())
        return;

    {
        QMutexLocker locker(&s_logMutex);
        if (s_logFile == &m_file) {
            flushLocked();
            s_logFile = nullptr;
        }
        s_stopFlushing = true;
    }
    s_flushWanted.notify_all();
    if (m_flusher.joinable())
        m_flusher.join();
    // Give Qt's output back, unless someone installed a handler of their own since.
    const QtMessageHandler current = qInstallMessageHandler(m_previousHandler);
    if (current != logMessageHandler)
        qInstallMessageHandler(current);

    m_open = false;
    m_file.close();
}

bool SessionLog::isOpen() const
{
    return m_open;
}

QString SessionLog::fileName() const
{
    return m_fileName;
}

QString SessionLog::basePath() const
{
    return m_fileName.chopped(int(qstrlen(".log")));
}

static void logLine(const QString &text)
{
    qDebug().noquote() << text;
}

static QString nowForBanner()
{
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy.MM.dd hh:mm:ss"));
}

void SessionLog::writeBanner(const QString &productVersion)
{
    // A path longer than the buffer arrives cut and terminated, as on Windows.
    WCHAR programPath[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, programPath, MAX_PATH);
    const QString stars(35, QLatin1Char('*'));

    logLine(stars);
    logLine(QStringLiteral("     Zelto Mellary"));
    logLine(QStringLiteral("   Product Version: ") + productVersion);
    logLine(QStringLiteral("      Wrapper Session Start"));
    logLine(QStringLiteral("     ") + nowForBanner());
    logLine(stars);
    logLine(QStringLiteral("Running Wrapper: ") + LogText::escaped(QString::fromUtf16(programPath)));
}

void SessionLog::writeFooter()
{
    const QString equals(35, QLatin1Char('='));

    logLine(equals);
    logLine(QStringLiteral("========Wrapper Session END========"));
    logLine(QStringLiteral("======") + nowForBanner() + QStringLiteral("======"));
    logLine(equals);
}

void SessionLog::writeSignalEnding(const QString &signalName, int exitCode)
{
    const QString line = QStringLiteral("The run was ended by %1. Exit code: %2").arg(signalName).arg(exitCode);
    // A warning is on disk at once: the process ends right after.
    qWarning().noquote() << line;
    bool toFile = false;
    {
        QMutexLocker locker(&s_logMutex);
        toFile = s_logFile && !s_logFailed;
    }
    // Otherwise the line went to the standard error output already.
    if (toFile)
        writeToStandardError(line.toLocal8Bit() + '\n');
}
