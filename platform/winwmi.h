// WMI stand-in: the locator, the root\CIMV2 namespace and WQL queries over the
// Win32_Service and Win32_QuickFixEngineering rows of machine.json ("services" and
// "hotfixes": arrays of objects whose keys are the classes' property names).
//
// Queries take the form "select <properties or *> from <class>", optionally followed by
// "where <property> = '<text>'" (compared without regard to case, as WQL does).
// A malformed query gives WBEM_E_INVALID_QUERY, an unknown class WBEM_E_INVALID_CLASS,
// another namespace WBEM_E_INVALID_NAMESPACE. Queries through a proxy whose security
// is below impersonation are refused with WBEM_E_ACCESS_DENIED, as Windows does.
//
// machine.json's "wmiFaults" object makes calls fail: {"connect": hr, "query": hr,
// "next": hr}, each HRESULT a number or a "0x..." text, for ConnectServer, ExecQuery
// and IEnumWbemClassObject::Next.
#pragma once

#include "platform/wincom.h"

using CIMTYPE = LONG;

constexpr CIMTYPE CIM_EMPTY = 0;
constexpr CIMTYPE CIM_SINT32 = 3;
constexpr CIMTYPE CIM_REAL64 = 5;
constexpr CIMTYPE CIM_STRING = 8;
constexpr CIMTYPE CIM_BOOLEAN = 11;
constexpr CIMTYPE CIM_UINT32 = 19;
constexpr CIMTYPE CIM_DATETIME = 101;

constexpr LONG WBEM_FLAG_RETURN_IMMEDIATELY = 0x10;
constexpr LONG WBEM_FLAG_FORWARD_ONLY = 0x20;
constexpr LONG WBEM_FLAG_CONNECT_USE_MAX_WAIT = 0x80;
constexpr LONG WBEM_INFINITE = -1;

constexpr HRESULT WBEM_S_NO_ERROR = 0;
constexpr HRESULT WBEM_S_FALSE = 1;
constexpr HRESULT WBEM_E_FAILED = static_cast<HRESULT>(0x80041001u);
constexpr HRESULT WBEM_E_NOT_FOUND = static_cast<HRESULT>(0x80041002u);
constexpr HRESULT WBEM_E_ACCESS_DENIED = static_cast<HRESULT>(0x80041003u);
constexpr HRESULT WBEM_E_INVALID_PARAMETER = static_cast<HRESULT>(0x80041008u);
constexpr HRESULT WBEM_E_INVALID_NAMESPACE = static_cast<HRESULT>(0x8004100Eu);
constexpr HRESULT WBEM_E_INVALID_CLASS = static_cast<HRESULT>(0x80041010u);
constexpr HRESULT WBEM_E_TRANSPORT_FAILURE = static_cast<HRESULT>(0x80041015u);
constexpr HRESULT WBEM_E_INVALID_QUERY = static_cast<HRESULT>(0x80041017u);
constexpr HRESULT WBEM_E_INVALID_QUERY_TYPE = static_cast<HRESULT>(0x80041018u);

// Callers pass no context; the type is only named.
class IWbemContext;

// One instance of a class, as a query returned it.
class IWbemClassObject : public IUnknown
{
public:
    // value receives the property (VT_NULL when the instance has no value for it, or the
    // query did not select it); WBEM_E_NOT_FOUND for a name the class does not have.
    // Property names compare without regard to case. value, type and flavor may be null.
    virtual HRESULT Get(LPCWSTR name, LONG flags, VARIANT *value, CIMTYPE *type,
                        LONG *flavor) = 0;

protected:
    ~IWbemClassObject() = default;
};

class IEnumWbemClassObject : public IUnknown
{
public:
    // Hands out up to count objects; WBEM_S_NO_ERROR when all came, WBEM_S_FALSE when
    // fewer did (none at the end).
    virtual HRESULT Next(LONG timeout, ULONG count, IWbemClassObject **objects,
                         ULONG *returned) = 0;

protected:
    ~IEnumWbemClassObject() = default;
};

class IWbemServices : public IUnknown
{
public:
    virtual HRESULT ExecQuery(const BSTR language, const BSTR query, LONG flags,
                              IWbemContext *context, IEnumWbemClassObject **enumerator) = 0;

protected:
    ~IWbemServices() = default;
};

class IWbemLocator : public IUnknown
{
public:
    virtual HRESULT ConnectServer(const BSTR networkResource, const BSTR user,
                                  const BSTR password, const BSTR locale, LONG securityFlags,
                                  const BSTR authority, IWbemContext *context,
                                  IWbemServices **services) = 0;

protected:
    ~IWbemLocator() = default;
};

inline constexpr CLSID CLSID_WbemLocator = {0x4590F811, 0x1D3A, 0x11D0,
                                            {0x89, 0x1F, 0x00, 0xAA, 0x00, 0x4B, 0x2E, 0x24}};
inline constexpr IID IID_IWbemLocator = {0xDC12A687, 0x737F, 0x11CF,
                                         {0x88, 0x4D, 0x00, 0xAA, 0x00, 0x4B, 0x2E, 0x24}};
inline constexpr IID IID_IWbemServices = {0x9556DC99, 0x828C, 0x11CF,
                                          {0xA3, 0x7E, 0x00, 0xAA, 0x00, 0x32, 0x40, 0xC7}};
inline constexpr IID IID_IEnumWbemClassObject = {0x027947E1, 0xD731, 0x11CE,
                                                 {0xA3, 0x57, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01}};
inline constexpr IID IID_IWbemClassObject = {0xDC12A681, 0x737F, 0x11CF,
                                             {0x88, 0x4D, 0x00, 0xAA, 0x00, 0x4B, 0x2E, 0x24}};

namespace Platform {

// The in-process server behind CLSID_WbemLocator (reached through CoCreateInstance).
HRESULT createWbemLocator(REFIID iid, void **object);

} // namespace Platform
