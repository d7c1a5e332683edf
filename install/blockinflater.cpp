#include "install/blockinflater.h"

#include "install/compressedblock.h"

#include <QThread>

#include <algorithm>

namespace {

// A few workers keep ahead of the writing; more would only hold more blocks in memory.
int workerCount()
{
    return std::clamp(QThread::idealThreadCount(), 1, 4);
}

} // namespace

BlockInflater::BlockInflater()
    : m_queue(workerCount(), workerCount() * 2)
{
}

void BlockInflater::submit(int key, QByteArray block, qint64 size)
{
    m_queue.submit(key, [block = std::move(block), size] {
        Result result;
        // The size comes from the checked entry: at most one chunk.
        result.data.reserve(int(size));
        QByteArray &data = result.data;
        result.ok = CompressedBlock::inflate(
            block, size,
            [&data](const char *piece, qint64 count) {
                data.append(piece, int(count));
                return true;
            },
            &result.reason);
        if (!result.ok)
            result.data = QByteArray();
        return result;
    });
}
