// An ordered name/value table that a store saves under a key and loads back.
#pragma once

#include <map>
#include <string>

namespace Preference {

class PropertyContainer
{
public:
    using Map = std::map<std::wstring, std::wstring>;

    PropertyContainer() = default;
    virtual ~PropertyContainer();

    virtual bool IsDirty() const;
    virtual void ClearDirty();
    virtual void SetDirty();

    // Inserts or replaces the value; marks the container dirty unless nothing changed.
    void Set(const std::wstring &name, const std::wstring &value);
    // Removes every entry and marks the container dirty.
    void Clear();

    const Map &Properties() const;

private:
    Map entries;
    bool dirty = false;
};

} // namespace Preference
