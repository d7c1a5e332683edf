/*
 * Runs WQL queries on a WMI services pointer and reads text properties of the returned objects,
 * pulling rows one at a time from a forward-only enumerator.
 */
#include "common/wmiquery.h"

#include "platform/comptr.h"
#include "platform/comstring.h"
#include "platform/comvariant.h"

namespace WmiQuery {

bool forEachRow(IWbemServices *services, const QString &query, const std::function<void(IWbemClassObject *row)> &row)
{
    Platform::ComPtr<IEnumWbemClassObject> enumerator;
    const Platform::ComString language(QStringLiteral("WQL"));
    const Platform::ComString text(query);
    if (FAILED(services->ExecQuery(language.get(), text.get(), WBEM_FLAG_FORWARD_ONLY, nullptr, enumerator.put())))
        return false;

    for (;;) {
        Platform::ComPtr<IWbemClassObject> object;
        ULONG returned = 0;
        // Asks for one object per call and waits without limit; a failure or zero objects returned
        // ends the loop, and the function still returns true.
        const HRESULT next = enumerator->Next(WBEM_INFINITE, 1, object.put(), &returned);
        if (FAILED(next) || returned == 0)
            break;
        row(object.get());
    }
    return true;
}

std::wstring textProperty(IWbemClassObject *object, LPCWSTR name)
{
    Platform::ComVariant value;
    if (FAILED(object->Get(name, 0, value.put(), nullptr, nullptr)))
        return std::wstring();
    return value.text().toStdWString();
}

} // namespace WmiQuery
