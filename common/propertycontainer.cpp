/*
 * Holds a name/value map and a dirty flag. Set and Clear raise the flag and only ClearDirty lowers
 * it, so a store can tell whether it has anything to save.
 */
#include "common/propertycontainer.h"

namespace Preference {

PropertyContainer::~PropertyContainer() = default;

bool PropertyContainer::IsDirty() const
{
    return dirty;
}

void PropertyContainer::ClearDirty()
{
    dirty = false;
}

void PropertyContainer::SetDirty()
{
    dirty = true;
}

void PropertyContainer::Set(const std::wstring &name, const std::wstring &value)
{
    const auto it = entries.find(name);
    if (it != entries.end() && it->second == value)
        return;
    entries[name] = value;
    SetDirty();
}

void PropertyContainer::Clear()
{
    // The flag is raised even when the map was already empty.
    entries.clear();
    SetDirty();
}

const PropertyContainer::Map &PropertyContainer::Properties() const
{
    return entries;
}

} // namespace Preference
