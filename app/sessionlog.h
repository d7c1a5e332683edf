// The run's session log: one file in the temporary folder that receives every Qt
// message of every thread, one line each.
#pragma once

#include <QDateTime>
#include <QFile>
#include <QString>
#include <QtGlobal>

#include <memory>
#include <thread>

class SessionLog
{
public:
    // Names the log after the dotted product version and the start time; opens nothing.
    explicit SessionLog(const QString &productVersion,
                        const QDateTime &startTime = QDateTime::currentDateTime());
    // Closes the log: later messages go to Qt's default output, never to the closed file.
    ~SessionLog();
    SessionLog(const SessionLog &) = delete;
    SessionLog &operator=(const SessionLog &) = delete;

    // "<temp>/ZeltoCorrimand_<version>_<MMddhhmmss>.log" in native form.
    static QString fileNameFor(const QString &productVersion, const QDateTime &startTime);

    // Opens the file for appending (a run of the same second continues it) and installs
    // logMessageHandler. When something that is not a file of ours alone stands at the
    // planned name, the log gets a free name beside it (fileName() and basePath() then give
    // that one, takenFileName() the planned one).
    // When no file can be made, says so on the console and leaves Qt's output as it is.
    bool open();
    void close();
    bool isOpen() const;

    QString fileName() const;
    // The planned name when something that could not be appended to stood there; empty
    // otherwise.
    QString takenFileName() const { return m_takenFileName; }
    // The file name without ".log", as getLogFilePath reports it.
    QString basePath() const;

    static void writeBanner(const QString &productVersion);
    static void writeFooter();
    // The last line of a run that a signal ends, which names it and the exit status; also
    // on the standard error output, for whoever started the run from a shell.
    static void writeSignalEnding(const QString &signalName, int exitCode);

private:
    QString m_fileName;
    QString m_takenFileName;
    bool m_hasTempFolder = false;
    bool m_open = false;
    QFile m_file;
    QtMessageHandler m_previousHandler = nullptr;
    // Writes lines that wait in the stream's buffer at least every 50 ms.
    std::thread m_flusher;
};

// The Qt message handler of the session log; the message context is not used.
void logMessageHandler(QtMsgType type, const QMessageLogContext &context, const QString &message);

// The session log's path without ".log"; empty before a log has been named. Lines still
// waiting to be written are written first, so the file can be read right away.
QString getLogFilePath();
