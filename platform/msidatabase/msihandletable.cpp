#include "platform/msidatabase/msihandletable.h"

#include "platform/kernel/objecttable.h"

namespace Platform {

namespace {

ObjectTable<MSIHANDLE, MsiObject> &table()
{
    static ObjectTable<MSIHANDLE, MsiObject> instance(0, 1);
    return instance;
}

} // namespace

MSIHANDLE MsiHandleTable::add(std::shared_ptr<MsiObject> object)
{
    return table().add(std::move(object));
}

std::shared_ptr<MsiObject> MsiHandleTable::find(MSIHANDLE handle)
{
    return table().find(handle);
}

bool MsiHandleTable::remove(MSIHANDLE handle)
{
    // Dropped here, outside the table's lock: a view's destruction may release its
    // database as well.
    return table().take(handle) != nullptr;
}

} // namespace Platform
