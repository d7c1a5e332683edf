// Takes a response body from the network layer into its output (the part file or the
// caller's buffer) in large blocks: each block is filled from the reply and written with
// one call, then, when a digest was asked for, handed to a DigestWorker. One buffer serves
// the whole download; nothing is allocated per block.
#pragma once

#include "download/digestworker.h"

#include <QByteArray>

#include <functional>
#include <memory>

class QIODevice;

namespace QtDownloader {

class BodySink
{
public:
    // hashType as the download calls number it; 0 computes no digest.
    BodySink(std::shared_ptr<QIODevice> output, int hashType);
    ~BodySink();
    BodySink(const BodySink &) = delete;
    BodySink &operator=(const BodySink &) = delete;

    bool hasDigest() const { return m_digest != nullptr; }
    // Called (on the digest thread) when a block frees after take() stopped for want of one.
    void setResumeHandler(std::function<void()> handler);

    // Copies what source holds into the output; returns the bytes taken. Without wait it may
    // take less when every block waits for the digest (the resume handler is then called
    // once one frees); with wait it takes everything. Bytes after a failed write are taken
    // and dropped.
    qint64 take(QIODevice &source, bool wait);
    // Writes the block being filled. False when a write failed, now or before.
    bool flush();
    bool failed() const { return m_failed; }

    // The digest's own operations; each first waits for the blocks handed over.
    void addToDigest(QIODevice &device);
    void resetDigest();
    // Flushes first; empty without a digest.
    QByteArray digest();

private:
    DigestWorker::Block *currentBlock();

    std::shared_ptr<QIODevice> m_output;
    std::unique_ptr<DigestWorker> m_digest;
    // Without a digest the sink's own block; with one, a block of the worker's pool.
    DigestWorker::Block m_ownBlock;
    DigestWorker::Block *m_block = nullptr;
    bool m_failed = false;
};

} // namespace QtDownloader
