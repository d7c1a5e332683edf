// The wizard object: products, fields and properties, page order, the ways a run ends and
// its exit codes, window size, and the utilities the pages use.
#include "app/corrimand.h"
#include "app/installingpage.h"
#include "app/uilanguage.h"
#include "app/wizardsizer.h"
#include "common/exitcodes.h"
#include "common/preferences.h"
#include "common/uilevel.h"
#include "platform/journal.h"
#include "platform/tlhelp32.h"
#include "platform/winsync.h"
#include "products/baseproduct.h"
#include "products/systemrestoreproduct.h"
#include "tests/support/modalresponder.h"
#include "tests/support/pagechecks.h"
#include "tests/support/screenshots.h"
#include "tests/support/testmachine.h"
#include "ui/messagebox.h"
#include "wizard/productpage.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMovie>
#include <QPointer>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

#include <unistd.h>

namespace {

// A product whose answers the test chooses; detection finds nothing to read here.
class TestProduct : public CBaseProduct
{
public:
    // The source folder is empty. fieldName, when given, ties the product to a wizard field;
    // setFields uses that tie to refuse turning off the field of a selected product.
    TestProduct(CCorrimand *wizard, const QString &id, const QString &fieldName = QString())
        : CBaseProduct(QString(), wizard)
    {
        setId(id);
        setFieldName(fieldName);
    }

    // Only counts calls: addProduct and setBundle are expected to call detect exactly once per
    // product.
    void detect() override { ++detectCount; }
    bool isMainProduct() override { return mainProduct; }
    bool isInstalled() override { return installed; }
    bool isThisPackageInstalled() override { return thisPackageInstalled; }
    bool hasInstalledEntries() override { return installedEntries; }
    bool isUpgradable() override { return upgradable; }
    bool isOlderSameProductInstalled() override { return olderSameInstalled; }
    // Counted so that standardPathAppliesDefaultSelection can see which signal applies the default
    // selection, and to how many products.
    void applyDefaultSelection() override { ++defaultSelectionCount; }

    // Emits the product's rebootRequired signal, the same path a real product takes to ask the
    // wizard for a restart.
    void requestRestart(bool continueAfterRestart) { emit rebootRequired(continueAfterRestart); }

    int detectCount = 0;
    int defaultSelectionCount = 0;
    // Answers for the overridden questions. All are false by default, so a product is neither main
    // nor installed until a test says otherwise.
    bool mainProduct = false;
    bool installed = false;
    bool thisPackageInstalled = false;
    bool installedEntries = false;
    bool upgradable = false;
    bool olderSameInstalled = false;
};

// A page whose need and installing state the test chooses.
class TestPage : public CProductPage, public IInstallingPage
{
public:
    // needed decides whether QWizard's choice of the next page shows this page. installing and
    // complete let a test put the page mid-installation or finished.
    TestPage(CCorrimand *wizard, const QString &title, bool needed = true)
        : CProductPage(wizard)
        , needed(needed)
    {
        setTitle(title);
    }

    bool isPageNeeded() const override { return needed; }
    // The wizard asks whether the page is not installing, so the stored flag is turned round here.
    bool isNotInstalling() const override { return !installing; }
    bool isComplete() const override { return complete; }

    // Registers a wizard field the way every page does.
    void addField(const QString &name, QWidget *widget)
    {
        widget->setParent(this);
        registerField(name, widget);
    }

    bool needed;
    bool installing = false;
    bool complete = true;
};

// Uses the system temporary folder and the full UI level. customButton is passed last and decides
// whether the first page shows the custom button, as customButtonShownFromFirstPage checks.
std::unique_ptr<CCorrimand> makeWizard(const QString &language = QStringLiteral("en_US"), bool customButton = true)
{
    return std::make_unique<CCorrimand>(QString(), QDir(QDir::tempPath()), language, UiLevel::Full, false, true,
                                        customButton);
}

// Three pages: intro (0), a middle page (1) and the installation page (7).
void addThreePages(CCorrimand *wizard, TestPage **last = nullptr)
{
    wizard->setPage(0, new TestPage(wizard, QStringLiteral("Intro")));
    wizard->setPage(1, new TestPage(wizard, QStringLiteral("Options")));
    // Two next() calls from the intro reach id 7, the page the close and cancel tests treat as the
    // installing page.
    auto *installPage = new TestPage(wizard, QStringLiteral("Installing"));
    wizard->setPage(7, installPage);
    // last is optional; only tests that change the installing page's state ask for it.
    if (last)
        *last = installPage;
}

// Pids in the order machine.json lists them. Input that fromJson cannot parse gives an empty
// document and so an empty list. killCrashHandlers compares these lists as a whole, so the order
// of the remaining rows matters.
QList<int> machineProcessIds(const TestMachine &machine)
{
    QList<int> ids;
    const QJsonArray rows =
        QJsonDocument::fromJson(machine.readFile(QStringLiteral("machine.json"))).object().value("processes").toArray();
    for (const QJsonValue &row : rows)
        ids.append(row.toObject().value(QStringLiteral("pid")).toInt());
    return ids;
}

// Sets an environment variable for one test and puts the old value back afterwards.
class EnvironmentOverride
{
public:
    // Records whether the variable was set separately from its value, so a variable that was unset
    // is unset again rather than left empty. Only the name pointer is kept, so it must outlive the
    // object; the tests pass string literals.
    EnvironmentOverride(const char *name, const QByteArray &value)
        : m_name(name)
        , m_had(qEnvironmentVariableIsSet(name))
        , m_previous(qgetenv(name))
    {
        qputenv(name, value);
    }
    ~EnvironmentOverride()
    {
        if (m_had)
            qputenv(m_name, m_previous);
        else
            qunsetenv(m_name);
    }

private:
    const char *m_name;
    bool m_had;
    QByteArray m_previous;
};

} // namespace

// Most tests build their own TestMachine on the stack, so the simulated machine lives exactly as
// long as the test function.
class TestWizard : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void constructorSetsUpWindow();
    void versionsAndSystem_data();
    void versionsAndSystem();

    void productOrderByPoint_data();
    void productOrderByPoint();
    void bundleJoinsTheProductList();
    void findProduct();
    void standardPathAppliesDefaultSelection();
    void hasInstallableProducts_data();
    void hasInstallableProducts();
    void productRestartRequestsReachTheWizard();

    void fieldsAndProperties();
    void setFields_data();
    void setFields();

    void nextIdSkipsUnneededPages();
    void customButtonShownFromFirstPage();
    void cancelOnFirstPageGives1602();
    void closeButtonLeavesExitCode0();
    void closeOnLastPage_data();
    void closeOnLastPage();
    void rejectWhileInstallingAsksFirst_data();
    void rejectWhileInstallingAsksFirst();
    void escapeNeverCancels_data();
    void escapeNeverCancels();
    void cancelQuestionInEachLanguage_data();
    void cancelQuestionInEachLanguage();
    void finishingLastPageDisablesCancel();
    void acceptExitCodes_data();
    void acceptExitCodes();

    void sizeRules_data();
    void sizeRules();
    void windowSizeFollowsMachineDpi_data();
    void windowSizeFollowsMachineDpi();

    void translateWithFallback_data();
    void translateWithFallback();
    void layoutDirectionFollowsTranslation();
    void renderSvgPixmap_data();
    void renderSvgPixmap();
    void progressCircleLabel_data();
    void progressCircleLabel();
    void buildYear();

    void testTempWrite();
    void testTempWriteFallsBackToTempFolder();
    void testTempWriteWithoutAnyWritableFolder();
    void testTempWriteFallbackIsPrivate_data();
    void testTempWriteFallbackIsPrivate();
    void testTempWriteNeverThroughALink();

    void killCrashHandlers_data();
    void killCrashHandlers();
    void killCrashHandlersLeavesProcessesTheToolDidNotStart();

    void informationBox_data();
    void informationBox();
};

// Preferences are installed once for all tests here, not per test as in the usage tests.
void TestWizard::initTestCase()
{
    Preference::InstallDefaultPreferences();
}

void TestWizard::constructorSetsUpWindow()
{
    TestMachine machine;
    const auto wizard = makeWizard();
    // These object names are how tests find the buttons, as cancelOnFirstPageGives1602 does with
    // findChild.
    QCOMPARE(wizard->objectName(), QStringLiteral("QWizard::Window"));
    QCOMPARE(wizard->button(QWizard::NextButton)->objectName(), QStringLiteral("QWizard::Button::Next"));
    QCOMPARE(wizard->button(QWizard::BackButton)->objectName(), QStringLiteral("QWizard::Button::Back"));
    QCOMPARE(wizard->button(QWizard::CancelButton)->objectName(), QStringLiteral("QWizard::Button::Cancel"));
    QCOMPARE(wizard->button(QWizard::FinishButton)->objectName(), QStringLiteral("QWizard::Button::Finish"));
    QCOMPARE(wizard->button(QWizard::CommitButton)->objectName(), QStringLiteral("QWizard::Button::Commit"));
    QCOMPARE(wizard->wizardStyle(), QWizard::ModernStyle);
    // Exactly these two options; any further option would fail the comparison.
    QCOMPARE(wizard->options(), QWizard::NoBackButtonOnStartPage | QWizard::DisabledBackButtonOnLastPage);
    QVERIFY(!(wizard->windowFlags() & Qt::WindowContextHelpButtonHint));
    QVERIFY(wizard->windowFlags() & Qt::WindowMaximizeButtonHint);
    QCOMPARE(wizard->getExitCode(), 0);
    QVERIFY(!wizard->isCustomWorkflow());
    QVERIFY(wizard->getNetworkManager());
    QVERIFY(wizard->getProxyHandler());

    // The restore point is the wizard's child but not one of the listed products.
    const QPointer<SystemRestoreProduct> restorePoint = wizard->getRestorePointProduct();
    QVERIFY(restorePoint);
    QCOMPARE(restorePoint->parent(), wizard.get());
    QVERIFY(wizard->products().isEmpty());
    // dropRestorePoint deletes the product, since the QPointer becomes null only when its object
    // is destroyed. The second call below finds nothing to drop and must do nothing.
    wizard->dropRestorePoint();
    QVERIFY(!restorePoint);
    QVERIFY(!wizard->getRestorePointProduct());
    wizard->dropRestorePoint();

    // With these constructor arguments the wizard is fixed-size with no maximize button, and it
    // reports both a custom workflow and a resumed run.
    const CCorrimand fixed(QString(), QDir(), QStringLiteral("en"), UiLevel::Full, true, false, false);
    QVERIFY(fixed.windowFlags() & Qt::MSWindowsFixedSizeDialogHint);
    QVERIFY(!(fixed.windowFlags() & Qt::WindowMaximizeButtonHint));
    QVERIFY(fixed.isCustomWorkflow());
    QVERIFY(fixed.isResuming());
}

// Only 10.x and 6.3, 6.2 and 6.1 get a name; 6.0 falls through to OS unknown. The bitness text
// comes from the is64Bit fact alone.
void TestWizard::versionsAndSystem_data()
{
    QTest::addColumn<int>("major");
    QTest::addColumn<int>("minor");
    QTest::addColumn<bool>("is64Bit");
    QTest::addColumn<QString>("osName");
    QTest::addColumn<QString>("bitness");

    QTest::newRow("Windows 10, 64-bit") << 10 << 0 << true << "Windows 10 or greater" << "64";
    QTest::newRow("Windows 8.1, 32-bit") << 6 << 3 << false << "Windows 8.1" << "32";
    QTest::newRow("Windows 8") << 6 << 2 << true << "Windows 8" << "64";
    QTest::newRow("Windows 7") << 6 << 1 << true << "Windows 7" << "64";
    QTest::newRow("Vista") << 6 << 0 << true << "OS unknown" << "64";
}

void TestWizard::versionsAndSystem()
{
    QFETCH(int, major);
    QFETCH(int, minor);
    QFETCH(bool, is64Bit);
    QFETCH(QString, osName);
    QFETCH(QString, bitness);

    TestMachine machine;
    // The build number is the same in every row, so only major and minor decide the name.
    machine.setFacts({{QStringLiteral("osVersion"), QJsonObject{{"major", major}, {"minor", minor}, {"build", 7601}}},
                      {QStringLiteral("is64Bit"), is64Bit}});
    const auto wizard = makeWizard();
    QCOMPARE(wizard->osName(), osName);
    QCOMPARE(wizard->getBitness(), bitness);
    // The running program reports the build's version in both places.
    QCOMPARE(wizard->getProductVersion(), QStringLiteral(CORRIMAND_VERSION));
    QCOMPARE(wizard->getFileVersion(), QStringLiteral(CORRIMAND_VERSION));
}

void TestWizard::productOrderByPoint_data()
{
    QTest::addColumn<QList<int>>("points");
    QTest::addColumn<QList<int>>("expectedOrder"); // indexes into points

    // Higher points come first, and equal points keep the order they were added in. For {2, 1, 1,
    // 1, 2} the two 2s lead as indexes 0 then 4, followed by the 1s as 1, 2, 3.
    QTest::newRow("later equal point goes after its equals") << QList<int>{2, 1, 1, 1, 2} << QList<int>{0, 4, 1, 2, 3};
    QTest::newRow("ascending") << QList<int>{1, 2, 3} << QList<int>{2, 1, 0};
    QTest::newRow("all equal keep registration order") << QList<int>{5, 5, 5} << QList<int>{0, 1, 2};
    // Zero and negative points sort the same way: 3 first, then the two zeros in the order they
    // were added, then -1.
    QTest::newRow("negative and zero") << QList<int>{0, -1, 3, 0} << QList<int>{2, 0, 3, 1};
}

void TestWizard::productOrderByPoint()
{
    QFETCH(QList<int>, points);
    QFETCH(QList<int>, expectedOrder);

    TestMachine machine;
    const auto wizard = makeWizard();
    QList<TestProduct *> added;
    for (int i = 0; i < points.size(); ++i) {
        auto *product = new TestProduct(wizard.get(), QStringLiteral("P%1").arg(i));
        // Each add logs its point at debug level. ignoreMessage also fails the test if that line
        // is not printed, so it checks the log as well as silencing it.
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QStringLiteral("^Adding product at point \\d+$")));
        wizard->addProduct(product, points.at(i));
        // addProduct detects the product once and becomes its parent.
        QCOMPARE(product->detectCount, 1);
        QCOMPARE(product->parent(), wizard.get());
        added.append(product);
    }

    QList<CBaseProduct *> expected;
    QList<int> expectedPoints;
    for (int index : expectedOrder) {
        expected.append(added.at(index));
        expectedPoints.append(points.at(index));
    }
    QCOMPARE(wizard->products(), expected);
    // getProductPoints runs parallel to products(), with each point at the same index as its
    // product.
    QCOMPARE(wizard->getProductPoints(), expectedPoints);
}

void TestWizard::bundleJoinsTheProductList()
{
    TestMachine machine;
    const auto wizard = makeWizard();
    auto *first = new TestProduct(wizard.get(), QStringLiteral("Drivers"));
    wizard->addProduct(first, 2);
    QList<TestProduct *> pointOne;
    for (const char *id : {"Plumet", "Ink", "Content"}) {
        pointOne.append(new TestProduct(wizard.get(), QLatin1String(id)));
        wizard->addProduct(pointOne.last(), 1);
    }
    auto *bundle = new TestProduct(wizard.get(), QStringLiteral("Bundle"));
    QTest::ignoreMessage(QtDebugMsg, "Adding product at point 1");
    // A bundle given point 2 lands after the product already at 2 and before the point-1 products,
    // the same place addProduct would give it, and it is detected once.
    wizard->setBundle(bundle, 2);

    QCOMPARE(wizard->getBundle(), bundle);
    QCOMPARE(bundle->detectCount, 1);
    QCOMPARE(wizard->products(),
             (QList<CBaseProduct *>{first, bundle, pointOne.at(0), pointOne.at(1), pointOne.at(2)}));
}

void TestWizard::findProduct()
{
    TestMachine machine;
    const auto wizard = makeWizard();
    auto *ink = new TestProduct(wizard.get(), QStringLiteral("Ink"));
    auto *firstPack = new TestProduct(wizard.get(), QStringLiteral("HWR"));
    auto *secondPack = new TestProduct(wizard.get(), QStringLiteral("HWR"));
    // Added as ink at 3, second pack at 1 and first pack at 2, so the list reads ink, firstPack,
    // secondPack.
    wizard->addProduct(ink, 3);
    wizard->addProduct(secondPack, 1);
    wizard->addProduct(firstPack, 2);

    QCOMPARE(wizard->findProduct(QStringLiteral("Ink")), ink);
    // The first in list order, not in order of registration.
    QCOMPARE(wizard->findProduct(QStringLiteral("HWR")), firstPack);
    // The id match is case-sensitive, and an unknown or empty id gives nullptr.
    QCOMPARE(wizard->findProduct(QStringLiteral("ink")), nullptr);
    QCOMPARE(wizard->findProduct(QStringLiteral("Drivers")), nullptr);
    QCOMPARE(wizard->findProduct(QString()), nullptr);
}

void TestWizard::standardPathAppliesDefaultSelection()
{
    TestMachine machine;
    const auto wizard = makeWizard();
    auto *a = new TestProduct(wizard.get(), QStringLiteral("A"));
    auto *b = new TestProduct(wizard.get(), QStringLiteral("B"));
    wizard->addProduct(a, 1);
    wizard->addProduct(b, 2);
    // The custom path signal applies no default selection. Only the standard path signal does,
    // once for each listed product.
    emit wizard->startingCustomInstallPath();
    QCOMPARE(a->defaultSelectionCount, 0);
    emit wizard->startingStandardInstallPath();
    QCOMPARE(a->defaultSelectionCount, 1);
    QCOMPARE(b->defaultSelectionCount, 1);
}

void TestWizard::hasInstallableProducts_data()
{
    QTest::addColumn<bool>("mainProduct");
    QTest::addColumn<bool>("installed");
    QTest::addColumn<bool>("thisPackage");
    QTest::addColumn<bool>("entries");
    QTest::addColumn<bool>("upgradable");
    QTest::addColumn<bool>("olderSame");
    QTest::addColumn<bool>("expected");

    // In these rows a product counts only when it is a main product with installed entries and
    // also has this package installed, is upgradable, or has an older same product installed.
    // Without entries, even an upgradable product does not count.
    QTest::newRow("nothing installed") << true << false << false << false << false << false << false;
    QTest::newRow("this package installed") << true << true << true << true << false << false << true;
    QTest::newRow("installed, other package, not upgradable") << true << true << false << true << false << false
                                                               << false;
    QTest::newRow("older family member") << true << false << false << true << true << false << true;
    QTest::newRow("older same product") << true << false << false << true << false << true << true;
    QTest::newRow("upgradable without entries") << true << false << false << false << true << true << false;
    QTest::newRow("not a main product") << false << true << true << true << true << true << false;
}

void TestWizard::hasInstallableProducts()
{
    QFETCH(bool, mainProduct);
    QFETCH(bool, installed);
    QFETCH(bool, thisPackage);
    QFETCH(bool, entries);
    QFETCH(bool, upgradable);
    QFETCH(bool, olderSame);
    QFETCH(bool, expected);

    TestMachine machine;
    const auto wizard = makeWizard();
    // An empty product list has nothing installable.
    QVERIFY(!wizard->hasInstallableProducts());
    auto *product = new TestProduct(wizard.get(), QStringLiteral("Plumet"));
    product->mainProduct = mainProduct;
    product->installed = installed;
    product->thisPackageInstalled = thisPackage;
    product->installedEntries = entries;
    product->upgradable = upgradable;
    product->olderSameInstalled = olderSame;
    wizard->addProduct(product, 1);
    QCOMPARE(wizard->hasInstallableProducts(), expected);
}

void TestWizard::productRestartRequestsReachTheWizard()
{
    TestMachine machine;
    const auto wizard = makeWizard();
    auto *net = new TestProduct(wizard.get(), QStringLiteral("NET"));
    auto *plumet = new TestProduct(wizard.get(), QStringLiteral("Plumet"));
    wizard->addProduct(net, 5);
    // Restart requests from any listed product reach the wizard, whatever the product's point.
    wizard->addProduct(plumet, 1);
    QVERIFY(!wizard->isRestartRequired());

    // A request without continuing sets the restart flag but leaves the continue flag off.
    plumet->requestRestart(false);
    QVERIFY(wizard->isRestartRequired());
    QVERIFY(!wizard->isContinueAfterRestart());
    net->requestRestart(true);
    QVERIFY(wizard->isContinueAfterRestart());
    // Once the run is to go on after the restart, it stays so.
    plumet->requestRestart(false);
    QVERIFY(wizard->isContinueAfterRestart());
}

void TestWizard::fieldsAndProperties()
{
    TestMachine machine;
    const auto wizard = makeWizard();
    auto *page = new TestPage(wizard.get(), QStringLiteral("Options"));
    auto *board = new QCheckBox;
    auto *folder = new QLineEdit(QStringLiteral("C:\\Program Files (x86)\\Zelto"));
    wizard->setPage(0, page);
    page->addField(QStringLiteral("INSTALL_BOARD"), board);
    page->addField(QStringLiteral("INSTALLDIR"), folder);

    // Only names registered by pages are listed, not properties.
    QCOMPARE(wizard->getRegisteredFields(), (QSet<QString>{"INSTALL_BOARD", "INSTALLDIR"}));
    QCOMPARE(wizard->getField(QStringLiteral("INSTALL_BOARD")), QVariant(false));
    QCOMPARE(wizard->getField(QStringLiteral("INSTALLDIR")), QVariant(QStringLiteral("C:\\Program Files (x86)\\Zelto")));

    // Registered names read and write the widgets.
    wizard->setField(QStringLiteral("INSTALL_BOARD"), true);
    QVERIFY(board->isChecked());
    // Setting a registered name writes the widget and adds no property.
    QVERIFY(wizard->getProperties().isEmpty());

    // Other names are properties, held as text.
    QVERIFY(!wizard->hasField(QStringLiteral("REBOOT")));
    // An unknown name reads as an invalid QVariant, which converts to false and to an empty
    // string, so callers may test it either way.
    QVERIFY(!wizard->getField(QStringLiteral("REBOOT")).isValid());
    QVERIFY(!wizard->getField(QStringLiteral("REBOOT")).toBool());
    QVERIFY(wizard->getField(QStringLiteral("REBOOT")).toString().isEmpty());
    wizard->setField(QStringLiteral("REBOOT"), QStringLiteral("ReallySuppress"));
    // A number given for a property is stored as its text, so it reads back as the string "1".
    wizard->setField(QStringLiteral("MSIFASTINSTALL"), 1);
    QVERIFY(wizard->hasField(QStringLiteral("REBOOT")));
    QCOMPARE(wizard->getField(QStringLiteral("REBOOT")), QVariant(QStringLiteral("ReallySuppress")));
    QCOMPARE(wizard->getField(QStringLiteral("MSIFASTINSTALL")), QVariant(QStringLiteral("1")));
    QCOMPARE(wizard->getProperties(),
             (QMap<QString, QString>{{"MSIFASTINSTALL", "1"}, {"REBOOT", "ReallySuppress"}}));
    // Names are case-sensitive.
    QVERIFY(!wizard->hasField(QStringLiteral("reboot")));

    // Products read the same values through their context.
    IProductContext *context = wizard.get();
    QCOMPARE(context->getField(QStringLiteral("REBOOT")).toString(), QStringLiteral("ReallySuppress"));
    // productOwner hands back the wizard itself, the same object products are parented to.
    QCOMPARE(context->productOwner(), wizard.get());
}

void TestWizard::setFields_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("productSelected");
    QTest::addColumn<bool>("initiallyChecked");
    QTest::addColumn<QVariant>("expected");
    QTest::addColumn<QString>("logLine");

    // Logged when the field of a selected product would be turned off: "0", "false" and the empty
    // string all count as off, and the field keeps its value.
    const QString refusal =
        QStringLiteral("Refusing to setField on INSTALL_BOARD because it would force the product to not be upgraded.");
    QTest::newRow("0 refused for a selected product")
        << "INSTALL_BOARD" << "0" << true << true << QVariant(true) << refusal;
    QTest::newRow("false refused for a selected product")
        << "INSTALL_BOARD" << "false" << true << true << QVariant(true) << refusal;
    QTest::newRow("empty refused for a selected product")
        << "INSTALL_BOARD" << "" << true << true << QVariant(true) << refusal;
    // Only lower-case "1" and "true" read as on. "TRUE" reads as off, but it is not one of the
    // refused values, so it still clears the field of a selected product.
    QTest::newRow("1 sets the field") << "INSTALL_BOARD" << "1" << true << false << QVariant(true)
                                      << "SETFIELD (as Boolean): INSTALL_BOARD : true";
    QTest::newRow("true sets the field") << "INSTALL_BOARD" << "true" << false << false << QVariant(true)
                                         << "SETFIELD (as Boolean): INSTALL_BOARD : true";
    QTest::newRow("TRUE reads as false") << "INSTALL_BOARD" << "TRUE" << true << true << QVariant(false)
                                         << "SETFIELD (as Boolean): INSTALL_BOARD : false";
    // For an unselected product, "0" clears the field like any other value.
    QTest::newRow("0 clears an unselected product's field")
        << "INSTALL_BOARD" << "0" << false << true << QVariant(false)
        << "SETFIELD (as Boolean): INSTALL_BOARD : false";
    QTest::newRow("text field") << "INSTALLDIR" << "D:\\Zelto" << true << true << QVariant(QStringLiteral("D:\\Zelto"))
                                << "SETFIELD (as string): INSTALLDIR : D:\\Zelto";
    // The refusal covers only the Boolean field tied to a product; a text field stores "0" as
    // text.
    QTest::newRow("0 for a text field is not a deselection")
        << "INSTALLDIR" << "0" << true << true << QVariant(QStringLiteral("0")) << "SETFIELD (as string): INSTALLDIR : 0";
    QTest::newRow("unregistered name becomes a property")
        << "MSIFASTINSTALL" << "1" << true << true << QVariant(QStringLiteral("1"))
        << "SETFIELD (as string): MSIFASTINSTALL : 1";
    // The value of this name is logged as eight asterisks, while the stored value stays the real
    // one.
    QTest::newRow("secret values are masked in the log")
        << "PROFILE_TOKEN" << "s3cr3t" << true << true << QVariant(QStringLiteral("s3cr3t"))
        << "SETFIELD (as string): PROFILE_TOKEN : ********";
}

void TestWizard::setFields()
{
    QFETCH(QString, name);
    QFETCH(QString, value);
    QFETCH(bool, productSelected);
    QFETCH(bool, initiallyChecked);
    QFETCH(QVariant, expected);
    QFETCH(QString, logLine);

    TestMachine machine;
    const auto wizard = makeWizard();
    auto *page = new TestPage(wizard.get(), QStringLiteral("Options"));
    wizard->setPage(0, page);
    auto *board = new QCheckBox;
    board->setChecked(initiallyChecked);
    page->addField(QStringLiteral("INSTALL_BOARD"), board);
    page->addField(QStringLiteral("INSTALLDIR"), new QLineEdit);

    // The product is tied to INSTALL_BOARD through its field name; whether it is selected comes
    // from the row.
    auto *drivers = new TestProduct(wizard.get(), QStringLiteral("Drivers"), QStringLiteral("INSTALL_BOARD"));
    drivers->setAvailableProduct(true);
    drivers->setInstallProduct(productSelected);
    wizard->addProduct(drivers, 1);

    // The log line is the check on which branch setFields took, because ignoreMessage fails the
    // test if the line is never printed.
    QTest::ignoreMessage(QtDebugMsg, qPrintable(logLine));
    // Values arrive as text; the log shows whether each name was handled as a Boolean field or as
    // a string, properties included.
    wizard->setFields({{name, value}});
    QCOMPARE(wizard->getField(name), expected);
    // setFields never changes the product's own selection, even when it sets or clears the
    // product's field.
    QCOMPARE(drivers->isInstallProduct(), productSelected);
}

void TestWizard::nextIdSkipsUnneededPages()
{
    TestMachine machine;
    const auto wizard = makeWizard();
    wizard->setPage(0, new TestPage(wizard.get(), QStringLiteral("Intro")));
    wizard->setPage(1, new TestPage(wizard.get(), QStringLiteral("Install location"), false));
    wizard->setPage(2, new QWizardPage); // a page that answers no question is shown
    wizard->setPage(4, new TestPage(wizard.get(), QStringLiteral("Startup options"), false));
    wizard->setPage(5, new TestPage(wizard.get(), QStringLiteral("Handwriting"), false));
    wizard->setPage(6, new TestPage(wizard.get(), QStringLiteral("Confirmation")));
    wizard->setPage(7, new TestPage(wizard.get(), QStringLiteral("Installing")));
    wizard->show();

    // Walks with next() until nextId reports -1, recording each page shown.
    QList<int> visited{wizard->currentId()};
    while (wizard->nextId() != -1) {
        wizard->next();
        visited.append(wizard->currentId());
    }
    // Pages 1, 4 and 5 say they are not needed and id 3 has no page, so the walk goes 0, 2, 6, 7.
    QCOMPARE(visited, (QList<int>{0, 2, 6, 7}));

    // The answers are asked afresh each time: a page that becomes needed is shown.
    wizard->restart();
    // Only page 1's answer changes; from the restarted first page, the next id is then 1.
    static_cast<TestPage *>(wizard->page(1))->needed = true;
    QCOMPARE(wizard->nextId(), 1);
}

void TestWizard::customButtonShownFromFirstPage()
{
    TestMachine machine;
    for (const bool customButton : {true, false}) {
        const auto wizard = makeWizard(QStringLiteral("en_US"), customButton);
        addThreePages(wizard.get());
        wizard->show();
        QAbstractButton *custom = wizard->button(QWizard::CustomButton1);
        // Hidden first, so that only nextId on the first page can make the button visible.
        custom->setVisible(false);
        QCOMPARE(wizard->nextId(), 1);
        QCOMPARE(custom->isVisible(), customButton);
        if (customButton)
            wizard->grab().save(screenshotPath(QStringLiteral("wizard-first-page.png")));
        // Later pages leave the button as it is.
        wizard->next();
        custom->setVisible(false);
        wizard->nextId();
        QVERIFY(!custom->isVisible());
    }
}

void TestWizard::cancelOnFirstPageGives1602()
{
    TestMachine machine;
    const auto wizard = makeWizard();
    addThreePages(wizard.get());
    wizard->show();
    QSignalSpy rejected(wizard.get(), &QDialog::rejected);

    // Nothing is expected of the responder, so the empty unexpected() list at the end shows that
    // Cancel on the first page opened no question.
    ModalResponder responder;
    wizard->findChild<QAbstractButton *>(QStringLiteral("QWizard::Button::Cancel"))->click();
    // ExitCode::Cancelled is the 1602 in the test's name, and the wizard leaves through QDialog's
    // rejected signal exactly once.
    QCOMPARE(wizard->getExitCode(), ExitCode::Cancelled);
    QCOMPARE(rejected.count(), 1);
    QVERIFY(!wizard->isVisible());
    QCOMPARE(responder.unexpected(), QStringList());
}

void TestWizard::closeButtonLeavesExitCode0()
{
    TestMachine machine;
    const auto wizard = makeWizard();
    addThreePages(wizard.get());
    wizard->show();
    QSignalSpy rejected(wizard.get(), &QDialog::rejected);

    ModalResponder responder;
    // close() on the first page hides the wizard without rejecting it, so the exit code stays
    // ExitCode::Success and rejected is never emitted.
    QVERIFY(wizard->close());
    QVERIFY(!wizard->isVisible());
    QCOMPARE(wizard->getExitCode(), ExitCode::Success);
    QCOMPARE(rejected.count(), 0);
    QCOMPARE(responder.unexpected(), QStringList());
}

void TestWizard::closeOnLastPage_data()
{
    QTest::addColumn<bool>("finished");       // the installation has ended: the page is complete
    QTest::addColumn<bool>("restartRequired"); // a product asked for a restart before the close
    QTest::addColumn<int>("codeBefore");       // the exit code when the user closes
    QTest::addColumn<bool>("cancelEnabled");
    QTest::addColumn<int>("answer");           // QMessageBox::StandardButton; 0: no box expected
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("closes");
    QTest::addColumn<int>("exitCode");

    const QString cannotCancel = QStringLiteral("You're not able to cancel the installation at this time.");
    const QString sure = QStringLiteral("Are you sure you want to cancel the installation?");

    // While the installation runs with Cancel disabled, closing only tells the user it cannot be
    // cancelled now, and the window stays open.
    QTest::newRow("Cancel disabled") << false << false << 0 << false << int(QMessageBox::Ok) << cannotCancel << false
                                     << 0;
    // With Cancel enabled the user is asked. No keeps the window with the code unchanged; Yes
    // closes it with 1602.
    QTest::newRow("user keeps installing") << false << false << 0 << true << int(QMessageBox::No) << sure << false
                                           << 0;
    QTest::newRow("user confirms") << false << false << 0 << true << int(QMessageBox::Yes) << sure << true << 1602;
    QTest::newRow("user keeps installing after a restart request")
        << false << true << 0 << true << int(QMessageBox::No) << sure << false << 0;
    QTest::newRow("user confirms after a restart request")
        << false << true << 0 << true << int(QMessageBox::Yes) << sure << true << 1602;
    // A failure code set before the close survives a confirmed cancel instead of being replaced by
    // 1602.
    QTest::newRow("user confirms after a failure") << false << false << 1603 << true << int(QMessageBox::Yes) << sure
                                                   << true << 1603;
    // Once finished, no question is shown. A pending restart turns 0 into 3010, while an earlier
    // failure such as 1603 or 1612 is kept.
    QTest::newRow("finished") << true << false << 0 << false << 0 << QString() << true << 0;
    QTest::newRow("finished, restart required") << true << true << 0 << false << 0 << QString() << true << 3010;
    QTest::newRow("finished, restart required, a product failed")
        << true << true << 1603 << false << 0 << QString() << true << 1603;
    QTest::newRow("finished, restart required, extraction failed")
        << true << true << 1612 << false << 0 << QString() << true << 1612;
}

void TestWizard::closeOnLastPage()
{
    QFETCH(bool, finished);
    QFETCH(bool, restartRequired);
    QFETCH(int, codeBefore);
    QFETCH(bool, cancelEnabled);
    QFETCH(int, answer);
    QFETCH(QString, text);
    QFETCH(bool, closes);
    QFETCH(int, exitCode);

    TestMachine machine;
    const auto wizard = makeWizard();
    wizard->setWindowTitle(QStringLiteral("Zelto Mellary"));
    TestPage *last = nullptr;
    addThreePages(wizard.get(), &last);
    wizard->show();
    // Two steps from the intro reach the page with id 7.
    wizard->next();
    wizard->next();
    QCOMPARE(wizard->currentId(), 7);
    // complete and installing are always set opposite to each other, so the page is either
    // finished or still installing.
    last->complete = finished;
    last->installing = !finished;
    // Cancel's enabled state is set directly; the rows show it decides which of the two messages a
    // close while installing brings.
    wizard->button(QWizard::CancelButton)->setEnabled(cancelEnabled);
    if (restartRequired)
        wizard->rebootRequired(false);
    // The code the run has when the user closes; 1603 and 1612 in some rows stand for an earlier
    // failure.
    wizard->setExitCode(codeBefore);
    QSignalSpy rejected(wizard.get(), &QDialog::rejected);
    QSignalSpy accepted(wizard.get(), &QDialog::accepted);

    ModalResponder responder;
    QString shownText;
    QString shownTitle;
    if (answer != 0) {
        // The box is inspected, photographed and then answered with the row's button. The title
        // check below shows it carries the wizard's window title.
        responder.expect(QStringLiteral("QMessageBox"),
                         {ModalResponder::inspect([&](QWidget *box) {
                              shownText = static_cast<QMessageBox *>(box)->text();
                              shownTitle = box->windowTitle();
                          }),
                          ModalResponder::grabTo(screenshotPath(
                              QStringLiteral("wizard-close-%1.png").arg(QTest::currentDataTag()).replace(' ', '-'))),
                          ModalResponder::clickStandard(QDialogButtonBox::StandardButton(answer))});
    }
    // close() returns whether the window actually closed.
    QCOMPARE(wizard->close(), closes);
    QCOMPARE(responder.answeredCount(), answer != 0 ? 1 : 0);
    QCOMPARE(responder.unexpected(), QStringList());
    if (answer != 0) {
        QCOMPARE(shownText, text);
        QCOMPARE(shownTitle, QStringLiteral("Zelto Mellary"));
    }
    QCOMPARE(wizard->isVisible(), !closes);
    // The code an admin's deployment tool reads: an abandoned installation is a cancelled
    // one, a finished one keeps its restart, and a failure stays a failure.
    QCOMPARE(wizard->getExitCode(), exitCode);
    // An abandoned installation ends as Cancel ends it, through the wizard's reject, which
    // stops the work still running; any other close neither rejects nor accepts. No restart
    // is offered.
    QCOMPARE(rejected.count(), closes && !finished ? 1 : 0);
    QCOMPARE(accepted.count(), 0);
}

void TestWizard::rejectWhileInstallingAsksFirst_data()
{
    QTest::addColumn<bool>("installing");
    QTest::addColumn<bool>("onLastPage");
    QTest::addColumn<int>("answer"); // 0: no box expected
    QTest::addColumn<int>("exitCode");

    // Only a reject on the last page while installing asks first; every other reject ends the run
    // at once with 1602.
    QTest::newRow("installing, user says no") << true << true << int(QMessageBox::No) << 0;
    QTest::newRow("installing, user says yes") << true << true << int(QMessageBox::Yes) << 1602;
    QTest::newRow("last page, not installing") << false << true << 0 << 1602;
    QTest::newRow("earlier page") << true << false << 0 << 1602;
}

void TestWizard::rejectWhileInstallingAsksFirst()
{
    QFETCH(bool, installing);
    QFETCH(bool, onLastPage);
    QFETCH(int, answer);
    QFETCH(int, exitCode);

    TestMachine machine;
    const auto wizard = makeWizard();
    TestPage *last = nullptr;
    addThreePages(wizard.get(), &last);
    // Page 1 is marked installing too, so the earlier-page row shows that the question needs the
    // last page, not the flag alone.
    static_cast<TestPage *>(wizard->page(1))->installing = installing;
    last->installing = installing;
    wizard->show();
    wizard->next();
    if (onLastPage)
        wizard->next();

    ModalResponder responder;
    if (answer)
        responder.expect(QStringLiteral("QMessageBox"),
                         {ModalResponder::clickStandard(QDialogButtonBox::StandardButton(answer))});
    wizard->reject();
    QCOMPARE(responder.answeredCount(), answer ? 1 : 0);
    QCOMPARE(responder.unexpected(), QStringList());
    QCOMPARE(wizard->getExitCode(), exitCode);
    // The wizard stays visible exactly when the user said No, the only case that keeps code 0.
    QCOMPARE(wizard->isVisible(), exitCode == 0);
}

void TestWizard::cancelQuestionInEachLanguage_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("no"); // Qt's own button
    QTest::newRow("en") << "en" << "&No";
    QTest::newRow("de") << "de" << "&Nein";
    QTest::newRow("he") << "he" << QStringLiteral("&\u05dc\u05d0");
}

// Cancel while installing asks in the UI language, its own buttons too, and from right to
// left the box is laid out so.
void TestWizard::cancelQuestionInEachLanguage()
{
    QFETCH(QString, language);
    QFETCH(QString, no);
    std::unique_ptr<UiLanguage> translation;
    // English needs no translation. For the other languages, the UiLanguage object keeps its
    // translation installed for as long as it lives, here until the test ends.
    if (language != QLatin1String("en")) {
        translation = std::make_unique<UiLanguage>(language);
        QVERIFY(translation->isTranslationInstalled());
    }
    // Pending events are handled before the wizard exists, so none of them is delivered to it
    // later.
    QCoreApplication::processEvents();
    TestMachine machine;
    const auto wizard = makeWizard(language);
    TestPage *last = nullptr;
    addThreePages(wizard.get(), &last);
    last->installing = true;
    wizard->show();
    wizard->next();
    wizard->next();

    QString text;
    QString noText;
    QStringList faults;
    ModalResponder responder;
    responder.expect(QStringLiteral("QMessageBox"),
                     {ModalResponder::inspect([&](QWidget *dialog) {
                          auto *box = qobject_cast<QMessageBox *>(dialog);
                          QVERIFY(box);
                          text = box->text();
                          // A missing No button is recorded as empty text, which then fails the
                          // comparison below instead of dereferencing a null button.
                          noText = box->button(QMessageBox::No) ? box->button(QMessageBox::No)->text() : QString();
                          // The faults come back as a list of texts, joined by line breaks in the
                          // failure message if any are found.
                          faults = PageChecks::languageFaults(box, language);
                      }),
                      ModalResponder::grabTo(screenshotPath(QStringLiteral("cancelquestion-%1.png").arg(language))),
                      ModalResponder::clickStandard(QDialogButtonBox::No)});
    wizard->reject();
    QCOMPARE(responder.answeredCount(), 1);
    // The expected question is looked up in the same translation context, so it is the source text
    // for English and the installed translation for the others.
    QCOMPARE(text, QCoreApplication::translate("CCorrimand", "Are you sure you want to cancel the installation?"));
    QCOMPARE(noText, no);
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
    // Answering No keeps the wizard open.
    QVERIFY(wizard->isVisible());
}

void TestWizard::escapeNeverCancels_data()
{
    QTest::addColumn<int>("pagesForward");
    QTest::newRow("first page") << 0;
    QTest::newRow("middle page") << 1;
    QTest::newRow("last page") << 2;
}

void TestWizard::escapeNeverCancels()
{
    QFETCH(int, pagesForward);

    TestMachine machine;
    const auto wizard = makeWizard();
    addThreePages(wizard.get());
    wizard->show();
    // Makes the wizard the active window, so key events reach it as they would reach it for a
    // user.
    QApplication::setActiveWindow(wizard.get());
    for (int i = 0; i < pagesForward; ++i)
        wizard->next();

    ModalResponder responder;
    // Escape goes first to the focused widget, or to the wizard when nothing has focus, then to
    // the wizard itself, covering both ways the key can arrive.
    QWidget *target = wizard->focusWidget() ? wizard->focusWidget() : wizard.get();
    QTest::keyClick(target, Qt::Key_Escape);
    QTest::keyClick(wizard.get(), Qt::Key_Escape);
    // Handles anything the key presses queued before the checks run.
    QCoreApplication::processEvents();
    QVERIFY(wizard->isVisible());
    QCOMPARE(wizard->getExitCode(), ExitCode::Success);
    QCOMPARE(responder.unexpected(), QStringList());

    // Other keys still reach the dialog: Return presses the default button.
    const int before = wizard->currentId();
    // Skipped on the last page, where there is no next page to move to; on earlier pages Return
    // must change the page.
    if (before != 7) {
        QTest::keyClick(wizard.get(), Qt::Key_Return);
        QVERIFY(wizard->currentId() != before);
    }
}

void TestWizard::finishingLastPageDisablesCancel()
{
    TestMachine machine;
    const auto wizard = makeWizard();
    TestPage *last = nullptr;
    addThreePages(wizard.get(), &last);
    wizard->show();
    // On the first page validating leaves Cancel enabled; on the last page it disables Cancel, so
    // a finished run cannot be cancelled.
    QVERIFY(wizard->validateCurrentPage());
    QVERIFY(wizard->button(QWizard::CancelButton)->isEnabled());
    wizard->next();
    wizard->next();
    QVERIFY(wizard->validateCurrentPage());
    QVERIFY(!wizard->button(QWizard::CancelButton)->isEnabled());
}

void TestWizard::acceptExitCodes_data()
{
    QTest::addColumn<bool>("restartRequested");
    QTest::addColumn<int>("exitCode");
    QTest::newRow("no restart") << false << 0;
    QTest::newRow("restart required") << true << 3010;
}

void TestWizard::acceptExitCodes()
{
    QFETCH(bool, restartRequested);
    QFETCH(int, exitCode);

    TestMachine machine;
    const auto wizard = makeWizard();
    addThreePages(wizard.get());
    auto *product = new TestProduct(wizard.get(), QStringLiteral("Plumet"));
    wizard->addProduct(product, 1);
    wizard->show();
    wizard->next();
    wizard->next();
    // The restart request comes through the product's signal, as a real product would send it.
    if (restartRequested)
        product->requestRestart(false);
    // A required restart is offered first; declining it still ends the run with 3010.
    ModalResponder responder;
    if (restartRequested)
        responder.expect(QStringLiteral("QMessageBox"), {ModalResponder::clickStandard(QDialogButtonBox::No)});
    QSignalSpy accepted(wizard.get(), &QDialog::accepted);
    // Finish accepts the wizard exactly once in both rows, including when the offered restart is
    // declined.
    wizard->button(QWizard::FinishButton)->click();
    QCOMPARE(accepted.count(), 1);
    QCOMPARE(wizard->getExitCode(), exitCode);
    QVERIFY(!wizard->isVisible());
}

void TestWizard::sizeRules_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<int>("dpi");
    QTest::addColumn<QSize>("available");
    QTest::addColumn<QSize>("minimum");
    QTest::addColumn<QSize>("size");

    // Large enough that no row except the last is limited by the screen.
    const QSize large(2560, 1400);
    QTest::newRow("English at 96 DPI") << "en_US" << 96 << large << QSize(590, 450) << QSize(590, 450);
    // German, like any language not counted as English, is 1.2 times the English size at the same
    // DPI: 590 x 450 becomes 708 x 540, while the minimum stays 590 x 450.
    QTest::newRow("German at 96 DPI") << "de" << 96 << large << QSize(590, 450) << QSize(708, 540);
    // An empty language counts as English, but "EN" in capitals does not.
    QTest::newRow("no language counts as English") << "" << 96 << large << QSize(590, 450) << QSize(590, 450);
    QTest::newRow("EN is not English") << "EN" << 96 << large << QSize(590, 450) << QSize(708, 540);
    // At 144 DPI the minimum grows as well as the size.
    QTest::newRow("English at 144 DPI") << "en_US" << 144 << QSize(1920, 1040) << QSize(663, 506) << QSize(852, 637);
    // Below 120 DPI, as this 119 DPI row shows, only the size grows and the minimum stays 590 x
    // 450.
    QTest::newRow("below 120 DPI keeps the base minimum") << "en" << 119 << large << QSize(590, 450)
                                                           << QSize(715, 539);
    QTest::newRow("German at 192 DPI") << "de" << 192 << large << QSize(737, 562) << QSize(1338, 990);
    // On an 800 x 600 screen the size is held to 750 x 500, and the minimum's height is cut to 500
    // from the 562 it has on a large screen.
    QTest::newRow("small screen limits everything") << "de" << 192 << QSize(800, 600) << QSize(737, 500)
                                                    << QSize(750, 500);
}

void TestWizard::sizeRules()
{
    QFETCH(QString, language);
    QFETCH(int, dpi);
    QFETCH(QSize, available);
    QFETCH(QSize, minimum);
    QFETCH(QSize, size);

    // resizableGeometry is a pure calculation from language, DPI and available size, so this test
    // needs no machine or wizard.
    const CWizardGeometry geometry = WizardSizer::resizableGeometry(language, dpi, available);
    QCOMPARE(geometry.minimumSize, minimum);
    QCOMPARE(geometry.size, size);
}

void TestWizard::windowSizeFollowsMachineDpi_data()
{
    QTest::addColumn<int>("dpi");
    QTest::addColumn<QString>("language");
    QTest::addColumn<bool>("resizable");
    QTest::addColumn<QSize>("minimum");
    QTest::addColumn<QSize>("size");

    // The offscreen screen is 800 x 600: at most 750 x 500.
    QTest::newRow("96 DPI, English") << 96 << "en_US" << true << QSize(590, 450) << QSize(590, 450);
    // German asks for 708 x 540, of which only the height is cut to 500.
    QTest::newRow("96 DPI, German") << 96 << "de" << true << QSize(590, 450) << QSize(708, 500);
    // At 144 DPI the English size of 852 x 637 from sizeRules is cut to 750 x 500, and the
    // minimum's height to 500.
    QTest::newRow("144 DPI, English") << 144 << "en_US" << true << QSize(663, 500) << QSize(750, 500);
    // A fixed-size wizard keeps the minimum that QWizard works out from its pages.
    QTest::newRow("144 DPI, fixed size") << 144 << "de" << false << QSize() << QSize(590, 450);
}

void TestWizard::windowSizeFollowsMachineDpi()
{
    QFETCH(int, dpi);
    QFETCH(QString, language);
    QFETCH(bool, resizable);
    QFETCH(QSize, minimum);
    QFETCH(QSize, size);

    const QScreen *screen = QGuiApplication::primaryScreen();
    QVERIFY(screen);
    if (screen->availableGeometry().size() != QSize(800, 600))
        QSKIP("the expected sizes are those of the offscreen platform's 800 x 600 screen");

    TestMachine machine;
    // The machine's screenDpi fact is what getScreenDpi reports, as the next line confirms before
    // the wizard sizes itself.
    machine.setFacts({{QStringLiteral("screenDpi"), dpi}});
    QCOMPARE(CCorrimand::getScreenDpi(), dpi);
    const auto wizard = makeWizard(language);
    addThreePages(wizard.get());
    // Changing resizability after the pages are added changes the size: the fixed row ends at 590
    // x 450 despite its German text and 144 DPI.
    wizard->setResizable(resizable);
    QCOMPARE(wizard->isResizable(), resizable);
    // An invalid expected minimum means the row does not check the minimum.
    if (minimum.isValid())
        QCOMPARE(wizard->minimumSize(), minimum);
    QCOMPARE(wizard->size(), size);
    wizard->show();
    wizard->grab().save(screenshotPath(QStringLiteral("wizard-%1dpi-%2%3.png")
                                           .arg(dpi)
                                           .arg(language)
                                           .arg(resizable ? QString() : QStringLiteral("-fixed"))));
}

void TestWizard::translateWithFallback_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("translation");
    QTest::addColumn<QString>("alternative");
    QTest::addColumn<QString>("expected");

    // For English, with or without a region, the source text is returned whatever the translation
    // is.
    QTest::newRow("English keeps the source") << "en_US" << "Beendet" << "Beendet:" << "Finished";
    QTest::newRow("English without region") << "en" << "Fertig" << "Fertig:" << "Finished";
    QTest::newRow("translated") << "de" << "Beendet" << "Beendet:" << "Beendet";
    // A translation equal to the source counts as missing, so the alternative is used.
    QTest::newRow("no translation takes the alternative") << "de" << "Finished" << "Fertig:" << "Fertig:";
    // Only the exact lower-case English codes count as English; "EN" is treated as another
    // language and gets the translation.
    QTest::newRow("language codes are case-sensitive") << "EN" << "Beendet" << "Beendet:" << "Beendet";
}

void TestWizard::translateWithFallback()
{
    QFETCH(QString, language);
    QFETCH(QString, translation);
    QFETCH(QString, alternative);
    QFETCH(QString, expected);

    TestMachine machine;
    const auto wizard = makeWizard(language);
    QCOMPARE(wizard->translateWithFallback(QStringLiteral("Finished"), translation, alternative), expected);
}

void TestWizard::layoutDirectionFollowsTranslation()
{
    QWidget widget;
    // A null widget must be accepted.
    CCorrimand::applyLayoutDirection(nullptr);
    {
        const UiLanguage hebrew(QStringLiteral("he"));
        QVERIFY(hebrew.isTranslationInstalled());
        CCorrimand::applyLayoutDirection(&widget);
        QCOMPARE(widget.layoutDirection(), Qt::RightToLeft);
    }
    CCorrimand::applyLayoutDirection(&widget);
    QCOMPARE(widget.layoutDirection(), Qt::LeftToRight);
}

void TestWizard::renderSvgPixmap_data()
{
    QTest::addColumn<int>("svgWidth");
    QTest::addColumn<int>("svgHeight");
    QTest::addColumn<int>("dpi");
    QTest::addColumn<int>("height");
    QTest::addColumn<QSize>("expected");

    // The pixmap is height pixels tall at 96 DPI and scaled by DPI / 96, with its width following
    // the picture's aspect ratio. 200 x 100 at height 20 gives 40 x 20, and at 144 DPI 60 x 30.
    QTest::newRow("wide picture at 96 DPI") << 200 << 100 << 96 << 20 << QSize(40, 20);
    QTest::newRow("wide picture at 144 DPI") << 200 << 100 << 144 << 20 << QSize(60, 30);
    // 32 at 120 DPI is 32 * 120 / 96 = 40, and a square picture stays square.
    QTest::newRow("square picture") << 64 << 64 << 120 << 32 << QSize(40, 40);
    // Height 19 at 144 DPI is 28.5, cut to 28; the width 67 / 19 * 28.5 = 100.5 is cut to 100.
    QTest::newRow("fractions truncate") << 67 << 19 << 144 << 19 << QSize(100, 28);
}

void TestWizard::renderSvgPixmap()
{
    QFETCH(int, svgWidth);
    QFETCH(int, svgHeight);
    QFETCH(int, dpi);
    QFETCH(int, height);
    QFETCH(QSize, expected);

    TestMachine machine;
    machine.setFacts({{QStringLiteral("screenDpi"), dpi}});
    // A red box with a transparent margin of a quarter on every side.
    const QByteArray svg = QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%1\" height=\"%2\">"
                                          "<rect x=\"%3\" y=\"%4\" width=\"%5\" height=\"%6\" fill=\"#ff0000\"/></svg>")
                               .arg(svgWidth)
                               .arg(svgHeight)
                               .arg(svgWidth / 4.0)
                               .arg(svgHeight / 4.0)
                               .arg(svgWidth / 2.0)
                               .arg(svgHeight / 2.0)
                               .toUtf8();
    machine.writeFile(QStringLiteral("picture.svg"), svg);

    const QPixmap pixmap = CCorrimand::renderSvgPixmap(machine.filePath(QStringLiteral("picture.svg")), height);
    QCOMPARE(pixmap.size(), expected);
    const QImage image = pixmap.toImage();
    // The corner pixel lies in the transparent margin, so a zero alpha there shows the background
    // was not filled.
    QCOMPARE(qAlpha(image.pixel(0, 0)), 0);
    // The centre lies inside the red box at any size, because the box covers the middle half in
    // each direction.
    const QRgb centre = image.pixel(expected.width() / 2, expected.height() / 2);
    QCOMPARE(qRed(centre), 255);
    QCOMPARE(qAlpha(centre), 255);
}

void TestWizard::progressCircleLabel_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("dpi");
    QTest::addColumn<int>("expectedSize");

    // Sizes 16 and 32 are kept at any DPI. Any other size, 0 included, becomes 16 below 384 DPI
    // and 32 from 384 on, as the 383 and 384 rows mark.
    QTest::newRow("16 kept") << 16 << 400 << 16;
    QTest::newRow("32 kept") << 32 << 96 << 32;
    QTest::newRow("other size at 96 DPI") << 24 << 96 << 16;
    QTest::newRow("other size at 383 DPI") << 0 << 383 << 16;
    QTest::newRow("other size at 384 DPI") << 20 << 384 << 32;
}

void TestWizard::progressCircleLabel()
{
    QFETCH(int, size);
    QFETCH(int, dpi);
    QFETCH(int, expectedSize);

    TestMachine machine;
    machine.setFacts({{QStringLiteral("screenDpi"), dpi}});
    const std::unique_ptr<QLabel> label(CCorrimand::createProgressCircleLabel(size));
    // The label comes without a parent, so the caller owns it; the unique_ptr deletes it at the
    // end of the test.
    QVERIFY(!label->parent());
    QVERIFY(label->movie());
    // The movie is the resource GIF named after the chosen size.
    QCOMPARE(label->movie()->fileName(), QStringLiteral(":core/progresscircle%1.gif").arg(expectedSize));
}

void TestWizard::buildYear()
{
    const QString year = CCorrimand::getBuildYear();
    QVERIFY2(QRegularExpression(QStringLiteral("^20\\d\\d$")).match(year).hasMatch(), qPrintable(year));
    // __DATE__ ends in the four-digit year of compilation, so the reported year must be that one.
    QVERIFY(QStringLiteral(__DATE__).endsWith(year));
}

void TestWizard::testTempWrite()
{
    TestMachine machine;
    QTemporaryDir folder;
    const auto wizard = makeWizard();
    // The success line names the .testwrite file inside the folder, and ignoreMessage fails the
    // test if it is not printed.
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QStringLiteral("^Test write to temp file succeeded: .*/\\.testwrite")));
    // A writable folder is returned unchanged.
    QCOMPARE(wizard->testTempWrite(folder.path()), folder.path());
    // The test file does not stay behind.
    QCOMPARE(QDir(folder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
}

void TestWizard::testTempWriteFallsBackToTempFolder()
{
    TestMachine machine;
    QTemporaryDir scratch;
    // On this platform QDir::tempPath follows TMPDIR, so the fallback is moved into scratch for
    // this test only.
    const EnvironmentOverride temp("TMPDIR", QFile::encodeName(scratch.filePath(QStringLiteral("temp"))));
    QVERIFY(QDir().mkpath(scratch.filePath(QStringLiteral("temp"))));
    // Nothing can be created below a regular file, not even by root.
    QFile blocker(scratch.filePath(QStringLiteral("file")));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QString unwritable = scratch.filePath(QStringLiteral("file/sub"));

    const auto wizard = makeWizard();
    QString versionTag = QStringLiteral(CORRIMAND_VERSION);
    versionTag.replace(QLatin1Char('.'), QLatin1Char('_'));
    const QString expected = scratch.filePath(QStringLiteral("temp/ZeltoCorrimand/Wrapper_") + versionTag);
    QCOMPARE(wizard->tempFolder().absolutePath(), expected);
    // tempFolder only names the path. The folder is created when testTempWrite falls back to it.
    QVERIFY(!QFileInfo::exists(expected));

    // Both debug lines are required, the failed write first and then the fallback's success.
    QTest::ignoreMessage(QtDebugMsg, qPrintable(QStringLiteral("Test write to temp file failed: ") + unwritable
                                                + QStringLiteral("/.testwrite")));
    QTest::ignoreMessage(QtDebugMsg, qPrintable(QStringLiteral("Temp dir ") + expected + QStringLiteral(" succeeded")));
    QCOMPARE(wizard->testTempWrite(unwritable), expected);
    QVERIFY(QFileInfo(expected).isDir());
}

void TestWizard::testTempWriteWithoutAnyWritableFolder()
{
    TestMachine machine;
    QTemporaryDir scratch;
    QFile blocker(scratch.filePath(QStringLiteral("file")));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // The temporary folder exists, but a file stands where the installer's folder would go.
    QVERIFY(QDir().mkpath(scratch.filePath(QStringLiteral("temp"))));
    QFile occupied(scratch.filePath(QStringLiteral("temp/ZeltoCorrimand")));
    QVERIFY(occupied.open(QIODevice::WriteOnly));
    occupied.close();
    const EnvironmentOverride temp("TMPDIR", QFile::encodeName(scratch.filePath(QStringLiteral("temp"))));
    const QString unwritable = scratch.filePath(QStringLiteral("file/sub"));

    const auto wizard = makeWizard();
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QStringLiteral("^Test write to temp file failed:")));
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QStringLiteral("^Temp dir .*/temp/ZeltoCorrimand/Wrapper_.* failed$")));
    // When both the given folder and the fallback fail, the given path itself comes back, so the
    // caller still receives a path.
    QCOMPARE(wizard->testTempWrite(unwritable), unwritable);
}

void TestWizard::testTempWriteFallbackIsPrivate_data()
{
    QTest::addColumn<QString>("planted"); // below the temporary folder
    QTest::addColumn<bool>("link");       // else a folder of another user

    QTest::newRow("link at the installer's folder") << "ZeltoCorrimand" << true;
    QTest::newRow("link at the version's folder") << "ZeltoCorrimand/Wrapper_%1" << true;
    QTest::newRow("installer's folder of another user") << "ZeltoCorrimand" << false;
}

// The fallback lies in a temporary folder other users may share: it is made private, never
// through a planted link, and never one of someone else's.
// The payload folder in the temporary folder, reached through a link planted on the way: the
// test write is not made through it, so the packages go to the installer's own folder.
void TestWizard::testTempWriteNeverThroughALink()
{
    TestMachine machine;
    QTemporaryDir scratch;
    QVERIFY(QDir().mkpath(scratch.filePath(QStringLiteral("temp"))));
    QVERIFY(QDir().mkpath(scratch.filePath(QStringLiteral("outside/Payload"))));
    const EnvironmentOverride temp("TMPDIR", QFile::encodeName(scratch.filePath(QStringLiteral("temp"))));
    // temp/Planted is a symbolic link to outside, so temp/Planted/Payload resolves to a real,
    // writable folder outside the temporary folder.
    QVERIFY(QFile::link(scratch.filePath(QStringLiteral("outside")), scratch.filePath(QStringLiteral("temp/Planted"))));
    QString versionTag = QStringLiteral(CORRIMAND_VERSION);
    versionTag.replace(QLatin1Char('.'), QLatin1Char('_'));

    const auto wizard = makeWizard();
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QStringLiteral("^Test write to temp file failed:")));
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QStringLiteral("^Temp dir .* succeeded$")));
    // The write is refused because of the link on the way, even though the folder it leads to
    // exists and is writable, and the fallback is returned instead.
    QCOMPARE(wizard->testTempWrite(scratch.filePath(QStringLiteral("temp/Planted/Payload"))),
             scratch.filePath(QStringLiteral("temp/ZeltoCorrimand/Wrapper_") + versionTag));
    // outside/Payload stays empty, hidden files included, so no test file was left behind through
    // the link.
    QCOMPARE(QDir(scratch.filePath(QStringLiteral("outside/Payload"))).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList());
}

void TestWizard::testTempWriteFallbackIsPrivate()
{
    QFETCH(QString, planted);
    QFETCH(bool, link);

    TestMachine machine;
    QTemporaryDir scratch;
    QVERIFY(QDir().mkpath(scratch.filePath(QStringLiteral("temp"))));
    QVERIFY(QDir().mkpath(scratch.filePath(QStringLiteral("outside"))));
    const EnvironmentOverride temp("TMPDIR", QFile::encodeName(scratch.filePath(QStringLiteral("temp"))));
    QFile blocker(scratch.filePath(QStringLiteral("file")));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QString unwritable = scratch.filePath(QStringLiteral("file/sub"));
    QString versionTag = QStringLiteral(CORRIMAND_VERSION);
    versionTag.replace(QLatin1Char('.'), QLatin1Char('_'));
    // arg inserts the version tag, so the second row plants its link at the version's folder below
    // the installer's folder.
    const QString plantedPath = scratch.filePath(QStringLiteral("temp/") + planted.arg(versionTag));
    // The parent is created first as a real folder, so in the version row only the last part of
    // the path is a link.
    QVERIFY(QDir().mkpath(QFileInfo(plantedPath).absolutePath()));
    if (link) {
        QVERIFY(QFile::link(scratch.filePath(QStringLiteral("outside")), plantedPath));
    } else {
        if (::geteuid() != 0)
            QSKIP("handing a folder to another user needs root");
        QVERIFY(QDir().mkpath(plantedPath));
        // The folder now belongs to user and group 4242 instead of to the user running the test.
        QCOMPARE(::chown(QFile::encodeName(plantedPath).constData(), 4242, 4242), 0);
    }

    const auto wizard = makeWizard();
    const QString expected = scratch.filePath(QStringLiteral("temp/ZeltoCorrimand/Wrapper_") + versionTag);
    const QString result = wizard->testTempWrite(unwritable);
    // In every row nothing is created in outside, so no link was followed.
    QCOMPARE(QDir(scratch.filePath(QStringLiteral("outside"))).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
             QStringList());
    // A folder owned by another user is refused outright: there is no fallback, and the unwritable
    // path comes back.
    if (!link) {
        QCOMPARE(result, unwritable);
        return;
    }
    QCOMPARE(result, expected);
    // Where a link stood there is now a real folder, and neither level may be a link.
    for (const QString &folder : {scratch.filePath(QStringLiteral("temp/ZeltoCorrimand")), expected}) {
        const QFileInfo info(folder);
        QVERIFY2(info.isDir() && !info.isSymLink(), qPrintable(folder));
        // 0x0077 masks QFile's group and other permission bits, so both folders are open only to
        // their owner.
        QCOMPARE(int(info.permissions() & 0x0077), 0);
    }
}

void TestWizard::killCrashHandlers_data()
{
    QTest::addColumn<QJsonArray>("processes");
    QTest::addColumn<QList<int>>("remaining");

    // Ids above any real process id, so that no real process of this computer is meant.
    const int tool = 9004100;
    // Two handlers with the exact name under the tool, one with a similar name, one under another
    // parent and one in capitals. Only the first two are ever ended, and only when the tool
    // started this program.
    const QJsonArray handlersOfTool{
        TestMachine::processRow(9004200, tool, QStringLiteral("crashpad_handler2.exe")),
        TestMachine::processRow(9004204, tool, QStringLiteral("crashpad_handler2.exe")),
        TestMachine::processRow(9004300, tool, QStringLiteral("crashpad_handler.exe")),
        TestMachine::processRow(9004400, 9005000, QStringLiteral("crashpad_handler2.exe")),
        TestMachine::processRow(9004500, tool, QStringLiteral("CRASHPAD_HANDLER2.EXE")),
    };
    const QList<int> untouched{9004200, 9004204, 9004300, 9004400, 9004500};

    // The last argument marks the tool as this program's starter.
    QJsonArray toolIsParent{TestMachine::processRow(tool, 9000600, QStringLiteral("ZeltoWexlo.exe"), true)};
    for (const QJsonValue &row : handlersOfTool)
        toolIsParent.append(row);
    QTest::newRow("the update tool started this program")
        << toolIsParent << QList<int>{tool, 9004300, 9004400, 9004500};

    QJsonArray toolNotParent{TestMachine::processRow(tool, 9000600, QStringLiteral("ZeltoWexlo.exe"))};
    for (const QJsonValue &row : handlersOfTool)
        toolNotParent.append(row);
    // When the tool did not start this program, nothing is ended.
    QTest::newRow("the update tool runs on its own") << toolNotParent << QList<int>{tool} + untouched;

    QTest::newRow("no update tool") << handlersOfTool << untouched;

    // The tool's name is matched exactly, so a lower-case name is not the tool and nothing is
    // ended.
    QJsonArray otherName{TestMachine::processRow(tool, 9000600, QStringLiteral("zeltowexlo.exe"), true)};
    for (const QJsonValue &row : handlersOfTool)
        otherName.append(row);
    QTest::newRow("the tool's name differs in case") << otherName << QList<int>{tool} + untouched;

    // A second tool instance has its own handler. Only handlers whose parent is the tool that
    // started this program are ended, so 9003004 survives.
    QJsonArray twoTools{TestMachine::processRow(9003000, 9000600, QStringLiteral("ZeltoWexlo.exe")),
                        TestMachine::processRow(9003004, 9003000, QStringLiteral("crashpad_handler2.exe"))};
    for (const QJsonValue &row : toolIsParent)
        twoTools.append(row);
    QTest::newRow("only the parent tool's handlers end")
        << twoTools << QList<int>{9003000, 9003004, tool, 9004300, 9004400, 9004500};
}

void TestWizard::killCrashHandlers()
{
    QFETCH(QJsonArray, processes);
    QFETCH(QList<int>, remaining);

    TestMachine machine;
    machine.setFacts({{QStringLiteral("processes"), processes}});
    // Counts every process row first, so the number of TerminateProcess lines can be checked
    // against the rows removed.
    const QList<int> before = machineProcessIds(machine);
    CCorrimand::killCrashHandlers();
    QCOMPARE(machineProcessIds(machine), remaining);

    QStringList ended;
    for (const QString &entry : Platform::Journal::entries()) {
        if (entry.startsWith(QLatin1String("TerminateProcess ")))
            ended.append(entry);
    }
    // One journal line per ended process: nothing else was terminated.
    QCOMPARE(ended.size(), before.size() - remaining.size());
    for (const QString &entry : qAsConst(ended)) {
        // Each ended process was a simulated one with the handler's exact file name and was ended
        // with exit code 0.
        QVERIFY2(entry.contains(QLatin1String("exeFile=\"crashpad_handler2.exe\" exitCode=0 process=simulated")),
                 qPrintable(entry));
    }
}

void TestWizard::killCrashHandlersLeavesProcessesTheToolDidNotStart()
{
    TestMachine machine;
    QTemporaryDir folder;
    const QString handlerPath = folder.filePath(QStringLiteral("crashpad_handler2.exe"));
    // A copy of sleep under the handler's file name is a real process that the snapshot lists by
    // that name.
    QVERIFY(QFile::copy(QStringLiteral("/bin/sleep"), handlerPath));
    QVERIFY(QFile::setPermissions(handlerPath, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));

    // A real crash handler, started by this program rather than by the update tool.
    QProcess handler;
    // Sleeps 60 seconds, far longer than the test needs, so it is still running at the check.
    handler.start(handlerPath, {QStringLiteral("60")});
    QVERIFY(handler.waitForStarted());
    const int tool = 9004100;
    // The facts list the tool and one simulated handler under it; the real process stays a child
    // of this program.
    machine.setFacts({{QStringLiteral("processes"),
                       QJsonArray{TestMachine::processRow(tool, 9000600, QStringLiteral("ZeltoWexlo.exe"), true),
                                  TestMachine::processRow(9004200, tool, QStringLiteral("crashpad_handler2.exe"))}}});

    // The snapshot lists it under its file name, as this program's child.
    bool listed = false;
    const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof(entry);
    // Walks the snapshot from Process32FirstW until Process32NextW reports no further entry.
    for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry)) {
        if (qint64(entry.th32ProcessID) == handler.processId()) {
            QCOMPARE(QString::fromUtf16(entry.szExeFile), QStringLiteral("crashpad_handler2.exe"));
            QCOMPARE(entry.th32ParentProcessID, DWORD(::getpid()));
            listed = true;
        }
    }
    CloseHandle(snapshot);
    QVERIFY(listed);

    // Only the simulated handler under the tool is ended; the real one has this program as its
    // parent.
    CCorrimand::killCrashHandlers();
    QCOMPARE(machineProcessIds(machine), QList<int>{tool});
    // waitForFinished timing out after 300 ms shows the real handler was left running.
    QVERIFY(!handler.waitForFinished(300));
    QCOMPARE(handler.state(), QProcess::Running);

    // The test ends the real process itself so that it does not outlive the test.
    handler.kill();
    QVERIFY(handler.waitForFinished());
}

void TestWizard::informationBox_data()
{
    QTest::addColumn<QString>("href");
    QTest::addColumn<QString>("title");
    QTest::addColumn<int>("textFormat");
    QTest::addColumn<QString>("textPattern");

    // The href picks the box: the crash-report link gives rich text containing an https link, and
    // the usage link gives auto-detected text.
    QTest::newRow("error reports") << "showCrashReportInfo()" << "Zelto Error Reports" << int(Qt::RichText)
                                   << "^<p>Error reports contain information .*</p><p>.*<a href=\"https://[^\"]+\">"
                                      ".*</p><p>All data is sent over a secure connection and is used only for "
                                      "improving our software\\.</p>$";
    QTest::newRow("usage statistics") << "showCustomerExperience()" << "Zelto Customer Experience Program"
                                      << int(Qt::AutoText)
                                      << "^Help Zelto improve the software by allowing collection of anonymous "
                                         "usage statistics\\.\n\n.*turn it off at any time\\.$";
}

void TestWizard::informationBox()
{
    QFETCH(QString, href);
    QFETCH(QString, title);
    QFETCH(int, textFormat);
    QFETCH(QString, textPattern);

    TestMachine machine;
    const auto wizard = makeWizard();
    ModalResponder responder;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QString shownTitle;
    QString shownText;
    int shownFormat = -1;
    // The box is expected under the CMessageBox class name and closed with its OK button, found by
    // object name.
    responder.expect(QStringLiteral("CMessageBox"),
                     {ModalResponder::inspect([&](QWidget *dialog) {
                          auto *box = static_cast<CMessageBox *>(dialog);
                          icon = box->icon();
                          shownTitle = box->windowTitle();
                          shownText = box->text();
                          shownFormat = box->textFormat();
                      }),
                      ModalResponder::grabTo(screenshotPath(
                          QStringLiteral("wizard-info-%1.png").arg(QTest::currentDataTag()).replace(' ', '-'))),
                      ModalResponder::click(QStringLiteral("CMessageBox::Button::OK"))});
    // The same handler serves both links, and it returns only after the box has been answered
    // once.
    wizard->onViewCustomerExperience(href);
    QCOMPARE(responder.answeredCount(), 1);
    QCOMPARE(icon, QMessageBox::Information);
    QCOMPARE(shownTitle, title);
    QCOMPARE(shownFormat, textFormat);
    // DotMatchesEverythingOption lets .* cross the line breaks in the usage text.
    QVERIFY2(QRegularExpression(textPattern, QRegularExpression::DotMatchesEverythingOption).match(shownText).hasMatch(),
             qPrintable(shownText));
}

QTEST_MAIN(TestWizard)
#include "tst_wizard.moc"
