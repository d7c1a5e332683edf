// A range whose ends are version containers: the ends share the objects they were
// given, so they follow later changes of those objects.
#pragma once

#include "common/versioncontainer.h"

namespace zeltolib {
namespace utils {

class CVersionContainerRange
{
public:
    // From a copy of MinVersion to a copy of MaxVersion: every set version.
    CVersionContainerRange();
    CVersionContainerRange(const CVersionContainer &a, const CVersionContainer &b);
    CVersionContainerRange(const CVersionContainerRange &other);

    CVersionContainerRange &operator=(const CVersionContainerRange &other) = default;

    CVersionContainer GetMin() const;
    CVersionContainer GetMax() const;
    // Replace one end as given; the ends are not put in order again.
    void SetMin(const CVersionContainer &container);
    void SetMax(const CVersionContainer &container);
    // Takes the other range's ends and puts them in order.
    void Assign(const CVersionContainerRange &other);

private:
    void setOrdered(const CVersionContainer &a, const CVersionContainer &b);

    CVersionContainer min;
    CVersionContainer max;
};

} // namespace utils
} // namespace zeltolib
