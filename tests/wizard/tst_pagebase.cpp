/*
 * Checks how the wizard's pages decide whether they are needed, how page fields and back
 * navigation behave, how the installer page rotates its title pairs, and how help links are built
 * from a product's help properties. The product flags that need rules read are built as
 * ProductState values with small copy-and-change helpers, and addProducts turns them into
 * PageTestProduct objects. Pages are RulePage objects laid out in AllPageIds order. Payload help
 * files come from a program written by writeProgramWithPayload and read through the CSelfExtract
 * instance. init gives each test function a fresh TestMachine and temporary folder, and cleanup
 * drops any CSelfExtract instance a test created.
 */
#include "app/corrimand.h"
#include "install/selfextract.h"
#include "platform/windowspath.h"
#include "products/baseproduct.h"
#include "tests/support/openedurls.h"
#include "tests/support/screenshots.h"
#include "tests/support/testmachine.h"
#include "tests/support/testproductcontext.h"
#include "tests/wizard/rulepage.h"
#include "wizard/pageneedrules.h"
#include "wizard/productpage.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QDesktopServices>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>
#include <QtTest>

using Platform::WindowsPath;

namespace {

// The state a page's need rule reads of one product.
struct ProductState
{
    QString id;
    // Defaults describe a product that is listed, available, selected and not installed; each
    // helper below changes one field on a copy.
    bool available = true;
    bool selected = true;
    bool installed = false;
    bool upgradable = false;
    bool notListed = false;
};

// Only the id is set, so every flag keeps its default.
ProductState product(const QString &id)
{
    ProductState state;
    state.id = id;
    return state;
}

// The helpers take the state by value and return the changed copy, so they nest, as in
// notListed(product(...)).
ProductState unselected(ProductState state)
{
    state.selected = false;
    return state;
}

ProductState unavailable(ProductState state)
{
    state.available = false;
    return state;
}

// installed is always set to true here; upgradable is taken from the argument.
ProductState installed(ProductState state, bool upgradable)
{
    state.installed = true;
    state.upgradable = upgradable;
    return state;
}

ProductState notListed(ProductState state)
{
    state.notListed = true;
    return state;
}

// A product whose detection results the test sets.
class PageTestProduct : public CBaseProduct
{
public:
    // The default source folder is a Windows path; the help-link tests map it with
    // WindowsPath::toLocal to find where payload files are extracted.
    PageTestProduct(const QString &id, IProductContext *wizard,
                    const QString &sourceFolder = QStringLiteral("C:\\Zelto Test\\Setup"))
        : CBaseProduct(sourceFolder, wizard)
    {
        setId(id);
    }

    // detect does nothing, so isInstalled and isUpgradable keep answering with the values the test
    // stored in the public fields.
    void detect() override {}
    bool isInstalled() override { return installed; }
    bool isUpgradable() override { return upgradable; }

    using CBaseProduct::setNotListed;

    // Public so that addProducts can copy them from a ProductState.
    bool installed = false;
    bool upgradable = false;
};

// Page ids in the order the pages are made; the needRules loop pairs page i with AllPageIds.at(i),
// and the expected lists in the data rows are written as these ids.
const QList<int> AllPageIds = {CProductPage::IntroPageId,          CProductPage::InstallDirPageId,
                               CProductPage::ProductSelectionPageId, CProductPage::StartupOptionsPageId,
                               CProductPage::HWRPageId,             CProductPage::InstallConfirmPageId,
                               CProductPage::InstallerPageId};

// A program file carrying the files as its payload (a marker section, then the payload).
QString writeProgramWithPayload(const QString &folder, const QMap<QString, QByteArray> &files)
{
    // The program file is filler, then the marker section, then filler again; CSelfExtract then
    // builds the withpayload file from it and from the payload folder, and that file's path is
    // returned. Any failed write or build returns an empty string, which each caller checks.
    const QByteArray filler(3000, 'p');
    const QByteArray section = QByteArrayLiteral("ZELTOKey") + QByteArray(1, '\x6E') + QByteArray(101, '\0');
    const QString program = folder + QStringLiteral("/program");
    QFile image(program);
    if (!image.open(QIODevice::WriteOnly) || image.write(filler + section + filler) < 0)
        return QString();
    image.close();
    // Each key is a path relative to payload/, so a key with slashes has its folders created
    // first.
    for (auto it = files.begin(); it != files.end(); ++it) {
        const QString path = folder + QStringLiteral("/payload/") + it.key();
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(it.value()) != it.value().size())
            return QString();
    }
    const QString output = folder + QStringLiteral("/withpayload");
    CSelfExtract writer(program);
    if (!writer.compress({CSelfExtract::PayloadSource(QFileInfo(folder + QStringLiteral("/payload")))}, output))
        return QString();
    return output;
}

// Every file below folder with its size, to show that nothing was written.
QStringList snapshot(const QString &folder)
{
    // Lists every file and folder, hidden ones included, as its relative path and size, sorted so
    // two snapshots of the same tree compare equal.
    QStringList entries;
    QDirIterator it(folder, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        entries << QDir(folder).relativeFilePath(it.filePath()) + QLatin1Char(' ') + QString::number(it.fileInfo().size());
    }
    entries.sort();
    return entries;
}

} // namespace

// Registered so QTest data columns can hold a ProductState and a list of them.
Q_DECLARE_METATYPE(ProductState)
Q_DECLARE_METATYPE(QList<ProductState>)

class PageBaseTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void needRules_data();
    void needRules();
    void wizardSkipsPagesNotNeeded_data();
    void wizardSkipsPagesNotNeeded();
    void installDirPageNeedsShownRows_data();
    void installDirPageNeedsShownRows();

    void fieldsAreRegisteredWithTheWizard();
    void goingBackKeepsTheUsersValues();
    void initializeHidesCustomizeButton();

    void titleRotation_data();
    void titleRotation();
    void rotationSurvivesReplacedLists();
    void rotatingPageInTheWizard();

    void helpLinkFromProperties_data();
    void helpLinkFromProperties();
    void helpLinkWithoutSource();
    void webHelpLinkOpensThroughTheDesktop();
    void payloadHelpFileIsExtractedAndLinked_data();
    void payloadHelpFileIsExtractedAndLinked();
    void payloadHelpFileLinkedAgainAfterExtraction();
    void missingPayloadHelpFileGivesNoLink();
    void unsafeHelpFileNamesAreRefused_data();
    void unsafeHelpFileNamesAreRefused();

private:
    std::unique_ptr<CCorrimand> makeWizard(bool customWorkflow);
    QList<RulePage *> addRulePages(CCorrimand *wizard);
    void addProducts(CCorrimand *wizard, const QList<ProductState> &states);
    void setMachine(int osMajor, int osMinor, bool tabletPc);
    QString screenshotPath(const QString &name) const;
    // Activates the first link of label from the keyboard.
    static void activateLink(QLabel *label);

    // Made anew for every test function in init; the help-link tests snapshot its root before and
    // after to show what was written.
    std::unique_ptr<TestMachine> m_machine;
    // Temporary folder that serves as the wizard's directory and holds the payload programs;
    // replaced, and so removed, by the next init.
    std::unique_ptr<QTemporaryDir> m_dir;
};

void PageBaseTest::init()
{
    // The old machine goes first: it puts back the folder it found when it was made.
    m_machine.reset();
    m_machine = std::make_unique<TestMachine>();
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void PageBaseTest::cleanup()
{
    // The payload tests create the global CSelfExtract instance; destroying it here keeps one
    // test's payload from reaching the next.
    CSelfExtract::destroyInstance();
}

std::unique_ptr<CCorrimand> PageBaseTest::makeWizard(bool customWorkflow)
{
    // With the Customize button the workflow starts standard; the intro page turns it on.
    auto wizard = std::make_unique<CCorrimand>(QString(), QDir(m_dir->path()), QStringLiteral("en_US"), 5, false,
                                               false, true);
    // The workflow flag is set directly, so the need rules see the chosen workflow without going
    // through the intro page.
    wizard->setCustomWorkflow(customWorkflow);
    return wizard;
}

QList<RulePage *> PageBaseTest::addRulePages(CCorrimand *wizard)
{
    QList<RulePage *> pages;
    // One RulePage per id, in AllPageIds order, so the returned list lines up index by index with
    // AllPageIds.
    for (int id : AllPageIds) {
        auto *page = new RulePage(wizard, id);
        wizard->setPage(id, page);
        pages << page;
    }
    return pages;
}

void PageBaseTest::addProducts(CCorrimand *wizard, const QList<ProductState> &states)
{
    // Products are passed to addProduct in list order with a number that starts at 100 and drops
    // by one for each product.
    int point = 100;
    for (const ProductState &state : states) {
        auto *product = new PageTestProduct(state.id, wizard);
        product->setAvailableProduct(state.available);
        product->setInstallProduct(state.selected);
        product->installed = state.installed;
        product->upgradable = state.upgradable;
        product->setNotListed(state.notListed);
        wizard->addProduct(product, point--);
    }
}

void PageBaseTest::setMachine(int osMajor, int osMinor, bool tabletPc)
{
    QJsonObject facts;
    // Only the OS version and the tablet flag are set; the needRules rows vary these, for example
    // 6 and 1 with a tablet.
    facts.insert(QStringLiteral("osVersion"), TestMachine::osVersion(osMajor, osMinor));
    facts.insert(QStringLiteral("tabletPc"), tabletPc);
    m_machine->setFacts(facts);
}

QString PageBaseTest::screenshotPath(const QString &name) const
{
    return ::screenshotPath(QStringLiteral("pagebase-") + name + QStringLiteral(".png"));
}

void PageBaseTest::activateLink(QLabel *label)
{
    // With the label focused, Tab moves to its first link and Return opens it; the help labels
    // allow links to be reached from the keyboard.
    label->setFocus();
    QTest::keyClick(label, Qt::Key_Tab);
    QTest::keyClick(label, Qt::Key_Return);
}

// --- Need rules -------------------------------------------------------------------------

void PageBaseTest::needRules_data()
{
    QTest::addColumn<bool>("customWorkflow");
    QTest::addColumn<QList<ProductState>>("products");
    QTest::addColumn<int>("osMajor");
    QTest::addColumn<int>("osMinor");
    QTest::addColumn<bool>("tabletPc");
    QTest::addColumn<QList<int>>("neededIds");

    const ProductState bundle = notListed(product(QStringLiteral("EducationBundle")));
    const ProductState plumet = product(QStringLiteral("Plumet"));
    const ProductState drivers = product(QStringLiteral("Drivers"));
    const ProductState ink = product(QStringLiteral("Ink"));
    const ProductState hwr = notListed(product(QStringLiteral("HWR")));

    // The standard workflow gives ids 0 and 7 only, even with several listed products.
    QTest::newRow("standard workflow") << false << QList<ProductState>{bundle, plumet, drivers, hwr} << 10 << 0
                                       << false << QList<int>{0, 7};
    // With only the not-listed bundle, the custom workflow gives ids 2 and 6 as well; the rows
    // after it show which products add 1, 4 or 5.
    QTest::newRow("custom, only products that are not listed")
        << true << QList<ProductState>{bundle} << 10 << 0 << false << QList<int>{0, 2, 6, 7};
    // An available, selected lesson-authoring product adds 1 and 4; unselected it keeps 1 but not
    // 4; unavailable it adds neither.
    QTest::newRow("custom, lesson authoring goes")
        << true << QList<ProductState>{bundle, plumet} << 10 << 0 << false << QList<int>{0, 1, 2, 4, 6, 7};
    QTest::newRow("custom, lesson authoring available but not selected")
        << true << QList<ProductState>{bundle, unselected(plumet)} << 10 << 0 << false << QList<int>{0, 1, 2, 6, 7};
    QTest::newRow("custom, lesson authoring selected but unavailable")
        << true << QList<ProductState>{bundle, unavailable(plumet)} << 10 << 0 << false << QList<int>{0, 2, 6, 7};
    // Installed drivers count only when they are upgradable, and then they add 1 and 4 like a
    // product not yet installed.
    QTest::newRow("custom, drivers installed and not upgradable")
        << true << QList<ProductState>{bundle, installed(drivers, false)} << 10 << 0 << false
        << QList<int>{0, 2, 6, 7};
    QTest::newRow("custom, drivers installed and upgradable")
        << true << QList<ProductState>{bundle, installed(drivers, true)} << 10 << 0 << false
        << QList<int>{0, 1, 2, 4, 6, 7};
    // Ink adds 1. It adds 4 as well on the non-tablet row and on the 6.1 tablet row, but not on
    // the 6.2 or 10.0 tablet rows. Drivers selected next to tablet ink bring 4 back.
    QTest::newRow("custom, ink on a Windows 10 Tablet PC")
        << true << QList<ProductState>{bundle, ink} << 10 << 0 << true << QList<int>{0, 1, 2, 6, 7};
    QTest::newRow("custom, ink on a Windows 8 Tablet PC")
        << true << QList<ProductState>{bundle, ink} << 6 << 2 << true << QList<int>{0, 1, 2, 6, 7};
    QTest::newRow("custom, ink on a Windows 7 Tablet PC")
        << true << QList<ProductState>{bundle, ink} << 6 << 1 << true << QList<int>{0, 1, 2, 4, 6, 7};
    QTest::newRow("custom, ink on a Windows 10 PC")
        << true << QList<ProductState>{bundle, ink} << 10 << 0 << false << QList<int>{0, 1, 2, 4, 6, 7};
    QTest::newRow("custom, ink on a tablet and drivers")
        << true << QList<ProductState>{bundle, ink, drivers} << 10 << 0 << true << QList<int>{0, 1, 2, 4, 6, 7};
    // Not-listed handwriting adds 5 while it is available, even when unselected; unavailable, it
    // adds nothing.
    QTest::newRow("custom, handwriting available but not selected")
        << true << QList<ProductState>{bundle, unselected(hwr)} << 10 << 0 << false << QList<int>{0, 2, 5, 6, 7};
    QTest::newRow("custom, handwriting unavailable")
        << true << QList<ProductState>{bundle, unavailable(hwr)} << 10 << 0 << false << QList<int>{0, 2, 6, 7};
    // With every product selected, every id in the rows above is needed.
    QTest::newRow("custom, everything") << true << QList<ProductState>{bundle, plumet, drivers, ink, hwr} << 10 << 0
                                        << false << QList<int>{0, 1, 2, 4, 5, 6, 7};
}

void PageBaseTest::needRules()
{
    QFETCH(bool, customWorkflow);
    QFETCH(QList<ProductState>, products);
    QFETCH(int, osMajor);
    QFETCH(int, osMinor);
    QFETCH(bool, tabletPc);
    QFETCH(QList<int>, neededIds);

    setMachine(osMajor, osMinor, tabletPc);
    std::unique_ptr<CCorrimand> wizard = makeWizard(customWorkflow);
    addProducts(wizard.get(), products);
    const QList<RulePage *> pages = addRulePages(wizard.get());

    QList<int> needed;
    // Asks each page directly whether it is needed, in AllPageIds order, and keeps the ids of the
    // pages that are; wizardSkipsPagesNotNeeded checks the same rows by real navigation.
    for (int i = 0; i < pages.size(); ++i) {
        if (pages.at(i)->isPageNeeded())
            needed << AllPageIds.at(i);
    }
    QCOMPARE(needed, neededIds);
}

void PageBaseTest::wizardSkipsPagesNotNeeded_data()
{
    // Same rows as needRules: the pages the wizard visits must be exactly the needed ones, in
    // order.
    needRules_data();
}

void PageBaseTest::wizardSkipsPagesNotNeeded()
{
    QFETCH(bool, customWorkflow);
    QFETCH(QList<ProductState>, products);
    QFETCH(int, osMajor);
    QFETCH(int, osMinor);
    QFETCH(bool, tabletPc);
    QFETCH(QList<int>, neededIds);

    setMachine(osMajor, osMinor, tabletPc);
    std::unique_ptr<CCorrimand> wizard = makeWizard(customWorkflow);
    addProducts(wizard.get(), products);
    addRulePages(wizard.get());

    // restart lands on the first needed page, and next is followed while nextId is not -1; with
    // only seven pages, the cap of 10 stops a navigation cycle from hanging the test.
    wizard->restart();
    QList<int> visited{wizard->currentId()};
    while (wizard->nextId() != -1 && visited.size() < 10) {
        wizard->next();
        visited << wizard->currentId();
    }
    QCOMPARE(visited, neededIds);
}

void PageBaseTest::installDirPageNeedsShownRows_data()
{
    QTest::addColumn<int>("groupCount");
    QTest::addColumn<int>("shownGroupCount");
    QTest::addColumn<bool>("needed");

    // The page is needed only when at least one row is shown; rows that are all hidden, or no rows
    // at all, mean it is not.
    QTest::newRow("one row shown") << 1 << 1 << true;
    QTest::newRow("row not shown") << 1 << 0 << false;
    QTest::newRow("no rows") << 0 << 0 << false;
}

void PageBaseTest::installDirPageNeedsShownRows()
{
    QFETCH(int, groupCount);
    QFETCH(int, shownGroupCount);
    QFETCH(bool, needed);

    std::unique_ptr<CCorrimand> wizard = makeWizard(true);
    addProducts(wizard.get(), {product(QStringLiteral("Plumet"))});
    // The rules are asked directly with the row counts, so no page is built for this check.
    const PageNeedRules rules(wizard.get());
    QCOMPARE(rules.isInstallDirPageNeeded(groupCount, shownGroupCount), needed);
}

// --- Fields and navigation ----------------------------------------------------------------

void PageBaseTest::fieldsAreRegisteredWithTheWizard()
{
    std::unique_ptr<CCorrimand> wizard = makeWizard(true);
    auto *page = new RulePage(wizard.get(), CProductPage::ProductSelectionPageId);
    auto *folder = new QLineEdit(QStringLiteral("C:\\Program Files (x86)\\Zelto"), page);
    auto *menu = new QCheckBox(page);
    page->registerField(QStringLiteral("EDBUNDLE_INSTALLDIR"), folder);
    page->registerField(QStringLiteral("LAUNCH_SYSTEM_MENU"), menu);
    wizard->setPage(CProductPage::ProductSelectionPageId, page);

    // Registering on a page that is in the wizard makes the names appear among the wizard's
    // registered fields and readable from the page.
    QVERIFY(wizard->getRegisteredFields().contains(QStringLiteral("EDBUNDLE_INSTALLDIR")));
    QVERIFY(wizard->getRegisteredFields().contains(QStringLiteral("LAUNCH_SYSTEM_MENU")));
    QCOMPARE(page->getField(QStringLiteral("EDBUNDLE_INSTALLDIR")).toString(),
             QStringLiteral("C:\\Program Files (x86)\\Zelto"));
    menu->setChecked(true);
    // A checkbox field reads back as a bool QVariant.
    QCOMPARE(page->getField(QStringLiteral("LAUNCH_SYSTEM_MENU")), QVariant(true));
    // The wizard's setField reaches the widget because the name is registered.
    wizard->setField(QStringLiteral("EDBUNDLE_INSTALLDIR"), QStringLiteral("D:\\Apps\\Zelto"));
    QCOMPARE(folder->text(), QStringLiteral("D:\\Apps\\Zelto"));
    // Names nobody registered are the wizard's properties.
    QVERIFY(!page->getField(QStringLiteral("NOT_A_FIELD")).isValid());
}

void PageBaseTest::goingBackKeepsTheUsersValues()
{
    std::unique_ptr<CCorrimand> wizard = makeWizard(true);
    // Three pages: intro, product selection with two fields, and installer; the edits made on the
    // selection page must survive going back and forward again.
    wizard->setPage(CProductPage::IntroPageId, new RulePage(wizard.get(), CProductPage::IntroPageId));
    auto *page = new RulePage(wizard.get(), CProductPage::ProductSelectionPageId);
    auto *folder = new QLineEdit(QStringLiteral("C:\\Program Files (x86)\\Zelto"), page);
    auto *menu = new QCheckBox(page);
    menu->setChecked(true);
    page->registerField(QStringLiteral("EDBUNDLE_INSTALLDIR"), folder);
    page->registerField(QStringLiteral("LAUNCH_SYSTEM_MENU"), menu);
    wizard->setPage(CProductPage::ProductSelectionPageId, page);
    wizard->setPage(CProductPage::InstallerPageId, new RulePage(wizard.get(), CProductPage::InstallerPageId));

    wizard->restart();
    wizard->next();
    QCOMPARE(wizard->currentId(), int(CProductPage::ProductSelectionPageId));
    folder->setText(QStringLiteral("D:\\Apps"));
    menu->setChecked(false);

    wizard->back();
    QCOMPARE(wizard->currentId(), int(CProductPage::IntroPageId));
    // Neither going back nor coming forward resets the widgets, and the wizard's own fields report
    // the edited values.
    QCOMPARE(folder->text(), QStringLiteral("D:\\Apps"));
    wizard->next();
    QCOMPARE(wizard->currentId(), int(CProductPage::ProductSelectionPageId));
    QCOMPARE(folder->text(), QStringLiteral("D:\\Apps"));
    QVERIFY(!menu->isChecked());
    QCOMPARE(wizard->getField(QStringLiteral("EDBUNDLE_INSTALLDIR")).toString(), QStringLiteral("D:\\Apps"));
    QCOMPARE(wizard->getField(QStringLiteral("LAUNCH_SYSTEM_MENU")), QVariant(false));
}

void PageBaseTest::initializeHidesCustomizeButton()
{
    std::unique_ptr<CCorrimand> wizard = makeWizard(false);
    auto *page = new RulePage(wizard.get(), CProductPage::InstallDirPageId);
    wizard->setPage(CProductPage::InstallDirPageId, page);
    QAbstractButton *customize = wizard->button(QWizard::CustomButton1);
    // The Customize button is made visible first, so the check after initializePage shows that it
    // was hidden.
    customize->setVisible(true);
    QVERIFY(!customize->isHidden());

    page->initializePage();
    QVERIFY(customize->isHidden());
    // A page without title lists does not rotate once initialised.
    QVERIFY(!page->isRotating());
}

// --- Title rotation -----------------------------------------------------------------------

void PageBaseTest::titleRotation_data()
{
    QTest::addColumn<QStringList>("titles");
    QTest::addColumn<QStringList>("subTitles");
    QTest::addColumn<QStringList>("shownTitles");
    QTest::addColumn<QStringList>("shownSubTitles");

    const QString own = QStringLiteral("Installing");
    const QString ownSub = QStringLiteral("Please wait.");
    // Rotation needs title and subtitle lists that are both non-empty and equal in length;
    // otherwise four ticks keep the page's own title and subtitle.
    QTest::newRow("no lists") << QStringList() << QStringList() << QStringList{own, own, own, own}
                              << QStringList{ownSub, ownSub, ownSub, ownSub};
    QTest::newRow("unequal lists") << QStringList{"T1", "T2"} << QStringList{"S1"} << QStringList{own, own, own, own}
                                   << QStringList{ownSub, ownSub, ownSub, ownSub};
    // Three pairs show T1, T2, T3 and then wrap back to T1 on the fourth tick; a single pair just
    // repeats.
    QTest::newRow("three pairs") << QStringList{"T1", "T2", "T3"} << QStringList{"S1", "S2", "S3"}
                                 << QStringList{"T1", "T2", "T3", "T1"} << QStringList{"S1", "S2", "S3", "S1"};
    QTest::newRow("one pair") << QStringList{"T1"} << QStringList{"S1"} << QStringList{"T1", "T1", "T1", "T1"}
                              << QStringList{"S1", "S1", "S1", "S1"};
}

void PageBaseTest::titleRotation()
{
    QFETCH(QStringList, titles);
    QFETCH(QStringList, subTitles);
    QFETCH(QStringList, shownTitles);
    QFETCH(QStringList, shownSubTitles);

    std::unique_ptr<CCorrimand> wizard = makeWizard(false);
    auto *page = new RulePage(wizard.get(), CProductPage::InstallerPageId);
    page->setTitle(QStringLiteral("Installing"));
    page->setSubTitle(QStringLiteral("Please wait."));
    page->setTitleList(titles);
    page->setSubTitleList(subTitles);
    wizard->setPage(CProductPage::InstallerPageId, page);
    // A link label elsewhere in the wizard: whether it opens external links follows whether the
    // page rotates.
    auto *otherLabel = new QLabel(QStringLiteral("<a href='https://support.quorvane.example'>support</a>"), wizard.get());

    // The same rule the data rows encode: non-empty lists of equal size.
    const bool rotates = !titles.isEmpty() && titles.size() == subTitles.size();
    // The page's timer is found as its child and stays idle until initializePage runs.
    auto *timer = page->findChild<QTimer *>();
    QVERIFY(timer);
    QVERIFY(!timer->isActive());
    page->initializePage();
    QCOMPARE(page->isRotating(), rotates);
    // The interval is 10000 ms and the timer repeats, whether or not the page rotates.
    QCOMPARE(timer->interval(), 10000);
    QVERIFY(!timer->isSingleShot());
    // The first pair comes ten seconds after the page is initialised.
    QCOMPARE(page->title(), QStringLiteral("Installing"));
    if (rotates)
        QVERIFY(timer->remainingTime() > 9000);
    QCOMPARE(otherLabel->openExternalLinks(), rotates);

    QStringList seenTitles;
    QStringList seenSubTitles;
    for (int step = 0; step < 4; ++step) {
        // Ticks are driven by calling the slot directly, so no real ten seconds pass.
        page->onTimerTimeout();
        seenTitles << page->title();
        seenSubTitles << page->subTitle();
    }
    QCOMPARE(seenTitles, shownTitles);
    QCOMPARE(seenSubTitles, shownSubTitles);
}

void PageBaseTest::rotationSurvivesReplacedLists()
{
    std::unique_ptr<CCorrimand> wizard = makeWizard(false);
    auto *page = new RulePage(wizard.get(), CProductPage::InstallerPageId);
    page->setTitleList({"T1", "T2", "T3"});
    page->setSubTitleList({"S1", "S2", "S3"});
    wizard->setPage(CProductPage::InstallerPageId, page);
    page->initializePage();
    // Three ticks leave the rotation on the third pair, a position past the end of the one-item
    // lists set next.
    page->onTimerTimeout();
    page->onTimerTimeout();
    page->onTimerTimeout();

    // Shorter lists while the rotation runs: it goes on within them.
    page->setTitleList({"A"});
    page->setSubTitleList({"B"});
    page->onTimerTimeout();
    QCOMPARE(page->title(), QStringLiteral("A"));
    QCOMPARE(page->subTitle(), QStringLiteral("B"));
    // Emptied lists leave the last pair in place.
    page->setTitleList({});
    page->setSubTitleList({});
    page->onTimerTimeout();
    QCOMPARE(page->title(), QStringLiteral("A"));
}

void PageBaseTest::rotatingPageInTheWizard()
{
    std::unique_ptr<CCorrimand> wizard = makeWizard(false);
    auto *intro = new RulePage(wizard.get(), CProductPage::IntroPageId);
    intro->setSubTitle(QStringLiteral("Welcome"));
    wizard->setPage(CProductPage::IntroPageId, intro);
    auto *page = new RulePage(wizard.get(), CProductPage::InstallerPageId);
    page->setTitle(QStringLiteral("Installing"));
    page->setSubTitle(QStringLiteral(" "));
    const QString link = QStringLiteral("Learn about our maintenance plan:<br/><a href='https://www.quorvane.example/"
                                        "advantage'>www.quorvane.example/advantage</a>");
    // Both titles are the same, so only the subtitles tell the pairs apart; the first subtitle
    // holds a link.
    page->setTitleList({QStringLiteral("While you're waiting..."), QStringLiteral("While you're waiting...")});
    page->setSubTitleList({link, QStringLiteral("Second text")});
    wizard->setPage(CProductPage::InstallerPageId, page);
    wizard->resize(590, 450);
    // The window must really be shown for the header labels to be visible and for the screenshot
    // to be taken.
    wizard->show();
    QVERIFY(QTest::qWaitForWindowExposed(wizard.get()));
    // The installer page does not rotate until navigation initialises it.
    QVERIFY(!page->isRotating());

    wizard->next();
    QCOMPARE(wizard->currentId(), int(CProductPage::InstallerPageId));
    // Reaching the page with next initialises it and starts the rotation.
    QVERIFY(page->isRotating());
    page->onTimerTimeout();
    // processEvents lets the header update to the new pair before its labels are read.
    QCoreApplication::processEvents();
    // The wizard's header shows the pair, and its labels open their links.
    bool headerShowsLink = false;
    const QList<QLabel *> labels = wizard->findChildren<QLabel *>();
    QVERIFY(!labels.isEmpty());
    for (QLabel *label : labels) {
        // Every QLabel in the wizard, not only the header's, must open external links while the
        // page rotates.
        QVERIFY(label->openExternalLinks());
        if (label->isVisible() && label->text() == link)
            headerShowsLink = true;
    }
    QVERIFY(headerShowsLink);
    // The grab is saved as pagebase-rotating-help-title.png in the screenshots folder.
    QVERIFY(wizard->grab().save(screenshotPath(QStringLiteral("rotating-help-title"))));
}

// --- Help links ---------------------------------------------------------------------------

void PageBaseTest::helpLinkFromProperties_data()
{
    QTest::addColumn<QVariant>("url");
    QTest::addColumn<QVariant>("text");
    QTest::addColumn<bool>("labelMade");
    QTest::addColumn<QString>("labelText");

    // No url, or an empty one, gives no label, even when a text is set.
    QTest::newRow("no url property") << QVariant() << QVariant(QStringLiteral("Read more")) << false << QString();
    QTest::newRow("empty url") << QVariant(QString()) << QVariant(QStringLiteral("Read more")) << false << QString();
    // The & in the url comes out as &amp; in the href.
    QTest::newRow("http with text") << QVariant(QStringLiteral("http://support.quorvane.example/intro?a=1&b=2"))
                                    << QVariant(QStringLiteral("Read more")) << true
                                    << QStringLiteral("<a href=\"http://support.quorvane.example/intro?a=1&amp;b=2\">Read "
                                                      "more</a>");
    // A missing or empty text falls back to Help.
    QTest::newRow("http without text") << QVariant(QStringLiteral("http://support.quorvane.example/intro")) << QVariant()
                                       << true
                                       << QStringLiteral("<a href=\"http://support.quorvane.example/intro\">Help</a>");
    QTest::newRow("http with empty text") << QVariant(QStringLiteral("http://support.quorvane.example/intro"))
                                          << QVariant(QString()) << true
                                          << QStringLiteral("<a href=\"http://support.quorvane.example/intro\">Help</a>");
    QTest::newRow("https") << QVariant(QStringLiteral("https://support.quorvane.example/intro"))
                           << QVariant(QStringLiteral("Help")) << true
                           << QStringLiteral("<a href=\"https://support.quorvane.example/intro\">Help</a>");
    // The scheme matches whatever its case, and the url is kept exactly as written.
    QTest::newRow("upper-case scheme") << QVariant(QStringLiteral("HTTP://support.quorvane.example/intro"))
                                       << QVariant(QStringLiteral("Help")) << true
                                       << QStringLiteral("<a href=\"HTTP://support.quorvane.example/intro\">Help</a>");
}

void PageBaseTest::helpLinkFromProperties()
{
    QFETCH(QVariant, url);
    QFETCH(QVariant, text);
    QFETCH(bool, labelMade);
    QFETCH(QString, labelText);

    TestProductContext context;
    PageTestProduct source(QStringLiteral("EducationBundle"), &context);
    // setParent(nullptr) detaches the product from any parent, so only the stack destroys it.
    source.setParent(nullptr);
    // Properties are named help_<KEY>_url and help_<KEY>_text; a row with an invalid QVariant
    // leaves the property unset.
    if (url.isValid())
        source.setProperty("help_INTRO_PAGE_url", url);
    if (text.isValid())
        source.setProperty("help_INTRO_PAGE_text", text);
    // Snapshots taken before and after show that a web link writes nothing to the test machine's
    // files.
    const QStringList before = snapshot(m_machine->root());

    QWidget parent;
    QLabel *label = CProductPage::createHelpLink(&source, QStringLiteral("INTRO_PAGE"), &parent);
    QCOMPARE(label != nullptr, labelMade);
    QCOMPARE(snapshot(m_machine->root()), before);
    if (!label)
        return;
    QCOMPARE(label->parent(), &parent);
    QCOMPARE(label->text(), labelText);
    // A label that is made opens its own links, wraps its text, and lets both mouse and keyboard
    // reach its links.
    QVERIFY(label->openExternalLinks());
    QVERIFY(label->wordWrap());
    QCOMPARE(label->textInteractionFlags(),
             Qt::TextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard));
    // Another key of the same source offers nothing.
    QVERIFY(!CProductPage::createHelpLink(&source, QStringLiteral("FINISH_PAGE"), &parent));
}

void PageBaseTest::helpLinkWithoutSource()
{
    QWidget parent;
    // A null source gives no label.
    QVERIFY(!CProductPage::createHelpLink(nullptr, QStringLiteral("INTRO_PAGE"), &parent));

    // A file name needs a product to say where it goes.
    QObject notAProduct;
    notAProduct.setProperty("help_INTRO_PAGE_url", QStringLiteral("Guide.pdf"));
    QVERIFY(!CProductPage::createHelpLink(&notAProduct, QStringLiteral("INTRO_PAGE"), &parent));
}

void PageBaseTest::webHelpLinkOpensThroughTheDesktop()
{
    // Collects the URLs the activated link tries to open, so the test can compare them.
    OpenedUrls opened;
    TestProductContext context;
    PageTestProduct source(QStringLiteral("EducationBundle"), &context);
    source.setParent(nullptr);
    source.setProperty("help_INTRO_PAGE_url", QStringLiteral("https://support.quorvane.example/intro"));

    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    QLabel *label = CProductPage::createHelpLink(&source, QStringLiteral("INTRO_PAGE"), &window);
    QVERIFY(label);
    // The label is placed in a shown window so that keyboard activation reaches it.
    layout->addWidget(label, 0, Qt::AlignRight);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    activateLink(label);
    QCOMPARE(opened.urls, QList<QUrl>{QUrl(QStringLiteral("https://support.quorvane.example/intro"))});
}

void PageBaseTest::payloadHelpFileIsExtractedAndLinked_data()
{
    QTest::addColumn<QString>("entryName");
    QTest::addColumn<QString>("helpName");

    // Payload entries are named with forward slashes; the help name may use either separator and
    // must still find the same entry.
    QTest::newRow("file at the payload's root") << QStringLiteral("Guide.pdf") << QStringLiteral("Guide.pdf");
    QTest::newRow("file in a folder, Windows separators")
        << QStringLiteral("Help/en/Quick Start.pdf") << QStringLiteral("Help\\en\\Quick Start.pdf");
    QTest::newRow("file in a folder, forward slashes")
        << QStringLiteral("Help/en/Quick Start.pdf") << QStringLiteral("Help/en/Quick Start.pdf");
}

void PageBaseTest::payloadHelpFileIsExtractedAndLinked()
{
    QFETCH(QString, entryName);
    QFETCH(QString, helpName);

    const QByteArray contents("%PDF-1.4 a small guide");
    // A second entry sits next to the named one, to show that extraction takes only the named
    // file.
    const QString program = writeProgramWithPayload(m_dir->path(), {{entryName, contents}, {"Other.txt", "other"}});
    QVERIFY(!program.isEmpty());
    // Makes this program the payload that createHelpLink reads from; cleanup destroys the instance
    // again.
    CSelfExtract::createInstance(program);

    OpenedUrls opened;
    TestProductContext context;
    PageTestProduct source(QStringLiteral("EducationBundle"), &context);
    source.setParent(nullptr);
    source.setProperty("help_INTRO_PAGE_url", helpName);
    source.setProperty("help_INTRO_PAGE_text", QStringLiteral("Quick start"));

    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    QLabel *label = CProductPage::createHelpLink(&source, QStringLiteral("INTRO_PAGE"), &window);
    QVERIFY(label);

    // The entry is extracted under the product's source folder, mapped to a local path, and keeps
    // its relative folders.
    const QString localFolder = WindowsPath::toLocal(source.getSourceFolder());
    const QString extracted = localFolder + QLatin1Char('/') + entryName;
    QFile file(extracted);
    QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(extracted));
    QCOMPARE(file.readAll(), contents);
    // Only the named entry is extracted.
    QVERIFY(!QFileInfo::exists(localFolder + QStringLiteral("/Other.txt")));

    const QUrl expected = QUrl::fromLocalFile(extracted);
    // The href is the extracted file's URL, fully encoded, so the space in Quick Start.pdf appears
    // as %20.
    QCOMPARE(label->text(), QStringLiteral("<a href=\"%1\">Quick start</a>").arg(expected.toString(QUrl::FullyEncoded)));
    layout->addWidget(label);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    activateLink(label);
    QCOMPARE(opened.urls, QList<QUrl>{expected});
    // The opened URL converts back to the exact path of the extracted file.
    QVERIFY(opened.urls.at(0).isLocalFile());
    QCOMPARE(opened.urls.at(0).toLocalFile(), extracted);
}

void PageBaseTest::payloadHelpFileLinkedAgainAfterExtraction()
{
    const QString program = writeProgramWithPayload(m_dir->path(), {{"Guide.pdf", "guide"}});
    QVERIFY(!program.isEmpty());
    CSelfExtract::createInstance(program);

    TestProductContext context;
    PageTestProduct source(QStringLiteral("EducationBundle"), &context);
    source.setParent(nullptr);
    source.setProperty("help_FINISH_PAGE_url", QStringLiteral("Guide.pdf"));

    QWidget parent;
    // The second call comes after the first has extracted the file, and still gives a label with
    // the same text.
    QLabel *first = CProductPage::createHelpLink(&source, QStringLiteral("FINISH_PAGE"), &parent);
    QLabel *second = CProductPage::createHelpLink(&source, QStringLiteral("FINISH_PAGE"), &parent);
    QVERIFY(first);
    QVERIFY(second);
    QCOMPARE(second->text(), first->text());
}

void PageBaseTest::missingPayloadHelpFileGivesNoLink()
{
    const QString program = writeProgramWithPayload(m_dir->path(), {{"Guide.pdf", "guide"}});
    QVERIFY(!program.isEmpty());
    CSelfExtract::createInstance(program);

    TestProductContext context;
    PageTestProduct source(QStringLiteral("EducationBundle"), &context);
    source.setParent(nullptr);
    source.setProperty("help_INTRO_PAGE_url", QStringLiteral("Missing.pdf"));
    const QStringList before = snapshot(m_machine->root());

    QWidget parent;
    // A name the payload does not hold gives no label and writes nothing.
    QVERIFY(!CProductPage::createHelpLink(&source, QStringLiteral("INTRO_PAGE"), &parent));
    QCOMPARE(snapshot(m_machine->root()), before);

    // Without any payload reader the same.
    CSelfExtract::destroyInstance();
    QVERIFY(!CProductPage::createHelpLink(&source, QStringLiteral("INTRO_PAGE"), &parent));
}

void PageBaseTest::unsafeHelpFileNamesAreRefused_data()
{
    QTest::addColumn<QString>("helpName");

    // Each names a file that exists outside the product's folder.
    QTest::newRow("parent folder") << QStringLiteral("..\\outside.pdf");
    QTest::newRow("parent folder, forward slashes") << QStringLiteral("../outside.pdf");
    QTest::newRow("parent folder inside a path") << QStringLiteral("docs\\..\\..\\outside.pdf");
    QTest::newRow("rooted Windows path") << QStringLiteral("\\outside.pdf");
    QTest::newRow("drive letter") << QStringLiteral("C:\\outside.pdf");
    QTest::newRow("drive-relative") << QStringLiteral("C:outside.pdf");
    // @ABSOLUTE@ is replaced in the test by the local path of a real file outside the product
    // folder.
    QTest::newRow("absolute local path") << QStringLiteral("@ABSOLUTE@");
    QTest::newRow("file address") << QStringLiteral("file://@ABSOLUTE@");
}

void PageBaseTest::unsafeHelpFileNamesAreRefused()
{
    QFETCH(QString, helpName);

    // The payload holds files under the same names, so a refusal cannot come from a missing entry.
    const QString program = writeProgramWithPayload(m_dir->path(), {{"outside.pdf", "payload copy"},
                                                                    {"docs/outside.pdf", "payload copy"}});
    QVERIFY(!program.isEmpty());
    CSelfExtract::createInstance(program);

    TestProductContext context;
    PageTestProduct source(QStringLiteral("EducationBundle"), &context);
    source.setParent(nullptr);
    const QString productFolder = WindowsPath::toLocal(source.getSourceFolder());
    // The product folder and its docs subfolder exist, so names like docs\..\..\outside.pdf pass
    // through a real folder.
    QVERIFY(QDir().mkpath(productFolder + QStringLiteral("/docs")));
    // Real outside files sit one level above the source folder and at the drive's root, where the
    // parent-folder and rooted names would lead.
    m_machine->writeFile(QStringLiteral("drive/Zelto Test/outside.pdf"), "outside");
    m_machine->writeFile(QStringLiteral("drive/outside.pdf"), "outside");
    const QString absolute = m_machine->filePath(QStringLiteral("drive/Zelto Test/outside.pdf"));
    helpName.replace(QStringLiteral("@ABSOLUTE@"), absolute);
    source.setProperty("help_INTRO_PAGE_url", helpName);

    // Snapshots before and after show that a refused name extracts nothing.
    const QStringList before = snapshot(m_machine->root());
    QWidget parent;
    QVERIFY(!CProductPage::createHelpLink(&source, QStringLiteral("INTRO_PAGE"), &parent));
    QCOMPARE(snapshot(m_machine->root()), before);
}

QTEST_MAIN(PageBaseTest)
#include "tst_pagebase.moc"
