// The installer's settings: a store per scope, selected process-wide.
//
// Scopes 0, 2 and 4 are stores under HKEY_CURRENT_USER, 1 and 3 under
// HKEY_LOCAL_MACHINE. Callers take the store of a scope for one task:
//     if (const Preference::PreferencePtr store = Preference::GetPreference(4))
//         store->SetString(L"Software/Quorvane/Key", L"Name", text);
#pragma once

#include "common/ipreference.h"
#include "common/preferenceselector.h"
#include "common/propertycontainer.h"
#include "common/scopedlock.h"
#include "common/win32regstore.h"

namespace Preference {

// Installs a new selector (dropping an earlier one) with the default stores of the
// scopes 0 to 4. Called once at start, before other threads exist.
void InstallDefaultPreferences();
// The calling thread's store of the scope; empty when no selector is installed.
PreferencePtr GetPreference(int scope);
// A factory that makes fresh stores of the scope; without a selector, the default one.
PreferenceFactory CreatePreference(int scope);
// The default factory of the scope: a registry store with an empty base path;
// empty for scopes other than 0 to 4.
PreferenceFactory CreateDefaultStore(int scope);
// Lets go of the installed selector; it goes when its last user lets it go.
void ReleasePreferences();

} // namespace Preference
