// One compressed block of the payload: a 4-byte big-endian length, then a zlib stream of
// that many bytes. The block comes from the program file, which anyone may have crafted:
// it is inflated in bounded steps and never past the length the entry declares, so a
// small block cannot make the reader produce or hold more than it asked for.
#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

class CompressedBlock
{
public:
    // Receives each inflated piece (at most PieceSize bytes); returns false to stop.
    using Sink = std::function<bool(const char *data, qint64 size)>;

    static constexpr qint64 PieceSize = 65536;

    // Inflates `block` into `sink`. Fails, with the reason in `error`, when the block's
    // length field differs from `expectedSize`, when the stream is damaged or ends early,
    // when it would inflate past `expectedSize`, or when the sink stops.
    static bool inflate(const QByteArray &block, qint64 expectedSize, const Sink &sink, QString *error);
};
