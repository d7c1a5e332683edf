// Small helpers shared by the download tests: test content, files, and the log.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QList>

#include <QRandomGenerator>
#include <QString>
#include <QStringList>

namespace DownloadTestData {

// Content that never repeats a short period, so a misplaced range shows.
inline QByteArray content(int size, quint32 seed = 1)
{
    QRandomGenerator generator(seed);
    QByteArray data(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        data[i] = char(generator.bounded(256));
    return data;
}

inline QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline bool writeFile(const QString &path, const QByteArray &data)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        && file.write(data) == data.size();
}

// The lines of a state file, without their line ends.
inline QStringList lines(const QString &path)
{
    QStringList result;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return result;
    while (!file.atEnd())
        result.append(QString::fromUtf8(file.readLine()).chopped(1));
    return result;
}

} // namespace DownloadTestData
