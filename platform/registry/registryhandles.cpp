/*
 * Keeps the process-wide table of registry handles and owns one RegistryFile per hive path.
 * HKEY_LOCAL_MACHINE and HKEY_CURRENT_USER are resolved afresh on each call to the file of the
 * current machine folder, with rights set by administrator status. Opened keys are stored under
 * counter values that act as HKEYs. It also counts nested deferrals, writes every file's deferred
 * changes when the outermost one ends, and hands each file the folder held by the current call.
 */
#include "platform/registry/registryhandles.h"

#include "platform/machinefacts.h"
#include "platform/machinefolder.h"

namespace Platform {

namespace {
constexpr quintptr kHandleStep = 4; // handle values are multiples of 4, as on Windows
}

RegistryHandles &RegistryHandles::instance()
{
    // One table for the whole process, made on first use.
    static RegistryHandles handles;
    return handles;
}

bool RegistryHandles::isPredefined(HKEY key)
{
    return key == HKEY_LOCAL_MACHINE || key == HKEY_CURRENT_USER;
}

RegistryFile *RegistryHandles::fileFor(const QString &fileName, RegistryFile::Hive hive)
{
    // The machine folder may change (tests give each case its own): one file per path.
    const QString path = MachineFolder::filePath(QStringLiteral("registry/") + fileName);
    // operator[] adds an empty slot for a new path, which is filled here. holdFolder is called on
    // every lookup, so a file given out earlier picks up the current held folder or lets go of it.
    std::unique_ptr<RegistryFile> &file = m_files[path];
    if (!file)
        file = std::make_unique<RegistryFile>(path, hive);
    file->holdFolder(m_heldFolder.isOpen() ? &m_heldFolder : nullptr);
    return file.get();
}

bool RegistryHandles::resolve(HKEY key, RegistryHandle *handle)
{
    if (key == HKEY_LOCAL_MACHINE) {
        *handle = RegistryHandle();
        handle->file = fileFor(QStringLiteral("HKLM.reg"), RegistryFile::Hive::Machine);
        // Only an administrator gets write rights on the machine hive; others may only read it.
        handle->access = MachineFacts::isAdministrator() ? KEY_ALL_ACCESS : KEY_READ;
        return true;
    }
    if (key == HKEY_CURRENT_USER) {
        *handle = RegistryHandle();
        handle->file = fileFor(QStringLiteral("HKCU.reg"), RegistryFile::Hive::User);
        handle->access = KEY_ALL_ACCESS;
        return true;
    }
    // Opened handles are found by their numeric value; a value never returned by add, or already
    // removed, is not resolved.
    const auto it = m_handles.find(reinterpret_cast<quintptr>(key));
    if (it == m_handles.end())
        return false;
    *handle = it->second;
    return true;
}

HKEY RegistryHandles::add(const RegistryHandle &handle)
{
    // The counter only grows, so add never hands out a value twice, not even after remove.
    m_nextHandle += kHandleStep;
    m_handles.emplace(m_nextHandle, handle);
    return reinterpret_cast<HKEY>(m_nextHandle);
}

LONG RegistryHandles::endDeferring(QString *failedHive)
{
    // Deferrals nest: with a count of 2, the first end lowers it to 1 and returns; only the second
    // writes. A call made with no deferral running does nothing.
    if (m_deferring == 0 || --m_deferring > 0)
        return ERROR_SUCCESS;
    LONG result = ERROR_SUCCESS;
    // Every file is written even after one has failed; the first failure is the one returned and
    // named.
    for (auto &file : m_files) {
        const LONG written = file.second->writeDeferred();
        if (written != ERROR_SUCCESS && result == ERROR_SUCCESS) {
            result = written;
            if (failedHive)
                *failedHive = file.second->hive() == RegistryFile::Hive::Machine ? QStringLiteral("HKEY_LOCAL_MACHINE")
                                                                                 : QStringLiteral("HKEY_CURRENT_USER");
        }
    }
    return result;
}

void RegistryHandles::holdFolder(SecureFolder folder)
{
    // Files of another machine folder (an earlier test's) are never reached through it.
    for (auto &file : m_files)
        file.second->holdFolder(nullptr);
    // Moved in before the two files are looked up, so the current folder's files take it.
    m_heldFolder = std::move(folder);
    fileFor(QStringLiteral("HKLM.reg"), RegistryFile::Hive::Machine);
    fileFor(QStringLiteral("HKCU.reg"), RegistryFile::Hive::User);
}

void RegistryHandles::clearLeftovers()
{
    fileFor(QStringLiteral("HKLM.reg"), RegistryFile::Hive::Machine)->clearLeftovers();
    fileFor(QStringLiteral("HKCU.reg"), RegistryFile::Hive::User)->clearLeftovers();
}

bool RegistryHandles::remove(HKEY key)
{
    return m_handles.erase(reinterpret_cast<quintptr>(key)) > 0;
}

} // namespace Platform
