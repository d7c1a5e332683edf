// Shared pieces of the installation page's tests: products made from the project's own
// product classes with the settings a test needs, and one installation run: real packages
// (wixl-built ".msi" files and script ".exe" packages) carried in a payload written by the
// payload writer, a wizard over its payload folder and the installation page.
#pragma once

#include "app/corrimand.h"
#include "install/selfextract.h"
#include "platform/msi.h"
#include "platform/windowspath.h"
#include "products/baseproduct.h"
#include "products/msiproduct.h"
#include "tests/products/testproduct.h"
#include "tests/support/msifixture.h"
#include "tests/support/screenshots.h"
#include "wizard/installerpage.h"
#include "wizard/productpage.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QWidget>
#include <QtTest>

#include <memory>

template <typename Base>
class PageTestProductOf : public Base
{
public:
    PageTestProductOf(IProductContext *wizard, const QString &sourceFolder, const QString &packagePath,
                      const QString &displayName)
        : Base(sourceFolder, wizard)
    {
        this->setPackagePath(packagePath);
        this->setDisplayName(displayName);
    }

    using Base::setContinueAfterRestart;
    using Base::setDisplayName;
    using Base::setId;
    using Base::setTitle;
};

using PageMsiProduct = PageTestProductOf<CMSIProduct>;
using PageExeProduct = PageTestProductOf<CBaseProduct>;

inline QString fixturePackage(const QString &name)
{
    return QStringLiteral(CORRIMAND_FIXTURE_DIR "/") + name;
}

inline bool isProductInstalled(const QString &productCode)
{
    return MsiFixture::isInstalled(productCode);
}

inline bool installFixtureDirectly(const QString &fixtureName)
{
    return MsiFixture::install(fixturePackage(fixtureName));
}

// One installation run in temporary folders: packages are written into a source folder,
// carried in a payload appended to a program copy, and extracted by the page into the
// payload folder.
class InstallRun
{
public:
    // The installer's own temporary folder, the fallback of an unwritable payload folder,
    // lies inside the run's folder while the run lives.
    InstallRun()
        : m_previousTemp(qgetenv("TMPDIR"))
        , m_hadTemp(qEnvironmentVariableIsSet("TMPDIR"))
    {
        QVERIFY(m_dir.isValid());
        QDir().mkpath(packagesFolder());
        QDir().mkpath(payloadFolder());
        QDir().mkpath(tempFolder());
        qputenv("TMPDIR", QFile::encodeName(tempFolder()));
    }
    ~InstallRun()
    {
        CSelfExtract::destroyInstance();
        if (m_hadTemp)
            qputenv("TMPDIR", m_previousTemp);
        else
            qunsetenv("TMPDIR");
    }
    InstallRun(const InstallRun &) = delete;
    InstallRun &operator=(const InstallRun &) = delete;

    QString packagesFolder() const { return m_dir.filePath(QStringLiteral("packages")); }
    QString virtualFolder() const { return m_dir.filePath(QStringLiteral("virtual")); }
    QString tempFolder() const { return m_dir.filePath(QStringLiteral("tmp")); }
    QString payloadFolder() const { return m_payloadFolder.isEmpty() ? m_dir.filePath(QStringLiteral("payload")) : m_payloadFolder; }
    // The folder the wizard and the page are given for the payload.
    void setPayloadFolder(const QString &folder) { m_payloadFolder = folder; }
    QString filePath(const QString &name) const { return m_dir.filePath(name); }
    QString programPath() const { return m_dir.filePath(QStringLiteral("Corrimand.exe")); }

    // packagePath is the product's Windows-form path inside the payload ("A\\a.msi").
    bool addMsi(const QString &packagePath, const QString &fixtureName)
    {
        return MsiFixture::copyPackage(fixturePackage(fixtureName), packageFile(packagePath));
    }
    bool addFile(const QString &packagePath, const QByteArray &contents, bool executable = false)
    {
        return writeTestFile(packageFile(packagePath), contents, executable);
    }
    // A package the payload only describes: it is to be downloaded.
    bool addVirtualMsi(const QString &packagePath, const QString &fixtureName)
    {
        return MsiFixture::copyPackage(fixturePackage(fixtureName),
                                       virtualFolder() + QLatin1Char('/') + Platform::WindowsPath::toSlashes(packagePath));
    }

    // Writes the payload and makes it the process's payload reader.
    bool writePayload()
    {
        const QString program = m_dir.filePath(QStringLiteral("program"));
        if (!writeTestFile(program, QByteArray("program image ").repeated(64)))
            return false;
        CSelfExtract writer(program);
        QList<CSelfExtract::PayloadSource> virtualSources;
        if (QFileInfo::exists(virtualFolder()))
            virtualSources.append(CSelfExtract::PayloadSource(QFileInfo(virtualFolder())));
        if (!writer.writePayload({CSelfExtract::PayloadSource(QFileInfo(packagesFolder()))}, virtualSources,
                                 programPath())) {
            qWarning() << "payload:" << writer.lastError();
            return false;
        }
        CSelfExtract::createInstance(programPath());
        return true;
    }

    std::unique_ptr<CCorrimand> makeWizard(int uiLevel, const QString &language = QStringLiteral("en_US"))
    {
        auto wizard = std::make_unique<CCorrimand>(programPath(), QDir(payloadFolder()), language, uiLevel, false,
                                                   false, false);
        wizard->setWindowTitle(QStringLiteral("Zelto Mellary"));
        // An installation profile goes nowhere unless the test serves it: nothing listens on
        // port 1 of the loopback address, so an upload fails at once without leaving the machine.
        wizard->setAnalyticsBaseUrl(QUrl(QStringLiteral("https://127.0.0.1:1")));
        return wizard;
    }

    // An ".msi" product of the payload, added to the wizard at point and selected.
    PageMsiProduct *addMsiProduct(CCorrimand *wizard, const QString &packagePath, const QString &name, int point)
    {
        auto *product = new PageMsiProduct(wizard, payloadFolder(), packagePath, name);
        wizard->addProduct(product, point);
        product->setInstallProduct(true);
        return product;
    }
    PageExeProduct *addExeProduct(CCorrimand *wizard, const QString &packagePath, const QString &name, int point)
    {
        auto *product = new PageExeProduct(wizard, payloadFolder(), packagePath, name);
        wizard->addProduct(product, point);
        product->setInstallProduct(true);
        return product;
    }

    CInstallerPage *addPage(CCorrimand *wizard, int uiLevel)
    {
        auto *page = new CInstallerPage(wizard, programPath(), QDir(payloadFolder()), uiLevel);
        wizard->setPage(CProductPage::InstallerPageId, page);
        return page;
    }

private:
    QString packageFile(const QString &packagePath) const
    {
        return packagesFolder() + QLatin1Char('/') + Platform::WindowsPath::toSlashes(packagePath);
    }

    QTemporaryDir m_dir;
    QString m_payloadFolder;
    QByteArray m_previousTemp;
    bool m_hadTemp;
};
