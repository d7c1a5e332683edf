// Collects every log message while it lives, from any thread, and passes each on to the
// handler it replaced, so that QtTest still prints them. The collected lines stay readable
// after it is gone, until the next capture starts.
#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

class LogCapture
{
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture &) = delete;
    LogCapture &operator=(const LogCapture &) = delete;

    static QStringList lines();
    static QStringList lines(QtMsgType type);
    static QStringList linesStartingWith(const QString &prefix);
    static int count(const QString &prefix);
    // Every line, joined by line breaks: for what must not appear anywhere.
    static QString text();
    static void clear();
};
