// The wizard assembly: products and pages of the real program over the demo payload.
#include "app/corrimand.h"
#include "common/uilevel.h"
#include "program/wizardassembly.h"
#include "common/preferences.h"
#include "install/selfextract.h"
#include "platform/windowspath.h"
#include "products/baseproduct.h"
#include "products/drivercdwrapper.h"
#include "products/hwrwrapper.h"
#include "products/inkwrapper.h"
#include "tests/support/closeddownloadhost.h"
#include "tests/support/logcapture.h"
#include "tests/support/modalresponder.h"
#include "tests/support/msifixture.h"
#include "tests/support/openedurls.h"
#include "tests/support/screenshots.h"
#include "tests/support/testmachine.h"
#include "wizard/installerpage.h"
#include "wizard/hwrpage.h"
#include "wizard/intropage.h"
#include "wizard/productpage.h"

#include <QAbstractButton>
#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QWidget>
#include <QtTest>

#include <memory>

namespace {

// Joins a package path onto the demo payload's packages folder by plain string concatenation, so
// the argument must be relative; a folder-and-msi pair becomes that folder's msi under the
// packages directory.
QString demoPackage(const QString &path)
{
    return QStringLiteral(CORRIMAND_DEMO_DIR "/packages/") + path;
}


} // namespace

// Qt Test fixture in which every slot builds its own wizard through assemble, over a fresh test
// machine and an empty temporary payload folder; init and cleanup bracket each test so no wizard
// or self-extract state carries from one test to the next.
class TestAssembly : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls init before every test function, and before every row of a data-driven one, so
    // each row gets its own machine, payload folder and self-extract instance.
    void init();
    void cleanup();
    void productsInTheirOrder();
    void lessonAuthoringBringsItsCompanions();
    void serviceCheck_data();
    void serviceCheck();
    void restorePoint_data();
    void restorePoint();
    void startPage_data();
    void startPage();
    void uninstallExistingKeepsTheNamedProduct();
    void labNoteOnlyWithLessonAuthoring();
    void basicRunShowsTheWizard();
    void fullRunStartsAtTheIntro();

private:
    // Constructs the wizard and then runs the wrapper initialization that fills it with products,
    // fields and pages; the caller owns the result, and nothing about products can be checked
    // before this returns.
    std::unique_ptr<CCorrimand> assemble(int uiLevel, const QMap<QString, QString> &properties);

    // Replaced in init; keeping it as a member holds the environment it sets up alive until the
    // next init resets it.
    std::unique_ptr<TestMachine> m_machine;
    // Scratch folder handed to the wizard as its payload directory; QTemporaryDir removes it with
    // its contents when reset or destroyed.
    std::unique_ptr<QTemporaryDir> m_payload;
};

void TestAssembly::init()
{
    m_machine.reset(); // the old machine gives back the environment first
    m_machine.reset(new TestMachine);
    m_payload.reset(new QTemporaryDir);
    // QVERIFY in init abandons the test before any wizard is built over an invalid path.
    QVERIFY(m_payload->isValid());
    // The singleton is created over the same archive that assemble passes to the wizard, and
    // destroyed in cleanup, so each test sees exactly one instance.
    CSelfExtract::createInstance(QStringLiteral(CORRIMAND_DEMO_DIR "/Corrimand"));
}

void TestAssembly::cleanup()
{
    // Pairs with createInstance in init so the next init does not meet a live instance.
    CSelfExtract::destroyInstance();
}

std::unique_ptr<CCorrimand> TestAssembly::assemble(int uiLevel, const QMap<QString, QString> &properties)
{
    // Must match the archive given to the self-extract singleton in init.
    const QString archive = QStringLiteral(CORRIMAND_DEMO_DIR "/Corrimand");
    // The payload directory is the per-test temporary folder, which is why the packs' source
    // folder later compares equal to it.
    auto wizard = std::make_unique<CCorrimand>(archive, QDir(m_payload->path()), QStringLiteral("en_US"), uiLevel,
                                               false, true, true);
    // Products and pages exist only after this call; productsInTheirOrder counts exactly one log
    // entry from inside it per assemble.
    initializeZWQWrapper(wizard.get(), archive, m_payload->path(), uiLevel, properties, false);
    return wizard;
}

// Checks one silently assembled wizard end to end: product order and classes, points, package
// lookup, field names, download location and page ids.
void TestAssembly::productsInTheirOrder()
{
    // Capture is live for the whole function, so the log counts at the end include everything
    // assemble printed.
    LogCapture log;
    const auto wizard = assemble(UiLevel::None, {});
    QStringList ids;
    QStringList kinds;
    for (CBaseProduct *product : wizard->products()) {
        ids << product->getId();
        // The meta-object class name checks the concrete wrapper type independently of the id
        // string.
        kinds << QString::fromLatin1(product->metaObject()->className());
    }
    // Created runtimes first, the bundle last; the list is ordered by point, a product going
    // before the first one of a lower point. The handwriting packs of the table follow the
    // fixed products.
    const int packCount = 30;
    QCOMPARE(ids.mid(0, 9), (QStringList{"VSTORuntime", "Mellary", "dotnet451", "Drivers", "Ink", "Plumet", "ZHQ", "ZXW", "TSCC"}));
    QCOMPARE(kinds.mid(0, 9), (QStringList{"CVSTORuntime", "EducationBundle", "CDotNet451", "CDriverCDWrapper", "CInkWrapper",
                                           "CPlumetWrapper", "CZHQWrapper", "CGalleryWrapper", "TSCCWrapper"}));
    // Nine fixed products plus thirty packs gives 39 entries.
    QCOMPARE(ids.size(), 9 + packCount);
    QCOMPARE(ids.mid(9).filter(QStringLiteral("HWR")).size(), packCount);
    QCOMPARE(kinds.mid(9).filter(QStringLiteral("CHWRWrapper")).size(), packCount);
    // The first three points are 2, 2, 1; the remaining 36 entries (6 fixed plus 30 packs) must
    // all be 1, so no later product outranks them.
    QCOMPARE(wizard->getProductPoints().mid(0, 3), (QList<int>{2, 2, 1}));
    QCOMPARE(wizard->getProductPoints().mid(3).count(1), 6 + packCount);
    // Index 9 is the first entry after the nine fixed products, i.e. the first pack.
    const auto *firstPack = qobject_cast<CHWRWrapper *>(wizard->products().at(9));
    QVERIFY(firstPack);
    QCOMPARE(firstPack->getCode(), QStringLiteral("ar"));
    QCOMPARE(qobject_cast<CHWRWrapper *>(wizard->products().last())->getCode(), QStringLiteral("en_GB"));
    // toSlashes turns the Windows-style source folder into forward slashes so it can be compared
    // with Qt's absolute path.
    QCOMPARE(Platform::WindowsPath::toSlashes(firstPack->getSourceFolder()), QDir(m_payload->path()).absolutePath());
    // The demo carries the German and Hebrew packs; the others are on the download server.
    for (int index = 9; index < ids.size(); ++index) {
        const auto *pack = qobject_cast<CHWRWrapper *>(wizard->products().at(index));
        const bool carried = pack->getCode() == QLatin1String("de") || pack->getCode() == QLatin1String("he");
        // isPackageEmbedded is called through a pointer to const here, hence the cast; only the
        // two carried packs may report an embedded package.
        QCOMPARE(const_cast<CHWRWrapper *>(pack)->isPackageEmbedded(), carried);
    }
    // The bundle is the second product in the list, found here again by its id.
    QCOMPARE(wizard->getBundle(), wizard->findProduct(QStringLiteral("Mellary")));

    // Each product found its package in the payload.
    const QStringList fields{QString(),      QString(),      QString(),     "INSTALL_BOARD", "INSTALL_INK",
                             "INSTALL_PLUMET", "ZHQ_CONTENT", "FULL_GALLERY", "INSTALL_TSCC"};
    // The first three products have empty field names: the two runtimes and the bundle carry no
    // selection field.
    for (int index = 0; index < fields.size(); ++index) {
        CBaseProduct *product = wizard->products().at(index);
        QCOMPARE(product->getFieldName(), fields.at(index));
        // The bundle's field name is still compared; it is only exempt from the package check.
        if (product == wizard->getBundle())
            continue;
        QVERIFY2(product->isPackageEmbedded() && product->isAvailable(), qPrintable(product->getId()));
    }
    // Package paths are relative to the payload and keep the separators of their table:
    // backslashes here, forward slashes for the runtime below.
    QCOMPARE(wizard->findProduct(QStringLiteral("Plumet"))->getPackagePath(),
             QStringLiteral("Zelto Plumet\\Zelto Plumet.msi"));
    // Without the web installer the full setup of the payload is used, and the products'
    // checks need not ask for the Internet on its behalf.
    QCOMPARE(wizard->findProduct(QStringLiteral("dotnet451"))->getPackagePath(),
             QStringLiteral("support\\dotNetFx451_Full_setup.exe"));
    QVERIFY(wizard->hasField(QStringLiteral("DOTNET_CHECK")));
    QCOMPARE(wizard->findProduct(QStringLiteral("VSTORuntime"))->getPackagePath(),
             QStringLiteral("support/vsto/vstor_redist.exe"));
    QCOMPARE(wizard->getDownloadBaseUrl(), QStringLiteral("https://downloads.quorvane.example/software/education_wrapper/"));
    QVERIFY(qobject_cast<CInstallerPage *>(wizard->page(CProductPage::InstallerPageId)));
    QVERIFY(qobject_cast<CIntroPage *>(wizard->page(CProductPage::IntroPageId)));
    // Page ids run from the intro page to the installer page; the language page sits between
    // startup options and confirmation.
    QCOMPARE(wizard->pageIds(), (QList<int>{CProductPage::IntroPageId, CProductPage::InstallDirPageId,
                                             CProductPage::ProductSelectionPageId, CProductPage::StartupOptionsPageId,
                                             CProductPage::HWRPageId, CProductPage::InstallConfirmPageId,
                                             CProductPage::InstallerPageId}));
    // The language page lists every handwriting pack of the table.
    auto *languages = qobject_cast<CHWRPage *>(wizard->page(CProductPage::HWRPageId));
    QVERIFY(languages);
    // The two lists together must hold one entry more than the pack count, 31 for 30 packs.
    QCOMPARE(languages->availableList()->count() + languages->selectedList()->count(), 1 + packCount);
    // One entry each: a single assemble runs the initializer once and reports the bundle as
    // primary once.
    QCOMPARE(LogCapture::count(QStringLiteral("Inside initializeZWQWrapper")), 1);
    QCOMPARE(LogCapture::count(QStringLiteral("Primary Product is Mellary")), 1);
}

void TestAssembly::lessonAuthoringBringsItsCompanions()
{
    // The demo machine has neither runtime: selecting the lesson-authoring product selects
    // the codec and the .NET Framework; the content pulls the lesson-authoring product. The
    // command line names only the drivers, so the run's defaults leave the rest unselected.
    const auto wizard = assemble(UiLevel::None, {{QStringLiteral("INSTALL_BOARD"), QStringLiteral("1")}});
    CBaseProduct *dotNet = wizard->findProduct(QStringLiteral("dotnet451"));
    CBaseProduct *codec = wizard->findProduct(QStringLiteral("TSCC"));
    CBaseProduct *lessonAuthoring = wizard->findProduct(QStringLiteral("Plumet"));
    // Only the drivers are named on the command line, so none of these three starts selected.
    QVERIFY(!dotNet->isInstallProduct() && !codec->isInstallProduct() && !lessonAuthoring->isInstallProduct());

    // Selecting the content product starts the cascade: content pulls lesson authoring, which
    // pulls the codec and the .NET Framework.
    wizard->findProduct(QStringLiteral("ZXW"))->setInstallProduct(true);
    // isGoingToBeInstalled is checked rather than isInstallProduct, so selection brought in by
    // another product counts.
    QVERIFY(lessonAuthoring->isGoingToBeInstalled());
    QVERIFY(codec->isGoingToBeInstalled());
    QVERIFY(dotNet->isGoingToBeInstalled());
    // The runtime listed first is not part of this chain and must stay unselected.
    QVERIFY(!wizard->findProduct(QStringLiteral("VSTORuntime"))->isInstallProduct());
}

// IGNORE_DISABLED_SERVICES set to 1 empties the service list; 0 or absence keeps the single helper
// service.
void TestAssembly::serviceCheck_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("checked");
    QTest::newRow("1") << QStringLiteral("1") << false;
    QTest::newRow("0") << QStringLiteral("0") << true;
    // A null QString marks the property as not passed; serviceCheck tests isNull, so an empty
    // string would still be inserted.
    QTest::newRow("absent") << QString() << true;
}

void TestAssembly::serviceCheck()
{
    QFETCH(QString, value);
    QFETCH(bool, checked);
    QMap<QString, QString> properties;
    if (!value.isNull())
        properties.insert(QStringLiteral("IGNORE_DISABLED_SERVICES"), value);
    const auto wizard = assemble(UiLevel::None, properties);
    // Compared with ==, so the list must hold exactly this one name and nothing else.
    const std::list<std::wstring> expected = checked ? std::list<std::wstring>{L"ZeltoHelperService"}
                                                     : std::list<std::wstring>{};
    QVERIFY(wizard->getServiceNames() == expected);
}

// MSIFASTINSTALL set to 1 drops the restore-point product; 0 or absence keeps it. Each row also
// names the one log line expected.
void TestAssembly::restorePoint_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("kept");
    QTest::addColumn<QString>("line");
    // Shared by the 0 and absent rows, which take the same branch.
    const QString will = QStringLiteral(
        "Will create system restore point for installs; MSIFASTINSTALL not passed in, or is not \"1\"");
    QTest::newRow("1") << QStringLiteral("1") << false
                       << QStringLiteral("Not creating system restore point for installs, got MSIFASTINSTALL=\"1\"");
    QTest::newRow("0") << QStringLiteral("0") << true << will;
    QTest::newRow("absent") << QString() << true << will;
}

void TestAssembly::restorePoint()
{
    QFETCH(QString, value);
    QFETCH(bool, kept);
    QFETCH(QString, line);
    // Started before assemble so the restore-point decision it logs is captured.
    LogCapture log;
    QMap<QString, QString> properties;
    if (!value.isNull())
        properties.insert(QStringLiteral("MSIFASTINSTALL"), value);
    const auto wizard = assemble(UiLevel::None, properties);
    QCOMPARE(wizard->getRestorePointProduct() != nullptr, kept);
    // The expected line must appear exactly once, not just at least once.
    QCOMPARE(LogCapture::count(line), 1);
}

// Row names are msiexec-style switches; every level except Full starts on the installer page.
void TestAssembly::startPage_data()
{
    QTest::addColumn<int>("uiLevel");
    QTest::addColumn<bool>("startsAtInstallation");
    QTest::newRow("/qn") << UiLevel::None << true;
    QTest::newRow("/qb") << UiLevel::Basic << true;
    QTest::newRow("/qr") << UiLevel::Reduced << true;
    // Flags combine with bitwise OR; hiding Cancel does not change the start page.
    QTest::newRow("/qb!-") << (UiLevel::Basic | UiLevel::HideCancel) << true;
    QTest::newRow("/qf") << UiLevel::Full << false;
}

void TestAssembly::startPage()
{
    QFETCH(int, uiLevel);
    QFETCH(bool, startsAtInstallation);
    const auto wizard = assemble(uiLevel, {});
    // Page ids are cast to int to match the type startId returns.
    QCOMPARE(wizard->startId(), startsAtInstallation ? int(CProductPage::InstallerPageId) : int(CProductPage::IntroPageId));
}

void TestAssembly::uninstallExistingKeepsTheNamedProduct()
{
    // Installing these packages on the test machine first gives the products installed entries to
    // find during assemble.
    for (const char *package : {"Zelto Korrand/Zelto Korrand.msi", "Drillo/Drillo.msi", "Zelto Plumet/Zelto Plumet.msi"})
        QVERIFY2(MsiFixture::install(demoPackage(QString::fromLatin1(package))), package);

    const auto wizard = assemble(UiLevel::None, {{QStringLiteral("UNINSTALL_EXISTING"), QStringLiteral("1")},
                                                 {QStringLiteral("INSTALL_PLUMET"), QStringLiteral("1")}});
    QVERIFY(wizard->isUninstallMode());
    // Only the drivers and ink are marked for removal, although three packages are installed; the
    // named lesson-authoring product is kept.
    const QStringList removed{"Drivers", "Ink"};
    for (CBaseProduct *product : wizard->products()) {
        const bool marked = removed.contains(product->getId());
        QVERIFY2(product->isUninstallProduct() == marked, qPrintable(product->getId()));
        // A product marked for removal must not also be selected for installation.
        if (marked)
            QVERIFY2(!product->isInstallProduct(), qPrintable(product->getId()));
    }
    // The kept product still sees its installed entries.
    QVERIFY(wizard->findProduct(QStringLiteral("Plumet"))->hasInstalledEntries());
    // The selection page holds INSTALL_PLUMET as its box's field.
    QCOMPARE(wizard->getField(QStringLiteral("INSTALL_PLUMET")), QVariant(true));

    // Without UNINSTALL_EXISTING nothing is marked but by the products' own rules: an
    // installed ink product goes ahead of a .NET Framework that comes with the run.
    const auto plain = assemble(UiLevel::None, {{QStringLiteral("UNINSTALL_EXISTING"), QStringLiteral("0")}});
    QVERIFY(!plain->isUninstallMode());
    // Read once before the loop, since the only allowed mark depends on it.
    const bool dotNetComing = plain->findProduct(QStringLiteral("dotnet451"))->isGoingToBeInstalled();
    for (CBaseProduct *product : plain->products()) {
        const bool inkAheadOfDotNet = product->getId() == QLatin1String("Ink") && dotNetComing;
        // Every product must be unmarked, except ink, which may be marked only when the .NET
        // Framework comes with the run.
        QVERIFY2(!product->isUninstallProduct() || inkAheadOfDotNet, qPrintable(product->getId()));
    }
}

void TestAssembly::labNoteOnlyWithLessonAuthoring()
{
    // Full level, so the products are usable for the note helper without any run starting.
    const auto wizard = assemble(UiLevel::Full, {});
    CBaseProduct *lessonAuthoring = wizard->findProduct(QStringLiteral("Plumet"));
    QVERIFY(lessonAuthoring && lessonAuthoring->isAvailable());

    QWidget view;
    auto *grid = new QGridLayout(&view);
    // The helper takes row by reference and advances it by one only when it adds a note.
    int row = 3;
    lessonAuthoring->setInstallProduct(false);
    // Column 1 with a span of 2, as the position checks below confirm.
    addLabNetworkNote(lessonAuthoring, grid, row, 1, 2);
    // A deselected product leaves both row and grid untouched.
    QCOMPARE(row, 3);
    QCOMPARE(grid->count(), 0);

    lessonAuthoring->setInstallProduct(true);
    addLabNetworkNote(lessonAuthoring, grid, row, 1, 2);
    QCOMPARE(row, 4);
    QCOMPARE(grid->count(), 1);
    // The note lands on the row passed in (3), not on the advanced one (4).
    auto *note = qobject_cast<QLabel *>(grid->itemAtPosition(3, 1)->widget());
    QVERIFY(note);
    int itemRow = 0, column = 0, rowSpan = 0, columnSpan = 0;
    grid->getItemPosition(grid->indexOf(note), &itemRow, &column, &rowSpan, &columnSpan);
    QCOMPARE(rowSpan, 1);
    QCOMPARE(columnSpan, 2);
    const QString page = QStringLiteral("https://www.quorvane.example/dornik/network-check");
    QCOMPARE(note->text(), QStringLiteral("Administrators: Visit <a href='%1'>%1</a> to make sure Dornik will work "
                                          "properly on student and teacher networks.")
                               .arg(page));
    QVERIFY(note->wordWrap());
    // Compared as a raw flag value.
    QCOMPARE(int(note->textInteractionFlags()), 13);

    OpenedUrls links;
    // Emitting the signal directly, without a click, checks that the handler opens exactly the
    // page it is given, once.
    emit note->linkActivated(page);
    QCOMPARE(links.urls, QList<QUrl>{QUrl(page)});

    // No product at all: no note.
    addLabNetworkNote(nullptr, grid, row, 1, 2);
    // A null product adds nothing, so row stays at 4.
    QCOMPARE(row, 4);
}

void TestAssembly::basicRunShowsTheWizard()
{
    // INSTALL_INK selects ink; MSIFASTINSTALL=1 skips the restore point, as restorePoint shows.
    const auto wizard = assemble(UiLevel::Basic, {{QStringLiteral("INSTALL_INK"), QStringLiteral("1")},
                                                  {QStringLiteral("MSIFASTINSTALL"), QStringLiteral("1")}});
    // The spy is attached before the wizard starts so a finished signal is never missed.
    QSignalSpy finished(wizard.get(), &QDialog::finished);
    wizard->startInstallWizard();
    QTRY_VERIFY(wizard->isVisible());
    QCOMPARE(wizard->currentId(), int(CProductPage::InstallerPageId));
    QCOMPARE(wizard->windowTitle(), QStringLiteral("Zelto Mellary 17.1"));
    QVERIFY(saveScreenshot(wizard.get(), QStringLiteral("wizard-basic-run")));

    // A basic run finishes by itself once the selected product is installed.
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 60000);
    // Exit code 0 is required after the single finished signal.
    QCOMPARE(wizard->getExitCode(), 0);
    QVERIFY(MsiFixture::isInstalled(wizard->findProduct(QStringLiteral("Ink"))->getProductCode()));
    // The ink product brings the drivers; the lesson-authoring product stays out.
    QVERIFY(MsiFixture::isInstalled(wizard->findProduct(QStringLiteral("Drivers"))->getProductCode()));
    // Checked through the product code: nothing pulled the lesson-authoring product in.
    QVERIFY(!MsiFixture::isInstalled(wizard->findProduct(QStringLiteral("Plumet"))->getProductCode()));
}

// A full run opens on the intro page with what a standard installation brings; Next after
// accepting the agreement takes the standard road, puts the command line's properties back
// and runs the installation page to its end.
void TestAssembly::fullRunStartsAtTheIntro()
{
    // The language page asks the download server for its table.
    Preference::InstallDefaultPreferences();
    QVERIFY(ClosedDownloadHost::install());
    // REBOOT=ReallySuppress is the command-line value the test expects back after the wizard
    // overwrites it below.
    const auto wizard = assemble(UiLevel::Full, {{QStringLiteral("INSTALL_INK"), QStringLiteral("1")},
                                                 {QStringLiteral("MSIFASTINSTALL"), QStringLiteral("1")},
                                                 {QStringLiteral("REBOOT"), QStringLiteral("ReallySuppress")}});
    QSignalSpy finished(wizard.get(), &QDialog::finished);
    // Its unexpected() list must be empty at the end, so any dialog it reports fails the test.
    ModalResponder responder;
    wizard->startInstallWizard();
    QTRY_VERIFY(wizard->isVisible());
    QCOMPARE(wizard->currentId(), int(CProductPage::IntroPageId));
    auto *intro = qobject_cast<CIntroPage *>(wizard->currentPage());
    QVERIFY(intro);
    QStringList items;
    // Standard items are found by object name; two-word names carry a line break in their label
    // text.
    for (QLabel *label : intro->findChildren<QLabel *>(QStringLiteral("CIntroPage::Label::StandardItem")))
        items << label->text();
    QCOMPARE(items, (QStringList{"Zelto\nPlumet", "Dornik", "Quenza 2", "Drillo", "Zelto\nKorrand"}));
    QAbstractButton *next = wizard->button(QWizard::NextButton);
    QAbstractButton *customize = wizard->button(QWizard::CustomButton1);
    // Next and Customize stay disabled until the agreement is accepted; Customize is already
    // visible.
    QVERIFY(!next->isEnabled());
    QVERIFY(customize->isVisible() && !customize->isEnabled());
    QVERIFY(saveScreenshot(wizard.get(), QStringLiteral("wizard-full-run-intro")));

    auto *accept = intro->findChild<QAbstractButton *>(QStringLiteral("CIntroPage::CheckBox::AcceptEULA"));
    QVERIFY(accept);
    accept->click();
    QVERIFY(next->isEnabled() && customize->isEnabled());
    // Overwritten before Next so the later check proves the command-line value was restored:
    // REBOOT reads ReallySuppress, not Force.
    wizard->setField(QStringLiteral("REBOOT"), QStringLiteral("Force"));
    next->click();
    QCOMPARE(wizard->currentId(), int(CProductPage::InstallerPageId));
    QCOMPARE(wizard->getField(QStringLiteral("REBOOT")).toString(), QStringLiteral("ReallySuppress"));
    // The standard road selects no handwriting pack that would have to be downloaded.
    for (CBaseProduct *product : wizard->products()) {
        // Every pack shares the id HWR, so this covers each selected pack.
        if (product->getId() == QLatin1String("HWR") && product->isInstallProduct())
            QVERIFY2(product->isPackageAvailable(), qPrintable(product->getDisplayName()));
    }

    QAbstractButton *finish = wizard->button(QWizard::FinishButton);
    // The installation can take up to 60 seconds before Finish becomes usable.
    QTRY_VERIFY_WITH_TIMEOUT(finish->isVisible() && finish->isEnabled(), 60000);
    finish->click();
    QTRY_COMPARE(finished.count(), 1);
    QCOMPARE(wizard->getExitCode(), 0);
    // Lists any unexpected dialogs in the failure message.
    QVERIFY2(responder.unexpected().isEmpty(), qPrintable(responder.unexpected().join(',')));
    auto *languages = qobject_cast<CHWRPage *>(wizard->page(CProductPage::HWRPageId));
    // The language page ends up unable to download.
    QVERIFY(!languages->areDownloadsPossible());
}

QTEST_MAIN(TestAssembly)
#include "tst_assembly.moc"
