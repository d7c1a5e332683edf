// The process-wide table from a small integer scope to a store factory. Each thread
// gets its own store per scope, made by the registered factory on first use.
#pragma once

#include "common/ipreference.h"

#include <memory>

namespace Preference {

class PreferenceSelector
{
public:
    PreferenceSelector();
    ~PreferenceSelector();
    PreferenceSelector(const PreferenceSelector &) = delete;
    PreferenceSelector &operator=(const PreferenceSelector &) = delete;

    // Adds the scope, or replaces its factory so that every thread makes a new store
    // on its next lookup.
    void Register(int scope, const PreferenceFactory &factory);
    // The calling thread's store of the scope, else its store of scope 0, else empty.
    PreferencePtr Get(int scope);
    // The scope's factory, else that of scope 0, else an empty one.
    PreferenceFactory Create(int scope) const;
    // Makes every thread reload the stores it has on its next lookup.
    void ReloadAll();

private:
    class Private;
    const std::unique_ptr<Private> d;
};

} // namespace Preference
