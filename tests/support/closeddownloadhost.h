// Tests that run the assembled wizard with a window must never reach the maker's real
// download server: the language page asks it for its table. This points the server's name,
// through the wizard's URL override rules, at a loopback port where nothing listens.
#pragma once

#include <QString>
#include <QtGlobal>

namespace ClosedDownloadHost {

// The expression that matches every address of the maker's download server.
QString pattern();
// A loopback port where nothing listened when it was asked for; 0 when none could be found.
quint16 closedPort();
// "http://127.0.0.1:<port>" with a loopback port where nothing listened when it was asked
// for; empty when no port could be found.
QString closedAddress();

// Writes the override rule into the current user's preferences (the test machine's registry);
// the default preference stores must be installed. False when it cannot be written.
bool install();
// The same rule, pointing the server's addresses at `address` ("http://127.0.0.1:<port>",
// a test server of its own) instead.
bool pointAt(const QString &address);

} // namespace ClosedDownloadHost
