// What one thread keeps of the preference selector: its own store per scope and the
// selector state those stores were made from.
#pragma once

#include "common/selectorentry.h"

#include <cstdint>
#include <map>

namespace Preference {
namespace detail {

struct ThreadLocalStorage
{
    // The selector this storage belongs to. Thread-specific slots are keyed by address,
    // and a later selector may reuse the address of a released one.
    std::uint64_t selectorSerial = 0;
    // The thread's copy of the selector's entries at its last update.
    std::map<int, SelectorEntry> entries;
    // The thread's own store of each scope.
    std::map<int, PreferencePtr> stores;
    // The selector's counters at the last update.
    int registrationCounter = 0;
    int reloadCounter = 0;
};

} // namespace detail
} // namespace Preference
