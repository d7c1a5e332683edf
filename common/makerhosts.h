// The maker's network addresses, in one place. Tests and the demo redirect them through the
// download address overrides rather than by changing them here.
#pragma once

#include <QString>

namespace MakerHosts {

// The server that offers the suite's packages for download.
inline QString downloadHost()
{
    return QStringLiteral("downloads.quorvane.example");
}

// Packages are fetched over HTTPS only: a package that runs with administrator rights must
// come from a peer whose identity was checked.
inline QString downloadBaseUrl()
{
    return QStringLiteral("https://") + downloadHost() + QStringLiteral("/software/education_wrapper/");
}

// The maker's web services (the product-update service), asked over HTTPS only.
inline QString webServicesHost()
{
    return QStringLiteral("services.quorvane.example");
}

// The page that tells administrators how to prepare school networks for the lab product.
inline QString labNetworkCheckPage()
{
    return QStringLiteral("https://www.quorvane.example/dornik/network-check");
}

} // namespace MakerHosts
