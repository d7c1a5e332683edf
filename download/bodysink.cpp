#include "download/bodysink.h"

#include "download/hashtype.h"

#include <QIODevice>

#include <algorithm>

namespace QtDownloader {

namespace {

// Large enough that writing and hand-over cost little per byte, small enough that the
// memory of a download stays flat: one block, or the digest's pool of four.
constexpr qint64 BlockSize = 1024 * 1024;
constexpr int DigestBlocks = 4;

} // namespace

BodySink::BodySink(std::shared_ptr<QIODevice> output, int hashType)
    : m_output(std::move(output))
{
    if (hashType != HashNone)
        m_digest = std::make_unique<DigestWorker>(hashAlgorithm(hashType), DigestBlocks, BlockSize);
}

BodySink::~BodySink() = default;

void BodySink::setResumeHandler(std::function<void()> handler)
{
    if (m_digest)
        m_digest->setBlockFreedHandler(std::move(handler));
}

DigestWorker::Block *BodySink::currentBlock()
{
    if (m_block)
        return m_block;
    if (!m_digest) {
        if (!m_ownBlock.data) {
            m_ownBlock.data.reset(new char[BlockSize]);
            m_ownBlock.capacity = BlockSize;
        }
        m_ownBlock.size = 0;
        m_block = &m_ownBlock;
    } else {
        m_block = m_digest->takeFreeBlock();
    }
    return m_block;
}

qint64 BodySink::take(QIODevice &source, bool wait)
{
    qint64 taken = 0;
    while (source.bytesAvailable() > 0) {
        DigestWorker::Block *block = currentBlock();
        if (!block) {
            if (!wait)
                break;
            block = m_block = m_digest->waitForFreeBlock();
        }
        const qint64 length = source.read(block->data.get() + block->size, block->capacity - block->size);
        if (length <= 0)
            break;
        block->size += length;
        taken += length;
        if (block->size == block->capacity)
            flush();
    }
    return taken;
}

bool BodySink::flush()
{
    DigestWorker::Block *block = m_block;
    if (!block || block->size == 0)
        return !m_failed;
    m_block = nullptr;
    if (!m_failed && m_output->write(block->data.get(), block->size) != block->size)
        m_failed = true;
    if (m_digest) {
        // A body that could not be kept gets no digest either; the block goes back empty.
        if (m_failed)
            block->size = 0;
        m_digest->submit(block);
    }
    return !m_failed;
}

void BodySink::addToDigest(QIODevice &device)
{
    if (m_digest)
        m_digest->addDevice(device);
}

void BodySink::resetDigest()
{
    if (m_digest)
        m_digest->reset();
}

QByteArray BodySink::digest()
{
    flush();
    return m_digest ? m_digest->result() : QByteArray();
}

} // namespace QtDownloader
