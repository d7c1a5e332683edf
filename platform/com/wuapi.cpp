/*
 * Provides a COM update installer whose IsBusy property reports the machine fact
 * windowsUpdateBusy; createUpdateInstaller hands a new instance to queryNew for the requested
 * interface.
 */
#include "platform/wuapi.h"

#include "platform/com/comobject.h"
#include "platform/machinefacts.h"

namespace {

class UpdateInstaller : public Platform::ComObject<IUpdateInstaller>
{
public:
    HRESULT QueryInterface(REFIID iid, void **object) override
    {
        return answerQuery(iid, object,
                           {{IID_IUpdateInstaller, static_cast<IUpdateInstaller *>(this)}});
    }

    HRESULT get_IsBusy(VARIANT_BOOL *retval) override
    {
        // A null out pointer returns E_POINTER without reading the fact.
        if (!retval)
            return E_POINTER;
        const bool busy = Platform::MachineFacts::value(QStringLiteral("windowsUpdateBusy")).toBool();
        *retval = busy ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    }
};

} // namespace

namespace Platform {

HRESULT createUpdateInstaller(REFIID iid, void **object)
{
    return queryNew(new UpdateInstaller, iid, object);
}

} // namespace Platform
