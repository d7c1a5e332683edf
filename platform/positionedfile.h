// Reads an open file by position through a window of its bytes: a reader that jumps ahead
// (over an entry's data to the next record) costs no seek, and a read inside the window
// costs no system call. The descriptor stays its owner's; its own position is not used.
#pragma once

#include <QByteArray>
#include <QIODevice>

namespace Platform {

class PositionedFile : public QIODevice
{
public:
    // fileLength: the file's length, taken by the caller once.
    PositionedFile(int fd, qint64 fileLength, int windowBytes = 64 * 1024);

    bool isSequential() const override { return false; }
    qint64 size() const override { return m_length; }

protected:
    qint64 readData(char *data, qint64 maxSize) override;
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    // Reads up to count bytes at offset straight from the file; -1 on an error.
    qint64 readAt(qint64 offset, char *data, qint64 count);

    int m_fd;
    qint64 m_length;
    QByteArray m_window;
    qint64 m_windowStart = 0;
    qint64 m_windowBytes = 0; // valid bytes in the window
};

} // namespace Platform
