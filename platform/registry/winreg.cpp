/*
 * Implements the Windows registry calls over the program's own key tree. Each call wraps the
 * handle in a RegistryCall, returns its status when the handle is bad, and resolves a subkey into
 * a full path from the hive root. It then checks access rights and either reads the tree (read,
 * readWith) or starts a change (beginChange, changeWith), edits RegistryKey nodes and writes them
 * with commit(). Handles made by open() are freed by RegCloseKey. Buffer-filling calls report the
 * size they need and return ERROR_MORE_DATA when the caller's room is too small.
 */
#include "platform/winreg.h"

#include "platform/registry/registrycall.h"

#include <algorithm>
#include <cstring>

using Platform::RegistryCall;
using Platform::RegistryHive;
using Platform::RegistryKey;
using Platform::RegistryValue;

namespace {

// isStorableKeyName uses this limit, so RegCreateKeyExW rejects any path piece longer than it.
constexpr int kMaxKeyNameChars = 255; // the Windows limit of one key name

// Copies a name with its terminating NUL into a buffer of `chars` characters;
// ERROR_MORE_DATA when it does not fit. *written gets the length without the NUL.
LONG copyName(const QString &name, LPWSTR buffer, DWORD chars, DWORD *written)
{
    // The test is >= because the NUL needs its own slot. A 5-character name needs chars of at
    // least 6; with chars 5 the result is ERROR_MORE_DATA, and neither the buffer nor *written is
    // touched.
    if (DWORD(name.size()) >= chars)
        return ERROR_MORE_DATA;
    std::copy_n(reinterpret_cast<const WCHAR *>(name.utf16()), name.size(), buffer);
    buffer[name.size()] = 0;
    if (written)
        *written = DWORD(name.size());
    return ERROR_SUCCESS;
}

// Zeroes the caller's FILETIME when one is given, so the enumeration and query calls always report
// a zero last-write time.
void clearFileTime(void *fileTime)
{
    if (fileTime)
        std::memset(fileTime, 0, 2 * sizeof(DWORD)); // FILETIME: two DWORDs
}

// A path piece is accepted only when it has at most 255 characters and
// RegistryHive::isStorableName also accepts it.
bool isStorableKeyName(const QString &name)
{
    return name.size() <= kMaxKeyNameChars && RegistryHive::isStorableName(name);
}

// Shared by RegDeleteKeyExW and SHDeleteKeyW: removes the key named relative to the handle.
LONG deleteKey(HKEY key, LPCWSTR subKey, REGSAM viewFlags, bool withSubKeys)
{
    RegistryCall call(key);
    if (call.status() != ERROR_SUCCESS)
        return call.status();
    bool view64 = false;
    // An empty path means the name resolves to the hive root itself.
    const QStringList path = call.subKeyPath(subKey, viewFlags, &view64);
    if (path.isEmpty())
        return ERROR_ACCESS_DENIED; // a hive root cannot be deleted
    // Deleting the handle's own key takes the handle's DELETE right; a subkey is opened
    // for deletion under the hive's rules.
    const LONG allowed = path == call.handle().path ? call.require(DELETE) : call.mayOpen(DELETE);
    if (allowed != ERROR_SUCCESS)
        return allowed;
    // The tree is searched only after beginChange succeeds. The not-found and has-subkeys returns
    // below happen before any node is removed.
    LONG result = call.beginChange();
    if (result != ERROR_SUCCESS)
        return result;
    RegistryKey *target = call.root().find(path);
    if (!target)
        return ERROR_FILE_NOT_FOUND;
    // RegDeleteKeyExW refuses a key that still has subkeys. SHDeleteKeyW passes withSubKeys and
    // removes the key from its parent whatever it holds.
    if (!withSubKeys && !target->subKeys().empty())
        return ERROR_ACCESS_DENIED;
    // path.mid(0, size - 1) is the parent path: for [Software, A, B] it finds [Software, A] and
    // removes its child B. The parent exists because the target was just found under it.
    call.root().find(path.mid(0, path.size() - 1))->removeSubKey(path.last());
    return call.commit();
}

} // namespace

// *result is nulled before any check, so it is null on every failure except a null pointer. A key
// that is missing gives ERROR_FILE_NOT_FOUND only after the rights check and the read succeed.
LONG RegOpenKeyExW(HKEY key, LPCWSTR subKey, DWORD /*options*/, REGSAM desired, PHKEY result)
{
    if (!result)
        return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    RegistryCall call(key);
    if (call.status() != ERROR_SUCCESS)
        return call.status();
    bool view64 = false;
    const QStringList path = call.subKeyPath(subKey, desired, &view64);
    LONG status = call.mayOpen(desired);
    if (status == ERROR_SUCCESS)
        status = call.read();
    if (status != ERROR_SUCCESS)
        return status;
    const RegistryKey *found = call.root().find(path);
    if (!found)
        return ERROR_FILE_NOT_FOUND;
    *result = call.open(path, *found, desired, view64);
    return ERROR_SUCCESS;
}

LONG RegCreateKeyExW(HKEY key, LPCWSTR subKey, DWORD /*reserved*/, LPWSTR /*keyClass*/,
                     DWORD /*options*/, REGSAM desired, void * /*securityAttributes*/,
                     PHKEY result, LPDWORD disposition)
{
    if (!result)
        return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    RegistryCall call(key);
    if (call.status() != ERROR_SUCCESS)
        return call.status();
    bool view64 = false;
    const QStringList path = call.subKeyPath(subKey, desired, &view64);
    // Every piece is checked before the change starts, so one bad name leaves the tree untouched.
    if (!std::all_of(path.begin(), path.end(), isStorableKeyName))
        return ERROR_INVALID_PARAMETER;
    LONG status = call.mayOpen(desired);
    if (status == ERROR_SUCCESS)
        status = call.beginChange();
    if (status != ERROR_SUCCESS)
        return status;

    RegistryKey *found = call.root().find(path);
    const bool created = !found;
    if (created) {
        // New keys take the right to create subkeys on the handle and on the hive.
        status = call.require(KEY_CREATE_SUB_KEY);
        if (status == ERROR_SUCCESS)
            status = call.mayOpen(KEY_CREATE_SUB_KEY);
        if (status != ERROR_SUCCESS)
            return status;
        found = &call.key();
        // Only the pieces below the handle's own path are added, starting at the handle's key.
        // With a handle at [Software] and path [Software, A, B], i runs from 1 to 2 and adds A,
        // then B.
        for (int i = call.handle().path.size(); i < path.size(); ++i)
            found = found->addSubKey(path.at(i));
        // commit runs only when something was created; opening an existing key writes nothing.
        status = call.commit();
        if (status != ERROR_SUCCESS)
            return status;
    }
    if (disposition)
        *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
    *result = call.open(path, *found, desired, view64);
    return ERROR_SUCCESS;
}

// Predefined root handles are accepted without a lookup. Any other handle is removed from the
// shared handle table under its mutex, so a second close of the same handle gives
// ERROR_INVALID_HANDLE.
LONG RegCloseKey(HKEY key)
{
    if (Platform::RegistryHandles::isPredefined(key))
        return ERROR_SUCCESS;
    QMutexLocker locker(&Platform::RegistryHandles::instance().mutex());
    return Platform::RegistryHandles::instance().remove(key) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

LONG RegQueryValueExW(HKEY key, LPCWSTR valueName, LPDWORD /*reserved*/, LPDWORD type, LPBYTE data,
                      LPDWORD dataSize)
{
    // A buffer with no size could not be bounded, so it is rejected before the key is read.
    if (data && !dataSize)
        return ERROR_INVALID_PARAMETER;
    RegistryCall call(key);
    LONG status = call.readWith(KEY_QUERY_VALUE);
    if (status != ERROR_SUCCESS)
        return status;
    const RegistryValue *value = call.key().value(RegistryCall::text(valueName));
    if (!value)
        return ERROR_FILE_NOT_FOUND;
    if (type)
        *type = value->type;
    const DWORD needed = DWORD(value->data.size());
    // With no buffer the call only asks for the size: *dataSize receives the byte count and the
    // result is success.
    if (!data) {
        if (dataSize)
            *dataSize = needed;
        return ERROR_SUCCESS;
    }
    // *dataSize gets the needed size even when the buffer is short. A caller with room for 4 bytes
    // and a 10-byte value gets ERROR_MORE_DATA and 10 to retry with, and nothing is copied.
    const DWORD room = *dataSize;
    *dataSize = needed;
    if (room < needed)
        return ERROR_MORE_DATA;
    std::memcpy(data, value->data.constData(), needed);
    return ERROR_SUCCESS;
}

LONG RegSetValueExW(HKEY key, LPCWSTR valueName, DWORD /*reserved*/, DWORD type, const BYTE *data,
                    DWORD dataSize)
{
    // A null pointer is allowed only with size 0, which stores an empty value.
    if (!data && dataSize > 0)
        return ERROR_INVALID_PARAMETER;
    const QString name = RegistryCall::text(valueName);
    // The name is checked before the key is opened for change, so a bad name starts no change.
    if (!RegistryHive::isStorableName(name))
        return ERROR_INVALID_PARAMETER;
    RegistryCall call(key);
    LONG status = call.changeWith(KEY_SET_VALUE);
    if (status != ERROR_SUCCESS)
        return status;
    // Stored exactly as given: Windows adds no terminating NUL either.
    call.key().setValue(name, type, QByteArray(reinterpret_cast<const char *>(data), int(dataSize)));
    return call.commit();
}

LONG RegDeleteValueW(HKEY key, LPCWSTR valueName)
{
    RegistryCall call(key);
    LONG status = call.changeWith(KEY_SET_VALUE);
    if (status != ERROR_SUCCESS)
        return status;
    // A missing value returns before commit, so nothing is written.
    if (!call.key().removeValue(RegistryCall::text(valueName)))
        return ERROR_FILE_NOT_FOUND;
    return call.commit();
}

LONG RegDeleteKeyW(HKEY key, LPCWSTR subKey)
{
    // View flags of 0 select no particular view.
    return RegDeleteKeyExW(key, subKey, 0, 0);
}

LONG RegDeleteKeyExW(HKEY key, LPCWSTR subKey, REGSAM view, DWORD /*reserved*/)
{
    // SHDeleteKeyW has no such null check and passes subKey straight on.
    if (!subKey)
        return ERROR_INVALID_PARAMETER;
    return deleteKey(key, subKey, view, false);
}

LONG SHDeleteKeyW(HKEY key, LPCWSTR subKey)
{
    return deleteKey(key, subKey, 0, true);
}

LONG RegEnumKeyW(HKEY key, DWORD index, LPWSTR name, DWORD nameChars)
{
    // nameChars is a local copy, so the length that RegEnumKeyExW writes back does not reach the
    // caller.
    return RegEnumKeyExW(key, index, name, &nameChars, nullptr, nullptr, nullptr, nullptr);
}

LONG RegEnumKeyExW(HKEY key, DWORD index, LPWSTR name, LPDWORD nameChars, LPDWORD /*reserved*/,
                   LPWSTR keyClass, LPDWORD classChars, void *lastWriteTime)
{
    if (!name || !nameChars)
        return ERROR_INVALID_PARAMETER;
    RegistryCall call(key);
    LONG status = call.readWith(KEY_ENUMERATE_SUB_KEYS);
    if (status != ERROR_SUCCESS)
        return status;
    const auto &subKeys = call.key().subKeys();
    // Indices count from 0 in the order subKeys() keeps. The first index past the end gives
    // ERROR_NO_MORE_ITEMS.
    if (index >= subKeys.size())
        return ERROR_NO_MORE_ITEMS;
    // On ERROR_MORE_DATA, *nameChars keeps the caller's size, because copyName writes it only on
    // success.
    status = copyName(subKeys[index]->name(), name, *nameChars, nameChars);
    if (status != ERROR_SUCCESS)
        return status;
    // Keys have no class names here.
    if (keyClass && classChars && *classChars > 0)
        keyClass[0] = 0;
    if (classChars)
        *classChars = 0;
    clearFileTime(lastWriteTime);
    return ERROR_SUCCESS;
}

LONG RegEnumValueW(HKEY key, DWORD index, LPWSTR valueName, LPDWORD valueNameChars,
                   LPDWORD /*reserved*/, LPDWORD type, LPBYTE data, LPDWORD dataSize)
{
    if (!valueName || !valueNameChars || (data && !dataSize))
        return ERROR_INVALID_PARAMETER;
    RegistryCall call(key);
    LONG status = call.readWith(KEY_QUERY_VALUE);
    if (status != ERROR_SUCCESS)
        return status;
    const auto &values = call.key().values();
    if (index >= values.size())
        return ERROR_NO_MORE_ITEMS;
    const RegistryValue &value = values[index];
    const DWORD needed = DWORD(value.data.size());
    // dataFits is true when no data buffer is given. *dataSize is set before the name is checked,
    // so a short name buffer still learns the data size.
    const bool dataFits = !data || *dataSize >= needed;
    if (dataSize)
        *dataSize = needed;
    // Nothing is copied unless both the name and the data fit. The name needs one slot more than
    // its length, for the NUL.
    if (DWORD(value.name.size()) >= *valueNameChars || !dataFits)
        return ERROR_MORE_DATA;
    // Its result is not checked because the length test above already ensures the name fits.
    copyName(value.name, valueName, *valueNameChars, valueNameChars);
    if (type)
        *type = value.type;
    if (data)
        std::memcpy(data, value.data.constData(), needed);
    return ERROR_SUCCESS;
}

LONG RegQueryInfoKeyW(HKEY key, LPWSTR keyClass, LPDWORD classChars, LPDWORD /*reserved*/,
                      LPDWORD subKeys, LPDWORD maxSubKeyChars, LPDWORD maxClassChars,
                      LPDWORD values, LPDWORD maxValueNameChars, LPDWORD maxValueBytes,
                      LPDWORD securityDescriptorBytes, void *lastWriteTime)
{
    RegistryCall call(key);
    LONG status = call.readWith(KEY_QUERY_VALUE);
    if (status != ERROR_SUCCESS)
        return status;
    const RegistryKey &found = call.key();
    // Name maxima are in characters without the NUL, and data maxima are in bytes. A key with no
    // subkeys or values reports 0 for each.
    DWORD longestKey = 0;
    for (const auto &subKey : found.subKeys())
        longestKey = std::max(longestKey, DWORD(subKey->name().size()));
    DWORD longestName = 0;
    DWORD largestData = 0;
    for (const RegistryValue &value : found.values()) {
        longestName = std::max(longestName, DWORD(value.name.size()));
        largestData = std::max(largestData, DWORD(value.data.size()));
    }
    if (keyClass && classChars && *classChars > 0)
        keyClass[0] = 0;
    // Class-name and security-descriptor sizes are always reported as zero.
    for (LPDWORD zero : {classChars, maxClassChars, securityDescriptorBytes}) {
        if (zero)
            *zero = 0;
    }
    if (subKeys)
        *subKeys = DWORD(found.subKeys().size());
    if (maxSubKeyChars)
        *maxSubKeyChars = longestKey;
    if (values)
        *values = DWORD(found.values().size());
    if (maxValueNameChars)
        *maxValueNameChars = longestName;
    if (maxValueBytes)
        *maxValueBytes = largestData;
    clearFileTime(lastWriteTime);
    return ERROR_SUCCESS;
}
