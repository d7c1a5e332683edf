// The common steps of one registry call: the process-wide lock, the handle, its access
// rights, the WOW6432Node view, and the hive read (or changed under its lock file).
#pragma once

#include "platform/registry/registryhandles.h"

#include <QMutexLocker>

#include <memory>

namespace Platform {

class RegistryCall
{
public:
    explicit RegistryCall(HKEY key);
    RegistryCall(const RegistryCall &) = delete;
    RegistryCall &operator=(const RegistryCall &) = delete;

    // ERROR_INVALID_HANDLE when the handle is not open.
    LONG status() const { return m_status; }
    const RegistryHandle &handle() const { return m_handle; }
    bool isMachineHive() const;

    // ERROR_ACCESS_DENIED unless the handle was opened with all these rights.
    LONG require(REGSAM rights) const;
    // ERROR_ACCESS_DENIED when a handle with these rights may not be opened on the hive:
    // HKEY_LOCAL_MACHINE gives write rights to administrators only.
    LONG mayOpen(REGSAM desired) const;

    // The stored path of a subkey named relative to the handle ("a\b"; null or empty: the
    // handle's own key). A hive root resolves HKLM\SOFTWARE in the view that viewFlags
    // ask for (KEY_WOW64_64KEY or KEY_WOW64_32KEY), else in the handle's view.
    QStringList subKeyPath(LPCWSTR subKey, REGSAM viewFlags, bool *view64) const;

    // Brings the hive up to date (for a change: under its lock file) and finds the handle's
    // key. ERROR_KEY_DELETED when that key is gone, ERROR_BADDB for a damaged hive file.
    LONG read();
    LONG beginChange();
    LONG commit();

    // The usual start of a call: a valid handle with these rights, then read() or
    // beginChange(). ERROR_SUCCESS when the call may go on.
    LONG readWith(REGSAM rights);
    LONG changeWith(REGSAM rights);

    // Valid after read() or beginChange() succeeded.
    RegistryKey &key() { return *m_key; }
    RegistryKey &root() { return m_handle.file->root(); }

    HKEY open(const QStringList &path, const RegistryKey &key, REGSAM desired, bool view64);

    static QString text(LPCWSTR text); // null gives an empty text
    static QStringList splitPath(LPCWSTR subKey);

private:
    LONG findKey(LONG status);

    QMutexLocker m_locker;
    RegistryHandle m_handle;
    LONG m_status = ERROR_SUCCESS;
    std::unique_ptr<RegistryFile::Transaction> m_change;
    RegistryKey *m_key = nullptr;
};

} // namespace Platform
