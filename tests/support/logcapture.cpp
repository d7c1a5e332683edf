/*
 * Keeps one list of messages for the whole file, behind a mutex. The constructor clears the list
 * and installs collect as the message handler. collect appends each message and forwards it to the
 * previous handler. The static readers copy from the list under the lock. The destructor puts the
 * previous handler back but keeps the list, so the readers still work after the capture is gone.
 */
#include "tests/support/logcapture.h"

#include <QMutex>
#include <QMutexLocker>
#include <QPair>
#include <QVector>

namespace {

QMutex lock;
QVector<QPair<QtMsgType, QString>> messages;
QtMessageHandler previousHandler = nullptr;

// The lock covers only the append; the previous handler runs after the lock is released.
void collect(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    {
        QMutexLocker locker(&lock);
        messages.append(qMakePair(type, message));
    }
    if (previousHandler)
        previousHandler(type, context, message);
}

} // namespace

LogCapture::LogCapture()
{
    clear();
    previousHandler = qInstallMessageHandler(&collect);
}

LogCapture::~LogCapture()
{
    qInstallMessageHandler(previousHandler);
    previousHandler = nullptr;
}

QStringList LogCapture::lines()
{
    QMutexLocker locker(&lock);
    QStringList result;
    for (const auto &message : qAsConst(messages))
        result.append(message.second);
    return result;
}

QStringList LogCapture::lines(QtMsgType type)
{
    QMutexLocker locker(&lock);
    QStringList result;
    for (const auto &message : qAsConst(messages)) {
        if (message.first == type)
            result.append(message.second);
    }
    return result;
}

QStringList LogCapture::linesStartingWith(const QString &prefix)
{
    // Filters a copy taken by lines(), so the lock is not held while matching.
    QStringList result;
    const QStringList all = lines();
    for (const QString &line : all) {
        if (line.startsWith(prefix))
            result.append(line);
    }
    return result;
}

int LogCapture::count(const QString &prefix)
{
    return linesStartingWith(prefix).size();
}

QString LogCapture::text()
{
    return lines().join(QLatin1Char('\n'));
}

void LogCapture::clear()
{
    QMutexLocker locker(&lock);
    messages.clear();
}
