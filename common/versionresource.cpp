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
        // Room for the longest path Windows allows, not only MAX_PATH.
        std::vector<WCHAR> modulePath(32768);
        const DWORD length = GetModuleFileNameW(nullptr, modulePath.data(), DWORD(modulePath.size()));
        // A path that filled the whole buffer was cut short and names another file.
        if (length == 0 || length >= modulePath.size())
            return false;
        fileName.assign(modulePath.data(), length);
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
    return GetVersionResource(path).product;
}

CVersion GetFileVersion(const std::wstring &path)
{
    return GetVersionResource(path).file;
}

VersionResource GetVersionResource(const std::wstring &path)
{
    VersionResource versions;
    VS_FIXEDFILEINFO info = {};
    if (readFixedFileInfo(path, info)) {
        versions.product.Set(HIWORD(info.dwProductVersionMS), LOWORD(info.dwProductVersionMS),
                             HIWORD(info.dwProductVersionLS), LOWORD(info.dwProductVersionLS));
        versions.file.Set(HIWORD(info.dwFileVersionMS), LOWORD(info.dwFileVersionMS),
                          HIWORD(info.dwFileVersionLS), LOWORD(info.dwFileVersionLS));
    }
    return versions;
}

} // namespace utils
} // namespace zeltolib
