/*
 * Tests the startup options page and the install confirmation page on a RoadWizard built from
 * RoadProductTraits. A page is made by adding the product traits, then placeholders, then creating
 * the page and registering it under its page id, in that order; tests then show the wizard at a
 * page or walk there with next. Startup tests check which groups are visible for each mix of
 * products, tablet and OS version, and how the LAUNCH_SYSTEM_MENU and LOSU_INK fields follow
 * clicks, command-line properties and the standard-install signal. Confirmation tests check the
 * lists, pack counts, right-to-left marks and commit behaviour, and both pages are saved as
 * screenshots in every language.
 */
#include "install/selfextract.h"
#include "tests/support/modalresponder.h"
#include "tests/support/testmachine.h"
#include "tests/wizard/assembledwizard.h"
#include "tests/wizard/customroadkit.h"
#include "ui/wrappedbutton.h"
#include "wizard/installconfirmpage.h"
#include "wizard/installdirpage.h"
#include "wizard/productselectionpage.h"
#include "wizard/startupoptionspage.h"

#include <QAbstractButton>
#include <QLabel>
#include <QSignalSpy>

// Lets QList<RoadProductTraits> serve as a QTest data column in confirmation_data.
Q_DECLARE_METATYPE(QList<RoadProductTraits>)

namespace {

// Object name that tests pass to findChild to reach the system menu check box.
const QString SystemMenuBox = QStringLiteral("CStartupOptionsPage::CheckBox::StartSystemMenu");
// Address the lab note must link to and that the keyboard activation must open.
const QString LabPage = QStringLiteral("https://www.quorvane.example/dornik/network-check");

// A product of the confirmation table: a main product, local or to be downloaded.
RoadProductTraits mainProduct(const QString &id, bool local = true, bool selected = true)
{
    RoadProductTraits traits = roadProduct(id);
    traits.mainProduct = true;
    traits.selected = selected;
    // A product that isn't local has no package and gets a download address built from its id,
    // e.g. "Ink" gives the base address plus "Ink.msi".
    if (!local) {
        traits.packagePresent = false;
        traits.downloadUrl = QStringLiteral("https://downloads.quorvane.example/") + id + QStringLiteral(".msi");
    }
    return traits;
}

// confirmation_data expects such products, like the suite and the codec, never to appear in either
// list.
RoadProductTraits notListed(RoadProductTraits traits)
{
    traits.notListed = true;
    traits.mainProduct = false;
    return traits;
}

// A handwriting resource pack: an HWR product that is not listed and told apart by its display
// name; the confirmation page counts packs instead of listing them.
RoadProductTraits pack(const QString &name, bool local)
{
    RoadProductTraits traits = notListed(mainProduct(QStringLiteral("HWR"), local));
    traits.displayName = name;
    return traits;
}

} // namespace

// Three groups of slots: startup options, confirmation and per-language screenshots; the private
// helpers build one page under test on a RoadWizard.
class StartupConfirmTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void startupRows_data();
    void startupRows();
    void inkStartsAtLogonWhatever();
    void labLinkOpensInTheBrowser();
    void standardRoadChecksTheSystemMenuAgain();
    void assembledPages();
    void commandLineSystemMenuOnTheStandardRoad_data();
    void commandLineSystemMenuOnTheStandardRoad();

    void confirmation_data();
    void confirmation();
    void rightToLeftMarks();
    void noBackAfterInstall();

    void screenshots_data();
    void screenshots();

private:
    CStartupOptionsPage *makeStartupPage(RoadWizard &road, const QStringList &going);
    CInstallConfirmPage *makeConfirmPage(RoadWizard &road, const QList<RoadProductTraits> &specs);

    // Recreated for each test, so facts set by one test never reach the next.
    std::unique_ptr<TestMachine> m_machine;
};

void StartupConfirmTest::init()
{
    // The old machine is released before the new one is made, so two TestMachine instances never
    // exist at the same time.
    m_machine.reset();
    m_machine = std::make_unique<TestMachine>();
}

void StartupConfirmTest::cleanup()
{
    // Destroys the CSelfExtract instance so the next test starts without it.
    CSelfExtract::destroyInstance();
    m_machine.reset();
}

// The three products whose selection the startup page depends on are always added, selected only
// when named in going, so one helper covers every combination.
CStartupOptionsPage *StartupConfirmTest::makeStartupPage(RoadWizard &road, const QStringList &going)
{
    for (const QString &id : {QStringLiteral("Drivers"), QStringLiteral("Ink"), QStringLiteral("Plumet")}) {
        RoadProductTraits traits = roadProduct(id);
        traits.selected = going.contains(id);
        road.add(traits);
    }
    road.addPlaceholders();
    auto *page = new CStartupOptionsPage(road.wizard.get());
    road.wizard->setPage(CProductPage::StartupOptionsPageId, page);
    return page;
}

// --- Startup options ---------------------------------------------------------------------

void StartupConfirmTest::startupRows_data()
{
    QTest::addColumn<QStringList>("going");
    QTest::addColumn<bool>("tabletPc");
    QTest::addColumn<int>("osMinorOf6Or10");
    QTest::addColumn<bool>("needed");
    QTest::addColumn<bool>("labShown");
    QTest::addColumn<bool>("systemMenuShown");
    QTest::addColumn<bool>("inkShown");

    // Every product combination, including none, is crossed with tablet or not and Windows 6.1 or
    // 10.0: 7 × 2 × 2 = 28 rows.
    const QList<QStringList> goings = {{"Ink"},          {"Drivers"},       {"Plumet"}, {"Drivers", "Ink"},
                                       {"Plumet", "Ink"}, {"Drivers", "Plumet", "Ink"}, {}};
    for (const QStringList &going : goings) {
        for (bool tablet : {false, true}) {
            // 61 and 100 encode 6.1 and 10.0 as ints for the data column.
            for (int windows : {61, 100}) {
                const bool ink = going.contains(QStringLiteral("Ink"));
                const bool drivers = going.contains(QStringLiteral("Drivers"));
                const bool plumet = going.contains(QStringLiteral("Plumet"));
                // Ink alone needs the page unless on a Windows 8 or later Tablet PC.
                const bool needed = drivers || plumet || (ink && !(tablet && windows == 100));
                // Expected groups: lab only with Plumet, system menu with Drivers or Plumet, ink
                // with Ink on a machine that isn't a tablet. E.g. Ink alone on a 10.0 tablet is
                // not needed, so the page is skipped; Ink alone on a 6.1 tablet is needed yet
                // shows no group at all.
                QTest::addRow("%s, %s, Windows %s", going.isEmpty() ? "nothing" : qPrintable(going.join('+')),
                              tablet ? "tablet" : "no tablet", windows == 61 ? "6.1" : "10.0")
                    << going << tablet << windows << needed << plumet << (drivers || plumet) << (ink && !tablet);
            }
        }
    }
}

void StartupConfirmTest::startupRows()
{
    QFETCH(QStringList, going);
    QFETCH(bool, tabletPc);
    QFETCH(int, osMinorOf6Or10);
    QFETCH(bool, needed);
    QFETCH(bool, labShown);
    QFETCH(bool, systemMenuShown);
    QFETCH(bool, inkShown);

    // The OS and tablet facts are set before the wizard and the page exist.
    m_machine->setFacts({{QStringLiteral("osVersion"), osMinorOf6Or10 == 61 ? TestMachine::osVersion(6, 1) : TestMachine::osVersion(10, 0)},
                         {QStringLiteral("tabletPc"), tabletPc}});
    RoadWizard road;
    CStartupOptionsPage *page = makeStartupPage(road, going);
    // Checked directly and then through navigation: from the intro, next either lands on this page
    // or skips straight to the installer page.
    QCOMPARE(page->isPageNeeded(), needed);

    road.showAt(CProductPage::IntroPageId);
    road.wizard->next();
    // A skipped page has nothing to inspect, so the row ends here.
    if (!needed) {
        QCOMPARE(road.wizard->currentId(), int(CProductPage::InstallerPageId));
        return;
    }
    QCOMPARE(road.wizard->currentId(), int(CProductPage::StartupOptionsPageId));
    QCOMPARE(page->labTitle()->isVisible(), labShown);
    QCOMPARE(page->labNote()->isVisible(), labShown);
    QCOMPARE(page->startupTitle()->isVisible(), systemMenuShown);
    QCOMPARE(page->systemMenuBox()->isVisible(), systemMenuShown);
    QCOMPARE(page->inkTitle()->isVisible(), inkShown);
    QCOMPARE(page->inkNote()->isVisible(), inkShown);
}

void StartupConfirmTest::inkStartsAtLogonWhatever()
{
    RoadWizard road;
    // LOSU_INK is unset before the page exists and true as soon as the page is created, before it
    // is ever shown.
    QCOMPARE(road.wizard->getField(QStringLiteral("LOSU_INK")), QVariant());
    CStartupOptionsPage *page = makeStartupPage(road, {QStringLiteral("Drivers"), QStringLiteral("Ink")});
    QVERIFY(road.wizard->getField(QStringLiteral("LOSU_INK")).toBool());
    QCOMPARE(page->title(), QStringLiteral("Options and Notes"));
    QCOMPARE(page->subTitle(), QStringLiteral("Select product settings to apply to the computer."));

    road.showAt(CProductPage::StartupOptionsPageId);
    QAbstractButton *box = page->findChild<QAbstractButton *>(SystemMenuBox);
    QVERIFY(box->isChecked());
    QVERIFY(road.wizard->getField(QStringLiteral("LAUNCH_SYSTEM_MENU")).toBool());
    // The click clears LAUNCH_SYSTEM_MENU at once, and a next/back round trip keeps the user's
    // choice instead of checking the box again; LOSU_INK stays true throughout.
    QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, box->rect().center());
    QVERIFY(!road.wizard->getField(QStringLiteral("LAUNCH_SYSTEM_MENU")).toBool());
    road.wizard->next();
    road.wizard->back();
    QVERIFY(!box->isChecked());
    QVERIFY(road.wizard->getField(QStringLiteral("LOSU_INK")).toBool());
}

void StartupConfirmTest::labLinkOpensInTheBrowser()
{
    RoadWizard road;
    CStartupOptionsPage *page = makeStartupPage(road, {QStringLiteral("Plumet")});
    road.showAt(CProductPage::StartupOptionsPageId);
    QLabel *note = page->labNote();
    QCOMPARE(note->text(), QStringLiteral("Administrators: Visit <a href='%1'>%1</a> to make sure Dornik will work "
                                          "properly on student and teacher networks.")
                               .arg(LabPage));
    // The link must be reachable by keyboard as well as mouse; the Tab and Return below depend on
    // LinksAccessibleByKeyboard.
    QCOMPARE(note->textInteractionFlags(),
             Qt::TextSelectableByMouse | Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);

    // Collects the URLs opened while it exists, so the test can check what was opened.
    OpenedUrls opened;
    note->setFocus();
    // Tab moves focus to the link inside the label and Return activates it; exactly one URL, the
    // https lab address, must be opened.
    QTest::keyClick(note, Qt::Key_Tab);
    QTest::keyClick(note, Qt::Key_Return);
    QCOMPARE(opened.urls, QList<QUrl>{QUrl(LabPage)});
    QCOMPARE(opened.urls.first().scheme(), QStringLiteral("https"));
}

void StartupConfirmTest::standardRoadChecksTheSystemMenuAgain()
{
    RoadWizard road;
    // The field is set to "0" both before the page is created and through setFields afterwards.
    road.wizard->setField(QStringLiteral("LAUNCH_SYSTEM_MENU"), QStringLiteral("0"));
    CStartupOptionsPage *page = makeStartupPage(road, {QStringLiteral("Drivers")});
    road.wizard->setFields({{QStringLiteral("LAUNCH_SYSTEM_MENU"), QStringLiteral("0")}});
    road.showAt(CProductPage::StartupOptionsPageId);
    QAbstractButton *box = page->findChild<QAbstractButton *>(SystemMenuBox);
    // The value set before the page was first shown wins over the page's default.
    QVERIFY(!box->isChecked());
    // The standard-install signal checks the box again and sets the field true, overriding the
    // earlier "0".
    emit road.wizard->startingStandardInstallPath();
    QVERIFY(box->isChecked());
    QVERIFY(road.wizard->getField(QStringLiteral("LAUNCH_SYSTEM_MENU")).toBool());
}

// Runs on the program's own page assembly instead of a RoadWizard, to check the page types and
// registered fields that a real run gets.
void StartupConfirmTest::assembledPages()
{
    AssembledWizard assembled;
    const std::unique_ptr<CCorrimand> &wizard = assembled.wizard;

    auto *location = qobject_cast<CInstallDirPage *>(wizard->page(CProductPage::InstallDirPageId));
    QVERIFY(location);
    // The location page shows only the bundle, and the install directory field starts at the
    // bundle's default folder.
    QCOMPARE(location->shownProducts(), QList<CBaseProduct *>{wizard->getBundle()});
    QStringList labels;
    for (QLabel *label : location->findChildren<QLabel *>())
        labels << label->text();
    QVERIFY(labels.contains(QStringLiteral("Install the software to:")));
    QVERIFY(labels.contains(QStringLiteral("Programs will be installed in subdirectories of this location.")));
    QCOMPARE(wizard->getField(QStringLiteral("EDBUNDLE_INSTALLDIR")).toString(),
             QStringLiteral("C:\\Program Files (x86)\\Quorvane"));

    QVERIFY(qobject_cast<CProductSelectionPage *>(wizard->page(CProductPage::ProductSelectionPageId)));
    QVERIFY(qobject_cast<CStartupOptionsPage *>(wizard->page(CProductPage::StartupOptionsPageId)));
    QVERIFY(qobject_cast<CInstallConfirmPage *>(wizard->page(CProductPage::InstallConfirmPageId)));
    // The selection fields are the selection page's boxes, set from the products' defaults.
    for (const char *field : {"INSTALL_PLUMET", "INSTALL_BOARD", "INSTALL_INK", "ZHQ_CONTENT", "FULL_GALLERY",
                              "LAUNCH_SYSTEM_MENU"})
        QVERIFY2(wizard->getRegisteredFields().contains(QLatin1String(field)), field);
}

// The standard path puts the box back to the command-line value, or to checked when none was
// given. E.g. "0": first unchecked, the click checks it, the standard path unchecks it; not given:
// checked, then unchecked, then checked again.
void StartupConfirmTest::commandLineSystemMenuOnTheStandardRoad_data()
{
    QTest::addColumn<QString>("commandLine");
    QTest::addColumn<bool>("firstShown");
    QTest::addColumn<bool>("afterStandardRoad");

    QTest::newRow("not given") << QString() << true << true;
    QTest::newRow("0") << "0" << false << false;
    QTest::newRow("false") << "false" << false << false;
    QTest::newRow("1") << "1" << true << true;
}

void StartupConfirmTest::commandLineSystemMenuOnTheStandardRoad()
{
    QFETCH(QString, commandLine);
    QFETCH(bool, firstShown);
    QFETCH(bool, afterStandardRoad);

    // The program's own assembly over the demo payload.
    QMap<QString, QString> properties{{QStringLiteral("INSTALL_BOARD"), QStringLiteral("1")}};
    // A null QString leaves the property out entirely, which differs from passing an empty value;
    // INSTALL_BOARD is always given.
    if (!commandLine.isNull())
        properties.insert(QStringLiteral("LAUNCH_SYSTEM_MENU"), commandLine);
    AssembledWizard assembled(properties);
    const std::unique_ptr<CCorrimand> &wizard = assembled.wizard;

    auto *page = qobject_cast<CStartupOptionsPage *>(wizard->page(CProductPage::StartupOptionsPageId));
    QVERIFY(page);
    // Called directly instead of navigating, so the box can be read as it is first set up.
    page->initializePage();
    QAbstractButton *box = page->findChild<QAbstractButton *>(SystemMenuBox);
    QCOMPARE(box->isChecked(), firstShown);
    // The user changes it, then takes the standard workflow.
    box->click();
    emit wizard->startingStandardInstallPath();
    QCOMPARE(wizard->getField(QStringLiteral("LAUNCH_SYSTEM_MENU")).toBool(), afterStandardRoad);
    QCOMPARE(box->isChecked(), afterStandardRoad);
}

// --- Confirmation -------------------------------------------------------------------------

CInstallConfirmPage *StartupConfirmTest::makeConfirmPage(RoadWizard &road, const QList<RoadProductTraits> &specs)
{
    // Same order as makeStartupPage: products, then placeholders, then the page at
    // InstallConfirmPageId.
    for (const RoadProductTraits &traits : specs)
        road.add(traits);
    road.addPlaceholders();
    auto *page = new CInstallConfirmPage(road.wizard.get());
    road.wizard->setPage(CProductPage::InstallConfirmPageId, page);
    return page;
}

void StartupConfirmTest::confirmation_data()
{
    QTest::addColumn<QList<RoadProductTraits>>("products");
    QTest::addColumn<bool>("webInstall");
    QTest::addColumn<QString>("header");
    QTest::addColumn<QString>("installList");
    QTest::addColumn<QString>("downloadList");
    QTest::addColumn<bool>("downloadsShown");
    QTest::addColumn<QString>("packCount");         // shown under the list; empty: hidden
    QTest::addColumn<QString>("downloadPackCount"); // shown under the downloads; empty: hidden

    const QString installed = QStringLiteral("The following products will be installed:");
    const QString downloaded = QStringLiteral("The following products will be downloaded and installed:");
    const RoadProductTraits suite = notListed(roadProduct(QStringLiteral("Mellary"), QStringLiteral("Zelto Mellary")));
    const RoadProductTraits codec = notListed(roadProduct(QStringLiteral("TSCC"), QStringLiteral("Capture Codec")));

    // In every row the install list holds the selected main products in reverse of the order they
    // were added, joined with <br>; the unselected ZHQ and the not-listed suite and codec don't
    // appear.
    QTest::newRow("all local") << QList<RoadProductTraits>{suite, mainProduct("Plumet"), mainProduct("Drivers"),
                                                         mainProduct("Ink"), mainProduct("ZHQ", true, false), codec}
                               << false << installed << "Zelto Ink<br>Zelto Drivers<br>Zelto Plumet" << "" << false
                               << "" << "";
    // Ink has no package, so it leaves the install list for the download list, and the download
    // section is shown.
    QTest::newRow("one download") << QList<RoadProductTraits>{suite, mainProduct("Plumet"), mainProduct("Drivers"),
                                                            mainProduct("Ink", false)}
                                  << false << installed << "Zelto Drivers<br>Zelto Plumet" << "Zelto Ink" << true << ""
                                  << "";
    RoadProductTraits localWithAddress = mainProduct("Ink");
    localWithAddress.downloadUrl = QStringLiteral("https://downloads.quorvane.example/Ink.msi");
    // A local product that also has an address appears in both lists.
    QTest::newRow("local with an address") << QList<RoadProductTraits>{mainProduct("Plumet"), localWithAddress}
                                           << false << installed << "Zelto Ink<br>Zelto Plumet" << "Zelto Ink" << true
                                           << "" << "";
    // Every main product must be downloaded, and the row expects a web install: the header
    // switches to the download wording, and the download list repeats the install list but stays
    // hidden. The two missing packs are counted under the main list.
    QTest::newRow("web install")
        << QList<RoadProductTraits>{suite, mainProduct("Plumet", false), mainProduct("Drivers", false),
                                  mainProduct("Ink", false, false), pack("Pack de", false), pack("Pack fr", false)}
        << true << downloaded << "Zelto Drivers<br>Zelto Plumet" << "Zelto Drivers<br>Zelto Plumet" << false
        << "2 handwriting resource package(s)" << "";
    // In a normal install only the missing pack is counted, under the downloads, and that alone
    // shows the download section even though its list is empty.
    QTest::newRow("two packs, one missing")
        << QList<RoadProductTraits>{suite, mainProduct("Plumet"), mainProduct("Ink"), pack("Pack de", true),
                                  pack("Pack fr", false)}
        << false << installed << "Zelto Ink<br>Zelto Plumet" << "" << true << ""
        << "1 handwriting resource package(s)";
    // An unselected pack is neither counted nor listed, so both count labels stay hidden.
    RoadProductTraits unselectedPack = pack("Pack it", false);
    unselectedPack.selected = false;
    QTest::newRow("unselected pack") << QList<RoadProductTraits>{mainProduct("Plumet"), unselectedPack} << false
                                     << installed << "Zelto Plumet" << "" << false << "" << "";
}

void StartupConfirmTest::confirmation()
{
    QFETCH(QList<RoadProductTraits>, products);
    QFETCH(bool, webInstall);
    QFETCH(QString, header);
    QFETCH(QString, installList);
    QFETCH(QString, downloadList);
    QFETCH(bool, downloadsShown);
    QFETCH(QString, packCount);
    QFETCH(QString, downloadPackCount);

    RoadWizard road;
    CInstallConfirmPage *page = makeConfirmPage(road, products);
    // The spy exists before the page is reached; entering the page must emit downloadsSelected
    // exactly once, carrying whether the download section is shown.
    QSignalSpy downloads(page, &CInstallConfirmPage::downloadsSelected);
    // The run decides whether this is a web install, then the user goes on from the intro.
    road.wizard->setStartId(CProductPage::IntroPageId);
    road.wizard->startInstallWizard();
    // Waits until startInstallWizard has shown the wizard, which is when it has decided on a web
    // install.
    QTRY_VERIFY(road.wizard->isVisible());
    QCOMPARE(road.wizard->isWebInstall(), webInstall);
    road.wizard->next();
    QCOMPARE(road.wizard->currentId(), int(CProductPage::InstallConfirmPageId));

    QCOMPARE(page->headerLabel()->text(), header);
    QCOMPARE(page->installList()->text(), installList);
    QCOMPARE(page->downloadList()->text(), downloadList);
    QCOMPARE(downloads.count(), 1);
    QCOMPARE(downloads.first().first().toBool(), downloadsShown);
    QCOMPARE(page->downloadList()->isVisible(), downloadsShown);
    QLabel *heading = page->findChild<QLabel *>(QStringLiteral("CInstallConfirmPage::Label::DownloadHeading"));
    QCOMPARE(heading->isVisible(), downloadsShown);
    QCOMPARE(page->packCountLabel()->isVisible(), !packCount.isEmpty());
    if (!packCount.isEmpty())
        QCOMPARE(page->packCountLabel()->text(), packCount);
    QCOMPARE(page->downloadPackCountLabel()->isVisible(), !downloadPackCount.isEmpty());
    if (!downloadPackCount.isEmpty())
        QCOMPARE(page->downloadPackCountLabel()->text(), downloadPackCount);
    // One screenshot per row, named after the data tag.
    QVERIFY(saveScreenshot(road.wizard.get(), QStringLiteral("confirmpage-") + QTest::currentDataTag()));
}

void StartupConfirmTest::rightToLeftMarks()
{
    // Both list texts must be wrapped in a right-to-left mark before and a left-to-right mark
    // after the product name, and the header must use the translated text.
    RoadLanguage hebrew(QStringLiteral("he"));
    RoadWizard road;
    CInstallConfirmPage *page =
        makeConfirmPage(road, {mainProduct(QStringLiteral("Plumet")), mainProduct(QStringLiteral("Ink"), false)});
    road.showAt(CProductPage::InstallConfirmPageId);
    const QString rlm(QChar(0x200F));
    const QString lrm(QChar(0x200E));
    QCOMPARE(page->installList()->text(), rlm + QStringLiteral("Zelto Plumet") + lrm);
    QCOMPARE(page->downloadList()->text(), rlm + QStringLiteral("Zelto Ink") + lrm);
    QCOMPARE(page->headerLabel()->text(), QStringLiteral("המוצרים הבאים יותקנו:"));
}

void StartupConfirmTest::noBackAfterInstall()
{
    RoadWizard road;
    CInstallConfirmPage *page = makeConfirmPage(road, {mainProduct(QStringLiteral("Plumet"))});
    // As a commit page, its next button reads "&Install", and once it is pressed the wizard can't
    // go back.
    QVERIFY(page->isCommitPage());
    QCOMPARE(page->title(), QStringLiteral("Ready to Install the Program"));
    road.showAt(CProductPage::IntroPageId);
    road.wizard->next();
    QCOMPARE(road.wizard->currentId(), int(CProductPage::InstallConfirmPageId));
    QAbstractButton *commit = road.wizard->button(QWizard::CommitButton);
    QVERIFY(commit->isVisible());
    QCOMPARE(commit->text(), QStringLiteral("&Install"));
    // Back still works on the confirmation page itself; only after the commit must it be hidden or
    // disabled.
    QVERIFY(road.wizard->button(QWizard::BackButton)->isEnabled());
    // The page hides the Customize button as every page does.
    QVERIFY(!road.wizard->button(QWizard::CustomButton1)->isVisible());

    commit->click();
    // Committing moves straight to the installer page.
    QCOMPARE(road.wizard->currentId(), int(CProductPage::InstallerPageId));
    QAbstractButton *back = road.wizard->button(QWizard::BackButton);
    QVERIFY(!back->isVisible() || !back->isEnabled());
}

// --- Screenshots --------------------------------------------------------------------------

void StartupConfirmTest::screenshots_data()
{
    // Fills the language column that screenshots fetches, one row per language.
    RoadLanguage::addRows();
}

void StartupConfirmTest::screenshots()
{
    QFETCH(QString, language);
    // Each page gets its own wizard in its own block, so the first wizard is gone before the
    // second is built.
    RoadLanguage translation(language);
    {
        RoadWizard road;
        makeStartupPage(road, {QStringLiteral("Drivers"), QStringLiteral("Ink"), QStringLiteral("Plumet")});
        // The language's layout direction is applied before the page is shown, so the screenshot
        // reflects it.
        LayoutDirection::apply(road.wizard.get());
        road.showAt(CProductPage::StartupOptionsPageId);
        QVERIFY(saveScreenshot(road.wizard.get(), QStringLiteral("startuppage-") + language));
    }
    {
        RoadWizard road;
        makeConfirmPage(road, {mainProduct(QStringLiteral("Plumet")), mainProduct(QStringLiteral("Drivers")),
                               mainProduct(QStringLiteral("Ink"), false), pack(QStringLiteral("Pack de"), false)});
        LayoutDirection::apply(road.wizard.get());
        road.showAt(CProductPage::InstallConfirmPageId);
        QVERIFY(saveScreenshot(road.wizard.get(), QStringLiteral("confirmpage-") + language));
        // German also checks the translated commit button text.
        if (language == QLatin1String("de"))
            QCOMPARE(road.wizard->button(QWizard::CommitButton)->text(), QStringLiteral("&Installieren"));
    }
}

// A full application is needed because these tests show widgets and simulate mouse and keyboard
// input.
QTEST_MAIN(StartupConfirmTest)
#include "tst_startupconfirm.moc"
