// A connection to the local WMI namespace root\CIMV2 for the queries of one caller on
// one thread: COM is initialised on the thread that connects, and Disconnect releases
// the interfaces and leaves COM again.
#pragma once

#include "platform/comptr.h"
#include "platform/winwmi.h"

class CWmiConnection
{
public:
    // closeDisconnects: whether Close disconnects (otherwise the caller disconnects itself).
    explicit CWmiConnection(bool closeDisconnects);
    // Disconnects when the caller did not.
    ~CWmiConnection();
    CWmiConnection(const CWmiConnection &) = delete;
    CWmiConnection &operator=(const CWmiConnection &) = delete;

    // Connects after CoInitializeEx with the given concurrency model (a COINIT value).
    bool ConnectEx(DWORD concurrencyModel);
    // Connects after CoInitialize (apartment-threaded).
    bool ConnectDefault();
    // The common body of both: COM, process security, the locator, the namespace and the
    // security of the calls made through it. A failed connect may leave COM initialised
    // and the locator set; Disconnect still balances both.
    bool Connect(bool useCoInitializeEx, DWORD concurrencyModel);

    // Releases the services and the locator and leaves COM as often as connecting
    // entered it. Returns true.
    bool Disconnect();
    // Disconnects when constructed with closeDisconnects; otherwise leaves the
    // connection alone and returns false.
    bool Close();

    IWbemLocator *locator() const { return m_locator.get(); }
    // root\CIMV2, for the callers' queries.
    IWbemServices *services() const { return m_services.get(); }

private:
    const bool m_closeDisconnects;
    // Successful COM initialisations of this object not yet balanced. A failed
    // initialisation is not counted: leaving COM then would end the apartment that
    // someone else on this thread entered.
    int m_comEntries = 0;
    Platform::ComPtr<IWbemLocator> m_locator;
    Platform::ComPtr<IWbemServices> m_services;
};
