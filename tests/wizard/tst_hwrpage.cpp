// The handwriting language page: the two lists and their default selection (the system locale,
// installed, older and newer packs, earlier generations, the wizard's values), bold names and
// the note for packs to be downloaded, the fetch of the language-pack table from a loopback
// server (success, 404, Cancel during a slow answer, a foreign Done, credentials through the
// proxy dialog), the arrow buttons, native names, right-to-left texts, the standard road, and
// a walk of the assembled wizard over the demo payload on Windows 7. The whole test runs under
// the Brazilian Portuguese locale (see main).
#include "app/corrimand.h"
#include "app/languagetable.h"
#include "common/preferences.h"
#include "common/uilevel.h"
#include "download/error.h"
#include "install/selfextract.h"
#include "products/hwrwrapper.h"
#include "tests/support/closeddownloadhost.h"
#include "tests/support/installedproductseed.h"
#include "tests/support/modalresponder.h"
#include "tests/support/msifixture.h"
#include "tests/support/testhttpserver.h"
#include "tests/support/testmachine.h"
#include "tests/wizard/assembledwizard.h"
#include "tests/wizard/customroadkit.h"
#include "tests/wizard/reqchecktestkit.h"
#include "wizard/hwrpage.h"
#include "wizard/reqcheckpage.h"
#include "wizard/zwqreqcheckpage.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QGlyphRun>
#include <QTextLayout>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

namespace {

// The test pack package (tests/fixtures/CMakeLists.txt), version 15.1.0.
const QString PackProductCode = QStringLiteral("{7A4C9E36-BD5F-418A-C203-9F6E4DB15CA7}");
// The family's upgrade code. selection and standardPath seed installed products under it with
// other product codes and versions, so the page sees the test pack's family as already present in
// an older, the same or a newer version.
const QString PackUpgradeCode = QStringLiteral("{7A4C9E36-BD5F-418A-C203-9F6E4DB15CA8}");
const QString GenerationCode = QStringLiteral("{CDCD0000-0000-4000-8000-000000000001}");
// The page asks for this path under the download base. With baseOf's ".../languages", a server
// answers it at "/languages/languagepacks.xml", and requestCount(TablePath) counts the fetches.
const QString TablePath = QStringLiteral("/languages/languagepacks.xml");
// A minimal body served with status 200; the tests look only at whether the fetch ends in success,
// never at which packs the table lists.
const QString TableBody = QStringLiteral("<LanguagePacks/>");
// In milliseconds, for every QTRY wait on the fetch or the wizard; only the demo installation's
// Finish button gets a longer wait.
constexpr int Timeout = 20000;

// Shown when downloads are not possible: after a 404, a Cancel, a foreign Done or an unreachable
// proxy. FirstNote is shown once the fetch has succeeded or below full UI.
const QString SecondNote = QStringLiteral("Note: Language names in <b>bold</b> need to be downloaded. Check your "
                                          "Internet connection and restart the installer to enable them.");
const QString FirstNote = QStringLiteral("Note: Language names in <b>bold</b> will be downloaded.");

// A pack's traits for addPack. When local is set, the test package is copied into the source
// folder, so the pack needs no download. When oldGeneration is set, the pack carries
// GenerationCode.
struct PackSpec
{
    QString code;
    QString englishName;
    QString nativeName;
    bool local = true;
    bool oldGeneration = false;
};

// Always yields oldGeneration false; selection sets it on the returned value afterwards when a row
// asks for it.
PackSpec packSpec(const QString &code, const QString &english, const QString &native, bool local = true)
{
    return PackSpec{code, english, native, local, false};
}

// A wizard with handwriting packs (the test package where a pack is local, the download
// server's address otherwise) and the language page, with placeholders at the intro's and
// the installation page's ids.
class PageFixture : public RoadWizard
{
public:
    // Full UI and US English by default. unattendedSelectsAtOnce lowers the level to skip the
    // fetch, and namesSortByTheUiLanguage passes "de" to set the UI language.
    explicit PageFixture(int uiLevel = UiLevel::Full, const QString &language = QStringLiteral("en_US"))
        : RoadWizard(true, uiLevel, language)
    {
    }

    // The package name comes from the lowered code, so "pt_BR" becomes "pt_br_handwriting.msi". A
    // failed copy only warns and the test goes on. A pack that is not local has no file in
    // "Language Packs", so the page treats it as a download.
    CHWRWrapper *addPack(const PackSpec &traits,
                         const QString &downloadBase = QStringLiteral("https://unused.invalid/x"))
    {
        const QString package = traits.code.toLower() + QStringLiteral("_handwriting.msi");
        if (traits.local) {
            const bool copied = MsiFixture::copyPackage(QStringLiteral(CORRIMAND_FIXTURE_DIR "/hwr-pack.msi"),
                                                        sourceFolder() + QStringLiteral("/Language Packs/") + package);
            if (!copied)
                qWarning() << "The test pack could not be copied";
        }
        // The id grows with the number of packs already added: the first pack gets 0x0800 and the
        // second 0x0801, so ids stay distinct within one fixture.
        auto *pack = new CHWRWrapper(0x0800 + packs.size(), traits.code, traits.englishName, traits.nativeName,
                                     downloadBase, package, QString(),
                                     traits.oldGeneration ? QStringList{GenerationCode} : QStringList{QString()},
                                     {QString()}, sourceFolder(), wizard.get());
        // Hooking the locale lookup makes the system locale set in main (pt_BR) decide which pack
        // the page chooses by default.
        pack->setSystemLanguageLookup(&languageFromSystemLocale);
        wizard->addProduct(pack, 1);
        // Kept in order of addition; makePage hands exactly this list to the page, so every pack
        // must be added before makePage is called.
        packs.append(pack);
        return pack;
    }

    // Registers the placeholder pages first, so that wizard->next() from the intro can reach the
    // language page. Under full UI, building the page starts the table fetch when any pack needs
    // downloading: fetch sees a request and checkDownloadId() > 0 before anything is shown.
    CHWRPage *makePage()
    {
        addPlaceholders();
        page = new CHWRPage(packs, wizard.get());
        wizard->setPage(CProductPage::HWRPageId, page);
        return page;
    }

    // All packs added through addPack, plus any wrapper a test appends by hand, as
    // usEnglishNeverMoves does.
    QList<CHWRWrapper *> packs;
    CHWRPage *page = nullptr;
};

// The download server's address of the packs: "http://127.0.0.1:port/languages".
QString baseOf(const TestHttpServer &server)
{
    return server.url(QStringLiteral("/languages")).toString();
}

// Searches one list linearly through CHWRPage::packOf. It returns nullptr when the pack sits in
// the other list, which tests use to assert which side holds a pack.
QListWidgetItem *itemFor(QListWidget *list, CHWRWrapper *pack)
{
    for (int row = 0; row < list->count(); ++row) {
        if (CHWRPage::packOf(list->item(row)) == pack)
            return list->item(row);
    }
    return nullptr;
}

// Texts in the list's display order, so comparisons against them also check sorting and the place
// of the English line.
QStringList texts(QListWidget *list)
{
    QStringList result;
    for (int row = 0; row < list->count(); ++row)
        result << list->item(row)->text();
    return result;
}

// Requires both flags, because the page's lines for undownloadable packs and for US English must
// neither act nor be picked. A null item gives false, so an itemFor result can be passed straight
// in.
bool isEnabled(QListWidgetItem *item)
{
    return item && (item->flags() & Qt::ItemIsEnabled) && (item->flags() & Qt::ItemIsSelectable);
}

// Looks the button up by object name; for example, "AddSome" finds "CHWRPage::Button::AddSome". It
// returns nullptr when the page has no such child.
QAbstractButton *button(QWidget *page, const char *role)
{
    return page->findChild<QAbstractButton *>(QStringLiteral("CHWRPage::Button::") + QLatin1String(role));
}

} // namespace

// init and cleanup give each test function its own TestMachine and drop the CSelfExtract instance
// afterwards, so no state carries over from one case to the next.
class HwrPageTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void constructedPage();
    void allPacksLocal();
    void fetch_data();
    void fetch();
    void foreignDoneIsNoSuccess();
    void lateSuccessEnablesNothing();
    void credentials_data();
    void credentials();
    void unattendedSelectsAtOnce();
    void selection_data();
    void selection();
    void arrowButtons();
    void usEnglishNeverMoves();
    void nativeNamesResort();
    void namesSortByTheUiLanguage();
    void rightToLeft();
    void nativeNamesDrawn_data();
    void nativeNamesDrawn();
    void standardPath();
    void screenshots_data();
    void screenshots();
    void windows7CustomRoad();

private:
    // Owned per test function; windows7CustomRoad sets the Windows version and hotfix list on it.
    std::unique_ptr<TestMachine> m_machine;
};

// The compare stops the run at once if the environment set in main did not reach the system
// locale, because selection, fetch and standardPath expect the Portuguese pack to be chosen by the
// locale.
void HwrPageTest::initTestCase()
{
    Preference::InstallDefaultPreferences();
    QCOMPARE(QLocale::system().name(), QStringLiteral("pt_BR"));
}

// The reset comes first, so the previous machine is destroyed before the new one is built and two
// TestMachine objects never exist together.
void HwrPageTest::init()
{
    m_machine.reset();
    m_machine = std::make_unique<TestMachine>();
}

void HwrPageTest::cleanup()
{
    // Destroys the self-extract instance a test may have created, so the next test starts without
    // it.
    CSelfExtract::destroyInstance();
    m_machine.reset();
}

// A page that has been built but never shown: it is not initialized, and validatePage already
// passes with no lists built.
void HwrPageTest::constructedPage()
{
    PageFixture road;
    road.addPack(packSpec(QStringLiteral("fr"), QStringLiteral("French"), QString::fromUtf8("français")));
    CHWRPage *page = road.makePage();
    QCOMPARE(page->title(), QStringLiteral("Select Languages"));
    QCOMPARE(page->subTitle(), QStringLiteral("Install handwriting recognition for the selected languages."));
    QVERIFY(!page->isInitialized());
    QVERIFY(page->validatePage());
    const QStringList arrows{">>", ">", "<", "<<"};
    const char *roles[] = {"AddAll", "AddSome", "RemoveSome", "RemoveAll"};
    // Index i pairs each role with its arrow text. Only AddAll (i 0) and RemoveAll (i 3) are
    // hidden, and all four stay disabled until an item is selected.
    for (int i = 0; i < 4; ++i) {
        QAbstractButton *arrow = button(page, roles[i]);
        QVERIFY(arrow);
        QCOMPARE(arrow->text(), arrows.at(i));
        QVERIFY(!arrow->isEnabled());
        QCOMPARE(arrow->isHidden(), i == 0 || i == 3);
    }
    QVERIFY(page->findChild<QAbstractButton *>(QStringLiteral("CHWRPage::CheckBox::NativeNames")));
    QCOMPARE(button(page, "Cancel")->text(), QStringLiteral("Cancel"));
    QCOMPARE(page->availableList()->isSortingEnabled(), true);

    // Shown on the custom road only, and only with an available pack.
    QVERIFY(page->isPageNeeded());
    // The page is needed only on the custom road. Making the only pack unavailable hides the page
    // again, even with the custom workflow restored.
    road.wizard->setCustomWorkflow(false);
    QVERIFY(!page->isPageNeeded());
    road.wizard->setCustomWorkflow(true);
    road.packs.first()->setAvailableProduct(false);
    QVERIFY(!page->isPageNeeded());
}

// Every pack is local, so the page never fetches: the download id stays 0, the base stays empty
// and the lists are shown directly, with no check panel or note.
void HwrPageTest::allPacksLocal()
{
    TestHttpServer server;
    PageFixture road;
    CHWRWrapper *portuguese = road.addPack(packSpec(QStringLiteral("pt_BR"), QStringLiteral("Portuguese (Brazil)"),
                                                QString::fromUtf8("Português (Brasil)")),
                                       baseOf(server));
    CHWRWrapper *french =
        road.addPack(packSpec(QStringLiteral("fr"), QStringLiteral("French"), QString::fromUtf8("français")), baseOf(server));
    CHWRPage *page = road.makePage();
    QCOMPARE(page->checkDownloadId(), 0);
    QVERIFY(page->downloadBase().isEmpty());
    road.showAt(CProductPage::HWRPageId);
    QVERIFY(page->isInitialized());
    QVERIFY(page->listsPanel()->isVisible());
    QVERIFY(!page->checkPanel()->isVisible());
    QVERIFY(!page->noteLabel()->isVisible());

    // The Portuguese line reads "Portuguese (Brazilian)", not the "Portuguese (Brazil)" given to
    // addPack, so the page's line texts do not come from the spec's English name. The English line
    // always comes first in the selected list.
    QCOMPARE(texts(page->selectedList()), (QStringList{"English (United States)", "Portuguese (Brazilian)"}));
    QCOMPARE(texts(page->availableList()), QStringList{"French"});
    // The US English line is shown but not enabled. It uses the same item type as pack lines, so
    // code that tells items apart by type cannot single it out.
    QVERIFY(!(page->selectedList()->item(0)->flags() & Qt::ItemIsEnabled));
    QCOMPARE(page->selectedList()->item(0)->type(), int(CHWRPage::ItemType));
    for (CHWRWrapper *pack : {portuguese, french}) {
        QListWidgetItem *item = itemFor(pack == french ? page->availableList() : page->selectedList(), pack);
        QVERIFY(isEnabled(item));
        QVERIFY(!item->font().bold());
        QCOMPARE(item->type(), int(CHWRPage::ItemType));
    }
    QVERIFY(portuguese->isInstallProduct());
    QVERIFY(!french->isInstallProduct());
    // The page writes a wizard field named by the pack's code, here true because the locale chose
    // the pack.
    QCOMPARE(road.wizard->getField(QStringLiteral("pt_BR")).toBool(), true);
    // Gives any stray fetch 200 ms to reach the server before the count is checked against zero.
    QTest::qWait(200);
    QCOMPARE(server.requestCount(), 0);
}

// The table fetch and what the page makes of its end.
void HwrPageTest::fetch_data()
{
    QTest::addColumn<int>("status");  // 0: a silent server, cancelled with the page's button
    // Whether the fetch's end counts as success: only a 200 answer makes downloads possible.
    QTest::addColumn<bool>("possible");

    QTest::newRow("200") << 200 << true;
    QTest::newRow("404") << 404 << false;
    QTest::newRow("Cancel during a slow answer") << 0 << false;
}

// French is local, while Portuguese (chosen by the locale) and Italian must be downloaded, so the
// page starts a fetch, shows the check panel and hides the lists until the fetch ends.
void HwrPageTest::fetch()
{
    QFETCH(int, status);
    QFETCH(bool, possible);

    TestHttpServer server;
    server.setResponse(TablePath, status == 0 ? TestHttpResponse::silent()
                                              : TestHttpResponse::withStatus(status, TableBody.toUtf8()));
    PageFixture road;
    CHWRWrapper *french =
        road.addPack(packSpec(QStringLiteral("fr"), QStringLiteral("French"), QString::fromUtf8("français")), baseOf(server));
    CHWRWrapper *portuguese =
        road.addPack(packSpec(QStringLiteral("pt_BR"), QStringLiteral("Portuguese (Brazil)"),
                          QString::fromUtf8("Português (Brasil)"), false),
                 baseOf(server));
    CHWRWrapper *italian = road.addPack(
        packSpec(QStringLiteral("it"), QStringLiteral("Italian"), QStringLiteral("italiano"), false), baseOf(server));
    CHWRPage *page = road.makePage();
    QCOMPARE(page->downloadBase(), baseOf(server));
    QVERIFY(page->checkDownloadId() > 0);
    QVERIFY(!page->checkPanel()->isHidden());
    QVERIFY(page->listsPanel()->isHidden());
    QVERIFY(!page->noteLabel()->isHidden());

    if (status == 0) {
        // Waits until the request has reached the server, so that Cancel interrupts a fetch that
        // is really running rather than one not yet sent.
        QTRY_COMPARE_WITH_TIMEOUT(server.requestCount(TablePath), 1, Timeout);
        // The page is entered from the intro through next() so that it goes through its normal
        // initialization while the check panel is up.
        road.showAt(CProductPage::IntroPageId);
        // Cancel on the check panel while the server keeps silent.
        road.wizard->next();
        QCOMPARE(road.wizard->currentId(), int(CProductPage::HWRPageId));
        QVERIFY(page->checkPanel()->isVisible());
        button(page, "Cancel")->click();
        QTRY_VERIFY_WITH_TIMEOUT(page->listsPanel()->isVisible(), Timeout);
        // The page was initialized while the fetch ran: it counted as failed then.
        QVERIFY(page->isInitialized());
    } else {
        // The check panel hides when the fetch ends, whatever the status; the page was never
        // shown, so initializePage builds the lists by hand.
        QTRY_VERIFY_WITH_TIMEOUT(page->checkPanel()->isHidden(), Timeout);
        page->initializePage();
    }
    QVERIFY(page->checkPanel()->isHidden());
    QVERIFY(!page->listsPanel()->isHidden());
    // One request only, whether it succeeded, failed or was cancelled: the page never retries the
    // fetch.
    QCOMPARE(server.requestCount(TablePath), 1);
    QCOMPARE(page->areDownloadsPossible(), possible);
    QCOMPARE(page->noteLabel()->text(), possible ? FirstNote : SecondNote);

    // French is local: normal, enabled, not chosen by the locale.
    QListWidgetItem *frenchItem = itemFor(page->availableList(), french);
    QVERIFY(isEnabled(frenchItem));
    QVERIFY(!frenchItem->font().bold());
    // The Portuguese pack is chosen by the locale and Italian is not; both must be downloaded.
    QListWidgetItem *portugueseItem = itemFor(possible ? page->selectedList() : page->availableList(), portuguese);
    QListWidgetItem *italianItem = itemFor(page->availableList(), italian);
    QVERIFY(portugueseItem && italianItem);
    QVERIFY(portugueseItem->font().bold());
    QVERIFY(italianItem->font().bold());
    QCOMPARE(isEnabled(portugueseItem), possible);
    QCOMPARE(isEnabled(italianItem), possible);
    QCOMPARE(portuguese->isInstallProduct(), possible);
    QVERIFY(!italian->isInstallProduct());
    QCOMPARE(road.wizard->getField(QStringLiteral("pt_BR")).toBool(), possible);
    // The data tag names the file, for example "hwrpage-fetch-404".
    QVERIFY(saveScreenshot(road.wizard.get(), QStringLiteral("hwrpage-fetch-") + QTest::currentDataTag()));
}

// A Done that is not the fetch's tells nothing; the page then goes away while its fetch runs.
void HwrPageTest::foreignDoneIsNoSuccess()
{
    // The silent answer keeps the fetch running. A Done carrying a different id (the fetch's id
    // plus one) must not end the check or enable downloads.
    TestHttpServer server;
    server.setResponse(TablePath, TestHttpResponse::silent());
    PageFixture road;
    CHWRWrapper *italian = road.addPack(
        packSpec(QStringLiteral("it"), QStringLiteral("Italian"), QStringLiteral("italiano"), false), baseOf(server));
    CHWRPage *page = road.makePage();
    QTRY_COMPARE_WITH_TIMEOUT(server.requestCount(TablePath), 1, Timeout);

    page->downloadDone(page->checkDownloadId() + 1, QtDownloader::Error());
    QVERIFY(!page->areDownloadsPossible());
    QVERIFY(!page->checkPanel()->isHidden());
    // The lists are built while the fetch still runs, so Italian, which needs a download, comes
    // out disabled.
    page->initializePage();
    QListWidgetItem *item = itemFor(page->availableList(), italian);
    QVERIFY(item && !isEnabled(item));
    QVERIFY(!italian->isInstallProduct());

    // The wizard, and the page with it, goes away while the fetch still waits for an answer.
    road.wizard.reset();
}

// A fetch still running when the lists are built counts as failed; its later success
// enables nothing.
void HwrPageTest::lateSuccessEnablesNothing()
{
    // The rate limit stretches the 3000-byte answer, so the fetch is still running when
    // initializePage builds the lists right after makePage.
    TestHttpServer server;
    server.setResponse(TablePath,
                       TestHttpResponse::withStatus(200, QByteArray(3000, 'x')).limitRate(2000));
    PageFixture road;
    CHWRWrapper *italian = road.addPack(
        packSpec(QStringLiteral("it"), QStringLiteral("Italian"), QStringLiteral("italiano"), false), baseOf(server));
    CHWRPage *page = road.makePage();
    page->initializePage();
    QListWidgetItem *item = itemFor(page->availableList(), italian);
    QVERIFY(item && !isEnabled(item));
    // The late success still ends the check, hides its panel and switches the note to FirstNote.
    // The Italian line built as disabled stays disabled.
    QTRY_VERIFY_WITH_TIMEOUT(page->areDownloadsPossible(), Timeout);
    QVERIFY(page->checkPanel()->isHidden());
    QVERIFY(!isEnabled(itemFor(page->availableList(), italian)));
    QCOMPARE(page->noteLabel()->text(), FirstNote);
}

void HwrPageTest::credentials_data()
{
    QTest::addColumn<bool>("throughProxy");
    QTest::newRow("proxy") << true;
    QTest::newRow("server") << false;
}

// The fetch meets a proxy, or a server, that asks for credentials: the user answers in the
// proxy dialog, shown over the wizard.
void HwrPageTest::credentials()
{
    // Either a second loopback server acts as an authenticating proxy named in the preferences, or
    // the table server itself asks for basic authentication. Both cases must lead to the same
    // proxy dialog.
    QFETCH(bool, throughProxy);
    TestHttpServer server;
    server.setResponse(TablePath, TestHttpResponse::withStatus(200, TableBody.toUtf8()));
    TestHttpServer proxy;
    if (throughProxy) {
        proxy.setProxyEnabled(true);
        proxy.requireProxyAuth(QStringLiteral("Corp proxy"), QStringLiteral("bob"), QStringLiteral("pw1"));
        // The proxy's host and port are written into this preference store under the
        // ProxyInformation key before the page exists, so the fetch that makePage starts goes
        // through the proxy.
        const Preference::PreferencePtr store = Preference::GetPreference(4);
        QVERIFY(store->SetString(L"Software/Quorvane/ProxyInformation", L"HttpProxyHost", L"127.0.0.1"));
        QVERIFY(store->SetInt(L"Software/Quorvane/ProxyInformation", L"HttpProxyPort", proxy.port()));
    } else {
        server.requireBasicAuth(TablePath, QStringLiteral("Languages"), QStringLiteral("bob"), QStringLiteral("pw1"));
    }

    // Expects exactly one modal with the proxy dialog's object name. It records the dialog's
    // parent, fills in the user name and password, and presses OK.
    ModalResponder responder;
    QWidget *dialogParent = nullptr;
    responder.expect(
        QStringLiteral("QtDownloader::ProxyDialog"),
        {ModalResponder::inspect([&](QWidget *dialog) { dialogParent = dialog->parentWidget(); }),
         ModalResponder::setText(QStringLiteral("ProxyDialog::LineEdit::UserName"), QStringLiteral("bob")),
         ModalResponder::setText(QStringLiteral("ProxyDialog::LineEdit::Password"), QStringLiteral("pw1")),
         ModalResponder::click(QStringLiteral("ProxyDialog::Button::OK"))});

    PageFixture road;
    road.addPack(packSpec(QStringLiteral("it"), QStringLiteral("Italian"), QStringLiteral("italiano"), false),
             baseOf(server));
    CHWRPage *page = road.makePage();
    // Success needs the credentials given once. The answered count of one and the empty unexpected
    // list show that no second prompt or other modal appeared.
    QTRY_VERIFY_WITH_TIMEOUT(page->checkPanel()->isHidden(), Timeout);
    QVERIFY(page->areDownloadsPossible());
    QCOMPARE(responder.answeredCount(), 1);
    QVERIFY2(responder.unexpected().isEmpty(), qPrintable(responder.unexpected().join(',')));
    // The dialog must be parented to the wizard, so it shows over it.
    QCOMPARE(dialogParent, static_cast<QWidget *>(road.wizard.get()));
    if (throughProxy)
        QVERIFY(server.lastRequest().forwarded);
}

// Below full UI nothing is fetched and the lists are built at once.
void HwrPageTest::unattendedSelectsAtOnce()
{
    // With UiLevel::None the page is initialized inside makePage. Downloads count as possible with
    // no fetch, so the Portuguese pack, which needs a download, is chosen at once.
    TestHttpServer server;
    PageFixture road(UiLevel::None);
    CHWRWrapper *portuguese =
        road.addPack(packSpec(QStringLiteral("pt_BR"), QStringLiteral("Portuguese (Brazil)"),
                          QString::fromUtf8("Português (Brasil)"), false),
                 baseOf(server));
    CHWRPage *page = road.makePage();
    QVERIFY(page->isInitialized());
    QVERIFY(page->areDownloadsPossible());
    QCOMPARE(page->checkDownloadId(), 0);
    QVERIFY(portuguese->isInstallProduct());
    QTest::qWait(200);
    QCOMPARE(server.requestCount(), 0);
}

// The default selection of one French pack (the Portuguese one follows the locale).
void HwrPageTest::selection_data()
{
    QTest::addColumn<QString>("code");
    // An empty string seeds nothing. Otherwise selection seeds a product under PackUpgradeCode at
    // that version.
    QTest::addColumn<QString>("installed");  // version of the pack's family installed, "" none
    QTest::addColumn<bool>("thisPackage");   // the installed one is the pack's own package
    QTest::addColumn<bool>("oldGeneration");
    QTest::addColumn<QString>("field");      // the wizard's value named by the code
    QTest::addColumn<bool>("listedSelected");
    QTest::addColumn<bool>("installs");

    QTest::newRow("locale pt_BR") << "pt_BR" << "" << false << false << "" << true << true;
    QTest::newRow("other language") << "fr" << "" << false << false << "" << false << false;
    QTest::newRow("older version installed") << "fr" << "15.0.0.0" << false << false << "" << true << true;
    QTest::newRow("this package installed") << "fr" << "15.1.0" << true << false << "" << true << false;
    QTest::newRow("newer version installed") << "fr" << "16.0.0.0" << false << false << "" << true << false;
    // A product seeded under GenerationCode counts as an earlier generation of the pack: it is
    // selected and installed.
    QTest::newRow("earlier generation installed") << "fr" << "" << false << true << "" << true << true;
    // The wizard's value for the code decides for a pack that the locale does not choose: "1"
    // selects and installs, "0" leaves the pack available.
    QTest::newRow("wizard value 1") << "fr" << "" << false << false << "1" << true << true;
    QTest::newRow("wizard value 0") << "fr" << "" << false << false << "0" << false << false;
}

void HwrPageTest::selection()
{
    QFETCH(QString, code);
    QFETCH(QString, installed);
    QFETCH(bool, thisPackage);
    QFETCH(bool, oldGeneration);
    QFETCH(QString, field);
    QFETCH(bool, listedSelected);
    QFETCH(bool, installs);

    // thisPackage picks the pack's own product code. Otherwise another product code shares the
    // upgrade code, so the page sees another version of the same family.
    if (!installed.isEmpty()) {
        QVERIFY(InstalledProductSeed::add(thisPackage ? PackProductCode
                                                      : QStringLiteral("{CDCD0000-0000-4000-8000-0000000000AA}"),
                                          PackUpgradeCode, installed));
    }
    if (oldGeneration)
        QVERIFY(InstalledProductSeed::add(QStringLiteral("{CDCD0000-0000-4000-8000-0000000000BB}"), GenerationCode,
                                          QStringLiteral("9.0.0.0")));
    PageFixture road;
    PackSpec traits = packSpec(code, QStringLiteral("French"), QString::fromUtf8("français"));
    traits.oldGeneration = oldGeneration;
    CHWRWrapper *pack = road.addPack(traits);
    // Set before makePage, so the page finds the wizard's value when it builds the lists.
    if (!field.isEmpty())
        road.wizard->setField(code, field);
    CHWRPage *page = road.makePage();
    page->initializePage();

    QListWidgetItem *item = itemFor(listedSelected ? page->selectedList() : page->availableList(), pack);
    QVERIFY(item);
    QVERIFY(isEnabled(item));
    QCOMPARE(pack->isInstallProduct(), installs);
    // The selected list always holds the US English line, so 2 means the pack sits beside it and 1
    // means only the English line is there.
    QCOMPARE(page->selectedList()->count(), listedSelected ? 2 : 1);
}

// Two local packs, so the available list still holds Dutch after French moves and AddAll stays
// meaningful. Two rounds show that moving back and forth repeats cleanly.
void HwrPageTest::arrowButtons()
{
    PageFixture road;
    CHWRWrapper *french =
        road.addPack(packSpec(QStringLiteral("fr"), QStringLiteral("French"), QString::fromUtf8("français")));
    road.addPack(packSpec(QStringLiteral("nl"), QStringLiteral("Dutch"), QStringLiteral("Nederlands")));
    CHWRPage *page = road.makePage();
    road.showAt(CProductPage::HWRPageId);
    QAbstractButton *add = button(page, "AddSome");
    QAbstractButton *remove = button(page, "RemoveSome");
    QVERIFY(!add->isEnabled() && !remove->isEnabled());

    for (int round = 0; round < 2; ++round) {
        itemFor(page->availableList(), french)->setSelected(true);
        QVERIFY(add->isEnabled());
        QVERIFY(button(page, "AddAll")->isEnabled());
        // A move updates the install flag and the "fr" field together. It leaves nothing selected
        // in the target's source list, so the arrow disables again.
        add->click();
        QVERIFY(itemFor(page->selectedList(), french));
        QVERIFY(!itemFor(page->availableList(), french));
        QVERIFY(french->isInstallProduct());
        QCOMPARE(road.wizard->getField(QStringLiteral("fr")).toBool(), true);
        QVERIFY(!add->isEnabled());

        itemFor(page->selectedList(), french)->setSelected(true);
        QVERIFY(remove->isEnabled());
        remove->click();
        QVERIFY(itemFor(page->availableList(), french));
        QVERIFY(!french->isInstallProduct());
        QCOMPARE(road.wizard->getField(QStringLiteral("fr")).toBool(), false);
        QVERIFY(!remove->isEnabled());
    }
    // Both packs at once with the hidden buttons' slots, and back.
    page->onSelectAll();
    QCOMPARE(page->selectedList()->count(), 3);
    QVERIFY(french->isInstallProduct());
    page->onSelectNone();
    QCOMPARE(texts(page->selectedList()), QStringList{"English (United States)"});
    QVERIFY(!french->isInstallProduct());
}

void HwrPageTest::usEnglishNeverMoves()
{
    PageFixture road;
    road.addPack(packSpec(QStringLiteral("fr"), QStringLiteral("French"), QString::fromUtf8("français")));
    // A table row for US English becomes a pack like the others; the page leaves it out.
    CHWRWrapper *english = new CHWRWrapper(1033, QStringLiteral("en_US"), QStringLiteral("English (United States)"),
                                           QStringLiteral("English"), QString(), QStringLiteral("en.msi"), QString(),
                                           {QString()}, {QString()}, road.sourceFolder(), road.wizard.get());
    road.wizard->addProduct(english, 1);
    road.packs.append(english);
    CHWRPage *page = road.makePage();
    road.showAt(CProductPage::HWRPageId);
    // Two lines in total: French and the fixed US English line, which carries no pack, as packOf's
    // null result shows.
    QCOMPARE(page->availableList()->count() + page->selectedList()->count(), 2);
    QVERIFY(!itemFor(page->selectedList(), english) && !itemFor(page->availableList(), english));

    QListWidgetItem *line = page->selectedList()->item(0);
    QCOMPARE(line->text(), QStringLiteral("English (United States)"));
    QVERIFY(!CHWRPage::packOf(line));
    // selectAll selects nothing because the English line is not selectable. RemoveSome stays
    // disabled, and onSelectLess and onSelectNone leave that line in place.
    page->selectedList()->selectAll();
    QVERIFY(page->selectedList()->selectedItems().isEmpty());
    QVERIFY(!button(page, "RemoveSome")->isEnabled());
    page->onSelectLess();
    page->onSelectNone();
    QCOMPARE(texts(page->selectedList()), QStringList{"English (United States)"});
    // After onSelectAll, English is still first: "English" sorts before "French", and the
    // available list is empty.
    page->onSelectAll();
    QCOMPARE(page->selectedList()->item(0)->text(), QStringLiteral("English (United States)"));
    QCOMPARE(page->availableList()->count(), 0);
}

// Hungarian is moved first, so the check covers both lists. English names sort "Finnish",
// "German", "Norwegian", and the line for "Norwegian (Bokmal)" reads just "Norwegian".
void HwrPageTest::nativeNamesResort()
{
    PageFixture road;
    road.addPack(packSpec(QStringLiteral("fi"), QStringLiteral("Finnish"), QStringLiteral("suomi")));
    road.addPack(packSpec(QStringLiteral("de"), QStringLiteral("German"), QStringLiteral("Deutsch")));
    road.addPack(packSpec(QStringLiteral("nb"), QStringLiteral("Norwegian (Bokmal)"), QString::fromUtf8("norsk (bokmål)")));
    CHWRWrapper *hungarian =
        road.addPack(packSpec(QStringLiteral("hu"), QStringLiteral("Hungarian"), QStringLiteral("Magyar")));
    CHWRPage *page = road.makePage();
    page->initializePage();
    itemFor(page->availableList(), hungarian)->setSelected(true);
    page->onSelectSome();
    QCOMPARE(texts(page->availableList()), (QStringList{"Finnish", "German", "Norwegian"}));
    QCOMPARE(texts(page->selectedList()), (QStringList{"English (United States)", "Hungarian"}));

    auto *box = page->findChild<QAbstractButton *>(QStringLiteral("CHWRPage::CheckBox::NativeNames"));
    // The checkbox swaps every pack line to its native name and re-sorts both lists. The US
    // English line keeps its English text, and a second click restores the English names and
    // order.
    box->click();
    QCOMPARE(texts(page->availableList()), (QStringList{"Deutsch", QString::fromUtf8("norsk (bokmål)"), "suomi"}));
    QCOMPARE(texts(page->selectedList()), (QStringList{"English (United States)", "Magyar"}));
    box->click();
    QCOMPARE(texts(page->availableList()), (QStringList{"Finnish", "German", "Norwegian"}));
}

// In a German UI the lines sort as a German reader expects, not by code point: "Dänisch"
// before "Deutsch", "čeština" before "dansk", whatever the case of the first letter.
void HwrPageTest::namesSortByTheUiLanguage()
{
    // The process's own locale sorts otherwise (Swedish puts "\u00E4" after "z"): the UI's
    // language decides.
    const QLocale previous;
    // The scope guard restores the default locale when the function returns, including an early
    // return from a failing QCOMPARE, so later tests do not run under Swedish.
    QLocale::setDefault(QLocale(QLocale::Swedish, QLocale::Sweden));
    const auto restore = qScopeGuard([&previous] { QLocale::setDefault(previous); });
    // Sets the UI language to German for this scope, which both translates the English names
    // ("Dänisch", "Tschechisch") and chooses the collation.
    RoadLanguage german(QStringLiteral("de"));
    PageFixture road(UiLevel::Full, QStringLiteral("de"));
    road.addPack(packSpec(QStringLiteral("fi"), QStringLiteral("Finnish"), QStringLiteral("suomi")));
    road.addPack(packSpec(QStringLiteral("de"), QStringLiteral("German"), QStringLiteral("Deutsch")));
    road.addPack(packSpec(QStringLiteral("cs"), QStringLiteral("Czech"), QStringLiteral("\u010De\u0161tina")));
    road.addPack(packSpec(QStringLiteral("da"), QStringLiteral("Danish"), QStringLiteral("dansk")));
    CHWRPage *page = road.makePage();
    page->initializePage();
    page->onSelectNone();
    QCOMPARE(texts(page->availableList()),
             (QStringList{QStringLiteral("D\u00E4nisch"), "Deutsch", "Finnisch", "Tschechisch"}));

    page->findChild<QAbstractButton *>(QStringLiteral("CHWRPage::CheckBox::NativeNames"))->click();
    // By code point, "Deutsch" would come first (uppercase 'D' is 0x44) and "čeština" last (U+010D
    // lies beyond ASCII). The expected order instead follows the German reader's order described
    // above.
    QCOMPARE(texts(page->availableList()), (QStringList{QStringLiteral("\u010De\u0161tina"), "dansk", "Deutsch", "suomi"}));
    // Moving lines keeps the order.
    page->onSelectAll();
    // The English line sorts among the moved lines, here between "Deutsch" and "suomi", rather
    // than staying pinned to the top.
    QCOMPARE(texts(page->selectedList()),
             (QStringList{QStringLiteral("\u010De\u0161tina"), "dansk", "Deutsch", "English (United States)", "suomi"}));
}

void HwrPageTest::nativeNamesDrawn_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("Chinese (Simplified)") << QStringLiteral("\u4e2d\u6587(\u7b80\u4f53)");
    QTest::newRow("Chinese (Traditional)") << QStringLiteral("\u4e2d\u6587(\u7e41\u9ad4)");
    QTest::newRow("Japanese") << QStringLiteral("\u65e5\u672c\u8a9e");
    QTest::newRow("Korean") << QStringLiteral("\ud55c\uad6d\uc5b4");
}

// The language lists show native names in their own script: every character of them has a
// glyph in the list's font or a fallback font of the machine, none is drawn as an empty box.
void HwrPageTest::nativeNamesDrawn()
{
    // The name is laid out in a list's default font; font fallback may give parts of the line
    // other fonts, each arriving as its own glyph run.
    QFETCH(QString, name);
    QListWidget list;
    QTextLayout layout(name, list.font());
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    int glyphs = 0;
    for (const QGlyphRun &run : layout.glyphRuns()) {
        for (quint32 glyph : run.glyphIndexes()) {
            // Glyph index 0 is a font's missing-glyph box in OpenType, so any character that no
            // font covers shows up here.
            QVERIFY2(glyph != 0, qPrintable(QStringLiteral("no glyph in %1 for a character of %2")
                                                .arg(run.rawFont().familyName(), name)));
            ++glyphs;
        }
    }
    // The count must reach at least one fewer than the UTF-16 length: for the Simplified Chinese
    // name, 6 code units need at least 5 glyphs.
    QVERIFY(glyphs >= name.size() - 1);
}

void HwrPageTest::rightToLeft()
{
    // Switches the UI to Hebrew for this scope; the compare confirms that the application's layout
    // direction follows.
    RoadLanguage hebrew(QStringLiteral("he"));
    QCOMPARE(QApplication::layoutDirection(), Qt::RightToLeft);
    PageFixture road;
    road.addPack(packSpec(QStringLiteral("fr"), QStringLiteral("French"), QString::fromUtf8("français")));
    CHWRPage *page = road.makePage();
    page->initializePage();
    // Mirrored, and held left to right so that the drawing does not mirror them again.
    const QChar mark(0x200E);
    // Under right-to-left the arrows are swapped (AddAll shows "<<"), and U+200E marks on both
    // sides hold each one left to right.
    QCOMPARE(button(page, "AddAll")->text(), mark + QStringLiteral("<<") + mark);
    QCOMPARE(button(page, "AddSome")->text(), mark + QStringLiteral("<") + mark);
    QCOMPARE(button(page, "RemoveSome")->text(), mark + QStringLiteral(">") + mark);
    QCOMPARE(button(page, "RemoveAll")->text(), mark + QStringLiteral(">>") + mark);
    // Two lines: French and the US English line. Each ends with exactly one left-to-right mark,
    // including after the switch to native names.
    const QStringList all = texts(page->availableList()) + texts(page->selectedList());
    QCOMPARE(all.size(), 2);
    for (const QString &text : all)
        QVERIFY2(text.endsWith(mark) && text.count(mark) == 1, qPrintable(text));
    page->findChild<QAbstractButton *>(QStringLiteral("CHWRPage::CheckBox::NativeNames"))->click();
    QCOMPARE(texts(page->availableList()), QStringList{QString::fromUtf8("français") + mark});
    QVERIFY(page->title() != QStringLiteral("Select Languages"));
}

// The standard road: the page is not shown, yet the packs get the selection it would show,
// whatever the wizard's own default selection of each product wrote before.
void HwrPageTest::standardPath()
{
    QVERIFY(InstalledProductSeed::add(QStringLiteral("{CDCD0000-0000-4000-8000-0000000000CC}"), PackUpgradeCode,
                                      QStringLiteral("15.0.0.0")));
    TestHttpServer server;
    server.setResponse(TablePath, TestHttpResponse::withStatus(200, TableBody.toUtf8()));
    PageFixture road;
    CHWRWrapper *portuguese =
        road.addPack(packSpec(QStringLiteral("pt_BR"), QStringLiteral("Portuguese (Brazil)"),
                          QString::fromUtf8("Português (Brasil)"), false),
                 baseOf(server));
    CHWRWrapper *french = road.addPack(packSpec(QStringLiteral("fr"), QStringLiteral("French"),
                                            QString::fromUtf8("français")),
                                   baseOf(server));
    CHWRWrapper *italian = road.addPack(
        packSpec(QStringLiteral("it"), QStringLiteral("Italian"), QStringLiteral("italiano"), false), baseOf(server));
    // What the wizard's own default selection left for Italian, whose package is missing.
    bool italianByDefault = false;
    // Connected before the page exists, so this lambda runs before any handler the page attaches,
    // and it records what the wizard's own default selection set for Italian.
    QObject::connect(road.wizard.get(), &CCorrimand::startingStandardInstallPath, road.wizard.get(),
                     [&] { italianByDefault = italian->isInstallProduct(); });
    CHWRPage *page = road.makePage();
    // The fetch must succeed first, so that the Portuguese pack, which needs a download, can be
    // chosen.
    QTRY_VERIFY_WITH_TIMEOUT(page->areDownloadsPossible(), Timeout);
    road.showAt(CProductPage::IntroPageId);

    // The signal alone initializes the page and applies its selection; the wizard stays on the
    // intro page.
    emit road.wizard->startingStandardInstallPath();
    QVERIFY(italianByDefault);
    QCOMPARE(road.wizard->currentId(), int(CProductPage::IntroPageId));
    QVERIFY(page->isInitialized());
    QVERIFY(portuguese->isInstallProduct());  // the locale's, downloaded
    QVERIFY(french->isInstallProduct());      // an older version is installed: upgraded
    QVERIFY(!italian->isInstallProduct());    // its package missing counts for nothing
    QCOMPARE(road.wizard->getField(QStringLiteral("it")).toBool(), false);
    // English, Portuguese and French: 3 selected lines. Italian alone stays available, and
    // emitting the signal a second time changes neither count.
    QCOMPARE(page->selectedList()->count(), 3);

    // Twice gives the same.
    emit road.wizard->startingStandardInstallPath();
    QVERIFY(portuguese->isInstallProduct() && french->isInstallProduct() && !italian->isInstallProduct());
    QCOMPARE(page->selectedList()->count(), 3);
    QCOMPARE(page->availableList()->count(), 1);
}

void HwrPageTest::screenshots_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<bool>("checking");
    for (const char *language : {"en", "de", "he"}) {
        QTest::addRow("%s, lists", language) << QString::fromLatin1(language) << false;
        QTest::addRow("%s, check", language) << QString::fromLatin1(language) << true;
    }
}

void HwrPageTest::screenshots()
{
    QFETCH(QString, language);
    QFETCH(bool, checking);
    RoadLanguage ui(language);
    TestHttpServer server;
    server.setResponse(TablePath, checking ? TestHttpResponse::silent()
                                           : TestHttpResponse::withStatus(404, QByteArray("missing")));
    PageFixture road;
    road.addPack(packSpec(QStringLiteral("de"), QStringLiteral("German"), QStringLiteral("Deutsch")), baseOf(server));
    road.addPack(packSpec(QStringLiteral("he"), QStringLiteral("Hebrew"), QString::fromUtf8("עברית")), baseOf(server));
    road.addPack(packSpec(QStringLiteral("pt_BR"), QStringLiteral("Portuguese (Brazil)"),
                      QString::fromUtf8("Português (Brasil)"), false),
             baseOf(server));
    road.addPack(packSpec(QStringLiteral("fr"), QStringLiteral("French"), QString::fromUtf8("français"), false),
             baseOf(server));
    CHWRPage *page = road.makePage();
    if (!checking)
        QTRY_VERIFY_WITH_TIMEOUT(page->checkPanel()->isHidden(), Timeout);
    // Applied before showing, so the Hebrew screenshots come out mirrored.
    CCorrimand::applyLayoutDirection(road.wizard.get());
    road.showAt(CProductPage::HWRPageId);
    QCOMPARE(page->checkPanel()->isVisible(), checking);
    QCOMPARE(page->listsPanel()->isVisible(), !checking);
    // Only the English UI keeps the untranslated title.
    if (language != QLatin1String("en"))
        QVERIFY(page->title() != QStringLiteral("Select Languages"));
    QVERIFY(saveScreenshot(road.wizard.get(), QStringLiteral("hwrpage-%1-%2")
                                                  .arg(language, checking ? QStringLiteral("check")
                                                                          : QStringLiteral("lists"))));
}

// The assembled wizard over the demo payload on a Windows 7 machine without the drivers'
// update: the custom road through the language page, where Hebrew is added with the arrow
// button, then Install, the requirement dialog acknowledged, and the Hebrew pack installed.
void HwrPageTest::windows7CustomRoad()
{
    // Windows 6.1 with no hotfixes and an unreachable service, so the requirement check reports
    // the drivers' message during installation.
    ReqCheckKit::setWindowsVersion(*m_machine, 6, 1);
    ReqCheckKit::setHotfixes(*m_machine, {});
    ReqCheckKit::makeServiceUnreachable();
    // Whatever the proxy does, the download server's name leads to a loopback server.
    TestHttpServer server;
    // The fetch for the language table ends at the loopback server, which has no response set for
    // the table, and the page must then report downloads as not possible.
    QVERIFY(ClosedDownloadHost::pointAt(server.origin()));

    // Standard Windows Installer properties: MSIFASTINSTALL=1 skips system restore points, and
    // REBOOT=ReallySuppress prevents any restart during the run.
    AssembledWizard assembled({{QStringLiteral("MSIFASTINSTALL"), QStringLiteral("1")},
                               {QStringLiteral("REBOOT"), QStringLiteral("ReallySuppress")}});
    const std::unique_ptr<CCorrimand> &wizard = assembled.wizard;
    auto *page = qobject_cast<CHWRPage *>(wizard->page(CProductPage::HWRPageId));
    QVERIFY(page);
    QSignalSpy finished(wizard.get(), &QDialog::finished);
    ModalResponder responder;
    QStringList shownErrors;
    // Expects the requirement dialog once. It copies the errors, ticks the acknowledgement box for
    // every error, numbered from 1, and then presses Continue.
    responder.expect(QStringLiteral("ZWQReqCheckPage"),
                     {ModalResponder::inspect([&](QWidget *shown) {
                          if (auto *dialog = qobject_cast<CReqCheckPage *>(shown))
                              shownErrors = dialog->errors();
                          // Every listed error is acknowledged.
                          for (int row = 1; row <= shownErrors.size(); ++row) {
                              if (auto *box = shown->findChild<QAbstractButton *>(
                                      QStringLiteral("CReqCheckPage::CheckBox::Error::%1").arg(row)))
                                  box->click();
                          }
                      }),
                      ModalResponder::click(QStringLiteral("CReqCheckPage::Button::Continue"))});

    wizard->startInstallWizard();
    QTRY_VERIFY_WITH_TIMEOUT(wizard->isVisible(), Timeout);
    QCOMPARE(wizard->currentId(), int(CProductPage::IntroPageId));
    // The EULA must be accepted before CustomButton1 leaves the intro, which takes the wizard onto
    // the custom road.
    wizard->currentPage()->findChild<QAbstractButton *>(QStringLiteral("CIntroPage::CheckBox::AcceptEULA"))->click();
    wizard->button(QWizard::CustomButton1)->click();
    QTRY_VERIFY_WITH_TIMEOUT(wizard->currentId() >= int(CProductPage::InstallDirPageId), Timeout);

    // Next is pressed until the language page is reached. Each press must advance the wizard, and
    // the drivers box on the product selection page is forced on so the drivers get installed.
    while (wizard->currentId() < int(CProductPage::HWRPageId)) {
        if (wizard->currentId() == int(CProductPage::ProductSelectionPageId)) {
            auto *drivers = wizard->currentPage()->findChild<QAbstractButton *>(
                QStringLiteral("CProductSelectionPage::CheckBox::Drivers"));
            QVERIFY(drivers);
            if (!drivers->isChecked())
                drivers->click();
            QVERIFY(drivers->isChecked());
        }
        const int before = wizard->currentId();
        wizard->button(QWizard::NextButton)->click();
        QVERIFY(wizard->currentId() > before);
    }
    QCOMPARE(wizard->currentId(), int(CProductPage::HWRPageId));
    // The lists appear only after the fetch has failed, which in turn disables packs that need a
    // download.
    QTRY_VERIFY_WITH_TIMEOUT(page->listsPanel()->isVisible(), Timeout);
    // The user's proxy cannot be reached: the packs to be downloaded are off.
    QVERIFY(!page->areDownloadsPossible());
    QCOMPARE(page->noteLabel()->text(), SecondNote);

    // The Hebrew pack is found among the wizard's products by its code, because the assembled
    // wizard builds the packs itself.
    CHWRWrapper *hebrew = nullptr;
    for (CBaseProduct *product : wizard->products()) {
        auto *pack = qobject_cast<CHWRWrapper *>(product);
        if (pack && pack->getCode() == QLatin1String("he"))
            hebrew = pack;
    }
    QVERIFY(hebrew);
    QListWidgetItem *item = itemFor(page->availableList(), hebrew);
    // The Hebrew line is enabled although downloads are off, just as local packs are in fetch, so
    // the arrow button can add it.
    QVERIFY(item && isEnabled(item));
    QVERIFY(!hebrew->isInstallProduct());
    item->setSelected(true);
    button(page, "AddSome")->click();
    QVERIFY(itemFor(page->selectedList(), hebrew));
    QVERIFY(hebrew->isInstallProduct());
    QVERIFY(saveScreenshot(wizard.get(), QStringLiteral("hwrpage-demo-road")));

    // Next leads to the confirmation page, and Commit starts the installer page. Finish becomes
    // visible and enabled only when the installation ends, hence the two-minute wait.
    wizard->button(QWizard::NextButton)->click();
    QCOMPARE(wizard->currentId(), int(CProductPage::InstallConfirmPageId));
    wizard->button(QWizard::CommitButton)->click();
    QCOMPARE(wizard->currentId(), int(CProductPage::InstallerPageId));
    QAbstractButton *finish = wizard->button(QWizard::FinishButton);
    QTRY_VERIFY_WITH_TIMEOUT(finish->isVisible() && finish->isEnabled(), 120000);
    // The requirement dialog came up exactly once, and its errors included the drivers' message.
    QCOMPARE(responder.answeredCount(), 1);
    QVERIFY2(shownErrors.contains(ZWQReqCheckPage::driverMessage()), qPrintable(shownErrors.join('|')));
    finish->click();
    // The dialog must finish once, with exit code 0 and no unexpected modal along the way.
    QTRY_COMPARE(finished.count(), 1);
    QVERIFY2(responder.unexpected().isEmpty(), qPrintable(responder.unexpected().join(',')));
    QCOMPARE(wizard->getExitCode(), 0);
    // The demo's Hebrew pack and the drivers are installed; no other pack is.
    QVERIFY(MsiFixture::isInstalled(QStringLiteral("{D3E0A1C4-5B27-4E61-9A80-1C2D3E4F5A08}")));
    QVERIFY(MsiFixture::isInstalled(QStringLiteral("{D3E0A1C4-5B27-4E61-9A80-1C2D3E4F5A01}")));
    QVERIFY(!MsiFixture::isInstalled(QStringLiteral("{D3E0A1C4-5B27-4E61-9A80-1C2D3E4F5A07}")));
}

int main(int argc, char *argv[])
{
    // The page's default selection follows the system locale: every case runs under Brazilian
    // Portuguese, whatever the machine's locale.
    qunsetenv("LC_NUMERIC");
    // Set before the QApplication is built, so the system locale it reads at startup is Brazilian
    // Portuguese; initTestCase checks the result.
    qputenv("LC_ALL", "pt_BR.UTF-8");
    qputenv("LANG", "pt_BR.UTF-8");
    QApplication app(argc, argv);
    // Fixes the DPI that Qt assumes at 96, so font metrics do not follow the machine's screen
    // setting.
    app.setAttribute(Qt::AA_Use96Dpi, true);
    HwrPageTest test;
    // Records this source file's directory, so QFINDTESTDATA resolves paths relative to it.
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_hwrpage.moc"
