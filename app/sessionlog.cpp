#include "app/sessionlog.h"

#include "common/logtext.h"
#include "platform/securefile.h"
#include "platform/winbase.h"
#include "platform/winthread.h"

#include <QDebug>
#include <QDir>
#include <QMutex>
#include <QMutexLocker>
#include <QTime>

#include <cstdio>
#include <cstdlib>

// QBasicMutex needs no destructor, so threads that still log while the process
// exits never meet a destroyed mutex.
static QBasicMutex s_logMutex;
// The open log's stream; null while no log file is open.
static QTextStream *s_logStream = nullptr;
static QString s_logFilePath;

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
    if (!s_logStream) {
        // The log has been closed: the message still reaches the console, never the file.
        locker.unlock();
        std::fprintf(stderr, "%s\n", qFormatLogMessage(type, context, message).toLocal8Bit().constData());
        if (type == QtFatalMsg)
            std::abort();
        return;
    }

    QTextStream &out = *s_logStream;
    // The log is a Windows text file: CR LF line ends.
    out << QTime::currentTime().toString(QStringLiteral("hh:mm:ss")) << levelTag(type)
        << "[TID:" << GetCurrentThreadId() << "] " << message << "\r\n";
    out.flush();
    if (type == QtFatalMsg)
        std::abort(); // at once, with the line on disk
}

QString getLogFilePath()
{
    QMutexLocker locker(&s_logMutex);
    return s_logFilePath;
}

CSessionLog::CSessionLog(const QString &productVersion, const QDateTime &startTime)
    : m_fileName(fileNameFor(productVersion, startTime))
    , m_hasTempFolder(!QDir::tempPath().isEmpty())
{
    QMutexLocker locker(&s_logMutex);
    s_logFilePath = basePath();
}

CSessionLog::~CSessionLog()
{
    close();
}

QString CSessionLog::fileNameFor(const QString &productVersion, const QDateTime &startTime)
{
    return QDir::toNativeSeparators(QDir::tempPath() + QLatin1String("/ZeltoCorrimand_") + productVersion
                                    + QLatin1Char('_') + startTime.toString(QStringLiteral("MMddhhmmss"))
                                    + QLatin1String(".log"));
}

bool CSessionLog::open()
{
    if (isOpen())
        return true;

    // Qt reports no temporary folder when the one configured does not exist; the name
    // would then point at the root folder. Append: a second run started in the same
    // second continues the same file. The temporary folder may be shared: a link or
    // another user's file at the name is replaced, never written through.
    QString error;
    if (!m_hasTempFolder
        || !Platform::SecureFile::openForWriting(m_file, m_fileName, Platform::SecureFile::WriteMode::Append, &error,
                                                 true)) {
        qDebug().noquote() << QStringLiteral("Error opening log file '%1'. All debug output redirected to console.")
                                  .arg(LogText::escaped(m_fileName));
        if (!error.isEmpty())
            qDebug().noquote() << LogText::escaped(error);
        return false;
    }

    m_stream = std::make_unique<QTextStream>(&m_file);
    m_stream->setCodec("UTF-8");
    m_stream->setGenerateByteOrderMark(false);
    {
        QMutexLocker locker(&s_logMutex);
        s_logStream = m_stream.get();
    }
    m_previousHandler = qInstallMessageHandler(logMessageHandler);
    return true;
}

void CSessionLog::close()
{
    if (!isOpen())
        return;

    {
        QMutexLocker locker(&s_logMutex);
        if (s_logStream == m_stream.get())
            s_logStream = nullptr;
    }
    // Give Qt's output back, unless someone installed a handler of their own since.
    const QtMessageHandler current = qInstallMessageHandler(m_previousHandler);
    if (current != logMessageHandler)
        qInstallMessageHandler(current);

    m_stream.reset();
    m_file.close();
}

bool CSessionLog::isOpen() const
{
    return m_stream != nullptr;
}

QString CSessionLog::fileName() const
{
    return m_fileName;
}

QString CSessionLog::basePath() const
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

void CSessionLog::writeBanner(const QString &productVersion)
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

void CSessionLog::writeFooter()
{
    const QString equals(35, QLatin1Char('='));

    logLine(equals);
    logLine(QStringLiteral("========Wrapper Session END========"));
    logLine(QStringLiteral("======") + nowForBanner() + QStringLiteral("======"));
    logLine(equals);
}
