// The current user's proxy settings on the test machine, as the system's proxy dialog
// writes them.
#pragma once

#include <QString>

// Turns the user's proxy on with `server` ("host:port" or "scheme=host:port;...") and the
// hosts that bypass it (none when empty). False when the settings cannot be written.
bool setUserProxy(const QString &server, const QString &bypass = QString());
