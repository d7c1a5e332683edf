#include "app/servicecheck.h"

#include "common/preferences.h"
#include "platform/comptr.h"
#include "platform/comstring.h"
#include "platform/comvariant.h"

#include <algorithm>

namespace {

constexpr int MachineWideScope = 3;

Preference::PreferencePtr machineWideStore()
{
    if (Preference::PreferencePtr store = Preference::GetPreference(MachineWideScope))
        return store;
    // Without an installed selector the default store of the scope serves.
    const Preference::PreferenceFactory factory = Preference::CreatePreference(MachineWideScope);
    return factory ? factory() : Preference::PreferencePtr();
}

// A property that cannot be read or is not a text reads as an empty text.
std::wstring textProperty(IWbemClassObject *object, LPCWSTR name)
{
    Platform::ComVariant value;
    if (FAILED(object->Get(name, 0, value.put(), nullptr, nullptr)))
        return std::wstring();
    return value.text().toStdWString();
}

int startModeOf(const std::wstring &text)
{
    if (text == L"Auto")
        return ServiceInfo::Auto;
    if (text == L"Manual")
        return ServiceInfo::Manual;
    if (text == L"Disabled")
        return ServiceInfo::Disabled;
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

    Platform::ComPtr<IEnumWbemClassObject> enumerator;
    const Platform::ComString language(QStringLiteral("WQL"));
    const Platform::ComString query(
        QStringLiteral("select Name, DisplayName, StartMode, State from Win32_Service"));
    if (FAILED(services()->ExecQuery(language.get(), query.get(), WBEM_FLAG_FORWARD_ONLY, nullptr,
                                     enumerator.put())))
        return found;

    for (;;) {
        Platform::ComPtr<IWbemClassObject> object;
        ULONG returned = 0;
        const HRESULT next = enumerator->Next(WBEM_INFINITE, 1, object.put(), &returned);
        if (FAILED(next) || returned == 0)
            break;

        const std::wstring name = textProperty(object.get(), u"Name");
        if (std::find(names.begin(), names.end(), name) == names.end())
            continue;

        ServiceInfo info;
        info.name = name;
        info.displayName = textProperty(object.get(), u"DisplayName");
        info.startMode = startModeOf(textProperty(object.get(), u"StartMode"));
        info.state = stateOf(textProperty(object.get(), u"State"));

        int deleteFlag = -1;
        if (store
            && store->GetInt(L"System\\CurrentControlSet\\Services\\" + name, L"DeleteFlag",
                             deleteFlag, -1))
            info.markedForDeletion = deleteFlag == 1;

        found[name] = info;
    }
    return found;
}
