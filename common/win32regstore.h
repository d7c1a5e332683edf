// A preference store over the registry: key paths below a root key and an optional
// base path. Every operation acts on the registry at once, so Load and Save have
// nothing to do and the lock is always granted.
#pragma once

#include "common/ipreference.h"
#include "common/preferencebase.h"

#include "platform/winreg.h"

namespace Preference {

class Win32RegStore : public PreferenceBase, public detail::IPreference
{
public:
    // accessFlags is ORed into the access mask of every registry call (for example
    // to choose a registry view).
    Win32RegStore(HKEY root, const std::wstring &basePath, REGSAM accessFlags);
    ~Win32RegStore() override;

    bool Lock(int parameter) override;
    void Unlock() override;
    int DefaultLockParameter() const override;

    bool Load() override;
    bool Save() override;

    // Stored as a REG_DWORD value.
    bool SetInt(const std::wstring &key, const std::wstring &name, int value) override;
    bool SetString(const std::wstring &key, const std::wstring &name,
                   const std::wstring &value) override;
    // Reads REG_DWORD values only.
    bool GetInt(const std::wstring &key, const std::wstring &name, int &value,
                int defaultValue) override;
    // Reads REG_SZ and REG_EXPAND_SZ values; the latter with environment variables expanded.
    bool GetString(const std::wstring &key, const std::wstring &name, std::wstring &value,
                   const std::wstring &defaultValue) override;
    bool DeleteValue(const std::wstring &key, const std::wstring &name) override;
    bool DeleteKeyTree(const std::wstring &key) override;
    bool DeleteEmptyKey(const std::wstring &key) override;
    void GetSubKeys(const std::wstring &key, std::vector<std::wstring> &names) override;
    void GetValueNames(const std::wstring &key, std::vector<std::wstring> &names) override;

    // As SetString, stored as REG_EXPAND_SZ.
    virtual bool SetExpandString(const std::wstring &key, const std::wstring &name,
                                 const std::wstring &value);
    // As GetString, without expanding environment variables.
    virtual bool GetRawString(const std::wstring &key, const std::wstring &name,
                              std::wstring &value, const std::wstring &defaultValue);

private:
    // The registry path of a key path: below basePath, with "/" turned into "\".
    std::u16string fullPath(const std::wstring &key) const;
    bool setText(const std::wstring &key, const std::wstring &name, const std::wstring &value,
                 DWORD type);
    bool getText(const std::wstring &key, const std::wstring &name, std::wstring &value,
                 bool expand);

    const HKEY root;
    const std::wstring basePath;
    const REGSAM accessFlags;
};

} // namespace Preference
