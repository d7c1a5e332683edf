// Shared pieces of the custom road's page tests: products whose detection results a test
// sets, a wizard over a temporary payload folder with placeholder pages around the page
// under test, the UI language of a screenshot, and a recorder of opened links.
#pragma once

#include "app/corrimand.h"
#include "app/uilanguage.h"
#include "common/makerhosts.h"
#include "common/uilevel.h"
#include "products/baseproduct.h"
#include "tests/support/screenshots.h"
#include "ui/layoutdirection.h"
#include "wizard/productpage.h"

#include "tests/support/openedurls.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QUrl>
#include <QWizardPage>
#include <QtTest>

#include <memory>

// What a test decides about one product.
struct RoadProductTraits
{
    QString id;
    QString displayName;
    bool packagePresent = true;  // the package lies in the source folder
    QString downloadUrl;         // available for download
    bool selected = true;
    bool installed = false;
    bool upgradable = false;
    bool newerInstalled = false;
    bool thisPackageInstalled = false;
    bool notListed = false;
    bool mainProduct = false;
    bool preCheckPasses = true;
};

inline RoadProductTraits roadProduct(const QString &id, const QString &displayName = QString())
{
    RoadProductTraits traits;
    traits.id = id;
    traits.displayName = displayName.isEmpty() ? QStringLiteral("Zelto ") + id : displayName;
    return traits;
}

class RoadProduct : public CBaseProduct
{
public:
    RoadProduct(const RoadProductTraits &traits, IProductContext *wizard, const QString &sourceFolder)
        : CBaseProduct(sourceFolder, wizard)
        , traits(traits)
    {
        setId(traits.id);
        setDisplayName(traits.displayName);
        setPackagePath(packageName(traits));
        setDownloadUrl(traits.downloadUrl);
        setNotListed(traits.notListed);
    }

    // Each product its own package, also where products share an id.
    static QString packageName(const RoadProductTraits &traits) { return traits.displayName + QStringLiteral(".msi"); }

    bool isInstalled() override { return traits.installed; }
    bool isUpgradable() override { return traits.upgradable; }
    bool isNewerVersionInstalled() override { return traits.newerInstalled; }
    bool isThisPackageInstalled() override { return traits.thisPackageInstalled; }
    bool isMainProduct() override { return traits.mainProduct; }
    bool preInstallCheck(bool quiet) override
    {
        preChecks << quiet;
        return traits.preCheckPasses;
    }

    using CBaseProduct::setDefaultFolder;
    using CBaseProduct::setInstallDirProperty;
    using CBaseProduct::setInstallFolderCaption;

    RoadProductTraits traits;
    QList<bool> preChecks;
};

// A wizard with the given products; pages are added by the test.
class RoadWizard
{
public:
    explicit RoadWizard(bool customWorkflow = true, int uiLevel = UiLevel::Full,
                        const QString &language = QStringLiteral("en_US"))
    {
        QVERIFY(m_dir.isValid());
        QDir().mkpath(sourceFolder());
        wizard = std::make_unique<CCorrimand>(QString(), QDir(m_dir.path()), language, uiLevel, false, false, true);
        wizard->setCustomWorkflow(customWorkflow);
        wizard->setDownloadBaseUrl(MakerHosts::downloadBaseUrl());
        wizard->setWindowTitle(QStringLiteral("Zelto Mellary 17.1"));
    }

    QString sourceFolder() const { return m_dir.filePath(QStringLiteral("source")); }

    // Products keep the order added (descending points).
    RoadProduct *add(const RoadProductTraits &traits)
    {
        if (traits.packagePresent) {
            QFile package(sourceFolder() + QLatin1Char('/') + RoadProduct::packageName(traits));
            package.open(QIODevice::WriteOnly);
            package.write("package");
        }
        auto *product = new RoadProduct(traits, wizard.get(), sourceFolder());
        wizard->addProduct(product, m_point--);
        product->setInstallProduct(traits.selected);
        return product;
    }

    // Placeholders at the intro's and the installation page's ids.
    void addPlaceholders()
    {
        for (int id : {int(CProductPage::IntroPageId), int(CProductPage::InstallerPageId)}) {
            auto *page = new QWizardPage;
            page->setTitle(QStringLiteral("Page %1").arg(id));
            wizard->setPage(id, page);
        }
    }

    // Shows the wizard at the page of that id.
    void showAt(int id)
    {
        wizard->setStartId(id);
        // The window's size as the run gives it.
        wizard->setResizable(wizard->isResizable());
        wizard->show();
        QVERIFY(QTest::qWaitForWindowExposed(wizard.get()));
        QCOMPARE(wizard->currentId(), id);
    }

    std::unique_ptr<CCorrimand> wizard;

private:
    QTemporaryDir m_dir;
    int m_point = 100;
};

// The UI language of the pages made while it lives: "en" (no translation), "de" or "he".
class RoadLanguage
{
public:
    explicit RoadLanguage(const QString &code)
    {
        if (code != QLatin1String("en")) {
            m_language = std::make_unique<UiLanguage>(code);
            QVERIFY(m_language->isTranslationInstalled());
        }
    }

    // A "language" column with a row for each of the three languages, for a _data function.
    static void addRows()
    {
        QTest::addColumn<QString>("language");
        for (const char *code : {"en", "de", "he"})
            QTest::newRow(code) << QString::fromLatin1(code);
    }

private:
    std::unique_ptr<UiLanguage> m_language;
};

inline QJsonObject offlineFacts()
{
    QJsonObject answer{{QStringLiteral("error"), QStringLiteral("HostNotFound")}};
    return QJsonObject{{QStringLiteral("dns"), QJsonObject{{QStringLiteral("*"), answer}}}};
}

