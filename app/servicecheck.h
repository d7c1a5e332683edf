// Reads the configuration of named Windows services through WMI, and whether each is
// marked for deletion in the registry. A service that is disabled and marked for
// deletion means Windows must restart before an installation can succeed; the callers
// decide what to do about it.
#pragma once

#include "app/serviceinfo.h"
#include "common/wmiconnection.h"

#include <list>
#include <map>
#include <string>

class CServiceCheck : public CWmiConnection
{
public:
    using ServiceMap = std::map<std::wstring, ServiceInfo>;

    // The caller connects (ConnectDefault), queries and disconnects.
    CServiceCheck();

    // The services among names (exact, case-sensitive) that exist on this computer.
    // Empty when not connected or when the query fails: no service needs a restart.
    ServiceMap queryServices(const std::list<std::wstring> &names);
};
