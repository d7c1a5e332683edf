/*
 * While the object lives, it is the handler for http, https and file addresses, appending each one
 * it receives to urls.
 */
#include "tests/support/openedurls.h"

#include <QDesktopServices>

namespace {

const char *const Schemes[] = {"http", "https", "file"};

} // namespace

OpenedUrls::OpenedUrls()
{
    for (const char *scheme : Schemes)
        QDesktopServices::setUrlHandler(QLatin1String(scheme), this, "record");
}

OpenedUrls::~OpenedUrls()
{
    for (const char *scheme : Schemes)
        QDesktopServices::unsetUrlHandler(QLatin1String(scheme));
}

void OpenedUrls::record(const QUrl &url)
{
    urls.append(url);
}
