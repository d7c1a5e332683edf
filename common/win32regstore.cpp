/*
 * Implements the preference interface over the Windows registry. Each getter and setter opens or
 * creates the key that fullPath builds below root and basePath, keeps its handle in a RegKeyGuard
 * and acts on it once. Text goes through setText and getText, which handle the stored NUL
 * terminator, and reads can expand environment variables. Deletions count a key or value that is
 * already absent as success.
 */
#include "common/win32regstore.h"

#include "platform/regkeyguard.h"
#include "platform/winbase.h"

#include <boost/algorithm/string/replace.hpp>

#include <algorithm>

namespace Preference {

namespace {

// Longest key name, and longest value name, that the registry allows, plus the NUL.
constexpr DWORD KeyNameChars = 256;
constexpr DWORD ValueNameChars = 16384;

// Used by the deletions, so that deleting something already absent reports success.
bool isSuccessOrNotFound(LONG result)
{
    return result == ERROR_SUCCESS || result == ERROR_FILE_NOT_FOUND;
}

// The text of an environment-expanded REG_EXPAND_SZ value; false when expansion fails.
bool expandEnvironment(const std::u16string &text, std::u16string &expanded)
{
    // With no buffer, the call returns the size needed in characters, counting the NUL.
    const DWORD needed = ExpandEnvironmentStringsW(text.c_str(), nullptr, 0);
    if (needed == 0)
        return false;
    std::u16string buffer(needed, u'\0');
    const DWORD written = ExpandEnvironmentStringsW(text.c_str(), &buffer[0], needed);
    // A result above needed means the expansion grew between the two calls and did not fit.
    if (written == 0 || written > needed)
        return false;
    // written counts the NUL, which is dropped here: a 5-character result gives written 6.
    buffer.resize(written - 1);
    // Assigning only at the end lets text and expanded be the same string, as getText passes them.
    expanded = buffer;
    return true;
}

} // namespace

Win32RegStore::Win32RegStore(HKEY root, const std::wstring &basePath, REGSAM accessFlags)
    : root(root)
    , basePath(basePath)
    , accessFlags(accessFlags)
{
}

Win32RegStore::~Win32RegStore() = default;

bool Win32RegStore::Lock(int)
{
    return true;
}

void Win32RegStore::Unlock()
{
}

int Win32RegStore::DefaultLockParameter() const
{
    return 0;
}

bool Win32RegStore::Load()
{
    return true;
}

bool Win32RegStore::Save()
{
    return true;
}

bool Win32RegStore::SetInt(const std::wstring &key, const std::wstring &name, int value)
{
    Platform::RegKeyGuard handle;
    DWORD disposition = 0;
    // RegCreateKeyExW opens the key when it exists, and creates it when it does not.
    if (RegCreateKeyExW(root, fullPath(key).c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                        KEY_SET_VALUE | accessFlags, nullptr, handle.receive(), &disposition)
        != ERROR_SUCCESS) {
        return false;
    }
    // A negative int is stored as its modular DWORD value; for example -1 becomes 0xFFFFFFFF, and
    // GetInt's cast turns it back into -1.
    const DWORD data = static_cast<DWORD>(value);
    return RegSetValueExW(handle.get(), Platform::toUtf16(name).c_str(), 0, REG_DWORD,
                          reinterpret_cast<const BYTE *>(&data), sizeof(data))
        == ERROR_SUCCESS;
}

bool Win32RegStore::SetString(const std::wstring &key, const std::wstring &name,
                              const std::wstring &value)
{
    return setText(key, name, value, REG_SZ);
}

bool Win32RegStore::SetExpandString(const std::wstring &key, const std::wstring &name,
                                    const std::wstring &value)
{
    return setText(key, name, value, REG_EXPAND_SZ);
}

bool Win32RegStore::GetInt(const std::wstring &key, const std::wstring &name, int &value,
                           int defaultValue)
{
    Platform::RegKeyGuard handle;
    const std::u16string valueName = Platform::toUtf16(name);
    DWORD type = REG_NONE;
    DWORD data = 0;
    DWORD size = sizeof(data);
    // The first query reads only the type, so a value of any other type is never copied into the
    // four-byte buffer. A missing key, a missing value or a wrong type gives the default and
    // false.
    if (RegOpenKeyExW(root, fullPath(key).c_str(), 0, KEY_READ | accessFlags, handle.receive())
            != ERROR_SUCCESS
        || RegQueryValueExW(handle.get(), valueName.c_str(), nullptr, &type, nullptr, nullptr)
            != ERROR_SUCCESS
        || type != REG_DWORD
        || RegQueryValueExW(handle.get(), valueName.c_str(), nullptr, nullptr,
                            reinterpret_cast<LPBYTE>(&data), &size)
            != ERROR_SUCCESS) {
        value = defaultValue;
        return false;
    }
    value = static_cast<int>(data);
    return true;
}

bool Win32RegStore::GetString(const std::wstring &key, const std::wstring &name,
                              std::wstring &value, const std::wstring &defaultValue)
{
    // Any failure, including a value of a non-text type, gives the default.
    if (getText(key, name, value, true))
        return true;
    value = defaultValue;
    return false;
}

bool Win32RegStore::GetRawString(const std::wstring &key, const std::wstring &name,
                                 std::wstring &value, const std::wstring &defaultValue)
{
    if (getText(key, name, value, false))
        return true;
    value = defaultValue;
    return false;
}

bool Win32RegStore::DeleteValue(const std::wstring &key, const std::wstring &name)
{
    Platform::RegKeyGuard handle;
    // A missing key counts as success because the value is absent either way; other failures, such
    // as denied access, give false.
    const LONG opened = RegOpenKeyExW(root, fullPath(key).c_str(), 0, KEY_SET_VALUE | accessFlags,
                                      handle.receive());
    if (opened != ERROR_SUCCESS)
        return opened == ERROR_FILE_NOT_FOUND;
    return isSuccessOrNotFound(RegDeleteValueW(handle.get(), Platform::toUtf16(name).c_str()));
}

bool Win32RegStore::DeleteKeyTree(const std::wstring &key)
{
    Platform::RegKeyGuard handle;
    const LONG opened =
        RegOpenKeyExW(root, fullPath(key).c_str(), 0, DELETE | accessFlags, handle.receive());
    if (opened != ERROR_SUCCESS)
        return opened == ERROR_FILE_NOT_FOUND;
    return isSuccessOrNotFound(SHDeleteKeyW(handle.get(), u""));
}

bool Win32RegStore::DeleteEmptyKey(const std::wstring &key)
{
    // RegDeleteKeyW fails on a key that still has subkeys, so only an empty key is removed here.
    return isSuccessOrNotFound(RegDeleteKeyW(root, fullPath(key).c_str()));
}

void Win32RegStore::GetSubKeys(const std::wstring &key, std::vector<std::wstring> &names)
{
    // Cleared first, so a key that cannot be opened yields an empty list.
    names.clear();
    Platform::RegKeyGuard handle;
    if (RegOpenKeyExW(root, fullPath(key).c_str(), 0, KEY_ENUMERATE_SUB_KEYS | accessFlags,
                      handle.receive())
        != ERROR_SUCCESS) {
        return;
    }
    WCHAR name[KeyNameChars];
    // Enumeration ends at the first result other than success, which includes the end of the list.
    for (DWORD index = 0; RegEnumKeyW(handle.get(), index, name, KeyNameChars) == ERROR_SUCCESS;
         ++index) {
        names.push_back(Platform::toWide(name));
    }
}

void Win32RegStore::GetValueNames(const std::wstring &key, std::vector<std::wstring> &names)
{
    names.clear();
    Platform::RegKeyGuard handle;
    if (RegOpenKeyExW(root, fullPath(key).c_str(), 0, KEY_QUERY_VALUE | accessFlags,
                      handle.receive())
        != ERROR_SUCCESS) {
        return;
    }
    std::u16string name(ValueNameChars, u'\0');
    for (DWORD index = 0;; ++index) {
        // Reset on every pass, because RegEnumValueW replaces it with the length of the name it
        // read, without the NUL.
        DWORD nameChars = ValueNameChars;
        if (RegEnumValueW(handle.get(), index, &name[0], &nameChars, nullptr, nullptr, nullptr,
                          nullptr)
            != ERROR_SUCCESS) {
            break;
        }
        names.push_back(Platform::toWide(name.substr(0, nameChars)));
    }
}

std::u16string Win32RegStore::fullPath(const std::wstring &key) const
{
    // Slashes are replaced in the whole path: basePath Software/App with key Sub/Item gives
    // Software\App\Sub\Item.
    std::wstring path = basePath.empty() ? key : basePath + L"\\" + key;
    boost::algorithm::replace_all(path, L"/", L"\\");
    return Platform::toUtf16(path);
}

bool Win32RegStore::setText(const std::wstring &key, const std::wstring &name,
                            const std::wstring &value, DWORD type)
{
    Platform::RegKeyGuard handle;
    DWORD disposition = 0;
    if (RegCreateKeyExW(root, fullPath(key).c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                        KEY_SET_VALUE | accessFlags, nullptr, handle.receive(), &disposition)
        != ERROR_SUCCESS) {
        return false;
    }
    // String data always ends with exactly the NUL that readers expect to strip.
    std::u16string data = Platform::toUtf16(value);
    if (data.empty() || data.back() != u'\0')
        data.push_back(u'\0');
    // The size is in bytes and includes the NUL, so "abc" is written as 8 bytes.
    return RegSetValueExW(handle.get(), Platform::toUtf16(name).c_str(), 0, type,
                          reinterpret_cast<const BYTE *>(data.data()),
                          static_cast<DWORD>(data.size() * sizeof(char16_t)))
        == ERROR_SUCCESS;
}

bool Win32RegStore::getText(const std::wstring &key, const std::wstring &name, std::wstring &value,
                            bool expand)
{
    Platform::RegKeyGuard handle;
    if (RegOpenKeyExW(root, fullPath(key).c_str(), 0, KEY_READ | accessFlags, handle.receive())
        != ERROR_SUCCESS) {
        return false;
    }
    const std::u16string valueName = Platform::toUtf16(name);
    DWORD type = REG_NONE;
    DWORD size = 0;
    // Sizes the value without reading it, and refuses any type other than the two text types.
    if (RegQueryValueExW(handle.get(), valueName.c_str(), nullptr, &type, nullptr, &size)
            != ERROR_SUCCESS
        || (type != REG_SZ && type != REG_EXPAND_SZ)) {
        return false;
    }
    // Adding 1 before halving rounds an odd byte count up, so a 7-byte value gets 4 characters and
    // no byte is lost.
    std::u16string text((size + 1) / sizeof(char16_t), u'\0');
    DWORD read = static_cast<DWORD>(text.size() * sizeof(char16_t));
    if (RegQueryValueExW(handle.get(), valueName.c_str(), nullptr, nullptr,
                         reinterpret_cast<LPBYTE>(&text[0]), &read)
        != ERROR_SUCCESS) {
        return false;
    }
    // The value may have shrunk since it was sized, so the text is cut to what was read and never
    // grown.
    text.resize(std::min<std::size_t>(text.size(), read / sizeof(char16_t)));
    // Only one trailing NUL is dropped; data stored without one is kept whole.
    if (!text.empty() && text.back() == u'\0')
        text.pop_back();

    // GetRawString passes expand as false and so gets the stored text unexpanded. A failed
    // expansion reports failure rather than returning the unexpanded text.
    if (expand && type == REG_EXPAND_SZ && !expandEnvironment(text, text))
        return false;
    value = Platform::toWide(text);
    return true;
}

} // namespace Preference
