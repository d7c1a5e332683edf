// The unattended road of the lesson-authoring product with its companions: the gallery
// content selected brings Plumet, the codec and the .NET Framework; real packages are
// installed from the payload, the runtime installers see their arguments, and a second
// detection finds what was installed. A failing Office tools runtime fails the run.
#include "common/uilevel.h"
#include "common/preferences.h"
#include "platform/msiengine/msiproductregistry.h"
#include "products/dotnet451.h"
#include "products/gallerywrapper.h"
#include "products/plumetwrapper.h"
#include "products/tsccwrapper.h"
#include "products/vstoruntime.h"
#include "tests/support/logcapture.h"
#include "tests/support/recordinginstaller.h"
#include "tests/support/testmachine.h"
#include "tests/wizard/installruntestkit.h"

#include <QtTest>

namespace {

// Upper bound in milliseconds for each QTRY wait on the installer page, so a whole unattended
// installation has to finish within one minute.
constexpr int Timeout = 60000;

// The three .msi packages are placed at these relative payload paths, while the two runtime
// installers below get recording installers instead of real ones (see preparePayload).
const QString PlumetPackage = QStringLiteral("Zelto Plumet\\Zelto Plumet.msi");
const QString GalleryPackage = QStringLiteral("Zelto ZXW\\zeltobruvo.msi");
const QString CodecPackage = QStringLiteral("support\\tscc\\tscc.msi");
const QString DotNetInstaller = QStringLiteral("support/NDP451-KB2859818-Web.exe");
const QString VstoInstaller = QStringLiteral("support/vsto/vstor_redist.exe");
// Product codes checked after the run through isProductInstalled and the product registry; they
// must be the codes of the fixture packages that preparePayload copies in.
const QString PlumetCode = QStringLiteral("{8F2D6A41-3C7B-4E59-9A10-B5E7C3D2F864}");
const QString GalleryCode = QStringLiteral("{1C5E8A27-64B3-4D9F-8E02-7A3B9C5D1F48}");
const QString CodecCode = QStringLiteral("{D27A4C91-5E3B-4F86-A0C2-8B1E6D4F3A57}");
// Given to the wizard through the PLUMET_INSTALLDIR field, and expected back in Plumet's registry
// record with "\\Halvenne\\" appended.
const QString Folder = QStringLiteral("C:\\Program Files (x86)\\Quorvane");

// The arguments the payload's recording installer saw.
QStringList recordedArguments(const InstallRun &run, const QString &installer)
{
    // Joins the payload folder and the relative installer path with '/', so DotNetInstaller
    // resolves to <payload>/support/NDP451-KB2859818-Web.exe before the global helper reads what
    // that installer recorded.
    return ::recordedArguments(run.payloadFolder() + QLatin1Char('/') + installer);
}

// Plain pointers to the five products that addProducts creates; the struct deletes nothing.
struct RoadProducts
{
    CVSTORuntime *vsto;
    CDotNet451 *dotNet;
    CPlumetWrapper *plumet;
    TSCCWrapper *codec;
    CGalleryWrapper *gallery;
};

// The products in the wizard's order: the runtimes first, then Plumet, its codec and the
// content.
RoadProducts addProducts(CCorrimand *wizard, const QString &source)
{
    // Every product gets the payload folder as its source and the wizard as its second constructor
    // argument.
    RoadProducts products{new CVSTORuntime(source, wizard), new CDotNet451(source, wizard),
                          new CPlumetWrapper(source, wizard), new TSCCWrapper(source, wizard),
                          new CGalleryWrapper(source, wizard)};
    // The second argument runs from 10 down to 6 in the same order the products are constructed.
    wizard->addProduct(products.vsto, 10);
    wizard->addProduct(products.dotNet, 9);
    wizard->addProduct(products.plumet, 8);
    wizard->addProduct(products.codec, 7);
    wizard->addProduct(products.gallery, 6);
    return products;
}

} // namespace

class PlumetRoadTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void galleryBringsPlumetAndItsCompanions();
    void failingOfficeRuntimeFailsTheRun();

private:
    void preparePayload(InstallRun &run, int vstoExitStatus);
};

void PlumetRoadTest::initTestCase()
{
    // Runs once, before any test case builds a wizard.
    Preference::InstallDefaultPreferences();
}

// vstoExitStatus becomes the exit status of the Office tools runtime's recording installer: 0 in
// the success test, 67 to make it fail. The .NET recording installer always exits 0. A failed
// QVERIFY here only leaves this helper, but it still marks the test as failed.
void PlumetRoadTest::preparePayload(InstallRun &run, int vstoExitStatus)
{
    QVERIFY(run.addMsi(PlumetPackage, QStringLiteral("plumet.msi")));
    QVERIFY(run.addMsi(GalleryPackage, QStringLiteral("zeltobruvo.msi")));
    QVERIFY(run.addMsi(CodecPackage, QStringLiteral("tscc.msi")));
    QVERIFY(run.addFile(DotNetInstaller, recordingInstaller(0), true));
    QVERIFY(run.addFile(VstoInstaller, recordingInstaller(vstoExitStatus), true));
    // The payload is written only after every package and installer has been added.
    QVERIFY(run.writePayload());
}

void PlumetRoadTest::galleryBringsPlumetAndItsCompanions()
{
    TestMachine machine;
    InstallRun run;
    preparePayload(run, 0);
    // UiLevel::None runs the wizard unattended. The install folder is set before the products are
    // created.
    auto wizard = run.makeWizard(UiLevel::None);
    wizard->setField(QStringLiteral("PLUMET_INSTALLDIR"), Folder);
    RoadProducts products = addProducts(wizard.get(), run.payloadFolder());
    // Nothing is selected yet, so Plumet starts out unselected.
    QVERIFY(!products.plumet->isInstallProduct());

    // Selecting the content also selects Plumet, the codec and .NET 4.5.1, but not the Office
    // tools runtime.
    products.gallery->setInstallProduct(true);
    QVERIFY(products.plumet->isInstallProduct());
    QVERIFY(products.codec->isInstallProduct());
    QVERIFY(products.dotNet->isInstallProduct());
    QVERIFY(!products.vsto->isInstallProduct());

    // LogCapture is created before initializePage, so it records the "Launching:" lines that are
    // checked later.
    CInstallerPage *page = run.addPage(wizard.get(), UiLevel::None);
    LogCapture log;
    page->initializePage();
    QTRY_VERIFY_WITH_TIMEOUT(page->isComplete(), Timeout);
    QCOMPARE(wizard->getExitCode(), 0);

    // All three packages must be registered as installed; on failure the message names the missing
    // code.
    for (const QString &code : {PlumetCode, GalleryCode, CodecCode})
        QVERIFY2(isProductInstalled(code), qPrintable(code));
    const auto plumetRecord = Platform::MsiProductRegistry::find(PlumetCode);
    QVERIFY(plumetRecord.has_value());
    // For example "C:\\Program Files (x86)\\Quorvane\\Halvenne\\", trailing backslash included.
    QCOMPARE(plumetRecord->installLocation, Folder + QStringLiteral("\\Halvenne\\"));
    QCOMPARE(recordedArguments(run, DotNetInstaller), (QStringList{"/q", "/norestart"}));
    // The runtime was never selected, so its recording installer reports only the "<not run>"
    // marker.
    QCOMPARE(recordedArguments(run, VstoInstaller), QStringList{QStringLiteral("<not run>")});
    // Exactly one "Launching:" line: the .msi installations add none, and the single line ends
    // with the backslashed installer path followed by /q /norestart.
    const QStringList launches = LogCapture::linesStartingWith(QStringLiteral("Launching:"));
    QCOMPARE(launches.size(), 1);
    QVERIFY2(launches.first().endsWith(QStringLiteral("\\support\\NDP451-KB2859818-Web.exe /q /norestart")),
             qPrintable(launches.first()));

    // A second run finds the three installed; the codec and the content stay unselected
    // even when Plumet is selected again.
    CSelfExtract::destroyInstance();
    auto second = run.makeWizard(UiLevel::None);
    RoadProducts again = addProducts(second.get(), run.payloadFolder());
    // The second detection finds the three packages that the first run installed.
    QVERIFY(again.plumet->isThisPackageInstalled());
    QVERIFY(again.codec->isThisPackageInstalled());
    QVERIFY(again.gallery->isThisPackageInstalled());
    // Even with Plumet selected again, applying the default selection leaves the already installed
    // codec and content unselected.
    again.plumet->setInstallProduct(true);
    again.gallery->applyDefaultSelection();
    again.codec->applyDefaultSelection();
    QVERIFY(!again.codec->isInstallProduct());
    QVERIFY(!again.gallery->isInstallProduct());
}

void PlumetRoadTest::failingOfficeRuntimeFailsTheRun()
{
    TestMachine machine;
    InstallRun run;
    // An exit status of 67 from the runtime's installer must end the run with 1603.
    preparePayload(run, 67);
    auto wizard = run.makeWizard(UiLevel::None);
    wizard->setField(QStringLiteral("PLUMET_INSTALLDIR"), Folder);
    RoadProducts products = addProducts(wizard.get(), run.payloadFolder());
    // Only the runtime is selected directly; the gallery content stays unselected.
    products.vsto->setInstallProduct(true);
    QVERIFY(products.vsto->isInstallProduct());

    CInstallerPage *page = run.addPage(wizard.get(), UiLevel::None);
    page->initializePage();
    QTRY_VERIFY_WITH_TIMEOUT(page->isComplete(), Timeout);
    // The runtime's installer did run, with the same quiet arguments as .NET, and its failure
    // decides the wizard's exit code.
    QCOMPARE(recordedArguments(run, VstoInstaller), (QStringList{"/q", "/norestart"}));
    QCOMPARE(wizard->getExitCode(), 1603);
}

QTEST_MAIN(PlumetRoadTest)
#include "tst_plumetroad.moc"
