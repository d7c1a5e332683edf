/*
 * Keeps a last error for each thread, behind GetLastError and SetLastError. Converts text between
 * std::wstring, std::u16string, LPCWSTR pointers and QString. copyText() and copyTextResult()
 * write a QString into a caller's UTF-16 buffer with a terminator, following two different
 * conventions for reporting the size needed.
 */
#include "platform/windefs.h"

#include <QString>

namespace {
// thread_local, so each thread sees only the error it set itself.
thread_local DWORD lastError = 0;
}

DWORD GetLastError()
{
    return lastError;
}

void SetLastError(DWORD error)
{
    lastError = error;
}

namespace Platform {

std::u16string toUtf16(const std::wstring &text)
{
    const QString converted = QString::fromStdWString(text);
    // QString holds UTF-16, so its code units are copied straight into the u16string.
    return std::u16string(reinterpret_cast<const char16_t *>(converted.utf16()), size_t(converted.size()));
}

std::wstring toWide(const std::u16string &text)
{
    return QString::fromUtf16(text.data(), int(text.size())).toStdWString();
}

std::wstring toWide(LPCWSTR text)
{
    return text ? QString::fromUtf16(text).toStdWString() : std::wstring();
}

std::u16string toUtf16(LPCWSTR text)
{
    return text ? std::u16string(text) : std::u16string();
}

QString toQString(LPCWSTR text)
{
    return text ? QString::fromUtf16(text) : QString();
}

DWORD copyText(const QString &text, LPWSTR buffer, DWORD bufferChars)
{
    const DWORD needed = DWORD(text.size()) + 1;
    // Nothing is written unless the whole text plus its terminator fits; the needed count is
    // returned either way.
    if (buffer && bufferChars >= needed) {
        std::char_traits<char16_t>::copy(buffer, reinterpret_cast<const char16_t *>(text.utf16()), size_t(text.size()));
        buffer[text.size()] = u'\0';
    }
    return needed;
}

UINT copyTextResult(const QString &text, LPWSTR buffer, LPDWORD bufferChars, TooSmallBuffer tooSmall)
{
    // With no size pointer, passing a buffer is an error, while passing neither succeeds.
    if (!bufferChars)
        return buffer ? UINT(ERROR_INVALID_PARAMETER) : UINT(ERROR_SUCCESS);
    const DWORD length = DWORD(text.size());
    if (!buffer) {
        *bufferChars = length;
        return ERROR_SUCCESS;
    }
    const DWORD capacity = *bufferChars;
    *bufferChars = length;
    if (capacity > length) {
        copyText(text, buffer, capacity);
        return ERROR_SUCCESS;
    }
    // GetsWhatFits writes capacity-1 units and a terminator. Otherwise a buffer that is too small
    // is left untouched.
    if (capacity > 0 && tooSmall == TooSmallBuffer::GetsWhatFits)
        copyText(text.left(int(capacity) - 1), buffer, capacity);
    return ERROR_MORE_DATA;
}

} // namespace Platform
