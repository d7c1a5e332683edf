#include "products/contentstatus.h"

#include "products/plumetwrapper.h"

// The team content is registered under the id of the product that installs it.

namespace ContentStatus {

bool activityContentStatus()
{
    return getContentStatus(QStringLiteral("ZHQ"));
}

bool galleryContentStatus()
{
    return getContentStatus(QStringLiteral("ZXW"));
}

} // namespace ContentStatus
