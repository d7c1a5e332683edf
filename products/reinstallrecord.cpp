/*
 * Keeps the reinstall notes as string values under one machine key, read and written through a
 * fresh Win32RegStore on each call, so every query sees the registry as it is now.
 */
#include "products/reinstallrecord.h"

#include "common/win32regstore.h"

#include <vector>

namespace {

const std::wstring RecordKey = L"Software\\Quorvane\\Corrimand\\Removed To Install Again";

// The program's own key, in the same (32-bit) view as every other value it keeps.
Preference::Win32RegStore machineStore()
{
    return Preference::Win32RegStore(HKEY_LOCAL_MACHINE, std::wstring(), 0);
}

} // namespace

bool ReinstallRecord::add(const QString &id, const QString &displayName)
{
    // An empty id is never recorded and reports failure, so the caller does not go on to remove a
    // product it could not note.
    if (id.isEmpty())
        return false;
    return machineStore().SetString(RecordKey, id.toStdWString(), displayName.toStdWString());
}

bool ReinstallRecord::remove(const QString &id)
{
    // An empty id was never recorded, so there is nothing to delete.
    if (id.isEmpty())
        return true;
    Preference::Win32RegStore store = machineStore();
    if (!store.DeleteValue(RecordKey, id.toStdWString()))
        return false;
    // The key goes with its last value.
    store.DeleteEmptyKey(RecordKey);
    return true;
}

bool ReinstallRecord::contains(const QString &id)
{
    // Registry value names ignore case, so the lookup ignores case too: "abc" matches a recorded
    // "ABC".
    return !id.isEmpty() && ids().contains(id, Qt::CaseInsensitive);
}

QStringList ReinstallRecord::ids()
{
    std::vector<std::wstring> names;
    machineStore().GetValueNames(RecordKey, names);
    QStringList ids;
    for (const std::wstring &name : names)
        ids << QString::fromStdWString(name);
    return ids;
}

QString ReinstallRecord::displayName(const QString &id)
{
    std::wstring name;
    // A missing value leaves name empty, and the id stands in as the name.
    machineStore().GetString(RecordKey, id.toStdWString(), name, std::wstring());
    return name.empty() ? id : QString::fromStdWString(name);
}
