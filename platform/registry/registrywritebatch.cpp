#include "platform/registrywritebatch.h"

#include "platform/registry/registryhandles.h"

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

} // namespace Platform
