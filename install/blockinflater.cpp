#include "install/blockinflater.h"

#include "install/compressedblock.h"
#include "install/payloadformat.h"

#include <QThread>

#include <algorithm>

namespace {

// A few workers keep ahead of the writing; more would only hold more blocks in memory.
int workerCount()
{
    return std::clamp(QThread::idealThreadCount(), 1, 4);
}

// A batch closes before it would pass a quarter of a chunk of input or of output, or at
// this many blocks: a handful of small files per wake-up of a worker, while the batches
// held ahead stay small. A larger block goes alone; a block is at most one chunk, the
// size of every output buffer.
constexpr int MaxBlocksPerBatch = 64;
constexpr qint64 BatchBytes = PayloadFormat::ChunkSize / 4;
constexpr qint64 BufferBytes = PayloadFormat::ChunkSize;

} // namespace

BlockInflater::BlockInflater()
    : m_queue(workerCount(), workerCount() * 2)
{
}

BlockInflater::~BlockInflater()
{
    // The pending blocks are dropped; the queue waits for the batches already running.
    m_pending.clear();
}

std::unique_ptr<char[]> BlockInflater::takeBuffer()
{
    {
        std::lock_guard<std::mutex> lock(m_poolMutex);
        if (!m_pool.empty()) {
            std::unique_ptr<char[]> buffer = std::move(m_pool.back());
            m_pool.pop_back();
            return buffer;
        }
    }
    return std::unique_ptr<char[]>(new char[BufferBytes]);
}

void BlockInflater::giveBack(std::unique_ptr<char[]> buffer)
{
    if (!buffer)
        return;
    std::lock_guard<std::mutex> lock(m_poolMutex);
    m_pool.push_back(std::move(buffer));
}

void BlockInflater::submit(int key, QByteArray block, qint64 size)
{
    const qint64 input = block.size();
    if (!m_pending.empty()
        && (m_pendingInput + input > BatchBytes || m_pendingOutput + size > BatchBytes
            || int(m_pending.size()) >= MaxBlocksPerBatch))
        flush();
    m_pending.push_back(Block{key, std::move(block), size});
    m_pendingInput += input;
    m_pendingOutput += size;
}

void BlockInflater::flush()
{
    if (m_pending.empty())
        return;
    std::vector<Block> blocks;
    blocks.swap(m_pending);
    m_pendingInput = 0;
    m_pendingOutput = 0;
    const int key = blocks.front().key;
    ++m_queuedBatches;
    m_queue.submit(key, [this, blocks = std::move(blocks)] {
        Batch batch;
        batch.output = takeBuffer();
        batch.results.reserve(blocks.size());
        qint64 used = 0;
        for (const Block &block : blocks) {
            Result result;
            result.key = block.key;
            // The size comes from the checked entry (at most one chunk) and the batch's
            // sizes add up to at most one chunk; a block is never written past its own.
            char *const start = batch.output.get() + used;
            qint64 filled = 0;
            const qint64 room = qMin(block.size, BufferBytes - used);
            result.ok = CompressedBlock::inflate(
                block.data, block.size,
                [start, room, &filled](const char *piece, qint64 count) {
                    if (count > room - filled)
                        return false;
                    std::copy(piece, piece + count, start + filled);
                    filled += count;
                    return true;
                },
                &result.reason);
            if (result.ok) {
                result.data = QByteArray::fromRawData(start, int(filled));
                used += filled;
            }
            batch.results.push_back(std::move(result));
        }
        return batch;
    });
}

int BlockInflater::oldestKey() const
{
    if (!m_ready.empty())
        return m_ready.front().key;
    if (m_queuedBatches > 0)
        return m_queue.oldestKey();
    return m_pending.empty() ? -1 : m_pending.front().key;
}

void BlockInflater::releaseCurrent()
{
    m_ready.clear();
    m_current.results.clear();
    giveBack(std::move(m_current.output));
}

bool BlockInflater::takeOldest(Result &result)
{
    if (m_ready.empty()) {
        // The results taken before point into the buffer of the batch they came from.
        releaseCurrent();
        if (m_queuedBatches == 0)
            flush();
        if (!m_queue.takeOldest(m_current))
            return false;
        --m_queuedBatches;
        for (Result &taken : m_current.results)
            m_ready.push_back(std::move(taken));
        m_current.results.clear();
    }
    result = std::move(m_ready.front());
    m_ready.pop_front();
    return true;
}

void BlockInflater::clear()
{
    m_pending.clear();
    m_pendingInput = 0;
    m_pendingOutput = 0;
    releaseCurrent();
    Batch dropped;
    while (m_queue.takeOldest(dropped))
        giveBack(std::move(dropped.output));
    m_queuedBatches = 0;
}
