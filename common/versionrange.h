// A closed range of versions; the ends are put in order at construction.
#pragma once

#include "common/version.h"

namespace zeltolib {
namespace utils {

class CVersionRange
{
public:
    // Two unset ends: contains only unset versions.
    CVersionRange();
    CVersionRange(const CVersion &a, const CVersion &b);

    CVersion GetMin() const;
    CVersion GetMax() const;

    // Both ends are included.
    bool Contains(const CVersion &version) const;

private:
    CVersion min;
    CVersion max;
};

} // namespace utils
} // namespace zeltolib
