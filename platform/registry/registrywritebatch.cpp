/*
 * Forwards write batching and the hives' folder to the process-wide RegistryHandles table, and
 * each call holds the table's mutex for its whole length, as that table requires. begin() and
 * end() nest: the table counts them and writes only at the outermost end. holdFolder() hands over
 * a duplicate, so the caller keeps its own folder. releaseFolder() holds a folder that is not
 * open, which means none.
 */
#include "platform/registrywritebatch.h"

#include "platform/registry/registryhandles.h"
#include "platform/securefolder.h"

#include <QMutexLocker>

namespace Platform {

void RegistryWriteBatch::begin()
{
    RegistryHandles &handles = RegistryHandles::instance();
    QMutexLocker locker(&handles.mutex());
    handles.beginDeferring();
}

LONG RegistryWriteBatch::end(QString *failedHive)
{
    RegistryHandles &handles = RegistryHandles::instance();
    QMutexLocker locker(&handles.mutex());
    return handles.endDeferring(failedHive);
}

bool RegistryWriteBatch::isActive()
{
    RegistryHandles &handles = RegistryHandles::instance();
    QMutexLocker locker(&handles.mutex());
    return handles.isDeferring();
}

void RegistryWriteBatch::holdFolder(const SecureFolder &folder)
{
    RegistryHandles &handles = RegistryHandles::instance();
    QMutexLocker locker(&handles.mutex());
    handles.holdFolder(folder.duplicate());
}

void RegistryWriteBatch::releaseFolder()
{
    RegistryHandles &handles = RegistryHandles::instance();
    QMutexLocker locker(&handles.mutex());
    handles.holdFolder(SecureFolder());
}

void RegistryWriteBatch::clearLeftovers()
{
    RegistryHandles &handles = RegistryHandles::instance();
    QMutexLocker locker(&handles.mutex());
    handles.clearLeftovers();
}

} // namespace Platform
