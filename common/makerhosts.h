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

// The maker's web services (the product-update service and the list of Windows updates that
// supersede one the suite needs), asked over HTTPS only.
inline QString webServicesHost()
{
    return QStringLiteral("services.quorvane.example");
}

// The page that tells administrators how to prepare school networks for the lab product.
inline QString labNetworkCheckPage()
{
    return QStringLiteral("https://www.quorvane.example/dornik/network-check");
}

// The maker's education web site, with its support pages.
inline QString educationSiteHost()
{
    return QStringLiteral("education.quorvane.example");
}

// A page of the education site, always over HTTPS; path starts with "/".
inline QString educationPage(const QString &path)
{
    return QStringLiteral("https://") + educationSiteHost() + path;
}

// The server that receives error reports.
inline QString reportServerBase()
{
    return QStringLiteral("https://errorreports.quorvane.example");
}

// The support site that the error report names.
inline QString supportSiteRoot()
{
    return QStringLiteral("https://support.quorvane.example/");
}

// The analytics service that receives installation profiles, when the user agrees to usage
// statistics; the profile upload asks it first whether it wants one.
inline QString analyticsBaseUrl()
{
    return QStringLiteral("https://analytics.quorvane.example");
}

// The help and product pages shown in turn while the installation runs.
inline QString maintenancePlanPage()
{
    return QStringLiteral("https://www.quorvane.example/advantage");
}

inline QString lessonAuthoringPage()
{
    return QStringLiteral("https://www.quorvane.example/plumet");
}

inline QString classroomActivityPage()
{
    return QStringLiteral("https://skellen.quorvane.example/");
}

inline QString technicalVideoChannel()
{
    return QStringLiteral("https://ravelcast.quorvane.example/");
}

inline QString supportSite()
{
    return QStringLiteral("https://www.quorvane.example/support");
}

inline QString knowledgeBase()
{
    return QStringLiteral("https://support.quorvane.example/knowledgebase");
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
