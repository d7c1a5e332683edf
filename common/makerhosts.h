// The maker's hosts, in one table. The names are configuration of this build, not of the
// user: a build for other servers changes them here. Every address is HTTPS.
#pragma once

#include <QLatin1String>
#include <QString>

namespace MakerHosts {

// The maker's web site (privacy policy and other pages).
inline constexpr char Website[] = "www.quorvane.example";
// The server that receives error reports.
inline constexpr char ReportServer[] = "errorreports.quorvane.example";
// The support site that the error report names.
inline constexpr char Support[] = "support.quorvane.example";

// "https://<host>", without a trailing slash.
inline QString httpsBase(const char *host)
{
    return QLatin1String("https://") + QLatin1String(host);
}

} // namespace MakerHosts
