// A stand-in installer that records the arguments it was started with.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QTest>

// A script that writes its arguments, one a line, beside itself ("<its path>.args") and
// ends with the given status.
inline QByteArray recordingInstaller(int exitStatus)
{
    return "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$0.args\"\nexit "
        + QByteArray::number(exitStatus) + "\n";
}

// The arguments the recording installer at localPath saw, one an entry, or "<not run>".
// A detached start may still be on its way: waitMs gives it that long to write them.
inline QStringList recordedArguments(const QString &localPath, int waitMs = 0)
{
    QFile file(localPath + QStringLiteral(".args"));
    // Once the file is there, the script may still be writing it.
    if (waitMs > 0 && QTest::qWaitFor([&] { return file.exists(); }, waitMs))
        QTest::qWait(50);
    if (!file.open(QIODevice::ReadOnly))
        return {QStringLiteral("<not run>")};
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}
