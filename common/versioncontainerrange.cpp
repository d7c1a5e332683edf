/*
 * Keeps two version containers as the low and high ends of a range. The two-end constructor and
 * Assign order the ends with the containers' <=, while SetMin and SetMax store what they get.
 * Because containers copy by sharing, each end shares its object with the container it came from.
 */
#include "common/versioncontainerrange.h"

#include "common/version.h"

#include <memory>

namespace zeltolib {
namespace utils {

CVersionContainerRange::CVersionContainerRange()
    : min(std::make_shared<CVersion>(MinVersion))
    , max(std::make_shared<CVersion>(MaxVersion))
{
}

CVersionContainerRange::CVersionContainerRange(const CVersionContainer &a, const CVersionContainer &b)
{
    // The members first hold new unset versions from their default constructors, and are then
    // replaced here.
    setOrdered(a, b);
}

CVersionContainerRange::CVersionContainerRange(const CVersionContainerRange &other) = default;

void CVersionContainerRange::setOrdered(const CVersionContainer &a, const CVersionContainer &b)
{
    // On a tie a stays the low end.
    if (a <= b) {
        min = a;
        max = b;
    } else {
        min = b;
        max = a;
    }
}

CVersionContainer CVersionContainerRange::GetMin() const
{
    return min;
}

CVersionContainer CVersionContainerRange::GetMax() const
{
    return max;
}

void CVersionContainerRange::SetMin(const CVersionContainer &container)
{
    min = container;
}

void CVersionContainerRange::SetMax(const CVersionContainer &container)
{
    max = container;
}

void CVersionContainerRange::Assign(const CVersionContainerRange &other)
{
    // Copies first: other may be this range.
    const CVersionContainer a = other.min;
    const CVersionContainer b = other.max;
    setOrdered(a, b);
}

} // namespace utils
} // namespace zeltolib
