/*
 * Inflates one zlib block that starts with its inflated length as a 4-byte big-endian number. The
 * output goes to a sink piece by piece, and the call fails unless the stream ends at exactly the
 * expected size.
 */
#include "install/compressedblock.h"

#include <QtEndian>

#include <zlib.h>

namespace {

bool fail(QString *error, const QString &text)
{
    if (error)
        *error = text;
    return false;
}

// Ends the zlib stream however inflate() returns.
struct InflateStream
{
    z_stream stream{};
    bool ready = false;
    InflateStream() { ready = inflateInit(&stream) == Z_OK; }
    ~InflateStream()
    {
        if (ready)
            inflateEnd(&stream);
    }
};

} // namespace

bool CompressedBlock::inflate(const QByteArray &block, qint64 expectedSize, const Sink &sink, QString *error)
{
    if (block.size() < int(sizeof(quint32)))
        return fail(error, QStringLiteral("the compressed block is shorter than its length field"));
    // The prefix must match the entry's size before any inflating starts, so a block that claims
    // another length is refused early.
    const qint64 declared = qFromBigEndian<quint32>(block.constData());
    if (declared != expectedSize)
        return fail(error, QStringLiteral("the compressed block declares %1 bytes, the entry %2").arg(declared).arg(expectedSize));

    InflateStream inflater;
    if (!inflater.ready)
        return fail(error, QStringLiteral("the decompressor cannot be started"));
    z_stream &stream = inflater.stream;
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(block.constData() + sizeof(quint32)));
    stream.avail_in = uInt(block.size() - int(sizeof(quint32)));

    char piece[PieceSize];
    qint64 produced = 0;
    for (;;) {
        // One byte more than may still come, so a stream that runs past the declared
        // length shows itself without ever producing a full extra piece.
        const qint64 room = qMin<qint64>(PieceSize, expectedSize - produced + 1);
        stream.next_out = reinterpret_cast<Bytef *>(piece);
        stream.avail_out = uInt(room);
        const int result = ::inflate(&stream, Z_NO_FLUSH);
        const qint64 got = room - qint64(stream.avail_out);
        // Z_BUF_ERROR means no progress was possible. With output produced, it is treated as
        // progress; without output, the input ran out early.
        if (result != Z_OK && result != Z_STREAM_END && !(result == Z_BUF_ERROR && got > 0)) {
            if (result == Z_BUF_ERROR)
                return fail(error, QStringLiteral("the compressed data ends before its stream does"));
            return fail(error, QStringLiteral("the compressed data is damaged (%1)")
                                   .arg(QString::fromLatin1(stream.msg ? stream.msg : "no detail")));
        }
        produced += got;
        // With 10 bytes expected and 10 produced, room is 1, so a single further byte makes
        // produced 11 and fails here.
        if (produced > expectedSize)
            return fail(error, QStringLiteral("the compressed data inflates past the declared %1 bytes").arg(expectedSize));
        if (got > 0 && !sink(piece, got))
            return fail(error, QStringLiteral("the inflated data could not be written"));
        if (result == Z_STREAM_END)
            break;
        // No output and no input left, without Z_STREAM_END, means the stream was cut short.
        if (got == 0 && stream.avail_in == 0)
            return fail(error, QStringLiteral("the compressed data ends before its stream does"));
    }
    // A stream can end before the expected size, so the total is checked once more here.
    if (produced != expectedSize)
        return fail(error, QStringLiteral("the compressed data inflates to %1 bytes, not the declared %2").arg(produced).arg(expectedSize));
    return true;
}
