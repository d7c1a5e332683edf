// The version values of the installer: parsing, ordering, containers, ranges and
// the version-resource readers.
#pragma once

#include "common/versionobject.h"
#include "common/version.h"
#include "common/versioncontainer.h"
#include "common/versionrange.h"
#include "common/versioncontainerrange.h"
#include "common/versionresource.h"
