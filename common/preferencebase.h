// Common base of the concrete preference stores. It carries no data or operations
// of its own; it marks a class as a store implementation.
#pragma once

namespace Preference {

class PreferenceBase
{
protected:
    PreferenceBase() = default;
    // Stores are owned and destroyed through their store interface.
    ~PreferenceBase() = default;
};

} // namespace Preference
