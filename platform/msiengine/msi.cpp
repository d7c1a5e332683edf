// The Windows Installer engine calls of msi.h, over the engine classes.
#include "platform/msi.h"
#include "platform/machinefacts.h"

#include "platform/msiengine/msiengine.h"
#include "platform/msiengine/msiexternalui.h"
#include "platform/msiengine/msiguid.h"
#include "platform/msiengine/msiproductinfo.h"
#include "platform/msiengine/msiproductregistry.h"
#include "platform/msiengine/msirecovery.h"

using namespace Platform;

namespace {

// Shared by MsiGetProductInfoW and the machine case of MsiGetProductInfoExW; withState goes on to
// MsiProductInfo::value and is true only on the Ex path.
UINT productInfo(LPCWSTR productCode, LPCWSTR property, bool withState, LPWSTR value, LPDWORD valueChars)
{
    const QString code = toQString(productCode);
    // A value buffer needs valueChars for its length, while a null value is accepted with or
    // without valueChars.
    if (!MsiGuid::isValid(code) || !property || (value && !valueChars))
        return ERROR_INVALID_PARAMETER;
    // Each query that reads product data here calls recoverIfIdle before it does so.
    MsiRecovery::recoverIfIdle();
    QString text;
    const UINT result = MsiProductInfo::value(code, toQString(property), withState, &text);
    if (result != ERROR_SUCCESS)
        return result;
    return copyTextResult(text, value, valueChars);
}

} // namespace

INSTALLUILEVEL MsiSetInternalUI(INSTALLUILEVEL level, HWND *window)
{
    return MsiExternalUi::setInternalLevel(level, window);
}

UINT MsiSetExternalUIRecord(INSTALLUI_HANDLER_RECORD handler, DWORD messageFilter, LPVOID context,
                            PINSTALLUI_HANDLER_RECORD previousHandler)
{
    // Removing the handler by passing null also clears its filter and context, so no stale context
    // is stored with it.
    const INSTALLUI_HANDLER_RECORD previous = MsiExternalUi::setRecordHandler(
        MsiUiHandler{handler, handler ? messageFilter : 0, handler ? context : nullptr});
    if (previousHandler)
        *previousHandler = previous;
    return ERROR_SUCCESS;
}

UINT MsiInstallProductW(LPCWSTR packagePath, LPCWSTR commandLine)
{
    if (!packagePath)
        return ERROR_INVALID_PARAMETER;
    const MachineFacts::Hold facts; // read once per call
    return MsiEngine::installProduct(toQString(packagePath), toQString(commandLine));
}

UINT MsiApplyPatchW(LPCWSTR patchPackage, LPCWSTR installPackage, INSTALLTYPE installType, LPCWSTR commandLine)
{
    // Only the form that names a patch alone is accepted: any install package, or any install type
    // other than INSTALLTYPE_DEFAULT, is rejected.
    if (!patchPackage || installPackage || installType != INSTALLTYPE_DEFAULT)
        return ERROR_INVALID_PARAMETER;
    const MachineFacts::Hold facts; // read once per call
    return MsiEngine::applyPatch(toQString(patchPackage), toQString(commandLine));
}

UINT MsiReinstallProductW(LPCWSTR productCode, DWORD reinstallMode)
{
    const MachineFacts::Hold facts; // read once per call
    return MsiEngine::reinstallProduct(toQString(productCode), reinstallMode);
}

UINT MsiConfigureProductExW(LPCWSTR productCode, int installLevel, INSTALLSTATE installState, LPCWSTR commandLine)
{
    const MachineFacts::Hold facts; // read once per call
    return MsiEngine::configureProduct(toQString(productCode), installLevel, installState, toQString(commandLine));
}

INSTALLSTATE MsiQueryProductStateW(LPCWSTR productCode)
{
    const QString code = toQString(productCode);
    // An invalid code returns INSTALLSTATE_INVALIDARG instead of an error code, because this call
    // returns a state.
    if (!MsiGuid::isValid(code))
        return INSTALLSTATE_INVALIDARG;
    MsiRecovery::recoverIfIdle();
    const std::optional<MsiProductRecord> product = MsiProductRegistry::find(code);
    // A product missing from the registry is INSTALLSTATE_UNKNOWN; otherwise its recorded state is
    // cast to INSTALLSTATE.
    return product ? INSTALLSTATE(product->state) : INSTALLSTATE_UNKNOWN;
}

UINT MsiGetProductInfoW(LPCWSTR productCode, LPCWSTR property, LPWSTR value, LPDWORD valueChars)
{
    return productInfo(productCode, property, false, value, valueChars);
}

UINT MsiGetProductInfoExW(LPCWSTR productCode, LPCWSTR userSid, MSIINSTALLCONTEXT context, LPCWSTR property,
                          LPWSTR value, LPDWORD valueChars)
{
    if (context == MSIINSTALLCONTEXT_MACHINE) {
        // The machine context must not name a user.
        if (userSid)
            return ERROR_INVALID_PARAMETER;
        return productInfo(productCode, property, true, value, valueChars);
    }
    // Any context other than machine and the two user contexts is rejected before the other
    // arguments are checked.
    if (context != MSIINSTALLCONTEXT_USERMANAGED && context != MSIINSTALLCONTEXT_USERUNMANAGED)
        return ERROR_INVALID_PARAMETER;
    // Every product of this machine is installed per machine.
    if (!MsiGuid::isValid(toQString(productCode)) || !property || (value && !valueChars))
        return ERROR_INVALID_PARAMETER;
    // A valid query in a user context always ends here and finds no product.
    return ERROR_UNKNOWN_PRODUCT;
}

UINT MsiEnumRelatedProductsW(LPCWSTR upgradeCode, DWORD reserved, DWORD productIndex, LPWSTR productCode)
{
    const QString code = toQString(upgradeCode);
    if (!MsiGuid::isValid(code) || reserved != 0 || !productCode)
        return ERROR_INVALID_PARAMETER;
    MsiRecovery::recoverIfIdle();
    const QList<MsiProductRecord> members = MsiProductRegistry::related(code);
    // Past the last related product the enumeration ends, so an upgrade code with no products
    // returns ERROR_NO_MORE_ITEMS at index 0.
    if (productIndex >= DWORD(members.size()))
        return ERROR_NO_MORE_ITEMS;
    // The output is taken to be 39 characters long, the size of a braced GUID plus its terminator.
    copyText(members.at(int(productIndex)).productCode, productCode, 39);
    return ERROR_SUCCESS;
}
