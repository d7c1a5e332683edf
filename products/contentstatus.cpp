#include "products/contentstatus.h"

// The registration is looked up by the lesson-authoring product's content query, which is
// not part of this build yet; until it is, no content counts as registered.

namespace ContentStatus {

bool activityContentStatus()
{
    return false;
}

bool galleryContentStatus()
{
    return false;
}

} // namespace ContentStatus
