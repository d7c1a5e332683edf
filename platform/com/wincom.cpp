/*
 * Provides the COM runtime calls the platform objects rely on: a per-thread apartment count,
 * process-wide security levels, object creation from a fixed class table, and BSTR and VARIANT
 * helpers. A thread must enter an apartment with CoInitialize or CoInitializeEx before
 * CoInitializeSecurity or CoCreateInstance, which otherwise return CO_E_NOTINITIALIZED. The
 * security levels are settled once per process, either by an explicit CoInitializeSecurity or by
 * the first read through processComSecurity; after that, CoInitializeSecurity returns
 * RPC_E_TOO_LATE. Each BSTR is a block holding a 32-bit byte count followed by the text, and the
 * pointer handed out points at the text.
 */
#include "platform/wincom.h"

#include "platform/com/comobject.h"
#include "platform/shellautomation.h"
#include "platform/winwmi.h"
#include "platform/wuapi.h"

#include <cstdlib>
#include <cstring>
#include <mutex>

namespace {

// The calling thread's apartment: how often it was entered, and in which model.
struct Apartment
{
    // Nesting count: each successful CoInitializeEx adds one and each CoUninitialize takes one
    // away, and 0 means the thread is outside any apartment.
    int entries = 0;
    // Meaningful only while entries is above zero. It then holds the apartment-threaded bit of the
    // call that opened the apartment.
    DWORD model = COINIT_MULTITHREADED;
};

// Each thread keeps its own apartment, so entering one on one thread does not count on another.
thread_local Apartment apartment;

bool inApartment()
{
    return apartment.entries > 0;
}

struct ProcessSecurity
{
    std::mutex mutex;
    bool set = false;
    // Until set, the levels are CONNECT and IDENTIFY. With IDENTIFY, WbemServices::ExecQuery
    // answers WBEM_E_ACCESS_DENIED unless a blanket or CoInitializeSecurity raises impersonation
    // to at least IMPERSONATE.
    Platform::ComSecurityLevels levels{RPC_C_AUTHN_LEVEL_CONNECT, RPC_C_IMP_LEVEL_IDENTIFY};
};

ProcessSecurity &processSecurity()
{
    static ProcessSecurity instance;
    return instance;
}

// The in-process servers this machine offers.
using ClassFactory = HRESULT (*)(REFIID iid, void **object);

struct ComClass
{
    CLSID clsid;
    DWORD contexts;
    ClassFactory create;
};

// CoCreateInstance scans this table in order and takes the first entry whose CLSID matches and
// whose context bits overlap the requested ones. For example, ShellWindows is found only when
// CLSCTX_LOCAL_SERVER is requested.
const ComClass knownClasses[] = {
    {CLSID_WbemLocator, CLSCTX_INPROC_SERVER, &Platform::createWbemLocator},
    {CLSID_ShellWindows, CLSCTX_LOCAL_SERVER, &Platform::createShellWindows},
    {CLSID_UpdateInstaller, CLSCTX_INPROC_SERVER, &Platform::createUpdateInstaller},
    {CLSID_UpdateSession, CLSCTX_INPROC_SERVER, &Platform::createUpdateSession},
};

// A BSTR is preceded by its length in bytes; the pointer handed out is to the text.
constexpr size_t bstrPrefix = sizeof(std::uint32_t);

} // namespace

HRESULT CoInitialize(LPVOID reserved)
{
    return CoInitializeEx(reserved, COINIT_APARTMENTTHREADED);
}

HRESULT CoInitializeEx(LPVOID reserved, DWORD coInit)
{
    constexpr DWORD knownFlags =
        COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE | COINIT_SPEED_OVER_MEMORY;
    // A nonzero reserved pointer, or any flag outside these three, gives E_INVALIDARG.
    if (reserved || (coInit & ~knownFlags))
        return E_INVALIDARG;

    // Only the apartment-threaded bit selects the model. DISABLE_OLE1DDE and SPEED_OVER_MEMORY are
    // accepted but have no effect.
    const DWORD model = coInit & COINIT_APARTMENTTHREADED;
    if (inApartment()) {
        // A nested call must ask for the same model. It then raises the count and returns S_FALSE,
        // so it needs its own CoUninitialize; a different model is refused and the count stays as
        // it was.
        if (apartment.model != model)
            return RPC_E_CHANGED_MODE;
        ++apartment.entries;
        return S_FALSE;
    }
    apartment.model = model;
    apartment.entries = 1;
    return S_OK;
}

void CoUninitialize()
{
    // Calls made beyond the last entry are ignored, so the count never drops below zero.
    if (inApartment())
        --apartment.entries;
}

HRESULT CoInitializeSecurity(PSECURITY_DESCRIPTOR, LONG authServiceCount, void *authServices,
                             void *, DWORD authenticationLevel, DWORD impersonationLevel, void *,
                             DWORD, void *)
{
    if (!inApartment())
        return CO_E_NOTINITIALIZED;
    // An authServiceCount of -1 means no list, and then authServices must be null; any count below
    // -1 is refused.
    if (authenticationLevel > RPC_C_AUTHN_LEVEL_PKT_PRIVACY
        || impersonationLevel > RPC_C_IMP_LEVEL_DELEGATE
        || (authServiceCount == -1 && authServices) || authServiceCount < -1)
        return E_INVALIDARG;

    ProcessSecurity &security = processSecurity();
    std::lock_guard<std::mutex> locker(security.mutex);
    // Only the first call in the process takes effect. processComSecurity also marks the levels as
    // set, so once a WMI connection exists this call returns RPC_E_TOO_LATE.
    if (security.set)
        return RPC_E_TOO_LATE;
    security.set = true;
    // DEFAULT maps to CONNECT for authentication and IDENTIFY for impersonation, the same values
    // the levels start with.
    security.levels.authenticationLevel = authenticationLevel == RPC_C_AUTHN_LEVEL_DEFAULT
                                              ? RPC_C_AUTHN_LEVEL_CONNECT
                                              : authenticationLevel;
    security.levels.impersonationLevel = impersonationLevel == RPC_C_IMP_LEVEL_DEFAULT
                                             ? RPC_C_IMP_LEVEL_IDENTIFY
                                             : impersonationLevel;
    return S_OK;
}

HRESULT CoCreateInstance(REFCLSID clsid, IUnknown *outer, DWORD clsContext, REFIID iid,
                         LPVOID *object)
{
    if (const HRESULT refused = Platform::clearOut(object))
        return refused;
    if (!inApartment())
        return CO_E_NOTINITIALIZED;
    if (outer)
        return CLASS_E_NOAGGREGATION;
    for (const ComClass &known : knownClasses) {
        if (IsEqualGUID(known.clsid, clsid) && (known.contexts & clsContext))
            return known.create(iid, object);
    }
    return REGDB_E_CLASSNOTREG;
}

HRESULT CoSetProxyBlanket(IUnknown *proxy, DWORD authenticationService,
                          DWORD authorizationService, OLECHAR *serverPrincipalName,
                          DWORD authenticationLevel, DWORD impersonationLevel,
                          RPC_AUTH_IDENTITY_HANDLE authInfo, DWORD capabilities)
{
    if (!proxy)
        return E_INVALIDARG;
    IClientSecurity *clientSecurity = nullptr;
    // The blanket goes through the proxy's own IClientSecurity. An object that does not expose it
    // returns that QueryInterface failure unchanged.
    const HRESULT found =
        proxy->QueryInterface(IID_IClientSecurity, reinterpret_cast<void **>(&clientSecurity));
    if (FAILED(found))
        return found;
    const HRESULT result = clientSecurity->SetBlanket(
        proxy, authenticationService, authorizationService, serverPrincipalName,
        authenticationLevel, impersonationLevel, authInfo, capabilities);
    // The interface is released whether or not SetBlanket succeeded.
    clientSecurity->Release();
    return result;
}

BSTR SysAllocString(const OLECHAR *text)
{
    if (!text)
        return nullptr;
    return SysAllocStringLen(text, UINT(std::char_traits<OLECHAR>::length(text)));
}

BSTR SysAllocStringLen(const OLECHAR *text, UINT length)
{
    const size_t bytes = size_t(length) * sizeof(OLECHAR);
    // Lengths whose byte count would exceed 0xFFFFFFF0 are refused, so the count always fits the
    // 32-bit prefix.
    if (bytes > 0xFFFFFFF0u)
        return nullptr;
    // One block holds the prefix, the text and a terminator. With a 2-byte OLECHAR, five
    // characters take 4 + 10 + 2 = 16 bytes.
    auto *block = static_cast<unsigned char *>(std::malloc(bstrPrefix + bytes + sizeof(OLECHAR)));
    if (!block)
        return nullptr;
    const std::uint32_t prefix = std::uint32_t(bytes);
    std::memcpy(block, &prefix, sizeof prefix);
    auto *characters = reinterpret_cast<OLECHAR *>(block + bstrPrefix);
    // A null text gives a zero-filled string of the requested length.
    if (text)
        std::memcpy(characters, text, bytes);
    else
        std::memset(characters, 0, bytes);
    // The terminator sits after the counted bytes, so the text also reads as a null-terminated
    // string while the prefix excludes it.
    characters[length] = u'\0';
    return characters;
}

void SysFreeString(BSTR text)
{
    // The block begins at the prefix, so only pointers returned by SysAllocString or
    // SysAllocStringLen may be passed here.
    if (text)
        std::free(reinterpret_cast<unsigned char *>(text) - bstrPrefix);
}

UINT SysStringLen(BSTR text)
{
    if (!text)
        return 0;
    std::uint32_t bytes = 0;
    std::memcpy(&bytes, reinterpret_cast<const unsigned char *>(text) - bstrPrefix, sizeof bytes);
    // The prefix counts bytes and the result counts characters: a prefix of 10 gives 5.
    return bytes / sizeof(OLECHAR);
}

void VariantInit(VARIANT *value)
{
    if (!value)
        return;
    std::memset(value, 0, sizeof *value);
    value->vt = VT_EMPTY;
}

HRESULT VariantClear(VARIANT *value)
{
    if (!value)
        return E_INVALIDARG;
    // BSTR and IUnknown payloads are released. Other types, such as the VT_I4, VT_BOOL and VT_R8
    // values produced by WMI, need no release, and the variant ends zeroed as VT_EMPTY.
    if (value->vt == VT_BSTR)
        SysFreeString(value->bstrVal);
    else if (value->vt == VT_UNKNOWN && value->punkVal)
        value->punkVal->Release();
    VariantInit(value);
    return S_OK;
}

namespace Platform {

ComSecurityLevels processComSecurity()
{
    ProcessSecurity &security = processSecurity();
    std::lock_guard<std::mutex> locker(security.mutex);
    // Reading the levels settles them for the whole process, so a later CoInitializeSecurity
    // fails; this read does not need an apartment.
    security.set = true;
    return security.levels;
}

} // namespace Platform
