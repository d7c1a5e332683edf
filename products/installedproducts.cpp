/*
 * Asks the Windows Installer about installed products. relatedProducts gets the product codes of
 * an upgrade code from MSIInstaller and reads each one's version string; isInstalled passes the
 * question to MSIInstaller; installLocation reads the machine-context install folder. The
 * functions share no state.
 */
#include "products/installedproducts.h"

#include "install/msiinstaller.h"
#include "platform/msi.h"

#include <QDebug>

#include <string>
#include <vector>

using zeltolib::utils::CVersion;

namespace {

// Qt keeps a QString as UTF-16, the same layout as WCHAR on Windows, so the pointer goes straight
// to the wide API; it stays valid only while text lives unchanged.
const WCHAR *wideText(const QString &text)
{
    return reinterpret_cast<const WCHAR *>(text.utf16());
}

} // namespace

QList<QPair<CVersion, QString>> InstalledProducts::relatedProducts(const QString &upgradeCode)
{
    std::vector<std::wstring> productCodes;
    {
        MSIInstaller installer;
        productCodes = installer.GetRelatedProducts(upgradeCode.toStdWString());
    }

    QList<QPair<CVersion, QString>> found;
    for (std::size_t i = 0; i < productCodes.size(); ++i) {
        const QString productCode = QString::fromStdWString(productCodes[i]);
        WCHAR buffer[256] = {0};
        DWORD length = 256;
        QString versionText;
        // A failed query or a version longer than 255 characters leaves versionText empty, and the
        // product is still listed with a version built from that empty text.
        if (MsiGetProductInfoW(wideText(productCode), INSTALLPROPERTY_VERSIONSTRING, buffer, &length) == UINT(ERROR_SUCCESS))
            versionText = QString::fromUtf16(buffer, int(length));
        qDebug().noquote().nospace() << "- Currently Installed - Product Code[" << i << "]: " << productCode;
        qDebug().noquote() << "- Currently Installed - Version:" << versionText;
        found.append(qMakePair(CVersion(versionText.toStdWString()), productCode));
    }
    return found;
}

bool InstalledProducts::isInstalled(const QString &productCode)
{
    MSIInstaller installer;
    return installer.IsInstalled(productCode.toStdWString());
}

QString InstalledProducts::installLocation(const QString &productCode)
{
    // First the size, then the text in a buffer of that size.
    WCHAR empty[1] = {0};
    DWORD length = 0;
    UINT result = MsiGetProductInfoExW(wideText(productCode), nullptr, MSIINSTALLCONTEXT_MACHINE,
                                       INSTALLPROPERTY_INSTALLLOCATION, empty, &length);
    // An empty location answers ERROR_SUCCESS to the size query, and an unknown product answers an
    // error; both end here with an empty string.
    if (result != UINT(ERROR_MORE_DATA))
        return QString();
    std::u16string buffer(length + 1, u'\0');
    length += 1;
    result = MsiGetProductInfoExW(wideText(productCode), nullptr, MSIINSTALLCONTEXT_MACHINE,
                                  INSTALLPROPERTY_INSTALLLOCATION, &buffer[0], &length);
    return result == UINT(ERROR_SUCCESS) ? QString::fromUtf16(buffer.data(), int(length)) : QString();
}
