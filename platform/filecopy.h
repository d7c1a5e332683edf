// Copies a range of one open file into another inside the kernel (copy_file_range), so
// the bytes never pass a buffer of the program. Where the kernel refuses (another file
// system, an appending or special file, an old kernel), the copy falls back to reading
// and writing through one buffer of the copier's own.
#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

namespace Platform {

class FileCopier
{
public:
    // Setting this environment variable to 1 makes every copier take the read and write
    // path, as on a file system that refuses in-kernel copies.
    static constexpr const char *ForceFallbackVariable = "CORRIMAND_FORCE_COPY_FALLBACK";

    FileCopier();

    // Copies `count` bytes of `from`, starting at its offset `fromOffset` (its own file
    // position is left alone), to `to` at its current position, which advances. Returns
    // false with the reason in errorString() when a read or write fails or `from` ends
    // first; `copied` then tells how far the copy came.
    bool copy(int from, qint64 fromOffset, int to, qint64 count, qint64 *copied = nullptr);

    enum class Failure { None, Read, Write, EarlyEnd };
    // What went wrong in the last copy that failed.
    Failure failure() const { return m_failure; }

    // True once the kernel has refused a copy and the copier uses the read and write path.
    bool usesFallback() const { return m_fallback; }
    QString errorString() const { return m_errorString; }

private:
    bool copyInKernel(int from, qint64 &offset, int to, qint64 &left);
    bool copyThroughBuffer(int from, qint64 &offset, int to, qint64 &left);
    bool fail(Failure failure, const QString &reason);

    bool m_fallback = false;
    Failure m_failure = Failure::None;
    QByteArray m_buffer;
    QString m_errorString;
};

} // namespace Platform
