/*
 * Forwards comparison, validity and text to the CVersionObject held through a shared pointer, and
 * answers for a null pointer itself so that no call dereferences null. Copies share the held
 * object, so a change to it shows through every copy. The operators are built from the two private
 * tests: <= is less or equals, and >= is the negation of less.
 */
#include "common/versioncontainer.h"

#include "common/version.h"

#include <utility>

namespace zeltolib {
namespace utils {

CVersionContainer::CVersionContainer()
    : m_object(std::make_shared<CVersion>())
{
}

// The object may be null; every member below checks for that before using it.
CVersionContainer::CVersionContainer(std::shared_ptr<CVersionObject> object)
    : m_object(std::move(object))
{
}

CVersionContainer::CVersionContainer(const CVersionContainer &other) = default;

CVersionContainer::~CVersionContainer() = default;

CVersionContainer &CVersionContainer::operator=(const CVersionContainer &other) = default;

// A container that holds nothing behaves like an unset version, so that comparing
// it never dereferences a null object.
bool CVersionContainer::less(const CVersionContainer &other) const
{
    if (!m_object)
        return other.IsValid();
    return m_object->Less(other.m_object);
}

bool CVersionContainer::equals(const CVersionContainer &other) const
{
    // Equal only to a container that holds nothing or holds an unset value.
    if (!m_object)
        return other.IsEmpty();
    return m_object->Equals(other.m_object);
}

bool CVersionContainer::operator==(const CVersionContainer &other) const
{
    return equals(other);
}

bool CVersionContainer::operator!=(const CVersionContainer &other) const
{
    return !equals(other);
}

bool CVersionContainer::operator<(const CVersionContainer &other) const
{
    return less(other);
}

bool CVersionContainer::operator<=(const CVersionContainer &other) const
{
    return less(other) || equals(other);
}

bool CVersionContainer::operator>=(const CVersionContainer &other) const
{
    return !less(other);
}

bool CVersionContainer::IsValid() const
{
    return m_object && !m_object->IsEmpty();
}

bool CVersionContainer::IsEmpty() const
{
    return !IsValid();
}

std::wstring CVersionContainer::ToString() const
{
    return m_object ? m_object->ToString() : std::wstring();
}

} // namespace utils
} // namespace zeltolib
