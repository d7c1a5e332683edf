// Whether the lesson-activity and the gallery content that an earlier team installation
// brought are registered as installed on this computer. The product selection page and the
// product defaults ask the same question through these two functions.
#pragma once

namespace ContentStatus {

bool activityContentStatus();
bool galleryContentStatus();

} // namespace ContentStatus
