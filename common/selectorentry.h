// One scope of the preference selector: the factory of its stores and the
// generations that tell threads when to rebuild or reload them.
#pragma once

#include "common/ipreference.h"

namespace Preference {
namespace detail {

struct SelectorEntry
{
    // Bumped whenever the scope's factory is replaced: threads build new stores.
    int registration = 0;
    // Bumped by ReloadAll: threads reload the stores they have.
    int reload = 0;
    // Makes a new store; may be empty.
    PreferenceFactory factory;
};

} // namespace detail
} // namespace Preference
