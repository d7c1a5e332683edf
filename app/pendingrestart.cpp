#include "app/pendingrestart.h"

#include "platform/winreg.h"

namespace {

// Closes the key on every path out.
class OpenKey
{
public:
    explicit OpenKey(LPCWSTR path)
    {
        if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, path, 0, KEY_READ | KEY_WOW64_64KEY, &m_key) != ERROR_SUCCESS)
            m_key = nullptr;
    }
    ~OpenKey()
    {
        if (m_key)
            RegCloseKey(m_key);
    }
    OpenKey(const OpenKey &) = delete;
    OpenKey &operator=(const OpenKey &) = delete;

    HKEY get() const { return m_key; }

private:
    HKEY m_key = nullptr;
};

bool updatesWaitForRestart()
{
    const OpenKey key(u"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\WindowsUpdate\\Auto Update\\RebootRequired");
    DWORD values = 0;
    return key.get()
        && RegQueryInfoKeyW(key.get(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &values, nullptr,
                            nullptr, nullptr, nullptr)
            == ERROR_SUCCESS
        && values > 0;
}

bool filesWaitForRestart()
{
    const OpenKey key(u"SYSTEM\\CurrentControlSet\\Control\\Session Manager");
    return key.get()
        && RegQueryValueExW(key.get(), u"PendingFileRenameOperations", nullptr, nullptr, nullptr, nullptr)
            == ERROR_SUCCESS;
}

} // namespace

bool PendingRestart::isPending()
{
    return updatesWaitForRestart() || filesWaitForRestart();
}
