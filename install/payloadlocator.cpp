#include "install/payloadlocator.h"

#include "install/payloadformat.h"

#include <QByteArray>
#include <QIODevice>
#include <QtEndian>

using namespace PayloadFormat;

namespace {

// Windows tile the file from its end; each one also reads this many bytes of its
// neighbour towards the end, so that a trailer across a window boundary is whole in the
// window that holds its first byte.
constexpr qint64 WindowOverlap = TrailerSize - 1;

qint64 findTrailerIn(const QByteArray &window)
{
    int i = window.indexOf(s_payloadMarker);
    while (i >= 0 && i + TrailerSize <= window.size()) {
        if (window.mid(i + MarkerSize + 8, MarkerSize) == s_payloadMarker)
            return qFromBigEndian<qint64>(window.constData() + i + MarkerSize);
        i = window.indexOf(s_payloadMarker, i + MarkerSize);
    }
    return -1;
}

} // namespace

qint64 PayloadLocator::locate(QIODevice &file)
{
    const qint64 length = file.size();
    if (length <= 0)
        return -1;

    qint64 pos = length;
    for (;;) {
        const qint64 start = qMax<qint64>(pos - SearchWindowSize, 0);
        const qint64 end = qMin(pos + WindowOverlap, length);
        if (!file.seek(start))
            return -1;
        const QByteArray window = file.read(end - start);
        const qint64 found = findTrailerIn(window);
        if (found != -1 || window.isEmpty())
            return found;
        if (start == 0)
            return -1;
        pos = start;
    }
}
