/*
 * Connects to the local WMI namespace root\CIMV2. Connect enters COM on the calling thread, then
 * sets process-wide COM security, creates a WBEM locator, connects it to the namespace and sets
 * the proxy security used for calls made through the services. Disconnect releases the services
 * before the locator and leaves COM once per counted entry. The destructor calls Disconnect, so an
 * object that goes out of scope does not leave COM entered.
 */
#include "common/wmiconnection.h"

#include "platform/comstring.h"

CWmiConnection::CWmiConnection(bool closeDisconnects)
    : m_closeDisconnects(closeDisconnects)
{
}

CWmiConnection::~CWmiConnection()
{
    Disconnect();
}

bool CWmiConnection::ConnectEx(DWORD concurrencyModel)
{
    return Connect(true, concurrencyModel);
}

bool CWmiConnection::ConnectDefault()
{
    return Connect(false, COINIT_APARTMENTTHREADED);
}

bool CWmiConnection::Connect(bool useCoInitializeEx, DWORD concurrencyModel)
{
    // CoInitialize enters COM apartment-threaded, while CoInitializeEx takes the caller's COINIT
    // model.
    const HRESULT initialised =
        useCoInitializeEx ? CoInitializeEx(nullptr, concurrencyModel) : CoInitialize(nullptr);
    if (FAILED(initialised))
        return false;
    // The entry is counted only after success, so each CoUninitialize in Disconnect matches an
    // entry this object made; a second successful Connect adds a second entry.
    ++m_comEntries;

    // RPC_E_TOO_LATE: the process set its security earlier; the proxy blanket below
    // gives the WMI calls the level they need regardless.
    const HRESULT security = CoInitializeSecurity(nullptr, -1, nullptr, nullptr,
                                                  RPC_C_AUTHN_LEVEL_DEFAULT,
                                                  RPC_C_IMP_LEVEL_IMPERSONATE, nullptr, EOAC_NONE,
                                                  nullptr);
    if (FAILED(security) && security != RPC_E_TOO_LATE)
        return false;

    if (FAILED(CoCreateInstance(CLSID_WbemLocator, nullptr, CLSCTX_INPROC_SERVER,
                                IID_IWbemLocator, m_locator.putVoid())))
        return false;

    const Platform::ComString nameSpace(QStringLiteral("root\\CIMV2"));
    if (FAILED(m_locator->ConnectServer(nameSpace.get(), nullptr, nullptr, nullptr,
                                        WBEM_FLAG_CONNECT_USE_MAX_WAIT, nullptr, nullptr,
                                        m_services.put())))
        return false;

    // Sets per-call authentication with impersonation on the services proxy, and the whole connect
    // succeeds or fails with this step.
    return SUCCEEDED(CoSetProxyBlanket(m_services.get(), RPC_C_AUTHN_WINNT, RPC_C_AUTHZ_NONE,
                                       nullptr, RPC_C_AUTHN_LEVEL_CALL,
                                       RPC_C_IMP_LEVEL_IMPERSONATE, nullptr, EOAC_NONE));
}

bool CWmiConnection::Disconnect()
{
    m_services.reset();
    m_locator.reset();
    // After two successful connects m_comEntries is 2, so COM is left twice and the count ends at
    // 0.
    for (; m_comEntries > 0; --m_comEntries)
        CoUninitialize();
    return true;
}

bool CWmiConnection::Close()
{
    if (!m_closeDisconnects)
        return false;
    return Disconnect();
}
