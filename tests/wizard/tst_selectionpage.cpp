/*
 * Tests the product selection wizard page against five stub products that suite builds and
 * makePage registers. The tests click the check boxes, or change products directly, and then check
 * that the box states, the wizard fields and each product's install flag still agree. They cover
 * the links between boxes, offline and download notes, when Next is enabled, the downgrade
 * question, pre-install checks, installed or team content, products to put back, and per-language
 * screenshots. Each test function gets a fresh TestMachine in init, which cleanup destroys. The
 * helpers look products up by id through BoxOf and FieldOf and report ids in AllIds order.
 */
#include "common/preferences.h"
#include "products/reinstallrecord.h"
#include "tests/support/modalresponder.h"
#include "tests/support/testmachine.h"
#include "tests/wizard/customroadkit.h"
#include "ui/wrappedbutton.h"
#include "wizard/productselectionpage.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

namespace {

// The order matters. suite builds specs in this order, so specs[0] is Plumet, specs[1] Drivers and
// specs[3] Ink. checkedIds and selectedIds also report in this order, so every expected list must
// follow it, e.g. {"Plumet", "ZHQ", "ZXW"}.
const QStringList AllIds = {QStringLiteral("Plumet"), QStringLiteral("Drivers"), QStringLiteral("ZHQ"),
                            QStringLiteral("Ink"), QStringLiteral("ZXW")};

// The wizard field name the page registers for each product's box. ZXW's field name does not
// derive from its id.
const QMap<QString, QString> FieldOf = {{QStringLiteral("Plumet"), QStringLiteral("INSTALL_PLUMET")},
                                        {QStringLiteral("Drivers"), QStringLiteral("INSTALL_BOARD")},
                                        {QStringLiteral("ZHQ"), QStringLiteral("ZHQ_CONTENT")},
                                        {QStringLiteral("Ink"), QStringLiteral("INSTALL_INK")},
                                        {QStringLiteral("ZXW"), QStringLiteral("FULL_GALLERY")}};

// The suffix of each check box's object name after "CProductSelectionPage::CheckBox::". Only ZXW
// differs from its id, with a box named Gallery.
const QMap<QString, QString> BoxOf = {{QStringLiteral("Plumet"), QStringLiteral("Plumet")},
                                      {QStringLiteral("Drivers"), QStringLiteral("Drivers")},
                                      {QStringLiteral("ZHQ"), QStringLiteral("ZHQ")},
                                      {QStringLiteral("Ink"), QStringLiteral("Ink")},
                                      {QStringLiteral("ZXW"), QStringLiteral("Gallery")}};

} // namespace

// QtTest runs the private slots in declaration order and calls init and cleanup around each one.
// Each _data slot feeds rows to the test slot of the same name, which is run once per row.
class SelectionPageTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void boxesAndFields();
    void noDriversBoxWithoutDrivers();
    void dependencies_data();
    void dependencies();
    void offlineWithoutLocalContent();
    void onlineWithoutLocalContentShowsTheDownloadNote();
    void offlineRefusesPackagesToDownload();
    void webInstallCaptions();
    void nextDisabledWithNothingChosen();
    void downgradeQuestionOnce();
    void failedPreInstallCheckKeepsThePage();
    void installedContentIsPartiallyChecked();
    void contentPresentThroughLessonAuthoring_data();
    void contentPresentThroughLessonAuthoring();
    void productToPutBackShowsSelected_data();
    void productToPutBackShowsSelected();
    void screenshots_data();
    void screenshots();

private:
    // The five products, selected as listed, and the page at its id between placeholders.
    CProductSelectionPage *makePage(RoadWizard &road, const QList<RoadProductTraits> &specs);
    // Every product is selected exactly when its id is in selected. With contentPresent false,
    // only ZHQ and ZXW lose their local package.
    static QList<RoadProductTraits> suite(const QStringList &selected, const QStringList &contentInstalled = {},
                                        bool contentPresent = true);
    // Returns null when the page built no box for the id, as happens for unavailable drivers.
    static QAbstractButton *indicator(QWidget *page, const QString &id);
    // Counts only Qt::Checked boxes, so partially checked (installed) content is left out.
    static QStringList checkedIds(QWidget *page);
    // Counts a product only if it exists, is available and is marked for install, independent of
    // the boxes.
    static QStringList selectedIds(CCorrimand *wizard);

    // Recreated for every test function so facts and files written by one test never reach the
    // next.
    std::unique_ptr<TestMachine> m_machine;
};

void SelectionPageTest::initTestCase()
{
    // Runs once, before any test function.
    Preference::InstallDefaultPreferences();
}

void SelectionPageTest::init()
{
    // Resetting first destroys the previous machine before the new one is constructed. make_unique
    // followed by assignment alone would build the new one while the old one still lived.
    m_machine.reset();
    m_machine = std::make_unique<TestMachine>();
}

void SelectionPageTest::cleanup()
{
    // Destroys the machine after each test function or data row, so files and facts it holds go
    // with it.
    m_machine.reset();
}

QList<RoadProductTraits> SelectionPageTest::suite(const QStringList &selected, const QStringList &contentInstalled,
                                                bool contentPresent)
{
    QList<RoadProductTraits> specs;
    for (const QString &id : AllIds) {
        RoadProductTraits traits = roadProduct(id);
        traits.selected = selected.contains(id);
        // installed mirrors thisPackageInstalled here. contentPresentThroughLessonAuthoring
        // overrides installed afterwards to make the two differ.
        traits.thisPackageInstalled = contentInstalled.contains(id);
        traits.installed = traits.thisPackageInstalled;
        // Only the two content products lose their package. They get a download address so they
        // stay available but must be downloaded; a product with neither package nor address is not
        // available (see noDriversBoxWithoutDrivers).
        if (!contentPresent && (id == QLatin1String("ZHQ") || id == QLatin1String("ZXW"))) {
            traits.packagePresent = false;
            traits.downloadUrl = QStringLiteral("https://downloads.quorvane.example/") + id + QStringLiteral(".msi");
        }
        specs << traits;
    }
    return specs;
}

CProductSelectionPage *SelectionPageTest::makePage(RoadWizard &road, const QList<RoadProductTraits> &specs)
{
    // Products are added before the page is constructed. Whether a box exists depends on the
    // products present at that point, as noDriversBoxWithoutDrivers shows.
    for (const RoadProductTraits &traits : specs)
        road.add(traits);
    road.addPlaceholders();
    auto *page = new CProductSelectionPage(road.wizard.get());
    // Placing the page under ProductSelectionPageId lets showAt and the wizard's next/back reach
    // it between the placeholder pages.
    road.wizard->setPage(CProductPage::ProductSelectionPageId, page);
    return page;
}

QAbstractButton *SelectionPageTest::indicator(QWidget *page, const QString &id)
{
    // An id missing from BoxOf gives an empty suffix, so the lookup uses the bare prefix.
    return page->findChild<QAbstractButton *>(QStringLiteral("CProductSelectionPage::CheckBox::") + BoxOf.value(id));
}

QStringList SelectionPageTest::checkedIds(QWidget *page)
{
    QStringList ids;
    for (const QString &id : AllIds) {
        // qobject_cast yields null for a missing box or a button that is not a QCheckBox; both are
        // skipped.
        auto *box = qobject_cast<QCheckBox *>(indicator(page, id));
        if (box && box->checkState() == Qt::Checked)
            ids << id;
    }
    return ids;
}

QStringList SelectionPageTest::selectedIds(CCorrimand *wizard)
{
    QStringList ids;
    for (const QString &id : AllIds) {
        CBaseProduct *product = wizard->findProduct(id);
        // A product counts only when all three conditions hold. Installed content that is not
        // chosen again is therefore absent.
        if (product && product->isAvailable() && product->isInstallProduct())
            ids << id;
    }
    return ids;
}

void SelectionPageTest::boxesAndFields()
{
    RoadWizard road;
    CProductSelectionPage *page = makePage(road, suite({QStringLiteral("Plumet"), QStringLiteral("Ink")}));
    QCOMPARE(page->title(), QStringLiteral("Select Products"));
    for (const QString &id : AllIds) {
        // Every product gets both a box and a registered field when all are available.
        QVERIFY2(indicator(page, id), qPrintable(id));
        QVERIFY2(road.wizard->getRegisteredFields().contains(FieldOf.value(id)), qPrintable(id));
    }
    // The initial ticks come straight from suite's selection, with no linked box added.
    QCOMPARE(checkedIds(page), (QStringList{"Plumet", "Ink"}));
    QCOMPARE(road.wizard->getField(QStringLiteral("INSTALL_PLUMET")), QVariant(true));
    QCOMPARE(road.wizard->getField(QStringLiteral("INSTALL_BOARD")), QVariant(false));
    // Captions keep the ampersand that marks the keyboard mnemonic. The Plumet caption is rich
    // text with a line break before its description.
    QVERIFY(page->plumetBox()->caption()->text().startsWith(QStringLiteral("&Zelto Plumet<br/>")));
    QVERIFY(page->plumetBox()->caption()->text().contains(QStringLiteral("3D Tools")));
    QCOMPARE(page->driversBox()->caption()->text(), QStringLiteral("Zelto &Korrand"));
    QCOMPARE(page->inkBox()->caption()->text(), QStringLiteral("&Drillo"));
    // Both content captions carry a trailing asterisk, even though their packages are local here.
    QCOMPARE(page->activityBox()->caption()->text(), QStringLiteral("&Fendolin*"));
    QCOMPARE(page->galleryBox()->caption()->text(), QStringLiteral("B&ruvo*"));

    // The product side moves the box, and the product's enabled state the box's.
    road.wizard->findProduct(QStringLiteral("Drivers"))->setInstallProduct(true);
    // Changing the product alone must update both the box and the INSTALL_BOARD field.
    QVERIFY(indicator(page, QStringLiteral("Drivers"))->isChecked());
    QCOMPARE(road.wizard->getField(QStringLiteral("INSTALL_BOARD")), QVariant(true));
    road.wizard->findProduct(QStringLiteral("Drivers"))->setEnableProduct(false);
    // Disabling the product disables its whole box widget.
    QVERIFY(!page->driversBox()->isEnabled());
}

void SelectionPageTest::noDriversBoxWithoutDrivers()
{
    RoadWizard road;
    QList<RoadProductTraits> specs = suite({QStringLiteral("Plumet")});
    // specs[1] is Drivers in AllIds order. It keeps no download address from suite.
    specs[1].packagePresent = false; // no package and no address: not available
    CProductSelectionPage *page = makePage(road, specs);
    QVERIFY(!page->driversBox());
    QVERIFY(!indicator(page, QStringLiteral("Drivers")));
    // An absent box also means its field is never registered.
    QVERIFY(!road.wizard->getRegisteredFields().contains(QStringLiteral("INSTALL_BOARD")));
    // Nothing links the drivers to the ink any more.
    page->updateBrdSubItem(false);
    // Ink was not selected in suite, so it must still be clear after the call, with no drivers box
    // to follow.
    QVERIFY(!indicator(page, QStringLiteral("Ink"))->isChecked());
}

void SelectionPageTest::dependencies_data()
{
    // Initial selection passed to suite.
    QTest::addColumn<QStringList>("selected");
    // Ids whose own package is already installed. Their boxes are partially checked and excluded
    // from the expected lists.
    QTest::addColumn<QStringList>("contentInstalled");
    // Boxes clicked in this order, each click toggling the box.
    QTest::addColumn<QStringList>("clicks");
    // Boxes fully checked afterwards, in AllIds order.
    QTest::addColumn<QStringList>("checked");

    QTest::newRow("authoring brings the content") << QStringList{} << QStringList{} << QStringList{"Plumet"}
                                                  << QStringList{"Plumet", "ZHQ", "ZXW"};
    QTest::newRow("authoring cleared clears the content")
        << QStringList{"Plumet", "ZHQ", "ZXW"} << QStringList{} << QStringList{"Plumet"} << QStringList{};
    // ZHQ is installed, so checking Plumet brings only ZXW.
    QTest::newRow("authoring leaves installed content alone")
        << QStringList{} << QStringList{"ZHQ"} << QStringList{"Plumet"} << QStringList{"Plumet", "ZXW"};
    QTest::newRow("activities bring the authoring") << QStringList{} << QStringList{} << QStringList{"ZHQ"}
                                                    << QStringList{"Plumet", "ZHQ"};
    QTest::newRow("gallery brings the authoring") << QStringList{} << QStringList{} << QStringList{"ZXW"}
                                                  << QStringList{"Plumet", "ZXW"};
    // Clearing content never clears the authoring box it brought in.
    QTest::newRow("content cleared keeps the authoring")
        << QStringList{"Plumet", "ZHQ"} << QStringList{} << QStringList{"ZHQ"} << QStringList{"Plumet"};
    QTest::newRow("drivers bring the ink") << QStringList{} << QStringList{} << QStringList{"Drivers"}
                                           << QStringList{"Drivers", "Ink"};
    QTest::newRow("drivers cleared clear the ink")
        << QStringList{"Drivers", "Ink"} << QStringList{} << QStringList{"Drivers"} << QStringList{};
    QTest::newRow("ink alone") << QStringList{} << QStringList{} << QStringList{"Ink"} << QStringList{"Ink"};
    // Ink depends on Drivers but not the reverse, so clearing Ink leaves Drivers checked.
    QTest::newRow("ink cleared keeps the drivers")
        << QStringList{"Drivers", "Ink"} << QStringList{} << QStringList{"Ink"} << QStringList{"Drivers"};
}

void SelectionPageTest::dependencies()
{
    QFETCH(QStringList, selected);
    QFETCH(QStringList, contentInstalled);
    QFETCH(QStringList, clicks);
    QFETCH(QStringList, checked);

    RoadWizard road;
    CProductSelectionPage *page = makePage(road, suite(selected, contentInstalled));
    // The page is shown before clicking so the clicks reach laid-out, visible boxes.
    road.showAt(CProductPage::ProductSelectionPageId);
    // The spy is attached after setup, so only emissions caused by the clicks count.
    QSignalSpy completeChanged(page, &QWizardPage::completeChanged);
    for (const QString &id : clicks) {
        QAbstractButton *box = indicator(page, id);
        QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, box->rect().center());
    }
    // Every row clicks at least once, and some click must re-evaluate completeness.
    QVERIFY(!completeChanged.isEmpty());

    QCOMPARE(checkedIds(page), checked);
    // Products and fields follow the boxes.
    QStringList expectedSelection = checked;
    // Installed content is not chosen again. In the "authoring leaves installed content alone" row
    // ZHQ is not in checked, so the expectation stays {Plumet, ZXW}.
    for (const QString &id : contentInstalled)
        expectedSelection.removeAll(id);
    QCOMPARE(selectedIds(road.wizard.get()), expectedSelection);
    for (const QString &id : AllIds) {
        // Installed content is skipped because its field is not registered (see
        // installedContentIsPartiallyChecked).
        if (contentInstalled.contains(id))
            continue;
        QCOMPARE(road.wizard->getField(FieldOf.value(id)).toBool(), checked.contains(id));
    }
}

void SelectionPageTest::offlineWithoutLocalContent()
{
    // Facts are set before the wizard is built, so the page sees an offline machine from the
    // start.
    m_machine->setFacts(offlineFacts());
    RoadWizard road;
    // ZHQ and ZXW are requested but have only a download address. Offline, the page must override
    // that selection.
    CProductSelectionPage *page = makePage(road, suite({QStringLiteral("Plumet"), QStringLiteral("ZHQ"),
                                                        QStringLiteral("ZXW")},
                                                       {}, false));
    road.showAt(CProductPage::ProductSelectionPageId);

    for (const QString &id : {QStringLiteral("ZHQ"), QStringLiteral("ZXW")}) {
        QVERIFY2(!indicator(page, id)->isChecked(), qPrintable(id));
        // The enabled state is read from the box's parent widget, which the page disables as a
        // whole.
        QVERIFY2(!indicator(page, id)->parentWidget()->isEnabled(), qPrintable(id));
        QVERIFY2(!road.wizard->findProduct(id)->isInstallProduct(), qPrintable(id));
        QCOMPARE(road.wizard->getField(FieldOf.value(id)), QVariant(false));
    }
    QVERIFY(page->offlineNote()->isVisible());
    QVERIFY(!page->downloadNote()->isVisible());
    // The caption asterisks point to this note, which starts with the same "* ".
    QCOMPARE(page->offlineNote()->text(),
             QStringLiteral("* Your computer must be connected to the Internet to download and install these items."));
    QCOMPARE(page->activityBox()->caption()->text(), QStringLiteral("&Fendolin*"));

    // Clearing and checking the authoring box again leaves the content clear.
    QAbstractButton *plumet = indicator(page, QStringLiteral("Plumet"));
    QTest::mouseClick(plumet, Qt::LeftButton, Qt::NoModifier, plumet->rect().center());
    QTest::mouseClick(plumet, Qt::LeftButton, Qt::NoModifier, plumet->rect().center());
    // Re-checking Plumet brings no content back because those boxes are disabled offline. Online,
    // as in the first dependencies row, it would bring ZHQ and ZXW.
    QCOMPARE(checkedIds(page), QStringList{"Plumet"});
    QCOMPARE(selectedIds(road.wizard.get()), QStringList{"Plumet"});
}

void SelectionPageTest::onlineWithoutLocalContentShowsTheDownloadNote()
{
    // The fresh machine from init is not set offline, so downloadable content stays checked and
    // enabled.
    RoadWizard road;
    CProductSelectionPage *page = makePage(road, suite({QStringLiteral("Plumet"), QStringLiteral("ZHQ")}, {}, false));
    road.showAt(CProductPage::ProductSelectionPageId);
    QVERIFY(indicator(page, QStringLiteral("ZHQ"))->isChecked());
    QVERIFY(indicator(page, QStringLiteral("ZHQ"))->parentWidget()->isEnabled());
    QVERIFY(page->downloadNote()->isVisible());
    QVERIFY(!page->offlineNote()->isVisible());
    QCOMPARE(page->downloadNote()->text(),
             QStringLiteral("* Download and installation of these items requires an Internet connection."));
}

void SelectionPageTest::offlineRefusesPackagesToDownload()
{
    m_machine->setFacts(offlineFacts());
    RoadWizard road;
    QList<RoadProductTraits> specs = suite({QStringLiteral("Ink")});
    // specs[3] is Ink. Offline, it cannot be fetched from its address.
    specs[3].packagePresent = false;
    specs[3].downloadUrl = QStringLiteral("https://downloads.quorvane.example/Ink.msi");
    CProductSelectionPage *page = makePage(road, specs);
    road.showAt(CProductPage::ProductSelectionPageId);
    // The page still counts as complete; the refusal comes only when Next is pressed.
    QVERIFY(page->isComplete());

    ModalResponder responder;
    QString text;
    // The responder inspects the first QMessageBox and then closes it with Ok. The lambda captures
    // by reference so text can be compared after next returns.
    responder.expect(QStringLiteral("QMessageBox"), {ModalResponder::inspect([&](QWidget *dialog) {
                                                         auto *box = qobject_cast<QMessageBox *>(dialog);
                                                         text = box->text();
                                                         QCOMPARE(box->icon(), QMessageBox::Critical);
                                                         QCOMPARE(box->windowTitle(), road.wizard->windowTitle());
                                                     }),
                                                     ModalResponder::clickStandard(QDialogButtonBox::Ok)});
    road.wizard->next();
    // Exactly one dialog appeared.
    QCOMPARE(responder.answeredCount(), 1);
    QCOMPARE(text, QStringLiteral("You require an Internet connection to install the selected Zelto software. Ensure "
                                  "that you're connected to the Internet before you continue the installation."));
    // The refusal keeps the wizard on the selection page.
    QCOMPARE(road.wizard->currentId(), int(CProductPage::ProductSelectionPageId));
    // No product was asked for its own check.
    QVERIFY(static_cast<RoadProduct *>(road.wizard->findProduct(QStringLiteral("Ink")))->preChecks.isEmpty());
}

void SelectionPageTest::webInstallCaptions()
{
    RoadWizard road;
    QList<RoadProductTraits> specs = suite({QStringLiteral("Plumet")}, {}, false);
    // Every product becomes a main product without a local package, which leads the wizard to
    // report a web install.
    for (RoadProductTraits &traits : specs) {
        traits.mainProduct = true;
        traits.packagePresent = false;
        traits.downloadUrl = QStringLiteral("https://downloads.quorvane.example/") + traits.id + QStringLiteral(".msi");
    }
    CProductSelectionPage *page = makePage(road, specs);
    road.wizard->startInstallWizard();
    // QTRY_VERIFY keeps the event loop running until the wizard shows or its timeout ends.
    QTRY_VERIFY(road.wizard->isVisible());
    QVERIFY(road.wizard->isWebInstall());
    // One next from the first page must land on the selection page.
    road.wizard->next();
    QCOMPARE(road.wizard->currentId(), int(CProductPage::ProductSelectionPageId));

    // Under a web install the captions drop the asterisk and the notes drop their leading "* ".
    QCOMPARE(page->activityBox()->caption()->text(), QStringLiteral("&Fendolin"));
    QCOMPARE(page->galleryBox()->caption()->text(), QStringLiteral("B&ruvo"));
    QCOMPARE(page->downloadNote()->text(),
             QStringLiteral("Download and installation of these items requires an Internet connection."));
    QCOMPARE(page->offlineNote()->text(),
             QStringLiteral("Your computer must be connected to the Internet to download and install these items."));
    QVERIFY(page->downloadNote()->isVisible());
    QVERIFY(saveScreenshot(road.wizard.get(), QStringLiteral("selectionpage-webinstall")));
}

void SelectionPageTest::nextDisabledWithNothingChosen()
{
    RoadWizard road;
    // An empty selection list leaves every box clear.
    CProductSelectionPage *page = makePage(road, suite({}));
    road.showAt(CProductPage::ProductSelectionPageId);
    QAbstractButton *next = road.wizard->button(QWizard::NextButton);
    // With nothing chosen the page is incomplete, and the wizard disables Next.
    QVERIFY(!page->isComplete());
    QVERIFY(!next->isEnabled());

    QAbstractButton *ink = indicator(page, QStringLiteral("Ink"));
    QTest::mouseClick(ink, Qt::LeftButton, Qt::NoModifier, ink->rect().center());
    QVERIFY(page->isComplete());
    QVERIFY(next->isEnabled());
    // Clearing the only ticked box disables Next again.
    QTest::mouseClick(ink, Qt::LeftButton, Qt::NoModifier, ink->rect().center());
    QVERIFY(!next->isEnabled());
}

void SelectionPageTest::downgradeQuestionOnce()
{
    RoadWizard road;
    QList<RoadProductTraits> specs = suite({QStringLiteral("Ink")});
    // specs[0] is Plumet, marked as having a newer version installed.
    specs[0].newerInstalled = true;
    CProductSelectionPage *page = makePage(road, specs);
    // The page knows about the newer version as soon as it is built, before being shown.
    QVERIFY(!page->noNewerVersionInstalled());
    road.showAt(CProductPage::ProductSelectionPageId);
    // A newer authoring product keeps the content from being chosen.
    QVERIFY(!indicator(page, QStringLiteral("ZHQ"))->parentWidget()->isEnabled());

    const QString question = QStringLiteral(
        "A newer version of this software is on your computer. Installing components from an older installation "
        "package is not recommended and could lead to compatibility issues. Do you want to continue?");
    ModalResponder responder;
    QString text;
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
    // Reused for both dialogs. It records the text and default button of the latest dialog and
    // checks its title.
    const auto look = ModalResponder::inspect([&](QWidget *dialog) {
        auto *box = qobject_cast<QMessageBox *>(dialog);
        text = box->text();
        defaultButton = box->standardButton(box->defaultButton());
        QCOMPARE(box->windowTitle(), QStringLiteral("Zelto Mellary 17.1"));
    });
    responder.expect(QStringLiteral("QMessageBox"), {look, ModalResponder::clickStandard(QDialogButtonBox::No)});
    road.wizard->next();
    QCOMPARE(responder.answeredCount(), 1);
    QCOMPARE(text, question);
    // No is the default button, so pressing Enter declines.
    QCOMPARE(defaultButton, QMessageBox::No);
    QCOMPARE(road.wizard->currentId(), int(CProductPage::ProductSelectionPageId));
    // Declining keeps the page, and no DOWNGRADE_WARNING field is registered.
    QVERIFY(!road.wizard->hasField(QStringLiteral("DOWNGRADE_WARNING")));

    responder.expect(QStringLiteral("QMessageBox"), {look, ModalResponder::clickStandard(QDialogButtonBox::Yes)});
    road.wizard->next();
    QCOMPARE(responder.answeredCount(), 2);
    // Accepting moves on to the installer page and registers the field.
    QCOMPARE(road.wizard->currentId(), int(CProductPage::InstallerPageId));
    QVERIFY(road.wizard->hasField(QStringLiteral("DOWNGRADE_WARNING")));

    // Going back and forward again must not ask a second time. The answer count stays at 2 and no
    // unforeseen dialog appeared.
    road.wizard->back();
    road.wizard->next();
    QCOMPARE(road.wizard->currentId(), int(CProductPage::InstallerPageId));
    QCOMPARE(responder.answeredCount(), 2);
    QVERIFY(responder.unexpected().isEmpty());
}

void SelectionPageTest::failedPreInstallCheckKeepsThePage()
{
    RoadWizard road;
    QList<RoadProductTraits> specs = suite({QStringLiteral("Plumet"), QStringLiteral("Drivers"), QStringLiteral("Ink")});
    // specs[1] is Drivers, whose check will refuse.
    specs[1].preCheckPasses = false;
    makePage(road, specs);
    road.showAt(CProductPage::ProductSelectionPageId);
    road.wizard->next();
    QCOMPARE(road.wizard->currentId(), int(CProductPage::ProductSelectionPageId));
    auto checks = [&](const QString &id) {
        // preChecks records the argument of each pre-install check call made on that product.
        return static_cast<RoadProduct *>(road.wizard->findProduct(id))->preChecks;
    };
    // In list order, not quiet, up to the first refusal.
    QCOMPARE(checks(QStringLiteral("Plumet")), QList<bool>{false});
    QCOMPARE(checks(QStringLiteral("Drivers")), QList<bool>{false});
    QVERIFY(checks(QStringLiteral("Ink")).isEmpty());
}

void SelectionPageTest::installedContentIsPartiallyChecked()
{
    RoadWizard road;
    CProductSelectionPage *page =
        makePage(road, suite({QStringLiteral("Plumet")}, {QStringLiteral("ZHQ"), QStringLiteral("ZXW")}, false));
    road.showAt(CProductPage::ProductSelectionPageId);
    for (const QString &id : {QStringLiteral("ZHQ"), QStringLiteral("ZXW")}) {
        auto *box = qobject_cast<QCheckBox *>(indicator(page, id));
        // Installed content uses a tristate box shown partially checked, disabled and with no
        // field.
        QVERIFY(box->isTristate());
        QCOMPARE(box->checkState(), Qt::PartiallyChecked);
        QVERIFY(!box->parentWidget()->isEnabled());
        QVERIFY(!road.wizard->getRegisteredFields().contains(FieldOf.value(id)));
    }
    // No asterisk: nothing is to be downloaded for them.
    QCOMPARE(page->activityBox()->caption()->text(), QStringLiteral("&Fendolin"));
    QCOMPARE(page->galleryBox()->caption()->text(), QStringLiteral("B&ruvo"));
    // Clearing the authoring box leaves them as they are.
    QAbstractButton *plumet = indicator(page, QStringLiteral("Plumet"));
    // This click clears Plumet, which was checked, and must not touch the partially checked
    // content.
    QTest::mouseClick(plumet, Qt::LeftButton, Qt::NoModifier, plumet->rect().center());
    QCOMPARE(qobject_cast<QCheckBox *>(indicator(page, QStringLiteral("ZHQ")))->checkState(), Qt::PartiallyChecked);
    QVERIFY(saveScreenshot(road.wizard.get(), QStringLiteral("selectionpage-installed-content")));
}

void SelectionPageTest::contentPresentThroughLessonAuthoring_data()
{
    // Ids given a manifest file, a preference entry and an update file.
    QTest::addColumn<QStringList>("registered");   // team content with its manifest and update file
    // Ids given a manifest and a preference entry but no update file.
    QTest::addColumn<QStringList>("manifestOnly"); // team content without the update file
    // Ids whose content product is marked installed.
    QTest::addColumn<QStringList>("installed");    // the content product itself is installed (another build)
    // Ids expected checked and disabled.
    QTest::addColumn<QStringList>("presentIds");   // boxes checked and disabled

    QTest::newRow("nothing registered") << QStringList() << QStringList() << QStringList() << QStringList();
    QTest::newRow("activities") << QStringList{"ZHQ"} << QStringList() << QStringList() << QStringList{"ZHQ"};
    QTest::newRow("gallery") << QStringList{"ZXW"} << QStringList() << QStringList() << QStringList{"ZXW"};
    QTest::newRow("both") << QStringList{"ZHQ", "ZXW"} << QStringList() << QStringList()
                          << QStringList{"ZHQ", "ZXW"};
    QTest::newRow("manifest without update file") << QStringList() << QStringList{"ZHQ", "ZXW"} << QStringList()
                                                  << QStringList();
    // ZXW's product is installed, so only ZHQ counts as present through team content.
    QTest::newRow("registered, product installed") << QStringList{"ZHQ", "ZXW"} << QStringList() << QStringList{"ZXW"}
                                                   << QStringList{"ZHQ"};
}

// Content that an earlier team installation of the lesson-authoring product brought is there
// already: its box is checked and cannot be cleared.
void SelectionPageTest::contentPresentThroughLessonAuthoring()
{
    QFETCH(QStringList, registered);
    QFETCH(QStringList, manifestOnly);
    QFETCH(QStringList, installed);
    QFETCH(QStringList, presentIds);

    // The preference entry is written for every listed id. The update file is therefore the only
    // difference between registered and manifest-only ids.
    for (const QString &id : registered + manifestOnly) {
        const QString folder = QStringLiteral("drive/ProgramData/Team Content/") + id;
        m_machine->writeFile(folder + QStringLiteral("/imsmanifest.xml"), "<manifest/>");
        if (registered.contains(id))
            m_machine->writeFile(folder + QStringLiteral("/Uninstall/updateinfo.xml"), "<update/>");
        // The preference write must succeed, or the case would test nothing.
        QVERIFY(Preference::GetPreference(3)->SetString(
            (QStringLiteral("SOFTWARE\\Quorvane\\Gallery\\TeamContent\\") + id).toStdWString(), L"ImsManifestXml",
            (QStringLiteral("C:\\ProgramData\\Team Content\\") + id + QStringLiteral("\\imsmanifest.xml"))
                .toStdWString()));
    }

    RoadWizard road;
    QList<RoadProductTraits> specs = suite({QStringLiteral("Plumet")});
    for (RoadProductTraits &traits : specs)
        traits.installed = installed.contains(traits.id);
    CProductSelectionPage *page = makePage(road, specs);
    road.showAt(CProductPage::ProductSelectionPageId);

    for (const QString &id : {QStringLiteral("ZHQ"), QStringLiteral("ZXW")}) {
        auto *box = qobject_cast<QCheckBox *>(indicator(page, id));
        const bool present = presentIds.contains(id);
        QCOMPARE(box->checkState(), present ? Qt::Checked : Qt::Unchecked);
        // A present box is checked and disabled; an absent one stays clear and enabled.
        QCOMPARE(box->parentWidget()->isEnabled(), !present);
        // The box stays bound: the field and the product follow it.
        QCOMPARE(road.wizard->getField(FieldOf.value(id)).toBool(), present);
        QCOMPARE(selectedIds(road.wizard.get()).contains(id), present);
    }
    // Only the "both" row has two present ids, so only it saves a screenshot.
    if (presentIds.size() == 2)
        QVERIFY(saveScreenshot(road.wizard.get(), QStringLiteral("selectionpage-team-content")));
}

void SelectionPageTest::productToPutBackShowsSelected_data()
{
    QTest::addColumn<bool>("uninstallMode");
    QTest::addColumn<QStringList>("checked");

    // Install mode keeps Ink ticked from the record. Uninstall mode leaves only the suite's
    // Plumet.
    QTest::newRow("a run that installs puts Drillo back") << false << QStringList{"Plumet", "Ink"};
    QTest::newRow("a run that removes products does not") << true << QStringList{"Plumet"};
}

// An earlier run removed Drillo to install it again and did not: the run that puts it back
// shows its box ticked from the start, and no other box takes it away; a run that removes
// products leaves it unticked, as the administrator chose.
void SelectionPageTest::productToPutBackShowsSelected()
{
    QFETCH(bool, uninstallMode);
    QFETCH(QStringList, checked);

    // The record is written before the wizard is built, so the page sees it at construction.
    QVERIFY(ReinstallRecord::add(QStringLiteral("Ink"), QStringLiteral("Drillo")));
    RoadWizard road;
    // Set before makePage so the page is built in the intended mode.
    road.wizard->setUninstallMode(uninstallMode);
    CProductSelectionPage *page = makePage(road, suite({QStringLiteral("Plumet")}));
    road.showAt(CProductPage::ProductSelectionPageId);

    QCOMPARE(checkedIds(page), checked);
    QCOMPARE(selectedIds(road.wizard.get()), checked);
    QCOMPARE(road.wizard->getField(QStringLiteral("INSTALL_INK")).toBool(), !uninstallMode);
    // In install mode the box is disabled so it cannot be cleared; in uninstall mode it stays
    // enabled.
    QCOMPARE(page->inkBox()->isEnabled(), uninstallMode);

    // The drivers' box, checked and cleared again, takes the ink along only where it is not
    // put back.
    QAbstractButton *drivers = indicator(page, QStringLiteral("Drivers"));
    // Checking Drivers brings Ink and clearing Drivers clears it again. The put-back Ink must stay
    // ticked through both clicks, while in uninstall mode it returns to clear.
    for (int click = 0; click < 2; ++click)
        QTest::mouseClick(drivers, Qt::LeftButton, Qt::NoModifier, drivers->rect().center());
    QCOMPARE(checkedIds(page), checked);
    QCOMPARE(selectedIds(road.wizard.get()), checked);
    // The record is not removed by merely showing the page or clicking boxes.
    QVERIFY(ReinstallRecord::contains(QStringLiteral("Ink")));
}

void SelectionPageTest::screenshots_data()
{
    // Adds one row per language under a language column.
    RoadLanguage::addRows();
}

void SelectionPageTest::screenshots()
{
    QFETCH(QString, language);
    // Kept alive for the whole test so the loaded translation applies while the page is built and
    // shown.
    RoadLanguage translation(language);
    RoadWizard road;
    CProductSelectionPage *page =
        makePage(road, suite({QStringLiteral("Plumet"), QStringLiteral("ZHQ"), QStringLiteral("Ink")}, {}, false));
    // Applies the current language's layout direction before showing, so right-to-left languages
    // lay out mirrored.
    LayoutDirection::apply(road.wizard.get());
    road.showAt(CProductPage::ProductSelectionPageId);
    QVERIFY(saveScreenshot(road.wizard.get(), QStringLiteral("selectionpage-") + language));
    if (language == QLatin1String("he"))
        QVERIFY(page->plumetBox()->caption()->alignment() & Qt::AlignRight);
    if (language == QLatin1String("de"))
        QCOMPARE(page->title(), QStringLiteral("Produkte auswählen"));
}

// Generates main, which runs the test class. The moc include is needed because the Q_OBJECT class
// is declared in this source file.
QTEST_MAIN(SelectionPageTest)
#include "tst_selectionpage.moc"
