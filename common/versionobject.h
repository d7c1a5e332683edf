// The abstract base of every version value, so that version kinds can be held,
// compared and printed through one shared pointer type.
#pragma once

#include <memory>
#include <string>

namespace zeltolib {
namespace utils {

class CVersionObject
{
public:
    virtual ~CVersionObject();

    // True when the value was never assigned.
    bool IsEmpty() const { return !set; }

    // True when this value sorts before the other one.
    virtual bool Less(const std::shared_ptr<CVersionObject> &other) const = 0;
    virtual bool Equals(const std::shared_ptr<CVersionObject> &other) const = 0;
    virtual std::wstring ToString() const = 0;

protected:
    CVersionObject() = default;
    CVersionObject(const CVersionObject &) = default;
    CVersionObject &operator=(const CVersionObject &) = default;

    // Assigned by a parse, by the four-number setter or by a copy of a set value.
    bool set = false;
};

} // namespace utils
} // namespace zeltolib
