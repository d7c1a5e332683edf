// Holds one version object of any kind through a shared pointer and forwards
// comparison and text output to it. Copies share the object.
#pragma once

#include "common/versionobject.h"

#include <memory>
#include <string>

namespace zeltolib {
namespace utils {

class CVersionContainer
{
public:
    // Holds a new unset CVersion.
    CVersionContainer();
    explicit CVersionContainer(std::shared_ptr<CVersionObject> object);
    CVersionContainer(const CVersionContainer &other);
    ~CVersionContainer();

    CVersionContainer &operator=(const CVersionContainer &other);

    bool operator==(const CVersionContainer &other) const;
    bool operator!=(const CVersionContainer &other) const;
    bool operator<(const CVersionContainer &other) const;
    bool operator<=(const CVersionContainer &other) const;
    bool operator>=(const CVersionContainer &other) const;

    // An object is held and it is set.
    bool IsValid() const;
    bool IsEmpty() const;

    // The held object's text; empty when nothing is held.
    std::wstring ToString() const;

private:
    bool less(const CVersionContainer &other) const;
    bool equals(const CVersionContainer &other) const;

    std::shared_ptr<CVersionObject> m_object;
};

} // namespace utils
} // namespace zeltolib
