/*
 * A read-only QIODevice over a descriptor that reads with pread at its own position, so the
 * descriptor's file offset is never moved. It keeps one window of the file in memory, so small
 * sequential reads cost one system call per window.
 */
#include "platform/positionedfile.h"

#include <QtGlobal>

#include <cerrno>
#include <cstring>

#include <unistd.h>

namespace Platform {

PositionedFile::PositionedFile(int fd, qint64 fileLength, int windowBytes)
    : m_fd(fd)
    , m_length(fileLength)
    , m_window(windowBytes, Qt::Uninitialized)
{
    // Unbuffered: QIODevice keeps no buffer of its own, so every read reaches readData and the
    // window is the only cache.
    QIODevice::open(QIODevice::ReadOnly | QIODevice::Unbuffered);
}

qint64 PositionedFile::readAt(qint64 offset, char *data, qint64 count)
{
    for (;;) {
        const ssize_t read = ::pread(m_fd, data, size_t(count), off_t(offset));
        if (read >= 0)
            return read;
        // A signal before any byte arrived retries; any other error sets errorString and gives -1.
        if (errno != EINTR) {
            setErrorString(QString::fromLocal8Bit(std::strerror(errno)));
            return -1;
        }
    }
}

qint64 PositionedFile::readData(char *data, qint64 maxSize)
{
    qint64 position = pos();
    qint64 done = 0;
    // Stops at the length given at construction, even if the file has grown since.
    while (done < maxSize && position < m_length) {
        const qint64 inWindow = m_windowStart + m_windowBytes - position;
        // Served from the window when the position lies in it: with 4096 bytes loaded from 0, a
        // read at 100 copies from window offset 100.
        if (position >= m_windowStart && inWindow > 0) {
            const qint64 count = qMin(inWindow, maxSize - done);
            std::memcpy(data + done, m_window.constData() + (position - m_windowStart), size_t(count));
            done += count;
            position += count;
            continue;
        }
        // A read as large as the window goes straight to the caller's buffer.
        if (maxSize - done >= m_window.size()) {
            const qint64 read = readAt(position, data + done, maxSize - done);
            if (read < 0)
                return done > 0 ? done : -1;
            if (read == 0)
                break;
            done += read;
            position += read;
            continue;
        }
        // Refills the window at the position; the loop then copies from it. A short read near the
        // end leaves a shorter window, and 0 bytes leaves it empty and stops.
        const qint64 read = readAt(position, m_window.data(), m_window.size());
        if (read < 0)
            return done > 0 ? done : -1;
        m_windowStart = position;
        m_windowBytes = read;
        if (read == 0)
            break;
    }
    return done;
}

} // namespace Platform
