#include "platform/processcreationtime.h"

#include <QFile>

#include <unistd.h>

namespace Platform {

namespace {

// Seconds from 1601-01-01 to 1970-01-01, and FILETIME units per second.
constexpr quint64 EpochDifferenceSeconds = 11644473600ULL;
constexpr quint64 UnitsPerSecond = 10000000ULL;

// The "btime" line of /proc/stat: the boot time in seconds since 1970.
quint64 bootSecondsSinceUnixEpoch()
{
    QFile file(QStringLiteral("/proc/stat"));
    if (!file.open(QIODevice::ReadOnly)) // file-call(QFile::open): read-only: a file of /proc
        return 0;
    // /proc files report a size of 0, so QFile::atEnd() cannot end a loop over lines.
    const QList<QByteArray> lines = file.readAll().split('\n');
    for (const QByteArray &line : lines) {
        if (line.startsWith("btime "))
            return line.mid(6).trimmed().toULongLong();
    }
    return 0;
}

} // namespace

quint64 ProcessCreationTime::bootTime()
{
    static const quint64 boot = (bootSecondsSinceUnixEpoch() + EpochDifferenceSeconds) * UnitsPerSecond;
    return boot;
}

quint64 ProcessCreationTime::of(const ProcessInfo &process)
{
    if (process.kind == ProcessInfo::Kind::Simulated)
        return bootTime();
    // ProcessInfo::startTime counts clock ticks since boot.
    const long ticksPerSecond = ::sysconf(_SC_CLK_TCK);
    if (ticksPerSecond <= 0)
        return bootTime();
    return bootTime() + process.startTime * UnitsPerSecond / quint64(ticksPerSecond);
}

} // namespace Platform
