/*
 * Lists every Win32_Service row through WMI and keeps those whose Name is among the requested
 * names. Each kept row's StartMode and State text is mapped onto the ServiceInfo enums. DeleteFlag
 * is then read from the service's key in the machine-wide preference store. The result is keyed by
 * service name.
 */
#include "app/servicecheck.h"

#include "common/preferences.h"
#include "common/wmiquery.h"

#include <algorithm>

namespace {

constexpr int MachineWideScope = 3;

Preference::PreferencePtr machineWideStore()
{
    if (Preference::PreferencePtr store = Preference::GetPreference(MachineWideScope))
        return store;
    // Without an installed selector the default store of the scope serves.
    const Preference::PreferenceFactory factory = Preference::CreatePreference(MachineWideScope);
    // A null factory gives a null store; markedForDeletion then stays false for every service.
    return factory ? factory() : Preference::PreferencePtr();
}

int startModeOf(const std::wstring &text)
{
    if (text == L"Auto")
        return ServiceInfo::Auto;
    if (text == L"Manual")
        return ServiceInfo::Manual;
    if (text == L"Disabled")
        return ServiceInfo::Disabled;
    // Any other text, including an empty one, maps to OtherStartMode.
    return ServiceInfo::OtherStartMode;
}

int stateOf(const std::wstring &text)
{
    if (text == L"Running")
        return ServiceInfo::Running;
    if (text == L"Stopped")
        return ServiceInfo::Stopped;
    if (text == L"Stop Pending")
        return ServiceInfo::StopPending;
    if (text == L"Start Pending")
        return ServiceInfo::StartPending;
    if (text == L"Paused")
        return ServiceInfo::Paused;
    // Unlisted states such as "Continue Pending" fall here.
    return ServiceInfo::OtherState;
}

} // namespace

CServiceCheck::CServiceCheck()
    : CWmiConnection(false)
{
}

CServiceCheck::ServiceMap CServiceCheck::queryServices(const std::list<std::wstring> &names)
{
    ServiceMap found;
    if (!locator() || !services())
        return found;

    const Preference::PreferencePtr store = machineWideStore();

    using WmiQuery::textProperty;
    WmiQuery::forEachRow(services(), QStringLiteral("select Name, DisplayName, StartMode, State from Win32_Service"),
                         [&](IWbemClassObject *object) {
        const std::wstring name = textProperty(object, u"Name");
        // The lookup scans the whole list for each row.
        if (std::find(names.begin(), names.end(), name) == names.end())
            return;

        ServiceInfo info;
        info.name = name;
        info.displayName = textProperty(object, u"DisplayName");
        info.startMode = startModeOf(textProperty(object, u"StartMode"));
        info.state = stateOf(textProperty(object, u"State"));

        int deleteFlag = -1;
        // markedForDeletion changes only when GetInt succeeds; a DeleteFlag of 0 or 2 leaves it
        // false.
        if (store
            && store->GetInt(L"System\\CurrentControlSet\\Services\\" + name, L"DeleteFlag",
                             deleteFlag, -1))
            info.markedForDeletion = deleteFlag == 1;

        // A second row with the same Name replaces the first.
        found[name] = info;
    });
    return found;
}
