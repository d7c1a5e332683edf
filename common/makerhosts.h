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

// The page that tells administrators how to prepare school networks for the lab product.
inline QString labNetworkCheckPage()
{
    return QStringLiteral("https://www.quorvane.example/dornik/network-check");
}

// The web service that tells which later Windows updates supersede an update the suite needs.
inline QString webServiceHost()
{
    return QStringLiteral("services.quorvane.example");
}

// The maker's knowledge-base article on the Windows update the lesson-authoring product needs.
inline QString lessonAuthoringUpdateArticle()
{
    return QStringLiteral("https://support.quorvane.example/kb/plumet-windows-7-update");
}

// The Windows vendor's support article on the update the display drivers need.
inline QString driverUpdateArticle()
{
    return QStringLiteral("https://support.microsoft.com/help/3033929");
}

// The bare root of the Windows vendor's support site, as installed hotfixes may name it in
// place of their own article.
inline QString windowsSupportSiteRoot()
{
    return QStringLiteral("http://support.microsoft.com/");
}

} // namespace MakerHosts
