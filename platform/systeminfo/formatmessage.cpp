/*
 * Answers FormatMessageW from SystemError's table of system texts, adding the line end that the
 * table leaves off.
 */
#include "platform/formatmessage.h"

#include "platform/systemerror.h"
#include "platform/windefs.h"

#include <QString>

DWORD FormatMessageW(DWORD flags, LPCVOID, DWORD messageId, DWORD, LPWSTR buffer, DWORD size, void *)
{
    constexpr DWORD Supported = FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS;
    // A call without FORMAT_MESSAGE_FROM_SYSTEM, with any flag beyond the two supported, or with a
    // null buffer fails with ERROR_INVALID_PARAMETER.
    if (!(flags & FORMAT_MESSAGE_FROM_SYSTEM) || (flags & ~Supported) || !buffer) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const QString known = Platform::SystemError::text(messageId);
    if (known.isEmpty()) {
        SetLastError(ERROR_MR_MID_NOT_FOUND);
        return 0;
    }
    const QString text = known + QStringLiteral("\r\n");
    // needed counts the terminating zero. That is why a buffer of exactly needed characters fits
    // and the success result is needed - 1.
    const DWORD needed = Platform::copyText(text, buffer, size);
    if (needed > size) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    return needed - 1;
}
