#include "install/payloadcompressor.h"

#include <QFile>
#include <QThread>

#include <algorithm>

namespace {

int workerCount()
{
    return std::max(1, QThread::idealThreadCount());
}

} // namespace

// Small files are queued far ahead, so the workers compress them while the writer copies
// the large files before them; each holds at most two chunks.
PayloadCompressor::PayloadCompressor()
    : m_queue(workerCount(), std::max(16, workerCount() * 8))
{
}

void PayloadCompressor::submit(int key, const QString &path, qint64 size)
{
    m_queue.submit(key, [path, size] {
        Result result;
        QFile input(path);
        if (!input.open(QIODevice::ReadOnly)) { // file-call(QFile::open): read-only: an input file the payload writer's user names, a host path
            result.status = Status::OpenFailed;
        } else {
            // One byte more than expected shows a file that grew since its size was taken.
            result.contents.resize(int(size) + 1);
            const qint64 read = input.read(result.contents.data(), size + 1);
            if (read == size) {
                result.contents.truncate(int(size));
                result.block = qCompress(result.contents);
                result.status = Status::Ok;
            } else {
                result.contents = QByteArray();
                result.status = Status::ReadFailed;
            }
        }
        return result;
    });
}
