/*
 * Converts between multibyte text and UTF-16 with the QTextCodec that AnsiCodePage gives for a
 * code page, and reports the current code page. Each conversion checks its arguments, converts the
 * whole input at once, then passes the result to deliver. A buffer length of zero asks only for
 * the size needed. Any flags other than zero are refused.
 */
#include "platform/winnls.h"

#include "platform/systeminfo/ansicodepage.h"

#include <QByteArray>
#include <QString>
#include <QTextCodec>

#include <cstring>

namespace {

// Copies count units into buffer when they fit; the result is what the call returns.
template<typename Unit>
int deliver(const Unit *units, int count, Unit *buffer, int bufferLength)
{
    // A zero length is a size query, so the buffer may be null and the needed count is returned
    // with nothing copied.
    if (bufferLength == 0)
        return count;
    // Nothing is written unless all units fit, so a short buffer never receives a partial result.
    if (!buffer || bufferLength < count) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    std::memcpy(buffer, units, std::size_t(count) * sizeof(Unit));
    return count;
}

} // namespace

UINT GetACP()
{
    return Platform::AnsiCodePage::current();
}

int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR multiByte, int multiByteLength,
                        LPWSTR wide, int wideLength)
{
    QTextCodec *codec = Platform::AnsiCodePage::codec(codePage);
    if (!codec || flags != 0 || !multiByte || multiByteLength < -1 || multiByteLength == 0
        || wideLength < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // A length of -1 takes the terminating NUL along, so it is converted and counted too: "ab"
    // gives 3 units, the last one 0.
    const int length = multiByteLength == -1 ? int(std::strlen(multiByte)) + 1 : multiByteLength;
    const QString text = codec->toUnicode(multiByte, length);
    return deliver(reinterpret_cast<const WCHAR *>(text.utf16()), text.size(), wide, wideLength);
}

int WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR wide, int wideLength,
                        LPSTR multiByte, int multiByteLength, LPCSTR defaultChar,
                        LPBOOL usedDefaultChar)
{
    QTextCodec *codec = Platform::AnsiCodePage::codec(codePage);
    if (!codec || flags != 0 || !wide || wideLength < -1 || wideLength == 0
        || multiByteLength < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // As on the multibyte side, -1 measures up to the NUL and includes it, so the output ends in a
    // zero byte.
    const int length = wideLength == -1 ? int(std::char_traits<char16_t>::length(wide)) + 1
                                        : wideLength;
    const QString text = QString::fromUtf16(wide, length);
    // Converted one character at a time, so that characters the code page cannot hold are
    // known and replaced by the caller's default character.
    const QByteArray replacement = defaultChar ? QByteArray(defaultChar) : QByteArray("?");
    QByteArray converted;
    bool usedDefault = false;
    for (int i = 0; i < text.size(); ++i) {
        // A surrogate pair is one character and is converted together; a lone surrogate is taken
        // as one unit.
        const int units = text.at(i).isHighSurrogate() && i + 1 < text.size()
                                  && text.at(i + 1).isLowSurrogate()
                              ? 2
                              : 1;
        const QString character = text.mid(i, units);
        i += units - 1;
        QTextCodec::ConverterState one(QTextCodec::ConvertInvalidToNull);
        const QByteArray bytes = codec->fromUnicode(character.constData(), character.size(), &one);
        // With ConvertInvalidToNull, a character the code page lacks can come back as a single
        // zero byte, which is told apart from a real U+0000 by looking at the source character.
        const bool lost = one.invalidChars > 0
                          || (bytes == QByteArray(1, '\0') && character.at(0) != QChar(0));
        if (lost) {
            converted += replacement;
            usedDefault = true;
        } else {
            converted += bytes;
        }
    }
    // This is filled in on size queries as well, since the whole text is converted before deliver
    // is reached.
    if (usedDefaultChar)
        *usedDefaultChar = usedDefault ? TRUE : FALSE;
    return deliver(converted.constData(), converted.size(), multiByte, multiByteLength);
}
