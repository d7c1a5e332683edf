/*
 * Applies the https rule: valid, absolute, https scheme in any letter case, and a non-empty host.
 */
#include "common/httpsaddress.h"

namespace HttpsAddress {

bool isAbsoluteHttps(const QUrl &url)
{
    return url.isValid() && !url.isRelative() && url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0
        && !url.host().isEmpty();
}

} // namespace HttpsAddress
