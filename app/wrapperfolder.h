// The installer's own folder under the temporary folder, one per program version:
// "<temp>/ZeltoCorrimand/Wrapper_<version tag>". The payload is extracted there unless the
// command line names another folder, and the wizard writes its own files there.
#pragma once

#include <QString>

namespace WrapperFolder {
// The version with "_" for ".": "1_0_0_1" for "1.0.0.1".
QString versionTag(const QString &version);
// The folder's path for a version tag.
QString path(const QString &versionTag);
} // namespace WrapperFolder
