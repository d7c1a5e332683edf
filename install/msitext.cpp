/*
 * Reads record text with the installer's two-call size protocol and parses numbers the way _wtoi
 * does.
 */
#include "install/msitext.h"

#include "platform/windefs.h"

#include <algorithm>
#include <climits>
#include <cwchar>
#include <vector>

namespace MsiText {

namespace {

template <typename Call>
UINT readSizedText(Call call, std::wstring &text)
{
    WCHAR empty[1] = {0};
    DWORD length = 0;
    // With a zero length the installer answers ERROR_MORE_DATA and reports the length without the
    // terminator; any other result returns at once and leaves text unchanged.
    UINT result = call(empty, &length);
    if (result != UINT(ERROR_MORE_DATA))
        return result;
    std::vector<WCHAR> buffer(size_t(length) + 1);
    DWORD size = length + 1;
    result = call(buffer.data(), &size);
    if (result == UINT(ERROR_SUCCESS))
        text = Platform::toWide(std::u16string(buffer.data(), size));
    return result;
}

} // namespace

UINT readRecordString(MSIHANDLE record, UINT field, std::wstring &text)
{
    return readSizedText([&](LPWSTR buffer, DWORD *size) { return MsiRecordGetStringW(record, field, buffer, size); },
                         text);
}

UINT formatRecord(MSIHANDLE record, std::wstring &text)
{
    return readSizedText([&](LPWSTR buffer, DWORD *size) { return MsiFormatRecordW(0, record, buffer, size); },
                         text);
}

int toInt(const std::wstring &text)
{
    const long value = std::wcstol(text.c_str(), nullptr, 10);
    // wcstol already saturates at the range of long, and the clamp narrows that to int; "12abc"
    // gives 12 and "abc" gives 0.
    return static_cast<int>(std::clamp<long>(value, INT_MIN, INT_MAX));
}

} // namespace MsiText
