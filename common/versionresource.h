// The product and file versions of an executable's version resource.
#pragma once

#include "common/version.h"

#include <string>

namespace zeltolib {
namespace utils {

// An empty path means the running program. A file without a version resource, or
// one that cannot be read, gives an unset version.
CVersion GetProductVersion(const std::wstring &path);
CVersion GetFileVersion(const std::wstring &path);

// Both versions from one reading of the resource: both set, or both unset.
struct VersionResource
{
    CVersion product;
    CVersion file;
};
VersionResource GetVersionResource(const std::wstring &path);

} // namespace utils
} // namespace zeltolib
