// The process-wide table of open registry keys and of the hive files they refer to.
// Every registry call holds mutex() from its start to its end.
#pragma once

#include "platform/registry/registryfile.h"
#include "platform/winreg.h"

#include <QMutex>
#include <QStringList>

#include <map>
#include <memory>

namespace Platform {

// What a registry handle stands for.
struct RegistryHandle
{
    RegistryFile *file = nullptr;
    QStringList path;   // the key's names below the hive root, after WOW6432Node redirection
    quint64 keyId = 0;  // the key's identity when it was opened; 0 for a hive root
    REGSAM access = 0;  // the rights granted at opening
    bool view64 = false; // subkey calls of a hive root resolve in this view of HKLM\SOFTWARE
};

class RegistryHandles
{
public:
    static RegistryHandles &instance();

    QMutex &mutex() { return m_mutex; }

    // HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER or a handle that is open; false otherwise.
    bool resolve(HKEY key, RegistryHandle *handle);
    HKEY add(const RegistryHandle &handle);
    // False for a handle that is not open (closed already, or never opened).
    bool remove(HKEY key);

    static bool isPredefined(HKEY key);

    // Changes made while deferring stay in memory, each hive holding its lock, until the
    // outermost endDeferring() writes each changed hive once. Call with mutex() held.
    void beginDeferring() { ++m_deferring; }
    bool isDeferring() const { return m_deferring > 0; }
    // ERROR_SUCCESS, or the first failure with the hive's root key name in `failedHive`.
    LONG endDeferring(QString *failedHive);

    // The hives' folder this machine's hives go through until another (or none: a folder
    // that is not open) is held. Call with mutex() held.
    void holdFolder(SecureFolder folder);
    // See RegistryFile::clearLeftovers(), for both hives of this machine.
    void clearLeftovers();

private:
    RegistryHandles() = default;
    RegistryFile *fileFor(const QString &fileName, RegistryFile::Hive hive);

    QMutex m_mutex;
    std::map<QString, std::unique_ptr<RegistryFile>> m_files; // by path: one per machine folder
    SecureFolder m_heldFolder;
    std::map<quintptr, RegistryHandle> m_handles;
    quintptr m_nextHandle = 0x100;
    int m_deferring = 0;
};

} // namespace Platform
