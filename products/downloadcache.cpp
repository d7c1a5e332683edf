/*
 * Computes the common download folder once per process and derives each product's cache folder
 * under it from an upgrade code. Any upgrade code that is not a braced GUID yields no folder.
 */
#include "products/downloadcache.h"

#include "platform/windowspath.h"
#include "platform/winshell.h"

#include <QRegularExpression>

QString DownloadCache::downloadFolder()
{
    // If SHGetFolderPathW fails, the prefix stays empty and the result starts with the backslash
    // alone; because the value is static, that result holds for the rest of the process.
    static const QString folder = [] {
        WCHAR path[MAX_PATH] = {};
        QString commonAppData;
        if (SUCCEEDED(SHGetFolderPathW(nullptr, CSIDL_COMMON_APPDATA, nullptr, SHGFP_TYPE_CURRENT, path)))
            commonAppData = QString::fromUtf16(path);
        return commonAppData + QStringLiteral("\\Downloaded Installations");
    }();
    return folder;
}

QString DownloadCache::cacheFolder(const QString &upgradeCode)
{
    if (!isBracedGuid(upgradeCode))
        return QString();
    return Platform::WindowsPath::join(downloadFolder(), upgradeCode);
}

bool DownloadCache::isBracedGuid(const QString &text)
{
    // The pattern is anchored at both ends, so a bare GUID, extra text, backslashes or ".." never
    // match.
    static const QRegularExpression guid(QStringLiteral(
        "^\\{[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}\\}$"));
    return guid.match(text).hasMatch();
}
