// Helper services that Windows removes only at the next restart: a service that is disabled
// and marked for deletion keeps an installation from succeeding until the computer restarts.
#pragma once

#include <QStringList>

#include <list>
#include <string>

class PendingServiceDeletion
{
public:
    // Connects to WMI with apartment-threaded COM, queries the named services and
    // disconnects. Each disabled service marked for deletion is logged as a warning, in name
    // order; the answer lists them. Empty when WMI cannot be reached.
    static QStringList findMarkedServices(const std::list<std::wstring> &names);
};
