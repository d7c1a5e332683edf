// COM stand-in: apartments per thread, the process's security settings, creation of
// the in-process servers this machine offers, proxy blankets, BSTR and VARIANT.
//
// The calls keep the Windows contracts and result codes: a thread that enters its
// apartment again gets S_FALSE and must uninitialise once more, the other model gives
// RPC_E_CHANGED_MODE (and counts nothing), calls on a thread outside COM give
// CO_E_NOTINITIALIZED, and the process's security can be set once only (RPC_E_TOO_LATE).
#pragma once

#include "platform/windefs.h"

using ULONG = std::uint32_t;
using SHORT = std::int16_t;
using LONGLONG = std::int64_t;
using DOUBLE = double;
using OLECHAR = WCHAR;
using LPOLESTR = OLECHAR *;
using BSTR = OLECHAR *;
using VARTYPE = std::uint16_t;
using VARIANT_BOOL = std::int16_t;
using PSECURITY_DESCRIPTOR = void *;
using RPC_AUTH_IDENTITY_HANDLE = void *;

constexpr HRESULT E_NOINTERFACE = static_cast<HRESULT>(0x80004002u);
constexpr HRESULT E_POINTER = static_cast<HRESULT>(0x80004003u);
constexpr HRESULT E_OUTOFMEMORY = static_cast<HRESULT>(0x8007000Eu);
constexpr HRESULT CLASS_E_NOAGGREGATION = static_cast<HRESULT>(0x80040110u);
constexpr HRESULT REGDB_E_CLASSNOTREG = static_cast<HRESULT>(0x80040154u);
constexpr HRESULT CO_E_NOTINITIALIZED = static_cast<HRESULT>(0x800401F0u);
constexpr HRESULT RPC_E_CHANGED_MODE = static_cast<HRESULT>(0x80010106u);
constexpr HRESULT RPC_E_TOO_LATE = static_cast<HRESULT>(0x80010119u);

struct GUID
{
    DWORD Data1;
    WORD Data2;
    WORD Data3;
    BYTE Data4[8];
};
using IID = GUID;
using CLSID = GUID;
using REFIID = const IID &;
using REFCLSID = const CLSID &;

inline constexpr bool IsEqualGUID(const GUID &a, const GUID &b)
{
    if (a.Data1 != b.Data1 || a.Data2 != b.Data2 || a.Data3 != b.Data3)
        return false;
    for (int i = 0; i < 8; ++i) {
        if (a.Data4[i] != b.Data4[i])
            return false;
    }
    return true;
}

// The root of every interface. Objects are destroyed by their last Release, never
// by delete through an interface pointer.
class IUnknown
{
public:
    virtual HRESULT QueryInterface(REFIID iid, void **object) = 0;
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;

protected:
    ~IUnknown() = default;
};

// Offered by proxies to out-of-process objects; CoSetProxyBlanket goes through it.
class IClientSecurity : public IUnknown
{
public:
    virtual HRESULT SetBlanket(IUnknown *proxy, DWORD authenticationService,
                               DWORD authorizationService, OLECHAR *serverPrincipalName,
                               DWORD authenticationLevel, DWORD impersonationLevel,
                               RPC_AUTH_IDENTITY_HANDLE authInfo, DWORD capabilities) = 0;

protected:
    ~IClientSecurity() = default;
};

inline constexpr IID IID_IUnknown = {0x00000000, 0x0000, 0x0000,
                                     {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
inline constexpr IID IID_IClientSecurity = {0x0000013D, 0x0000, 0x0000,
                                            {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

// Concurrency models of CoInitializeEx.
constexpr DWORD COINIT_MULTITHREADED = 0x0;
constexpr DWORD COINIT_APARTMENTTHREADED = 0x2;
constexpr DWORD COINIT_DISABLE_OLE1DDE = 0x4;
constexpr DWORD COINIT_SPEED_OVER_MEMORY = 0x8;

// Server contexts of CoCreateInstance.
constexpr DWORD CLSCTX_INPROC_SERVER = 0x1;
constexpr DWORD CLSCTX_INPROC_HANDLER = 0x2;
constexpr DWORD CLSCTX_LOCAL_SERVER = 0x4;
constexpr DWORD CLSCTX_REMOTE_SERVER = 0x10;
constexpr DWORD CLSCTX_ALL = CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER | CLSCTX_LOCAL_SERVER
                             | CLSCTX_REMOTE_SERVER;

// Authentication and impersonation levels, services and capabilities.
constexpr DWORD RPC_C_AUTHN_LEVEL_DEFAULT = 0;
constexpr DWORD RPC_C_AUTHN_LEVEL_NONE = 1;
constexpr DWORD RPC_C_AUTHN_LEVEL_CONNECT = 2;
constexpr DWORD RPC_C_AUTHN_LEVEL_CALL = 3;
constexpr DWORD RPC_C_AUTHN_LEVEL_PKT = 4;
constexpr DWORD RPC_C_AUTHN_LEVEL_PKT_INTEGRITY = 5;
constexpr DWORD RPC_C_AUTHN_LEVEL_PKT_PRIVACY = 6;
constexpr DWORD RPC_C_IMP_LEVEL_DEFAULT = 0;
constexpr DWORD RPC_C_IMP_LEVEL_ANONYMOUS = 1;
constexpr DWORD RPC_C_IMP_LEVEL_IDENTIFY = 2;
constexpr DWORD RPC_C_IMP_LEVEL_IMPERSONATE = 3;
constexpr DWORD RPC_C_IMP_LEVEL_DELEGATE = 4;
constexpr DWORD RPC_C_AUTHN_NONE = 0;
constexpr DWORD RPC_C_AUTHN_WINNT = 10;
constexpr DWORD RPC_C_AUTHN_DEFAULT = 0xFFFFFFFFu;
constexpr DWORD RPC_C_AUTHZ_NONE = 0;
constexpr DWORD RPC_C_AUTHZ_DEFAULT = 0xFFFFFFFFu;
constexpr DWORD EOAC_NONE = 0x0;
constexpr DWORD EOAC_MUTUAL_AUTH = 0x1;
constexpr DWORD EOAC_SECURE_REFS = 0x2;
constexpr DWORD EOAC_ACCESS_CONTROL = 0x4;
constexpr DWORD EOAC_APPID = 0x8;
constexpr DWORD EOAC_STATIC_CLOAKING = 0x20;
constexpr DWORD EOAC_DYNAMIC_CLOAKING = 0x40;
constexpr DWORD EOAC_DISABLE_AAA = 0x1000;
constexpr DWORD EOAC_NO_CUSTOM_MARSHAL = 0x2000;
constexpr DWORD COM_RIGHTS_EXECUTE = 1;
constexpr DWORD COM_RIGHTS_EXECUTE_LOCAL = 2;

// CoInitialize(reserved) is CoInitializeEx(reserved, COINIT_APARTMENTTHREADED).
HRESULT CoInitialize(LPVOID reserved);
HRESULT CoInitializeEx(LPVOID reserved, DWORD coInit);
// Leaves the apartment once; the thread is outside COM after as many calls as
// successful initialisations. Without an initialisation it does nothing.
void CoUninitialize();

// The process's security, once per process; needs COM on the calling thread. The
// first proxy made (a connection to WMI, for example) fixes COM's defaults when the
// program set none, after which this call too is RPC_E_TOO_LATE.
HRESULT CoInitializeSecurity(PSECURITY_DESCRIPTOR securityDescriptor, LONG authServiceCount,
                             void *authServices, void *reserved1, DWORD authenticationLevel,
                             DWORD impersonationLevel, void *authList, DWORD capabilities,
                             void *reserved3);

// Creates one of the in-process servers of this machine (the WMI locator, ...).
// Unknown classes, and classes asked for in a context they do not offer, give
// REGDB_E_CLASSNOTREG.
HRESULT CoCreateInstance(REFCLSID clsid, IUnknown *outer, DWORD clsContext, REFIID iid,
                         LPVOID *object);

// Sets the security of the calls made through a proxy; E_NOINTERFACE for an object that
// is not a proxy (an in-process object).
HRESULT CoSetProxyBlanket(IUnknown *proxy, DWORD authenticationService,
                          DWORD authorizationService, OLECHAR *serverPrincipalName,
                          DWORD authenticationLevel, DWORD impersonationLevel,
                          RPC_AUTH_IDENTITY_HANDLE authInfo, DWORD capabilities);

// BSTR: length-prefixed UTF-16 text, null for an empty text.
BSTR SysAllocString(const OLECHAR *text);
BSTR SysAllocStringLen(const OLECHAR *text, UINT length);
void SysFreeString(BSTR text);
UINT SysStringLen(BSTR text);

// VARIANT: the value types the stand-in's callers exchange.
constexpr VARTYPE VT_EMPTY = 0;
constexpr VARTYPE VT_NULL = 1;
constexpr VARTYPE VT_I2 = 2;
constexpr VARTYPE VT_I4 = 3;
constexpr VARTYPE VT_R8 = 5;
constexpr VARTYPE VT_BSTR = 8;
constexpr VARTYPE VT_BOOL = 11;
constexpr VARTYPE VT_UNKNOWN = 13;
constexpr VARTYPE VT_UI4 = 19;
constexpr VARTYPE VT_I8 = 20;
constexpr VARIANT_BOOL VARIANT_TRUE = -1;
constexpr VARIANT_BOOL VARIANT_FALSE = 0;

struct VARIANT
{
    VARTYPE vt;
    WORD wReserved1;
    WORD wReserved2;
    WORD wReserved3;
    union {
        LONGLONG llVal;
        LONG lVal;
        SHORT iVal;
        ULONG ulVal;
        DOUBLE dblVal;
        VARIANT_BOOL boolVal;
        BSTR bstrVal;
        IUnknown *punkVal;
    };
};

void VariantInit(VARIANT *value);
// Frees the text or releases the object the value holds; the value is VT_EMPTY afterwards.
HRESULT VariantClear(VARIANT *value);

namespace Platform {

struct ComSecurityLevels
{
    DWORD authenticationLevel;
    DWORD impersonationLevel;
};

// The process's COM security as proxies see it. The first call without settings fixes
// COM's defaults (connect, identify), as marshalling the first proxy does on Windows.
ComSecurityLevels processComSecurity();

} // namespace Platform
