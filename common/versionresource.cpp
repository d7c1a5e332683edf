#include "common/versionresource.h"

#include "platform/winbase.h"
#include "platform/winversion.h"

#include <cstring>
#include <vector>

namespace zeltolib {
namespace utils {

namespace {

// The fixed file information of the file's version resource; false when any call fails.
bool readFixedFileInfo(const std::wstring &path, VS_FIXEDFILEINFO &info)
{
    std::u16string fileName = Platform::toUtf16(path);
    if (fileName.empty()) {
        WCHAR modulePath[MAX_PATH] = {};
        const DWORD length = GetModuleFileNameW(nullptr, modulePath, MAX_PATH);
        // A path that filled the whole buffer was cut short and names another file.
        if (length == 0 || length >= MAX_PATH)
            return false;
        fileName.assign(modulePath, length);
    }

    DWORD handle = 0;
    const DWORD size = GetFileVersionInfoSizeW(fileName.c_str(), &handle);
    if (size == 0)
        return false;

    std::vector<BYTE> block(size);
    if (!GetFileVersionInfoW(fileName.c_str(), handle, size, block.data()))
        return false;

    LPVOID fixedInfo = nullptr;
    UINT fixedInfoLength = 0;
    if (!VerQueryValueW(block.data(), u"\\", &fixedInfo, &fixedInfoLength) || !fixedInfo
        || fixedInfoLength < sizeof(VS_FIXEDFILEINFO))
        return false;
    std::memcpy(&info, fixedInfo, sizeof(VS_FIXEDFILEINFO));
    return true;
}

} // namespace

CVersion GetProductVersion(const std::wstring &path)
{
    CVersion version;
    VS_FIXEDFILEINFO info = {};
    if (readFixedFileInfo(path, info))
        version.Set(HIWORD(info.dwProductVersionMS), LOWORD(info.dwProductVersionMS),
                    HIWORD(info.dwProductVersionLS), LOWORD(info.dwProductVersionLS));
    return version;
}

CVersion GetFileVersion(const std::wstring &path)
{
    CVersion version;
    VS_FIXEDFILEINFO info = {};
    if (readFixedFileInfo(path, info))
        version.Set(HIWORD(info.dwFileVersionMS), LOWORD(info.dwFileVersionMS),
                    HIWORD(info.dwFileVersionLS), LOWORD(info.dwFileVersionLS));
    return version;
}

} // namespace utils
} // namespace zeltolib
