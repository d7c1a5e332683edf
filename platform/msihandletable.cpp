#include "platform/msihandletable.h"

#include <QMutex>
#include <QMutexLocker>

#include <map>

namespace Platform {

namespace {

struct Table
{
    QMutex mutex;
    std::map<MSIHANDLE, std::shared_ptr<MsiObject>> objects;
    MSIHANDLE last = 0;
};

Table &table()
{
    static Table instance;
    return instance;
}

} // namespace

MSIHANDLE MsiHandleTable::add(std::shared_ptr<MsiObject> object)
{
    Table &t = table();
    QMutexLocker locker(&t.mutex);
    do {
        ++t.last; // 0 means "no handle", so a wrap skips it
    } while (t.last == 0 || t.objects.count(t.last));
    t.objects.emplace(t.last, std::move(object));
    return t.last;
}

std::shared_ptr<MsiObject> MsiHandleTable::find(MSIHANDLE handle)
{
    Table &t = table();
    QMutexLocker locker(&t.mutex);
    const auto it = t.objects.find(handle);
    return it == t.objects.end() ? nullptr : it->second;
}

bool MsiHandleTable::remove(MSIHANDLE handle)
{
    std::shared_ptr<MsiObject> object;
    {
        Table &t = table();
        QMutexLocker locker(&t.mutex);
        const auto it = t.objects.find(handle);
        if (it == t.objects.end())
            return false;
        object = std::move(it->second);
        t.objects.erase(it);
    }
    // The object goes here, outside the table's lock: a view's destruction may release
    // its database as well.
    object.reset();
    return true;
}

} // namespace Platform
