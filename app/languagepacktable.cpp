#include "app/languagepacktable.h"

#include "app/languagetable.h"
#include "products/hwrwrapper.h"

#include <QDomDocument>
#include <QDomElement>
#include <QFile>
#include <QUrl>

QList<CHWRWrapper *> readLanguagePackTable(const QString &sourceFolder, IProductContext *wizard)
{
    return readLanguagePackTable(QStringLiteral(":/res/languagepacks.xml"), sourceFolder, wizard);
}

QList<CHWRWrapper *> readLanguagePackTable(const QString &path, const QString &sourceFolder, IProductContext *wizard)
{
    QList<CHWRWrapper *> packs;
    QFile file(path);
    QDomDocument document;
    if (!file.open(QIODevice::ReadOnly) || !document.setContent(&file))
        return packs;

    const QDomElement root = document.documentElement();
    const QString base = QUrl(root.attribute(QStringLiteral("URL"))).toString(QUrl::StripTrailingSlash);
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
