/*
 * Holds two CVersion copies as a closed range, ordered once at construction with CVersion's <=,
 * and tests membership with >= and <=.
 */
#include "common/versionrange.h"

namespace zeltolib {
namespace utils {

CVersionRange::CVersionRange() = default;

CVersionRange::CVersionRange(const CVersion &a, const CVersion &b)
    : min(a <= b ? a : b)
    , max(a <= b ? b : a)
{
}

CVersion CVersionRange::GetMin() const
{
    return min;
}

CVersion CVersionRange::GetMax() const
{
    return max;
}

bool CVersionRange::Contains(const CVersion &version) const
{
    return version >= min && version <= max;
}

} // namespace utils
} // namespace zeltolib
