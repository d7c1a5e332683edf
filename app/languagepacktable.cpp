#include "app/languagepacktable.h"

#include "app/languagetable.h"
#include "common/boundedxml.h"
#include "common/httpsaddress.h"
#include "common/logtext.h"
#include "platform/plainname.h"
#include "products/hwrwrapper.h"

#include <QDebug>
#include <QDomDocument>
#include <QDomElement>
#include <QFile>
#include <QUrl>

namespace {

// Why the table cannot be used; empty when it can. A package is a file directly in the
// language packs' folder of the payload: a name that could reach another folder is
// refused. A row without a package names none.
QString checkPackageNames(const QDomElement &root)
{
    for (QDomElement row = root.firstChildElement(); !row.isNull(); row = row.nextSiblingElement()) {
        const QString package = row.attribute(QStringLiteral("InstallPackage"));
        if (!package.isEmpty() && !Platform::isPlainName(package)) {
            return QStringLiteral("the package \"%1\" of the row %2 is not a file name")
                .arg(LogText::escaped(package), LogText::escaped(row.tagName()));
        }
    }
    return QString();
}

} // namespace

QList<CHWRWrapper *> readLanguagePackTable(const QString &sourceFolder, IProductContext *wizard)
{
    return readLanguagePackTable(QStringLiteral(":/res/languagepacks.xml"), sourceFolder, wizard);
}

QList<CHWRWrapper *> readLanguagePackTable(const QString &path, const QString &sourceFolder, IProductContext *wizard)
{
    QList<CHWRWrapper *> packs;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) // file-call(QFile::open): read-only: the table compiled in as a resource
        return packs;
    // Compiled in, but read as any outside document is: within the reader's bounds, and with
    // its packages kept inside the payload folder and its address to https.
    QDomDocument document;
    QString problem;
    if (!BoundedXml::setContent(&document, &file, &problem)) {
        qCritical().noquote() << QStringLiteral("The language pack table %1 cannot be read: %2")
                                     .arg(LogText::escaped(path), LogText::escaped(problem));
        return packs;
    }

    const QDomElement root = document.documentElement();
    QString base = QUrl(root.attribute(QStringLiteral("URL"))).toString(QUrl::StripTrailingSlash);
    problem = checkPackageNames(root);
    if (!problem.isEmpty()) {
        qCritical().noquote() << QStringLiteral("The language pack table %1 is refused: %2; no language pack is offered.")
                                     .arg(LogText::escaped(path), problem);
        return packs;
    }
    // Packages fetched from the network run as administrator: only a server that proves who
    // it is may send them. The packs the payload or a layout carries are offered all the same.
    if (!HttpsAddress::isAbsoluteHttps(QUrl(base, QUrl::StrictMode))) {
        qWarning().noquote() << QStringLiteral("The language pack download address \"%1\" is not an https address with a "
                                               "host; no language pack is downloaded from it.")
                                    .arg(LogText::address(base));
        base.clear();
    }
    for (QDomElement row = root.firstChildElement(); !row.isNull(); row = row.nextSiblingElement()) {
        const QStringList oldProductCodes = row.attribute(QStringLiteral("OldProductCode")).split(QLatin1Char(','));
        const QStringList oldGenUpgradeCodes = row.attribute(QStringLiteral("OldGenUpgradeCode")).split(QLatin1Char(','));
        bool isNumber = false;
        qint32 languageId = row.attribute(QStringLiteral("ID")).toInt(&isNumber, 16);
        if (!isNumber)
            languageId = 0;
        auto *pack = new CHWRWrapper(languageId, row.attribute(QStringLiteral("Code")),
                                     row.attribute(QStringLiteral("EnglishName")),
                                     row.attribute(QStringLiteral("NativeName")), base,
                                     row.attribute(QStringLiteral("InstallPackage")),
                                     row.attribute(QStringLiteral("OldUpgradeCode")), oldGenUpgradeCodes,
                                     oldProductCodes, sourceFolder, wizard);
        pack->setSystemLanguageLookup(&languageFromSystemLocale);
        packs.append(pack);
    }
    return packs;
}
