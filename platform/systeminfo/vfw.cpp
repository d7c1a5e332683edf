/*
 * Answers ICInfo from the registry. A codec counts as registered when HKLM's Drivers32 key has a
 * value named by its type and handler codes joined by a dot. When that value's data is a string
 * that fits the buffer, it becomes the record's driver name.
 */
#include "platform/vfw.h"

#include "platform/regkeyguard.h"

#include <QString>

#include <cstring>

namespace {

const WCHAR CodecKey[] = u"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Drivers32";

QString fourCharacterText(DWORD code)
{
    // Bytes are taken from the low end and stop at the first zero, so a code shorter than four
    // characters gives a shorter name. Example: 0x63646976 gives "vidc".
    QString text;
    for (int shift = 0; shift < 32; shift += 8) {
        const char character = char((code >> shift) & 0xFF);
        if (character == '\0')
            break;
        text += QLatin1Char(character);
    }
    return text;
}

} // namespace

BOOL ICInfo(DWORD fccType, DWORD fccHandler, ICINFO *info)
{
    const QString valueName = fourCharacterText(fccType) + QLatin1Char('.') + fourCharacterText(fccHandler);
    Platform::RegKeyGuard key;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, CodecKey, 0, KEY_READ, key.receive()) != ERROR_SUCCESS)
        return FALSE;

    WCHAR driver[128] = {};
    // One WCHAR is held back, so the zero-filled buffer keeps a terminator even when the stored
    // string fills it.
    DWORD size = sizeof(driver) - sizeof(WCHAR);
    DWORD type = 0;
    const LONG status = RegQueryValueExW(key.get(), reinterpret_cast<LPCWSTR>(valueName.utf16()), nullptr, &type,
                                         reinterpret_cast<LPBYTE>(driver), &size);
    // A driver name too long for the record still names a registered codec.
    if (status != ERROR_SUCCESS && status != ERROR_MORE_DATA)
        return FALSE;

    if (info) {
        // The record is zeroed first, so szDriver stays empty when the value is too long or is not
        // a string.
        std::memset(info, 0, sizeof(*info));
        info->dwSize = sizeof(ICINFO);
        info->fccType = fccType;
        info->fccHandler = fccHandler;
        if (status == ERROR_SUCCESS && (type == REG_SZ || type == REG_EXPAND_SZ))
            std::memcpy(info->szDriver, driver, sizeof(info->szDriver) - sizeof(WCHAR));
    }
    return TRUE;
}
