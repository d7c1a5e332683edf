#include "platform/filecopy.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace Platform {

namespace {

constexpr qint64 BufferSize = 1048576;
// copy_file_range moves at most this much per call on every kernel; asking for more in
// one call only returns early.
constexpr qint64 KernelStep = 1ll << 30;

// The kernel cannot copy between these two files, or not at all: the caller's data is
// fine, only the way of copying must change.
bool refusedByKernel(int error)
{
    return error == EXDEV || error == EINVAL || error == ENOSYS || error == EOPNOTSUPP || error == EBADF
        || error == EPERM || error == ETXTBSY;
}

} // namespace

FileCopier::FileCopier()
    : m_fallback(qEnvironmentVariableIntValue(ForceFallbackVariable) == 1)
{
}

bool FileCopier::copy(int from, qint64 fromOffset, int to, qint64 count, qint64 *copied)
{
    m_errorString.clear();
    m_failure = Failure::None;
    qint64 offset = fromOffset;
    qint64 left = count;
    bool done = m_fallback ? copyThroughBuffer(from, offset, to, left) : copyInKernel(from, offset, to, left);
    if (!done && m_fallback && m_errorString.isEmpty())
        done = copyThroughBuffer(from, offset, to, left);
    if (copied)
        *copied = count - left;
    return done;
}

bool FileCopier::copyInKernel(int from, qint64 &offset, int to, qint64 &left)
{
    while (left > 0) {
        loff_t in = offset;
        const ssize_t moved = ::copy_file_range(from, &in, to, nullptr, size_t(qMin(left, KernelStep)), 0);
        if (moved > 0) {
            offset += moved;
            left -= moved;
            continue;
        }
        if (moved == 0) {
            // Some file systems report nothing copied instead of refusing (files whose
            // size they do not know); the buffer path tells a real end of file.
            m_fallback = true;
            return false;
        }
        if (errno == EINTR)
            continue;
        if (refusedByKernel(errno)) {
            m_fallback = true;
            return false;
        }
        // Which side failed is not told; a full disk or a broken medium shows as either.
        return fail(errno == ENOSPC || errno == EFBIG || errno == EDQUOT ? Failure::Write : Failure::Read,
                    QString::fromLocal8Bit(std::strerror(errno)));
    }
    return true;
}

bool FileCopier::copyThroughBuffer(int from, qint64 &offset, int to, qint64 &left)
{
    if (m_buffer.isEmpty())
        m_buffer.resize(int(BufferSize));
    while (left > 0) {
        const ssize_t got = ::pread(from, m_buffer.data(), size_t(qMin(left, BufferSize)), offset);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return fail(Failure::Read, QStringLiteral("cannot read: %1").arg(QString::fromLocal8Bit(std::strerror(errno))));
        }
        if (got == 0)
            return fail(Failure::EarlyEnd, QStringLiteral("the file ends %1 bytes early").arg(left));
        for (ssize_t written = 0; written < got;) {
            const ssize_t put = ::write(to, m_buffer.constData() + written, size_t(got - written));
            if (put < 0) {
                if (errno == EINTR)
                    continue;
                return fail(Failure::Write, QStringLiteral("cannot write: %1").arg(QString::fromLocal8Bit(std::strerror(errno))));
            }
            written += put;
        }
        offset += got;
        left -= got;
    }
    return true;
}

bool FileCopier::fail(Failure failure, const QString &reason)
{
    m_failure = failure;
    m_errorString = reason;
    return false;
}

} // namespace Platform
