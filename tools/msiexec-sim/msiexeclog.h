// The log file of /l[letters] FILE: the engine's messages of the kinds the letters name,
// one to a line, between a start and an end line. With "v" the engine's debug lines (what
// stands behind a message: the local paths and the system's own words) go there too, with
// "x" the libraries' own lines. While it exists, it takes Qt's messages, log file or not:
// debug lines reach the console only when QT_LOGGING_RULES or QT_LOGGING_CONF asks for
// them; warnings go there as before.
#pragma once

#include "msiexecarguments.h"

#include <QFile>
#include <QString>

#include <mutex>

class MsiexecLog
{
public:
    explicit MsiexecLog(const MsiexecArguments &arguments);
    ~MsiexecLog(); // gives Qt's messages back
    MsiexecLog(const MsiexecLog &) = delete;
    MsiexecLog &operator=(const MsiexecLog &) = delete;

    // Opens the file (appended to with "+", else started anew) and takes Qt's messages;
    // false, with the reason, when it cannot be written.
    bool open(QString *error);
    bool isOpen() const { return m_file.isOpen(); }
    // Writes `text` when the log takes messages of `letter` (a line break in it is escaped).
    void write(char letter, const QString &text);
    // The properties given (with "p"), the end line with the result; the file is closed.
    void close(unsigned result);

private:
    void writeLine(const QString &line);
    static void handleMessage(QtMsgType type, const QMessageLogContext &context, const QString &message);

    const MsiexecArguments &m_arguments;
    std::mutex m_writing; // Qt's messages may come from any thread
    QFile m_file;
    QtMessageHandler m_previousHandler = nullptr;
    bool m_consoleDebug = false;
};
