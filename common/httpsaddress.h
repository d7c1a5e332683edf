// The one rule for an address that may receive data or be offered to the user: only a
// service whose identity TLS can check qualifies.
#pragma once

#include <QUrl>

namespace HttpsAddress {

// Whether `url` is a valid absolute https address (scheme in any case) with a host.
// Plain http, a file, a program ("javascript:"), a relative address and an address
// without a host do not qualify.
bool isAbsoluteHttps(const QUrl &url);

} // namespace HttpsAddress
