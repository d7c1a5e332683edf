/*
 * Turns a "<seconds>:<bytes>" test setting into the stall limit. parse splits on the one colon,
 * trims both numbers and checks their ranges, and writes the limit only after every check passes.
 * fromEnvironment therefore keeps the built-in defaults whenever the text is malformed.
 */
#include "download/progresslimit.h"

#include <QDebug>
#include <QStringList>

namespace QtDownloader {

bool ProgressLimit::parse(const QString &text, ProgressLimit *limit)
{
    const QStringList parts = text.split(QLatin1Char(':'));
    if (parts.size() != 2)
        return false;
    bool secondsOk = false;
    bool bytesOk = false;
    const int seconds = parts.at(0).trimmed().toInt(&secondsOk);
    const qint64 bytes = parts.at(1).trimmed().toLongLong(&bytesOk);
    // Beyond a day the window would overflow the timer's milliseconds.
    if (!secondsOk || !bytesOk || seconds < 1 || seconds > 24 * 60 * 60 || bytes < 1)
        return false;
    // For example " 30 : 100 " gives windowMs 30000 and minimumBytes 100.
    limit->windowMs = seconds * 1000;
    limit->minimumBytes = bytes;
    return true;
}

ProgressLimit ProgressLimit::fromEnvironment()
{
    ProgressLimit limit;
    if (!qEnvironmentVariableIsSet(TestVariable))
        return limit;
    const QString text = qEnvironmentVariable(TestVariable);
    // The warning can report the defaults because a failed parse left limit unchanged.
    if (!parse(text, &limit))
        qWarning().noquote() << QStringLiteral("%1 is not \"<seconds>:<bytes>\"; the download progress limit stays at "
                                               "%2 bytes in %3 seconds.")
                                    .arg(QLatin1String(TestVariable))
                                    .arg(limit.minimumBytes)
                                    .arg(limit.windowMs / 1000);
    return limit;
}

} // namespace QtDownloader
