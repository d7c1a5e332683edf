#include "platform/formatmessage.h"

#include "platform/windefs.h"

#include <QString>

namespace {

QString systemText(DWORD messageId)
{
    switch (messageId) {
    case ERROR_INSTALL_ALREADY_RUNNING:
        return QStringLiteral("Another installation is already in progress. Complete that installation before "
                              "proceeding with this install.\r\n");
    default:
        return QString();
    }
}

} // namespace

DWORD FormatMessageW(DWORD flags, LPCVOID, DWORD messageId, DWORD, LPWSTR buffer, DWORD size, void *)
{
    constexpr DWORD Supported = FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS;
    if (!(flags & FORMAT_MESSAGE_FROM_SYSTEM) || (flags & ~Supported) || !buffer) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const QString text = systemText(messageId);
    if (text.isEmpty()) {
        SetLastError(ERROR_MR_MID_NOT_FOUND);
        return 0;
    }
    const DWORD needed = Platform::copyText(text, buffer, size);
    if (needed > size) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    return needed - 1;
}
