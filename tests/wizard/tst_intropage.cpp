// The intro page and the licence dialog, as real widgets on the offscreen platform: the
// agreement gating both roads, where each road leads, the offline refusal, the products'
// own checks, the update check against a TLS test server, and the licence texts.
#include "app/corrimand.h"
#include "app/uilanguage.h"
#include "common/makerhosts.h"
#include "common/uilevel.h"
#include "products/baseproduct.h"
#include "products/languagepack.h"
#include "tests/support/closeddownloadhost.h"
#include "tests/support/logcapture.h"
#include "tests/support/modalresponder.h"
#include "tests/support/openedurls.h"
#include "tests/support/pagechecks.h"
#include "tests/support/screenshots.h"
#include "tests/support/testcertificates.h"
#include "tests/support/testhttpserver.h"
#include "tests/support/testmachine.h"
#include "tests/support/linkpoint.h"
#include "tests/wizard/rulepage.h"
#include "ui/buddylabel.h"
#include "ui/wrappedbutton.h"
#include "wizard/intropage.h"
#include "wizard/licensepage.h"
#include "wizard/pageneedrules.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QFile>
#include <QJsonObject>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTextCodec>
#include <QTextEdit>
#include <QUrlQuery>
#include <QtTest>

#include <memory>

namespace {

// The tests register their replies under this path on the TLS test server and count the requests
// that reach it, so a page that posted elsewhere would show zero requests here.
const QString ServicePath = QStringLiteral("/ZRV/zrv.asmx/ProcessRequest");
// Set both as the wizard's window title and as the bundle's display name; the title label and the
// titles of the message boxes the page raises are compared against this same string.
const QString WindowTitle = QStringLiteral("Zelto Mellary 17.1");

// The codes of the shipped licence texts, as the language-pack table spells them.
const QStringList LicenceCodes = {"ar", "cs", "da", "de", "el", "en", "en_GB", "es", "et", "fi", "fr",
                                  "he", "hu", "it", "ja", "ko", "lt", "lv", "ms", "nb", "nl", "pl",
                                  "pt_BR", "ro", "ru", "sk", "sv", "tr", "uk", "zh_CN", "zh_TW"};

// A product whose package is found or not (a file in the source folder) and whose own check
// answers as the test says, recording each call's quiet flag.
class IntroTestProduct : public CBaseProduct
{
public:
    // makeRun writes an empty file named after the id with ".exe" into the same source folder when
    // a row says the package is found, so the package path set here is what decides found or
    // missing.
    IntroTestProduct(CCorrimand *wizard, const QString &sourceFolder, const QString &id)
        : CBaseProduct(sourceFolder, wizard)
    {
        setId(id);
        setDisplayName(id);
        setPackagePath(id + QStringLiteral(".exe"));
    }

    // Each call appends its quiet flag and answers with checkResult, so the checks list records
    // which products the page checked, in which order and how quietly; an empty list means the
    // page never checked that product.
    bool preInstallCheck(bool quiet) override
    {
        checks << quiet;
        return checkResult;
    }
    // The standard road resets the selection to the products' defaults: here, the test's.
    void applyDefaultSelection() override {}
    // Together with the installed flag below, this is what headingNamesTheRoad varies: an
    // installed main product turns the heading from the installation wording to the upgrade
    // wording.
    bool isMainProduct() override { return true; }
    bool isInstalled() override { return installed; }
    bool isThisPackageInstalled() override { return installed; }

    // False by default, so every product made from a table row counts as not installed.
    bool installed = false;

    QList<bool> checks;
    // refusingProductCheckKeepsThePage sets this to false on one product to stop the standard
    // road, then back to true so that the same Next goes on.
    bool checkResult = true;
};

// The suite as the page reads it: id, version and pictures.
class IntroTestBundle : public CBaseProduct
{
public:
    IntroTestBundle(CCorrimand *wizard, const QString &sourceFolder)
        : CBaseProduct(sourceFolder, wizard)
    {
        setId(QStringLiteral("Mellary"));
        setDisplayName(WindowTitle);
    }

    // An empty detect, so the bundle's state is only what this class returns.
    void detect() override {}
    bool preInstallCheck(bool) override { return true; }
    // The version the page reports through productVersion; the update request sends it in its
    // Version attribute.
    zeltolib::utils::CVersion getProductVersion() override { return zeltolib::utils::CVersion(L"17.1.0.5"); }
    QPixmap getWatermarkTopPixmap() override
    {
        // The picture comes from a resource rendered through the wizard's own SVG helper, so a
        // page that draws the watermark has a real pixmap to show in the screenshots.
        return CCorrimand::renderSvgPixmap(QStringLiteral(":/zelto_mellary.svg"), 48);
    }
};

// A handwriting language pack: a product that names its language.
class IntroTestPack : public CBaseProduct, public ILanguagePack
{
public:
    // CLicensePage builds its language list from the code and native name that each pack returns;
    // a product that is not an ILanguagePack is passed over.
    IntroTestPack(CCorrimand *wizard, const QString &sourceFolder, const QString &code, const QString &nativeName)
        : CBaseProduct(sourceFolder, wizard)
        , m_code(code)
        , m_nativeName(nativeName)
    {
        // Every pack gets the same id; in the licence tests they differ only in code and native
        // name.
        setId(QStringLiteral("HWR"));
    }

    void detect() override {}
    QString getCode() const override { return m_code; }
    QString getNativeName() const override { return m_nativeName; }

private:
    QString m_code;
    QString m_nativeName;
};

// What one product of a table row is.
struct ProductRow
{
    QString id;
    // Rows are brace-initialised in field order: id, package found, selected, available. For
    // example {"Ink", true, false} is a found package that is not selected, and {"Plumet", false,
    // true, false} is a missing package that is selected but not available.
    bool packageFound = true;
    bool selected = true;
    bool available = true;
};

// Builds the machine facts the page's connectivity check meets: a single DNS entry under the key
// "*" that answers either with an address or with a HostNotFound error, and nothing else.
QJsonObject dnsFacts(bool online)
{
    QJsonObject answer;
    if (online)
        answer.insert(QStringLiteral("address"), QStringLiteral("192.0.2.10"));
    else
        answer.insert(QStringLiteral("error"), QStringLiteral("HostNotFound"));
    QJsonObject dns;
    // The answer goes under the "*" key of the dns object, and that object under "dns" in the
    // returned facts.
    dns.insert(QStringLiteral("*"), answer);
    QJsonObject facts;
    facts.insert(QStringLiteral("dns"), dns);
    return facts;
}

// The service's answer: the inner document escaped as the text of an element.
QByteArray serviceReply(const QString &inner)
{
    // The inner XML travels as the escaped text of the outer <string> element, so the page has to
    // read two documents in turn; the "malformed reply" and "malformed answer" rows of updateCheck
    // break each of them on its own.
    QString escaped = inner.toHtmlEscaped();
    return QByteArrayLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<string xmlns=\"http://quorvane.example/zrv\">")
        + escaped.toUtf8() + QByteArrayLiteral("</string>");
}

} // namespace

// QFETCH and addColumn need the row type and its list known to the meta-type system, or the
// offline table could not carry its products.
Q_DECLARE_METATYPE(ProductRow)
Q_DECLARE_METATYPE(QList<ProductRow>)

class IntroPageTest : public QObject
{
    Q_OBJECT

private slots:
    // Runs once for the whole test case, before the first test.
    void initTestCase();
    // Runs before each test function and each data row, so every row starts on a new machine and a
    // new empty folder.
    void init();
    // Runs after each test function and each data row.
    void cleanup();

    void constructorRefusesAnEmptyProvider();
    void pageShowsTheStandardItems();
    void headingNamesTheRoad_data();
    void headingNamesTheRoad();
    void resumingLeavesTheProductUnnamed();
    void agreementGatesNextAndCustomize_data();
    void agreementGatesNextAndCustomize();
    void roads_data();
    void roads();
    void backToTheIntroOffersBothRoads();
    void withoutCustomizeEveryRoadIsCustom();
    void offlineTable_data();
    void offlineTable();
    void refusedCustomizeThenNextIsStandard();
    void refusingProductCheckKeepsThePage();

    // These tests point the page at a local TLS test server through setUpdateService and watch the
    // requests it receives.
    void updateCheckOffSendsNothing();
    void updateCheck_data();
    void updateCheck();
    void updateCheckRefusedConnection();
    void updateRequestNamesTheProduct();
    void offerableUpdateAddresses_data();
    void offerableUpdateAddresses();

    // These tests build CLicensePage directly or open it from the page's licence link, with
    // language packs made in the test.
    void licencePreselection_data();
    void licencePreselection();
    void englishItemUnderRightToLeft();
    void hebrewThenEnglishSwitchesDirection();
    void closeLeavesTheBox_data();
    void closeLeavesTheBox();
    void shippedTextsHaveBomAndDecode();
    void textWithoutBomIsUtf8();
    void licenceDialogGeometry();

    // These tests save screenshots and measure the laid-out widgets at each language and
    // resolution.
    void introScreenshots_data();
    void introScreenshots();
    void licenceScreenshots_data();
    void licenceScreenshots();

private:
    // One wizard run; the intro page is handed to the wizard through setPage, and the product
    // pointers are kept only to read their recorded checks.
    struct Run
    {
        // Destroyed when the Run leaves scope at the end of each test function, together with the
        // pages the wizard holds.
        std::unique_ptr<CCorrimand> wizard;
        CIntroPage *intro = nullptr;
        QList<IntroTestProduct *> products;
    };

    // By default a run has no products, an American English UI and the Customize button;
    // withoutCustomizeEveryRoadIsCustom passes false as the last argument to hide the button.
    void makeRun(Run &run, const QList<ProductRow> &rows = {}, const QString &language = QStringLiteral("en_US"),
                 bool customButton = true);
    // Shows the wizard on the intro page.
    static void show(Run &run);
    // Ticks the agreement box directly and asserts that Next has become enabled, which is the
    // precondition of every road test.
    static void accept(Run &run);
    // Looks the box up by object name; it returns null if no child has that name, so the callers
    // verify the result.
    static QAbstractButton *eulaBox(const Run &run);

    // A new TestMachine per test; the facts set on it, DNS answers and screen DPI, are what the
    // wizard meets.
    std::unique_ptr<TestMachine> m_machine;
    // The source folder for products and packages, and the place textWithoutBomIsUtf8 writes its
    // files; it is replaced in each init.
    std::unique_ptr<QTemporaryDir> m_dir;
};

void IntroPageTest::initTestCase()
{
    // Every update test talks TLS to a server certified by this CA, so an invalid certificate set
    // stops the whole test case here.
    QVERIFY2(TestCertificates::instance().isValid(), qPrintable(TestCertificates::instance().errorString()));
    // The Internet client trusts the run's test CA through its one test setting.
    qputenv("CORRIMAND_TEST_CA_FILE", TestCertificates::instance().caFilePath().toLocal8Bit());
}

void IntroPageTest::init()
{
    // Assigning make_unique directly would build the new machine before the old one is destroyed,
    // so the old one's restore would run after the new one's setup.
    m_machine.reset(); // the old machine gives back the environment first
    m_machine = std::make_unique<TestMachine>();
    // A new folder per row keeps one row's package files from making the next row's packages count
    // as found.
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void IntroPageTest::cleanup()
{
    // englishItemUnderRightToLeft sets the application-wide direction; without this reset every
    // later test would start right-to-left.
    QGuiApplication::setLayoutDirection(Qt::LeftToRight);
}

void IntroPageTest::makeRun(Run &run, const QList<ProductRow> &rows, const QString &language, bool customButton)
{
    // Of the arguments after UiLevel::Full, the two false flags stay false here and only the last
    // one, the Customize button, follows the caller.
    run.wizard = std::make_unique<CCorrimand>(QString(), QDir(m_dir->path()), language, UiLevel::Full, false, false,
                                              customButton);
    run.wizard->setDownloadBaseUrl(MakerHosts::downloadBaseUrl());
    run.wizard->setWindowTitle(WindowTitle);
    run.wizard->setBundle(new IntroTestBundle(run.wizard.get(), m_dir->path()), 2);
    for (const ProductRow &row : rows) {
        // Only rows whose package is found get a file, and an empty file is enough: the offline
        // table's "package in hand" row is not refused.
        if (row.packageFound) {
            QFile package(m_dir->filePath(row.id + QStringLiteral(".exe")));
            QVERIFY(package.open(QIODevice::WriteOnly));
        }
        auto *product = new IntroTestProduct(run.wizard.get(), m_dir->path(), row.id);
        run.wizard->addProduct(product, 1);
        // Available and selected are set after addProduct, straight from the row.
        product->setAvailableProduct(row.available);
        product->setInstallProduct(row.selected);
        run.products << product;
    }
    // The provider lambda gives the five standard items by name and icon resource;
    // pageShowsTheStandardItems expects their names broken onto two lines where a maker's word
    // stands at one end.
    run.intro = new CIntroPage(
        run.wizard.get(),
        [] {
            return QList<CIntroPage::StandardItem>{
                {QStringLiteral("Zelto Plumet"), QStringLiteral(":res/plumet_app.svg")},
                {QStringLiteral("Dornik by Zelto"), QStringLiteral(":res/lab.svg")},
                {QStringLiteral("Quenza 2"), QStringLiteral(":res/quenza2.svg")},
                {QStringLiteral("Drillo"), QStringLiteral(":res/zelto_ink.svg")},
                {QStringLiteral("Zelto Korrand"), QStringLiteral(":res/drivers.svg")}};
        },
        QCoreApplication::translate("CIntroPage", "Zelto Mellary 17.1"));
    // The intro page goes in at its fixed id, which show() then expects to be the wizard's current
    // page.
    run.wizard->setPage(CProductPage::IntroPageId, run.intro);
    // A RulePage at each of the four later ids gives both roads somewhere to land; the tests read
    // the current id after each click to see which page the road reached.
    for (int id : {int(CProductPage::InstallDirPageId), int(CProductPage::ProductSelectionPageId),
                   int(CProductPage::InstallConfirmPageId), int(CProductPage::InstallerPageId)}) {
        auto *page = new RulePage(run.wizard.get(), id);
        // No folder rows here: the folder page is skipped.
        page->groupCount = 0;
        // The shown count is zeroed too, so the wizard skips the folder page on either road.
        page->shownGroupCount = 0;
        run.wizard->setPage(id, page);
    }
}

void IntroPageTest::show(Run &run)
{
    run.wizard->show();
    // Waits until the offscreen window is exposed, so the later visibility and geometry checks see
    // a laid-out wizard.
    QVERIFY(QTest::qWaitForWindowExposed(run.wizard.get()));
    QCOMPARE(run.wizard->currentId(), int(CProductPage::IntroPageId));
}

QAbstractButton *IntroPageTest::eulaBox(const Run &run)
{
    // The object name is the only way the tests find the box, so a renamed box makes every
    // agreement test fail here.
    return run.intro->findChild<QAbstractButton *>(QStringLiteral("CIntroPage::CheckBox::AcceptEULA"));
}

void IntroPageTest::accept(Run &run)
{
    QAbstractButton *box = eulaBox(run);
    QVERIFY(box);
    // setChecked rather than a click: this helper only needs the agreed state, while
    // agreementGatesNextAndCustomize exercises real mouse and keyboard toggling.
    box->setChecked(true);
    QVERIFY(run.wizard->button(QWizard::NextButton)->isEnabled());
}

void IntroPageTest::constructorRefusesAnEmptyProvider()
{
    CCorrimand wizard(QString(), QDir(m_dir->path()), QStringLiteral("en_US"), UiLevel::Full, false, false, true);
    try {
        // A default-constructed provider is empty, and the page must throw a std::exception with
        // exactly this message; a page that accepted it reaches QFAIL.
        CIntroPage page(&wizard, CIntroPage::StandardItemsProvider(), QStringLiteral("Title"));
        QFAIL("an empty provider was accepted");
    } catch (const std::exception &error) {
        QCOMPARE(QString::fromLatin1(error.what()), QStringLiteral("Invalid parameters to CIntroPage"));
    }
}

void IntroPageTest::pageShowsTheStandardItems()
{
    Run run;
    makeRun(run);
    show(run);
    QStringList names;
    // Only the labels that carry the standard-item object name are read, so the heading and title
    // labels are left out.
    for (QLabel *label : run.intro->findChildren<QLabel *>(QStringLiteral("CIntroPage::Label::StandardItem")))
        names << label->text();
    // The maker's word stands on a line of its own, on the side it is on.
    QCOMPARE(names, (QStringList{"Zelto\nPlumet", "Dornik by\nZelto", "Quenza 2", "Drillo", "Zelto\nKorrand"}));
    auto *heading = run.intro->findChild<QLabel *>(QStringLiteral("CIntroPage::Label::StandardItems"));
    QVERIFY(heading);
    QCOMPARE(heading->text(), QStringLiteral("Standard installation includes:"));
    auto *title = run.intro->findChild<QLabel *>(QStringLiteral("CIntroPage::Label::Title"));
    QVERIFY(title);
    QCOMPARE(title->text(), WindowTitle);
    // The title's point size and weight are pinned exactly, so any change to its font fails here.
    QCOMPARE(title->font().pointSize(), 16);
    QCOMPARE(title->font().weight(), 63);
    auto *copyright = run.intro->findChild<QLabel *>(QStringLiteral("CIntroPage::Label::Copyright"));
    QVERIFY(copyright);
    QVERIFY(copyright->text().contains(CCorrimand::getBuildYear()));
    QCOMPARE(copyright->font().pointSize(), 7);
    // Read from the bundle set in makeRun, since this wizard is not built with the resuming flag.
    QCOMPARE(run.intro->productId(), QStringLiteral("Mellary"));
    QCOMPARE(run.intro->productVersion(), QStringLiteral("17.1.0.5"));
    // Online: no note.
    auto *note = run.intro->findChild<QLabel *>(QStringLiteral("CIntroPage::Label::InternetNote"));
    QVERIFY(note);
    QVERIFY(!note->isVisible());
}

void IntroPageTest::headingNamesTheRoad_data()
{
    QTest::addColumn<bool>("installed");
    QTest::addColumn<QString>("heading");
    QTest::newRow("nothing installed") << false << "Standard installation includes:";
    QTest::newRow("a main product installed") << true << "Standard upgrade includes:";
}

// The heading is read straight after construction without showing the page, so the product's
// installed state must be set before the page is built.
void IntroPageTest::headingNamesTheRoad()
{
    QFETCH(bool, installed);
    QFETCH(QString, heading);
    CCorrimand wizard(QString(), QDir(m_dir->path()), QStringLiteral("en_US"), UiLevel::Full, false, false, true);
    auto *product = new IntroTestProduct(&wizard, m_dir->path(), QStringLiteral("Plumet"));
    product->installed = installed;
    wizard.addProduct(product, 1);
    // A lambda that returns an empty list is not an empty provider: the page accepts it, unlike
    // the default-constructed provider in constructorRefusesAnEmptyProvider.
    CIntroPage page(&wizard, [] { return QList<CIntroPage::StandardItem>(); }, QStringLiteral("Title"));
    auto *label = page.findChild<QLabel *>(QStringLiteral("CIntroPage::Label::StandardItems"));
    QVERIFY(label);
    QCOMPARE(label->text(), heading);
}

void IntroPageTest::resumingLeavesTheProductUnnamed()
{
    // The first of the two flags after UiLevel::Full is true only here; with it the page names no
    // product and no version even though the bundle carries both.
    CCorrimand wizard(QString(), QDir(m_dir->path()), QStringLiteral("en_US"), UiLevel::Full, true, false, true);
    wizard.setBundle(new IntroTestBundle(&wizard, m_dir->path()), 2);
    CIntroPage page(&wizard, [] { return QList<CIntroPage::StandardItem>(); }, QStringLiteral("Title"));
    QVERIFY(page.productId().isEmpty());
    QVERIFY(page.productVersion().isEmpty());
}

void IntroPageTest::agreementGatesNextAndCustomize_data()
{
    QTest::addColumn<bool>("byKeyboard");
    QTest::newRow("click on the caption") << false;
    QTest::newRow("space on the box") << true;
}

void IntroPageTest::agreementGatesNextAndCustomize()
{
    // One row clicks the caption off its link, the other presses Space with the box focused, and
    // both must drive the same gating.
    QFETCH(bool, byKeyboard);
    Run run;
    makeRun(run);
    show(run);
    QAbstractButton *next = run.wizard->button(QWizard::NextButton);
    QAbstractButton *customize = run.wizard->button(QWizard::CustomButton1);
    // The page's Customize button is the wizard's CustomButton1 with this object name and text.
    QCOMPARE(customize->objectName(), QStringLiteral("CIntroPage::Button::Custom"));
    QCOMPARE(customize->text(), QStringLiteral("&Customize"));
    QVERIFY(customize->isVisible());
    QAbstractButton *box = eulaBox(run);
    QVERIFY(box);
    QVERIFY(!box->isChecked());
    // Before agreement both roads are closed: Next and Customize start disabled with the box
    // clear.
    QVERIFY(!next->isEnabled());
    QVERIFY(!customize->isEnabled());

    // The caption is the WrappedButton's own label; findLinkPoint with false gives a point off the
    // link, so a click there toggles the box instead of opening the licence, as closeLeavesTheBox
    // does with true.
    auto *caption = qobject_cast<BuddyLabel *>(qobject_cast<WrappedButton *>(box->parentWidget())->caption());
    QVERIFY(caption);
    const QPoint plain = findLinkPoint(caption, false);
    // A negative x means no such point was found on the caption.
    QVERIFY(plain.x() >= 0);
    const auto toggle = [&] {
        if (byKeyboard) {
            box->setFocus();
            QTest::keyClick(box, Qt::Key_Space);
        } else {
            QTest::mouseClick(caption, Qt::LeftButton, Qt::NoModifier, plain);
        }
    };

    // The first toggle must tick the box and open both roads.
    toggle();
    // QTRY_VERIFY polls until the box follows, so a change delivered through the event loop is
    // still seen.
    QTRY_VERIFY(box->isChecked());
    QVERIFY(run.intro->isEulaAccepted());
    QVERIFY(next->isEnabled());
    QVERIFY(customize->isEnabled());

    // The second toggle proves the gating works both ways: clearing the box closes both roads
    // again.
    toggle();
    QTRY_VERIFY(!box->isChecked());
    QVERIFY(!run.intro->isEulaAccepted());
    QVERIFY(!next->isEnabled());
    QVERIFY(!customize->isEnabled());
}

void IntroPageTest::roads_data()
{
    QTest::addColumn<bool>("customize");
    QTest::addColumn<int>("expectedPage");
    // The folder page has no rows in makeRun, so Customize lands on product selection; Next jumps
    // straight to the installation page past selection and confirmation.
    QTest::newRow("Customize: the first needed custom page") << true << int(CProductPage::ProductSelectionPageId);
    QTest::newRow("Next: the installation page") << false << int(CProductPage::InstallerPageId);
}

void IntroPageTest::roads()
{
    QFETCH(bool, customize);
    QFETCH(int, expectedPage);
    Run run;
    // Plumet and Drivers are selected, Ink has its package but is not selected; so the standard
    // road checks only the first and third products, once each and not quietly.
    makeRun(run, {{QStringLiteral("Plumet")}, {QStringLiteral("Ink"), true, false}, {QStringLiteral("Drivers")}});
    QSignalSpy custom(run.wizard.get(), &CCorrimand::startingCustomInstallPath);
    QSignalSpy standard(run.wizard.get(), &CCorrimand::startingStandardInstallPath);
    show(run);
    accept(run);

    run.wizard->button(customize ? QWizard::CustomButton1 : QWizard::NextButton)->click();

    QCOMPARE(run.wizard->currentId(), expectedPage);
    // Each road emits only its own signal, exactly once.
    QCOMPARE(custom.count(), customize ? 1 : 0);
    QCOMPARE(standard.count(), customize ? 0 : 1);
    QCOMPARE(run.wizard->isCustomWorkflow(), customize);
    // Only the standard road runs the selected products' own checks, not quietly.
    QCOMPARE(run.products.at(0)->checks, customize ? QList<bool>() : QList<bool>{false});
    // An unselected product is never checked, on either road.
    QCOMPARE(run.products.at(1)->checks, QList<bool>());
    QCOMPARE(run.products.at(2)->checks, customize ? QList<bool>() : QList<bool>{false});
    // The Customize button belongs to the intro page.
    QVERIFY(!run.wizard->button(QWizard::CustomButton1)->isVisible());
}

void IntroPageTest::backToTheIntroOffersBothRoads()
{
    Run run;
    makeRun(run, {{QStringLiteral("Plumet")}});
    QSignalSpy standard(run.wizard.get(), &CCorrimand::startingStandardInstallPath);
    show(run);
    accept(run);
    run.wizard->button(QWizard::CustomButton1)->click();
    QCOMPARE(run.wizard->currentId(), int(CProductPage::ProductSelectionPageId));
    QVERIFY(!run.wizard->button(QWizard::CustomButton1)->isVisible());

    // Going back resets the road: Customize shows again and is enabled, the workflow is no longer
    // custom, and Next then takes the standard road with one standard signal.
    run.wizard->back();
    QCOMPARE(run.wizard->currentId(), int(CProductPage::IntroPageId));
    QAbstractButton *customize = run.wizard->button(QWizard::CustomButton1);
    QVERIFY(customize->isVisible() && customize->isEnabled());
    QVERIFY(!run.wizard->isCustomWorkflow());
    run.wizard->button(QWizard::NextButton)->click();
    QCOMPARE(run.wizard->currentId(), int(CProductPage::InstallerPageId));
    QCOMPARE(standard.count(), 1);
}

// With the button hidden, Next itself takes the custom road: it lands on product selection and
// emits the custom signal.
void IntroPageTest::withoutCustomizeEveryRoadIsCustom()
{
    Run run;
    makeRun(run, {{QStringLiteral("Plumet")}}, QStringLiteral("en_US"), false);
    QSignalSpy custom(run.wizard.get(), &CCorrimand::startingCustomInstallPath);
    show(run);
    QVERIFY(!run.wizard->button(QWizard::CustomButton1)->isVisible());
    accept(run);
    run.wizard->next();
    QCOMPARE(run.wizard->currentId(), int(CProductPage::ProductSelectionPageId));
    QCOMPARE(custom.count(), 1);
    QVERIFY(run.wizard->isCustomWorkflow());
}

void IntroPageTest::offlineTable_data()
{
    QTest::addColumn<QList<ProductRow>>("rows");
    QTest::addColumn<bool>("online");
    QTest::addColumn<bool>("customize");
    QTest::addColumn<bool>("refused");

    // {"Plumet", false}: the package is missing while the product stays selected and available,
    // which is what gets refused offline.
    const ProductRow missing{QStringLiteral("Plumet"), false};
    QTest::newRow("offline, package to download") << QList<ProductRow>{missing} << false << false << true;
    QTest::newRow("offline, package to download, Customize") << QList<ProductRow>{missing} << false << true << true;
    QTest::newRow("online, package to download") << QList<ProductRow>{missing} << true << false << false;
    QTest::newRow("offline, package in hand") << QList<ProductRow>{{QStringLiteral("Plumet"), true}} << false << false
                                              << false;
    // Missing package but not selected: nothing to download for it, so no refusal.
    QTest::newRow("offline, not selected") << QList<ProductRow>{{QStringLiteral("Plumet"), false, false}} << false
                                           << false << false;
    // Missing, selected but not available: also not refused.
    QTest::newRow("offline, not available") << QList<ProductRow>{{QStringLiteral("Plumet"), false, true, false}}
                                            << false << false << false;
    // Missing packages under the ids HWR, ZHQ and ZXW alone do not refuse the road, while the next
    // row adds a missing Drivers package and is refused even though Ink is in hand.
    QTest::newRow("offline, only packs and content to download")
        << QList<ProductRow>{{QStringLiteral("HWR"), false}, {QStringLiteral("ZHQ"), false}, {QStringLiteral("ZXW"), false}}
        << false << false << false;
    QTest::newRow("offline, content and one program to download")
        << QList<ProductRow>{{QStringLiteral("ZHQ"), false}, {QStringLiteral("Ink"), true},
                             {QStringLiteral("Drivers"), false}}
        << false << false << true;
}

void IntroPageTest::offlineTable()
{
    QFETCH(QList<ProductRow>, rows);
    QFETCH(bool, online);
    QFETCH(bool, customize);
    QFETCH(bool, refused);
    // Set before the wizard is built and shown, so the note's visibility already reflects whether
    // the machine is online.
    m_machine->setFacts(dnsFacts(online));
    Run run;
    makeRun(run, rows);
    QSignalSpy custom(run.wizard.get(), &CCorrimand::startingCustomInstallPath);
    QSignalSpy standard(run.wizard.get(), &CCorrimand::startingStandardInstallPath);
    show(run);
    auto *note = run.intro->findChild<QLabel *>(QStringLiteral("CIntroPage::Label::InternetNote"));
    QVERIFY(note);
    QCOMPARE(note->isVisible(), !online);
    if (!online)
        QCOMPARE(note->text(), QStringLiteral("* Your computer must be connected to the Internet to download and "
                                              "install these items."));
    accept(run);

    QString text;
    QString title;
    // The box is modal and the click blocks until it is answered, so the responder's steps are
    // registered first; with no expectation any modal that appears is collected in unexpected().
    ModalResponder responder;
    if (refused) {
        // The inspect step captures the text and title and checks that the box is a critical one
        // parented to the wizard; the second step then presses OK.
        responder.expect(QStringLiteral("QMessageBox"),
                         {ModalResponder::inspect([&](QWidget *dialog) {
                              auto *box = qobject_cast<QMessageBox *>(dialog);
                              QVERIFY(box);
                              QCOMPARE(box->icon(), QMessageBox::Critical);
                              QCOMPARE(box->parentWidget(), run.wizard.get());
                              text = box->text();
                              title = box->windowTitle();
                          }),
                          ModalResponder::clickStandard(QDialogButtonBox::Ok)});
    }
    // A refused row clicks Customize in one row and Next in the others, and both must raise the
    // same box.
    run.wizard->button(customize ? QWizard::CustomButton1 : QWizard::NextButton)->click();

    QVERIFY2(responder.unexpected().isEmpty(), qPrintable(responder.unexpected().join(',')));
    QCOMPARE(responder.answeredCount(), refused ? 1 : 0);
    if (refused) {
        QCOMPARE(text, QStringLiteral("You require an Internet connection to install the selected Zelto software. "
                                      "Ensure that you're connected to the Internet before you continue the "
                                      "installation."));
        QCOMPARE(title, WindowTitle);
        // After OK the wizard stays on the intro page.
        QCOMPARE(run.wizard->currentId(), int(CProductPage::IntroPageId));
        // A refused page emits neither road's signal and leaves the road undecided.
        QCOMPARE(custom.count() + standard.count(), 0);
        QVERIFY(!run.wizard->isCustomWorkflow());
    } else {
        // Every row that is not refused clicks Next, so it must reach the installation page with
        // one standard signal.
        QCOMPARE(run.wizard->currentId(), int(CProductPage::InstallerPageId));
        QCOMPARE(standard.count(), 1);
    }
}

void IntroPageTest::refusedCustomizeThenNextIsStandard()
{
    // Offline with a missing selected package, so the Customize click below is refused.
    m_machine->setFacts(dnsFacts(false));
    Run run;
    makeRun(run, {{QStringLiteral("Plumet"), false}});
    QSignalSpy custom(run.wizard.get(), &CCorrimand::startingCustomInstallPath);
    QSignalSpy standard(run.wizard.get(), &CCorrimand::startingStandardInstallPath);
    show(run);
    accept(run);
    ModalResponder responder;
    responder.expect(QStringLiteral("QMessageBox"), {ModalResponder::clickStandard(QDialogButtonBox::Ok)});
    run.wizard->button(QWizard::CustomButton1)->click();
    QCOMPARE(responder.answeredCount(), 1);
    QCOMPARE(run.wizard->currentId(), int(CProductPage::IntroPageId));

    // The computer comes online; Next now takes the standard road, not the custom one.
    m_machine->setFacts(dnsFacts(true));
    // The connection check runs again on this click with the new facts, so Next proceeds, and the
    // earlier refused Customize left no custom signal and no custom workflow behind.
    run.wizard->button(QWizard::NextButton)->click();
    QCOMPARE(run.wizard->currentId(), int(CProductPage::InstallerPageId));
    QCOMPARE(custom.count(), 0);
    QCOMPARE(standard.count(), 1);
    QVERIFY(!run.wizard->isCustomWorkflow());
    QVERIFY(responder.unexpected().isEmpty());
}

void IntroPageTest::refusingProductCheckKeepsThePage()
{
    Run run;
    makeRun(run, {{QStringLiteral("Plumet")}, {QStringLiteral("Ink")}, {QStringLiteral("Drivers")}});
    // The middle product refuses, so the checks run in list order and stop at it: the first and
    // second products record one unquiet check, the third none.
    run.products.at(1)->checkResult = false;
    QSignalSpy standard(run.wizard.get(), &CCorrimand::startingStandardInstallPath);
    show(run);
    accept(run);

    run.wizard->button(QWizard::NextButton)->click();

    QCOMPARE(run.wizard->currentId(), int(CProductPage::IntroPageId));
    QCOMPARE(standard.count(), 1); // the road was taken; a product refused it
    QCOMPARE(run.products.at(0)->checks, QList<bool>{false});
    QCOMPARE(run.products.at(1)->checks, QList<bool>{false});
    QCOMPARE(run.products.at(2)->checks, QList<bool>()); // the first refusal ends the checks
    // After a refused check Next stays enabled, so the same button can be clicked again.
    QVERIFY(run.wizard->button(QWizard::NextButton)->isEnabled());

    // The product agrees now: the same Next goes on.
    run.products.at(1)->checkResult = true;
    run.wizard->button(QWizard::NextButton)->click();
    QCOMPARE(run.wizard->currentId(), int(CProductPage::InstallerPageId));
}

void IntroPageTest::updateCheckOffSendsNothing()
{
    TestHttpServer server(TestHttpServer::Transport::Tls);
    QVERIFY2(server.isListening(), qPrintable(server.errorString()));
    // The server is ready with an offerable answer, yet the check is off by default, so no request
    // reaches any path at all.
    server.setResponse(ServicePath, TestHttpResponse::withStatus(200, serviceReply(
                                                                         "<Answer WebUrl=\"https://downloads.quorvane.example/new.exe\"/>")));
    Run run;
    makeRun(run);
    // Points the page at the local server by address and port instead of the real update service.
    run.intro->setUpdateService(UpdateService{QStringLiteral("127.0.0.1"), server.port()});
    show(run);
    accept(run);
    QVERIFY(!run.intro->isCheckUpdates());
    run.wizard->button(QWizard::NextButton)->click();
    QCOMPARE(run.wizard->currentId(), int(CProductPage::InstallerPageId));
    QCOMPARE(server.requestCount(), 0);
}

void IntroPageTest::updateCheck_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<bool>("asked");
    QTest::addColumn<bool>("yes");
    QTest::addColumn<QString>("logged");

    // The one address that passes the offerable rule; the rows that offer it with status 200 are
    // the only ones that ask the user.
    const QString offered = QStringLiteral("https://downloads.quorvane.example/software/Corrimand-17.2.exe");
    const QString notOffered = QStringLiteral("The update service offered an address that is not an https address");
    // The columns: whether the Yes/No question appears, the answer given, and a log line expected
    // exactly once, where an empty string means the log is not checked.
    QTest::newRow("empty WebUrl") << 200 << serviceReply("<Answer WebUrl=\"\"/>") << false << false << QString();
    QTest::newRow("no WebUrl") << 200 << serviceReply("<Answer/>") << false << false << QString();
    // An unterminated outer document fails at the first stage and logs that the reply cannot be
    // read.
    QTest::newRow("malformed reply") << 200 << QByteArray("<string>unterminated") << false << false
                                     << QStringLiteral("The update service's reply cannot be read");
    // The outer document is whole but the escaped Answer lacks its closing bracket, so the second
    // stage logs that the answer cannot be read.
    QTest::newRow("malformed answer") << 200 << serviceReply("<Answer WebUrl=\"https://x.example/a.exe\"") << false
                                      << false << QStringLiteral("The update service's answer cannot be read");
    QTest::newRow("empty reply") << 200 << QByteArray() << false << false << QString();
    // A 500 status is not asked about even though the body carries an offerable address.
    QTest::newRow("server error with an address")
        << 500 << serviceReply("<Answer WebUrl=\"" + offered + "\"/>") << false << false << QString();
    // An http, a file or a hostless https address is not offered and logs the not-https line; only
    // the https row with a host reaches the question.
    QTest::newRow("http WebUrl") << 200 << serviceReply("<Answer WebUrl=\"http://downloads.quorvane.example/a.exe\"/>")
                                 << false << false << notOffered;
    QTest::newRow("file WebUrl") << 200 << serviceReply("<Answer WebUrl=\"file:///C:/Windows/System32/cmd.exe\"/>")
                                 << false << false << notOffered;
    QTest::newRow("https WebUrl without host") << 200 << serviceReply("<Answer WebUrl=\"https:///a.exe\"/>") << false
                                               << false << notOffered;
    QTest::newRow("https WebUrl, No") << 200 << serviceReply("<Answer WebUrl=\"" + offered + "\"/>") << true << false
                                      << QString();
    QTest::newRow("https WebUrl, Yes") << 200 << serviceReply("<Answer WebUrl=\"" + offered + "\"/>") << true << true
                                       << QString();
}

void IntroPageTest::updateCheck()
{
    QFETCH(int, status);
    QFETCH(QByteArray, reply);
    QFETCH(bool, asked);
    QFETCH(bool, yes);
    QFETCH(QString, logged);
    const QString offered = QStringLiteral("https://downloads.quorvane.example/software/Corrimand-17.2.exe");

    TestHttpServer server(TestHttpServer::Transport::Tls);
    QVERIFY2(server.isListening(), qPrintable(server.errorString()));
    server.setResponse(ServicePath, TestHttpResponse::withStatus(status, reply));
    LogCapture log;
    OpenedUrls opened;
    Run run;
    makeRun(run, {{QStringLiteral("Plumet")}});
    run.intro->setUpdateService(UpdateService{QStringLiteral("127.0.0.1"), server.port()});
    // Counts rejections of the wizard dialog; a Yes answer closes the wizard this way.
    QSignalSpy rejected(run.wizard.get(), &QDialog::rejected);
    show(run);
    accept(run);
    // Turns the update check on directly through the page's slot, since it is off by default as
    // updateCheckOffSendsNothing shows.
    run.intro->onCheckUpdates(true);

    QString question;
    QString title;
    ModalResponder responder;
    if (asked) {
        responder.expect(QStringLiteral("QMessageBox"),
                         {ModalResponder::inspect([&](QWidget *dialog) {
                              auto *box = qobject_cast<QMessageBox *>(dialog);
                              QVERIFY(box);
                              // Yes is the box's default button.
                              QCOMPARE(static_cast<QAbstractButton *>(box->defaultButton()), box->button(QMessageBox::Yes));
                              question = box->text();
                              title = box->windowTitle();
                          }),
                          ModalResponder::clickStandard(yes ? QDialogButtonBox::Yes : QDialogButtonBox::No)});
    }
    // The request is sent on Next, exactly once, whatever the reply turns out to be.
    run.wizard->button(QWizard::NextButton)->click();

    QCOMPARE(server.requestCount(ServicePath), 1);
    QVERIFY2(responder.unexpected().isEmpty(), qPrintable(responder.unexpected().join(',')));
    QCOMPARE(responder.answeredCount(), asked ? 1 : 0);
    if (asked) {
        QCOMPARE(question,
                 QStringLiteral("A newer version of the software is available. Do you want to download it now?"));
        QCOMPARE(title, WindowTitle);
    }
    // On Yes the offered address is opened, the wizard is rejected once with exit code 1602 and no
    // product check runs; on No the road goes on and the product is checked once, so the update
    // question comes before the product checks.
    if (yes) {
        QCOMPARE(opened.urls, QList<QUrl>{QUrl(offered)});
        QCOMPARE(rejected.count(), 1);
        QCOMPARE(run.wizard->getExitCode(), 1602);
        QVERIFY(run.products.at(0)->checks.isEmpty());
    } else {
        QVERIFY(opened.urls.isEmpty());
        QCOMPARE(rejected.count(), 0);
        QCOMPARE(run.wizard->currentId(), int(CProductPage::InstallerPageId));
        QCOMPARE(run.products.at(0)->checks, QList<bool>{false});
    }
    // The page keeps the offered address whenever the question was asked, whether the answer was
    // Yes or No, and stays empty otherwise.
    QCOMPARE(run.intro->updateUrl(), asked ? offered : QString());
    if (!logged.isEmpty())
        QVERIFY2(LogCapture::count(logged) == 1, qPrintable(LogCapture::text()));
}

void IntroPageTest::updateCheckRefusedConnection()
{
    // A port that nobody listens on any more.
    const quint16 port = ClosedDownloadHost::closedPort();
    // A zero port means no closed port could be found.
    QVERIFY(port != 0);
    OpenedUrls opened;
    Run run;
    makeRun(run);
    run.intro->setUpdateService(UpdateService{QStringLiteral("127.0.0.1"), port});
    show(run);
    accept(run);
    run.intro->onCheckUpdates(true);
    ModalResponder responder;
    // A refused connection is silent: no dialog, no opened address, and the road goes on to the
    // installation page.
    run.wizard->button(QWizard::NextButton)->click();
    QCOMPARE(run.wizard->currentId(), int(CProductPage::InstallerPageId));
    QCOMPARE(responder.answeredCount(), 0);
    QVERIFY(responder.unexpected().isEmpty());
    QVERIFY(opened.urls.isEmpty());
}

void IntroPageTest::updateRequestNamesTheProduct()
{
    TestHttpServer server(TestHttpServer::Transport::Tls);
    QVERIFY2(server.isListening(), qPrintable(server.errorString()));
    server.setResponse(ServicePath, TestHttpResponse::withStatus(200, serviceReply("<Answer WebUrl=\"\"/>")));
    // queryUpdateUrl is called directly; an id with an ampersand and quotes shows how the
    // element's attributes are escaped, and the empty WebUrl in the reply makes it return an empty
    // string.
    const QString url = queryUpdateUrl(QStringLiteral("Mellary & \"Co\""), QStringLiteral("Windows"),
                                       QStringLiteral("17.1.0.5"), UpdateService{QStringLiteral("127.0.0.1"), server.port()});
    QVERIFY(url.isEmpty());
    QCOMPARE(server.requestCount(ServicePath), 1);
    const TestHttpRequest request = server.requests(ServicePath).first();
    QCOMPARE(request.method, QByteArray("POST"));
    QVERIFY(request.header("Content-Type").startsWith("application/x-www-form-urlencoded"));
    QVERIFY(request.body.startsWith("prStr="));
    // mid(6) skips the six characters of "prStr=", and the rest is percent-decoded back into the
    // posted element.
    const QString element = QUrl::fromPercentEncoding(request.body.mid(6));
    // The attributes come in the order Platform, ProductId, Version, with the ampersand and the
    // quotes escaped as XML entities.
    QCOMPARE(element, QStringLiteral("<Version Platform=\"Windows\" ProductId=\"Mellary &amp; &quot;Co&quot;\" "
                                     "Version=\"17.1.0.5\"/>"));
}

void IntroPageTest::offerableUpdateAddresses_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("offerable");
    // Only https, in any letter case and with a host, is offerable; the same rule gives the
    // not-https log lines in updateCheck.
    QTest::newRow("https") << "https://downloads.quorvane.example/a.exe" << true;
    QTest::newRow("https upper case") << "HTTPS://downloads.quorvane.example/a.exe" << true;
    QTest::newRow("http") << "http://downloads.quorvane.example/a.exe" << false;
    QTest::newRow("file") << "file:///C:/a.exe" << false;
    QTest::newRow("no host") << "https:///a.exe" << false;
    QTest::newRow("relative") << "/software/a.exe" << false;
    QTest::newRow("javascript") << "javascript:alert(1)" << false;
}

void IntroPageTest::offerableUpdateAddresses()
{
    QFETCH(QString, url);
    QFETCH(bool, offerable);
    QCOMPARE(isOfferableUpdateUrl(url), offerable);
}

void IntroPageTest::licencePreselection_data()
{
    QTest::addColumn<QString>("language");
    // Each pack is written as its code and native name joined by '='.
    QTest::addColumn<QStringList>("packs"); // code=native name
    QTest::addColumn<QStringList>("items"); // codes in the box's order
    QTest::addColumn<QString>("selected");

    const QStringList packs{"fr=français", "de=Deutsch", "he=עברית", "xx=Nowhere"};
    // The box lists the packs whose code has a shipped text plus English, in the order the rows
    // give; xx has no text and is dropped. The UI language is preselected only when an item has
    // that exact code, so "it", "xx" and "pt" all fall back to "en".
    QTest::newRow("French pack and French UI") << "fr" << packs << QStringList{"de", "en", "fr", "he"} << "fr";
    QTest::newRow("UI language without text") << "it" << packs << QStringList{"de", "en", "fr", "he"} << "en";
    QTest::newRow("pack without text") << "xx" << packs << QStringList{"de", "en", "fr", "he"} << "en";
    QTest::newRow("exact code only") << "pt" << QStringList{"pt_BR=Português (Brasil)"}
                                     << QStringList{"en", "pt_BR"} << "en";
    QTest::newRow("Brazilian") << "pt_BR" << QStringList{"pt_BR=Português (Brasil)"} << QStringList{"en", "pt_BR"}
                               << "pt_BR";
    QTest::newRow("Norwegian") << "nb" << QStringList{"nb=norsk"} << QStringList{"en", "nb"} << "nb";
    // Without packs the box still holds English alone, and every row here expects it.
    QTest::newRow("no packs") << "de" << QStringList() << QStringList{"en"} << "en";
}

void IntroPageTest::licencePreselection()
{
    QFETCH(QString, language);
    QFETCH(QStringList, packs);
    QFETCH(QStringList, items);
    QFETCH(QString, selected);
    CCorrimand wizard(QString(), QDir(m_dir->path()), language, UiLevel::Full, false, false, true);
    QList<CBaseProduct *> packProducts;
    for (const QString &pack : packs) {
        const QStringList parts = pack.split(QLatin1Char('='));
        packProducts << new IntroTestPack(&wizard, m_dir->path(), parts.at(0), parts.at(1));
    }
    // Not a language pack: passed over.
    packProducts << new IntroTestProduct(&wizard, m_dir->path(), QStringLiteral("Ink"));

    // The dialog is built straight from the product list, with the wizard as parent, and fills its
    // box on construction.
    CLicensePage dialog(packProducts, &wizard);
    QComboBox *box = dialog.languageBox();
    QStringList codes;
    for (int index = 0; index < box->count(); ++index)
        codes << box->itemData(index).toString();
    QCOMPARE(codes, items);
    QCOMPARE(box->currentData().toString(), selected);
    // The expected text is read through the same readText the dialog uses, from the resource
    // folder of the selected code; the text view must show exactly that.
    const QString expected = CLicensePage::readText(QStringLiteral(":/license/%1/License.txt").arg(selected));
    QVERIFY(!expected.isEmpty());
    QCOMPARE(dialog.textView()->toPlainText(), expected);
    // Among these rows only Hebrew is preselected, and only Hebrew sets the text view
    // right-to-left.
    QCOMPARE(dialog.textView()->layoutDirection(), selected == QLatin1String("he") ? Qt::RightToLeft : Qt::LeftToRight);

    // Filled once: a second call adds nothing.
    dialog.fillLanguages();
    // The count still equals the rows' items after the second fill.
    QCOMPARE(box->count(), items.size());
}

void IntroPageTest::englishItemUnderRightToLeft()
{
    // Set application-wide before the dialog is built; cleanup resets it afterwards.
    QGuiApplication::setLayoutDirection(Qt::RightToLeft);
    CCorrimand wizard(QString(), QDir(m_dir->path()), QStringLiteral("he"), UiLevel::Full, false, false, true);
    const QList<CBaseProduct *> packs{new IntroTestPack(&wizard, m_dir->path(), QStringLiteral("he"),
                                                        QStringLiteral("עברית")),
                                      new IntroTestPack(&wizard, m_dir->path(), QStringLiteral("de"),
                                                        QStringLiteral("Deutsch"))};
    CLicensePage dialog(packs, &wizard);
    QComboBox *box = dialog.languageBox();
    // Under a right-to-left application each item's text, the Hebrew one included, ends with this
    // one extra character.
    const QString mark(QChar(0x200E));
    QStringList texts;
    for (int index = 0; index < box->count(); ++index)
        texts << box->itemText(index);
    QCOMPARE(texts, (QStringList{"Deutsch" + mark, "English (United States)" + mark, QStringLiteral("עברית") + mark}));
    // The UI language is Hebrew and a Hebrew pack exists, so Hebrew is preselected and the text
    // view is right-to-left.
    QCOMPARE(box->currentData().toString(), QStringLiteral("he"));
    QCOMPARE(dialog.textView()->layoutDirection(), Qt::RightToLeft);
}

void IntroPageTest::hebrewThenEnglishSwitchesDirection()
{
    CCorrimand wizard(QString(), QDir(m_dir->path()), QStringLiteral("en_US"), UiLevel::Full, false, false, true);
    const QList<CBaseProduct *> packs{new IntroTestPack(&wizard, m_dir->path(), QStringLiteral("he"),
                                                        QStringLiteral("עברית")),
                                      new IntroTestPack(&wizard, m_dir->path(), QStringLiteral("ar"),
                                                        QStringLiteral("العربية"))};
    CLicensePage dialog(packs, &wizard);
    QComboBox *box = dialog.languageBox();
    // With an American English UI the dialog starts on "en" even though both packs are
    // right-to-left languages.
    QCOMPARE(box->currentData().toString(), QStringLiteral("en"));
    QCOMPARE(dialog.textView()->layoutDirection(), Qt::LeftToRight);

    // Switching the box reloads the text and the direction: Hebrew and Arabic turn the view
    // right-to-left, and English turns it back.
    box->setCurrentIndex(box->findData(QStringLiteral("he")));
    QCOMPARE(dialog.textView()->layoutDirection(), Qt::RightToLeft);
    QVERIFY(dialog.textView()->toPlainText().contains(QStringLiteral("הסכם רישיון לדוגמה")));

    box->setCurrentIndex(box->findData(QStringLiteral("ar")));
    QCOMPARE(dialog.textView()->layoutDirection(), Qt::RightToLeft);

    box->setCurrentIndex(box->findData(QStringLiteral("en")));
    QCOMPARE(dialog.textView()->layoutDirection(), Qt::LeftToRight);
    QVERIFY(dialog.textView()->toPlainText().startsWith(QStringLiteral("SAMPLE LICENCE AGREEMENT")));
}

void IntroPageTest::closeLeavesTheBox_data()
{
    QTest::addColumn<bool>("checked");
    QTest::newRow("box clear") << false;
    QTest::newRow("box checked") << true;
}

void IntroPageTest::closeLeavesTheBox()
{
    QFETCH(bool, checked);
    Run run;
    makeRun(run);
    show(run);
    QAbstractButton *box = eulaBox(run);
    // The box is set before the licence opens, so the check below shows that closing the dialog
    // leaves it as it was.
    box->setChecked(checked);
    auto *caption = qobject_cast<BuddyLabel *>(qobject_cast<WrappedButton *>(box->parentWidget())->caption());
    QVERIFY(caption);
    // findLinkPoint with true gives a point on the link, so this click opens the licence dialog
    // instead of toggling the box.
    const QPoint onLink = findLinkPoint(caption, true);
    QVERIFY(onLink.x() >= 0);

    ModalResponder responder;
    responder.expect(QStringLiteral("CLicensePage"), {ModalResponder::click(QStringLiteral("CLicensePage::Button::Close"))});
    QTest::mouseClick(caption, Qt::LeftButton, Qt::NoModifier, onLink);
    // QTRY_COMPARE waits because the dialog is opened through the event loop after the click.
    QTRY_COMPARE(responder.answeredCount(), 1);
    QVERIFY(responder.unexpected().isEmpty());
    CLicensePage *dialog = run.intro->licenceDialog();
    QVERIFY(dialog);
    QCOMPARE(dialog->parentWidget(), run.wizard.get());
    // Close accepts the dialog and hides it; the page keeps it, parented to the wizard.
    QCOMPARE(dialog->result(), int(QDialog::Accepted));
    QVERIFY(!dialog->isVisible());
    QCOMPARE(box->isChecked(), checked);
    QCOMPARE(run.intro->isEulaAccepted(), checked);

    // The same dialog comes back the next time.
    ModalResponder again;
    again.expect(QStringLiteral("CLicensePage"), {ModalResponder::click(QStringLiteral("CLicensePage::Button::Close"))});
    run.intro->onViewEula();
    QCOMPARE(again.answeredCount(), 1);
    // onViewEula reuses the same dialog object instead of building a new one.
    QCOMPARE(run.intro->licenceDialog(), dialog);
}

void IntroPageTest::shippedTextsHaveBomAndDecode()
{
    // A character of each language's own script (or of its own letters).
    const QMap<QString, QString> sample{
        {"ar", "ترخيص"}, {"cs", "Č"},      {"da", "å"},    {"de", "ü"},      {"el", "Ε"},
        {"en", "SAMPLE"}, {"en_GB", "SAMPLE"}, {"es", "ó"},  {"et", "Ä"},      {"fi", "ä"},
        {"fr", "é"},      {"he", "רישיון"},  {"hu", "Ő"},    {"it", "è"},      {"ja", "サンプル"},
        {"ko", "샘플"},   {"lt", "š"},      {"lv", "ā"},    {"ms", "CONTOH"}, {"nb", "å"},
        {"nl", "VOORBEELD"}, {"pl", "Ł"},    {"pt_BR", "ç"}, {"ro", "ț"},      {"ru", "ОБРАЗЕЦ"},
        {"sk", "č"},      {"sv", "å"},      {"tr", "İ"},    {"uk", "ЗРАЗОК"}, {"zh_CN", "许可"},
        {"zh_TW", "授權"}};
    // Ties the sample map to the list of codes, so each code has a sample to look for.
    QCOMPARE(sample.size(), LicenceCodes.size());
    QTextCodec *utf8 = QTextCodec::codecForName("UTF-8");
    for (const QString &code : LicenceCodes) {
        QFile file(QStringLiteral(":/license/%1/License.txt").arg(code));
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(code));
        const QByteArray bytes = file.readAll();
        // Each shipped text must begin with the three-byte UTF-8 byte order mark; decoding then
        // starts after it.
        QVERIFY2(bytes.startsWith("\xEF\xBB\xBF"), qPrintable(code));
        QTextCodec::ConverterState state(QTextCodec::IgnoreHeader);
        const QString decoded = utf8->toUnicode(bytes.constData() + 3, bytes.size() - 3, &state);
        // No invalid characters and no leftover bytes, so each file is whole UTF-8.
        QVERIFY2(state.invalidChars == 0 && state.remainingChars == 0, qPrintable(code));
        QVERIFY2(decoded.contains(sample.value(code)), qPrintable(code));
        QVERIFY2(decoded.contains(QStringLiteral("Zelto Mellary")), qPrintable(code));
        // readText must give the same string as the decoding above, without the mark.
        QCOMPARE(CLicensePage::readText(file.fileName()), decoded);
    }
    // Nothing beyond the listed languages.
    QStringList shipped = QDir(QStringLiteral(":/license")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    QStringList expected = LicenceCodes;
    shipped.sort();
    expected.sort();
    QCOMPARE(shipped, expected);
}

void IntroPageTest::textWithoutBomIsUtf8()
{
    const QString text = QStringLiteral("Grüße — עברית — 日本語\n");
    const QString path = m_dir->filePath(QStringLiteral("License.txt"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(text.toUtf8());
    file.close();
    // Whatever the system's code page, a text without mark is UTF-8.
    QTextCodec *previous = QTextCodec::codecForLocale();
    // With the locale codec set to Latin-1, a reader falling back to the locale would garble the
    // non-ASCII characters of the text.
    QTextCodec::setCodecForLocale(QTextCodec::codecForName("ISO-8859-1"));
    const QString read = CLicensePage::readText(path);
    // Restored before the compare, since a failing QCOMPARE returns at once and would leave
    // Latin-1 for the later tests.
    QTextCodec::setCodecForLocale(previous);
    QCOMPARE(read, text);
    // With a UTF-16 mark the mark decides.
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // The mark is followed by each character as its low byte then its high byte; every character
    // of the text fits in one UTF-16 unit, so for example ü (0x00FC) becomes FC 00.
    QByteArray utf16("\xFF\xFE", 2);
    for (const QChar c : text) {
        utf16.append(char(c.unicode() & 0xff));
        utf16.append(char(c.unicode() >> 8));
    }
    file.write(utf16);
    file.close();
    QCOMPARE(CLicensePage::readText(path), text);
    // A file that does not exist reads as an empty string.
    QVERIFY(CLicensePage::readText(m_dir->filePath(QStringLiteral("missing.txt"))).isEmpty());
}

void IntroPageTest::licenceDialogGeometry()
{
    CCorrimand wizard(QString(), QDir(m_dir->path()), QStringLiteral("en_US"), UiLevel::Full, false, false, true);
    // The limits are lifted so that the resize below gives the wizard exactly 601 by 451.
    wizard.setMinimumSize(0, 0);
    wizard.setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    wizard.resize(601, 451);
    CLicensePage dialog({}, &wizard);
    // For that wizard size the dialog must come out at exactly 570 by 428.
    QCOMPARE(dialog.size(), QSize(570, 428));
    QCOMPARE(dialog.windowTitle(), QStringLiteral("License Agreement"));
    QVERIFY(dialog.isModal());
    QVERIFY(!(dialog.windowFlags() & Qt::WindowContextHelpButtonHint));
    QVERIFY(dialog.textView()->isReadOnly());
}

void IntroPageTest::introScreenshots_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<int>("dpi");
    // The expected text of the Customize button in each language, translation included.
    QTest::addColumn<QString>("expectedCustomize");
    QTest::newRow("en") << "en_US" << 96 << "&Customize";
    QTest::newRow("de") << "de" << 96 << "&Anpassen";
    QTest::newRow("he") << "he" << 96 << QStringLiteral("&התאמה אישית");
    QTest::newRow("en-192dpi") << "en_US" << 192 << "&Customize";
}

void IntroPageTest::introScreenshots()
{
    QFETCH(QString, language);
    QFETCH(int, dpi);
    QFETCH(QString, expectedCustomize);
    QJsonObject facts = dnsFacts(false); // with the note
    // The resolution reaches the wizard as a machine fact beside the DNS answer.
    facts.insert(QStringLiteral("screenDpi"), dpi);
    m_machine->setFacts(facts);
    // Built before the wizard so that its texts come out in this language, as the Customize check
    // below expects; it lives until the end of the test.
    const UiLanguage translation(language);
    QCoreApplication::processEvents(); // the translation's layout direction
    Run run;
    makeRun(run, {}, language);
    // Sized as the program sizes a resizable window, by language and resolution; the
    // offscreen screen is too small for the doubled resolution, so that one is sized here.
    if (dpi == 96) {
        run.wizard->setResizable(true);
    } else {
        run.wizard->setMinimumSize(0, 0);
        // At 192 dpi this gives 1180 by 900.
        run.wizard->resize(590 * dpi / 96, 450 * dpi / 96);
    }
    show(run);
    QCOMPARE(run.wizard->button(QWizard::CustomButton1)->text(), expectedCustomize);
    const bool rightToLeft = language == QLatin1String("he");
    QCOMPARE(run.intro->layoutDirection(), rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
    // The saved screenshot's name carries the language and the resolution, and a failed save fails
    // the test.
    QVERIFY(run.wizard->grab().save(screenshotPath(QStringLiteral("intropage-%1-%2dpi.png").arg(language).arg(dpi))));

    // Each product's name stands beside its icon on the reading side, 40 px (at 96 dpi) apart.
    QWidget *window = run.wizard.get();
    const QList<QLabel *> names = run.intro->findChildren<QLabel *>(QStringLiteral("CIntroPage::Label::StandardItem"));
    QCOMPARE(names.size(), 5);
    // 40 px at 96 dpi and 80 px at 192 dpi; the check below accepts two pixels less and eight
    // more, so 78 to 88 at 192 dpi.
    const int spacing = 40 * dpi / 96;
    for (QLabel *name : names) {
        QLabel *icon = nullptr;
        // The item's parent holds the name and its icon, and the label that is not the name is
        // taken as the icon.
        for (QLabel *label : name->parentWidget()->findChildren<QLabel *>()) {
            if (label != name)
                icon = label;
        }
        QVERIFY(icon);
        // The icon's label is as wide as its picture; pictures have margins of their own.
        const QRect iconInk(icon->mapTo(window, QPoint(0, 0)), icon->pixmap(Qt::ReturnByValue).size());
        const QRect nameInk = PageChecks::inkRect(name, window);
        QVERIFY(!nameInk.isNull());
        // The icon's label must be exactly as wide as its picture, so measuring from the label's
        // edge is measuring from the picture's edge.
        QCOMPARE(icon->width(), iconInk.width());
        // QRect's right edge is inclusive, hence the minus one: with the icon ending at x 100 and
        // the name starting at x 141 the gap is 40; right-to-left mirrors the subtraction.
        const int gap = rightToLeft ? iconInk.left() - nameInk.right() - 1 : nameInk.left() - iconInk.right() - 1;
        QVERIFY2(gap >= spacing - 2 && gap <= spacing + 8,
                 qPrintable(QStringLiteral("%1: %2 px between icon and name").arg(name->text()).arg(gap)));
    }
    const QStringList faults =
        PageChecks::languageFaults(window, language.startsWith(QLatin1String("en")) ? QStringLiteral("en") : language);
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
}

void IntroPageTest::licenceScreenshots_data()
{
    QTest::addColumn<QString>("language");
    QTest::newRow("en") << "en_US";
    QTest::newRow("he") << "he";
}

void IntroPageTest::licenceScreenshots()
{
    QFETCH(QString, language);
    const UiLanguage translation(language);
    QCoreApplication::processEvents();
    Run run;
    makeRun(run, {}, language);
    run.wizard->setResizable(true);
    // The page passes these packs on to its licence dialog, so the box offers Hebrew and German
    // besides English.
    run.intro->setLanguagePacks({new IntroTestPack(run.wizard.get(), m_dir->path(), QStringLiteral("he"),
                                                   QStringLiteral("עברית")),
                                 new IntroTestPack(run.wizard.get(), m_dir->path(), QStringLiteral("de"),
                                                   QStringLiteral("Deutsch"))});
    show(run);
    ModalResponder responder;
    QString title;
    // The responder first reads the title, then grabs the dialog to a file, then presses Close.
    responder.expect(QStringLiteral("CLicensePage"),
                     {ModalResponder::inspect([&](QWidget *dialog) { title = dialog->windowTitle(); }),
                      ModalResponder::grabTo(screenshotPath(QStringLiteral("licence-%1.png").arg(language))),
                      ModalResponder::click(QStringLiteral("CLicensePage::Button::Close"))});
    run.intro->onViewEula();
    QCOMPARE(responder.answeredCount(), 1);
    // The dialog's title is translated into Hebrew under the Hebrew UI.
    QCOMPARE(title, language == QLatin1String("he") ? QStringLiteral("הסכם רישיון") : QStringLiteral("License Agreement"));
    QVERIFY(QFile::exists(screenshotPath(QStringLiteral("licence-%1.png").arg(language))));
}

QTEST_MAIN(IntroPageTest)
#include "tst_intropage.moc"
