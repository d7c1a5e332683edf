/*
 * Keeps one process-wide selector behind a boost shared_ptr that is only read with atomic_load and
 * written with atomic_store. Each lookup works on its own copy, so a selector dropped by
 * ReleasePreferences or replaced by InstallDefaultPreferences lives on until every caller holding
 * a copy returns. Without a selector, GetPreference gives nothing while CreatePreference falls
 * back to the registry defaults.
 */
#include "common/preferences.h"

#include <boost/bind/bind.hpp>
#include <boost/make_shared.hpp>
#include <boost/smart_ptr/shared_ptr.hpp>

namespace Preference {

namespace {

// Holds the installed selector. Copies are taken and replaced atomically, so a lookup on
// one thread never sees a half-replaced pointer.
boost::shared_ptr<PreferenceSelector> &installedSelector()
{
    static boost::shared_ptr<PreferenceSelector> holder;
    return holder;
}

boost::shared_ptr<PreferenceSelector> currentSelector()
{
    return boost::atomic_load(&installedSelector());
}

PreferencePtr makeRegistryStore(HKEY root, const std::wstring &basePath, REGSAM accessFlags)
{
    return boost::make_shared<Win32RegStore>(root, basePath, accessFlags);
}

} // namespace

void InstallDefaultPreferences()
{
    const boost::shared_ptr<PreferenceSelector> selector = boost::make_shared<PreferenceSelector>();
    boost::atomic_store(&installedSelector(), selector);
    // Scopes 0 to 4 are exactly the ones CreateDefaultStore maps to a registry root.
    for (int scope = 0; scope <= 4; ++scope)
        selector->Register(scope, CreateDefaultStore(scope));
}

PreferencePtr GetPreference(int scope)
{
    const boost::shared_ptr<PreferenceSelector> selector = currentSelector();
    if (!selector)
        return PreferencePtr();
    return selector->Get(scope);
}

PreferenceFactory CreatePreference(int scope)
{
    const boost::shared_ptr<PreferenceSelector> selector = currentSelector();
    if (!selector)
        return CreateDefaultStore(scope);
    return selector->Create(scope);
}

PreferenceFactory CreateDefaultStore(int scope)
{
    HKEY root = nullptr;
    switch (scope) {
    case 0:
    case 2:
    case 4:
        root = HKEY_CURRENT_USER;
        break;
    case 1:
    case 3:
        root = HKEY_LOCAL_MACHINE;
        break;
    default:
        // Any other scope, for example 5 or -1, gets an empty factory.
        return PreferenceFactory();
    }
    // Binds the root, an empty base path and zero access flags, so each call of the factory makes
    // a new Win32RegStore; scope 3, for example, yields stores under HKEY_LOCAL_MACHINE.
    return boost::bind(&makeRegistryStore, root, std::wstring(), REGSAM(0));
}

void ReleasePreferences()
{
    boost::atomic_store(&installedSelector(), boost::shared_ptr<PreferenceSelector>());
}

} // namespace Preference
