// The install chain of the installation page over real packages: the restore point, the
// removal walk down and the install walk up with their log markers, the progress bar, a
// product failure, Windows Update turning busy, another installation holding Windows
// Installer, and a product that asks for an immediate restart. Also what the page shows
// and records for each step, and which products the chain installs and reaches afterwards.
#include "app/errorcontroller.h"
#include "common/preferences.h"
#include "common/uilevel.h"
#include "install/obsoleteupgradecodes.h"
#include "products/reinstallrecord.h"
#include "tests/support/filesizelimit.h"
#include "tests/support/installerfaults.h"
#include "tests/support/installerlockholder.h"
#include "tests/support/logcapture.h"
#include "tests/support/modalresponder.h"
#include "tests/support/testmachine.h"
#include "tests/wizard/installruntestkit.h"
#include "tests/wizard/progressfixtures.h"
#include "wizard/installchain.h"

#include <QAbstractButton>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMessageBox>
#include <QProcess>
#include <QProgressBar>
#include <QRegularExpression>
#include <QThread>
#include <QtTest>

namespace {

using ProgressFixtures::CodeA;
using ProgressFixtures::CodeB;
using ProgressFixtures::CodeC2;
using ProgressFixtures::CodeC1;
using ProgressFixtures::UpgradeCodeB;
using ProgressFixtures::PackageA;
using ProgressFixtures::PackageB;
using ProgressFixtures::PackageC;
using ProgressFixtures::Timeout;
const QString BusyText = QStringLiteral(
    "Another installation is already in progress. Complete that installation before proceeding with this install.");
const QString WindowsUpdateText = QStringLiteral(
    "The Installation Wizard has detected that Windows Update is busy and may affect the installation. Restart the "
    "Installation Wizard after Windows Update is complete.");

// The chain's own markers, with the times written as "N".
QStringList chainLines()
{
    // Each kept line starts with one of these prefixes. "SECTION_" covers both the START and END
    // markers, and "Skipping" covers both "Skipping uninstall of product:" from the removal walk
    // and "Skipping product:" from the install walk.
    static const QStringList prefixes = {
        QStringLiteral("In startNextInstall()"),     QStringLiteral("Creating system restore point"),
        QStringLiteral("SECTION_"),                  QStringLiteral("Start uninstall of product:"),
        QStringLiteral("Start install of product:"), QStringLiteral("Skipping"),
        QStringLiteral("Uninstalls are complete"),   QStringLiteral("Install successful - Product:"),
        QStringLiteral("IMMEDIATE Reboot"),          QStringLiteral("Delayed Reboot"),
        QStringLiteral("startNextInstall - end"),    QStringLiteral("Nothing left to install so finished"),
        QStringLiteral("installFinished - begin"),   QStringLiteral("installFailed - begin:"),
    };
    // The kept lines come back in capture order, so a test can compare the whole chain sequence
    // with one QCOMPARE.
    QStringList lines;
    const QStringList all = LogCapture::lines();
    // Each line is taken by value, so replace() below edits a copy and leaves the captured log
    // untouched for later lookups such as loggedMs().
    for (QString line : all) {
        // "Removing outdated products..." must match in full rather than as a prefix. Otherwise
        // the timing line "Removing outdated products took N ms" would be kept too, and the
        // expected sequences would gain an extra entry.
        const bool wanted = line == QLatin1String("Removing outdated products...")
            || std::any_of(prefixes.cbegin(), prefixes.cend(), [&line](const QString &prefix) {
                   return line.startsWith(prefix);
               });
        if (wanted)
            lines.append(line.replace(QRegularExpression(QStringLiteral("\\|\\d+\\|ms\\|$")), QStringLiteral("|N|ms|")));
    }
    return lines;
}

// These are the six lines that one successful product installation writes, in the order the chain
// writes them. "startNextInstall - end" comes before the product's success line. Callers drop the
// first entry with mid(1) when the walk's "In startNextInstall()" for that step is already in the
// expected list.
QStringList installSteps(const QString &name)
{
    return {QStringLiteral("In startNextInstall()"), QStringLiteral("Start install of product: ") + name,
            QStringLiteral("SECTION_START: install ") + name, QStringLiteral("startNextInstall - end"),
            QStringLiteral("Install successful - Product: ") + name,
            QStringLiteral("SECTION_END: install |%1||N|ms|").arg(name)};
}

// Starts the page the way the run starts it: shown at the interactive levels, initialized
// without a window at UI level none.
void startPage(CCorrimand *wizard, CInstallerPage *page, int uiLevel)
{
    // Only the base of the level decides the branch. At UI level none nothing is shown, so
    // initializePage() is called directly to start the chain.
    if (UiLevel::base(uiLevel) == UiLevel::None)
        page->initializePage();
    else
        wizard->show();
}

// The time in ms of the one log line that reads before, a number, after; empty without one.
QString loggedMs(const QString &before, const QString &after)
{
    // The pattern is anchored at both ends, and both fixed parts are escaped so the "|" in section
    // markers is literal. For example, before "SECTION_END: install |Product A||" and after "|ms|"
    // match "SECTION_END: install |Product A||213|ms|" and capture "213".
    const QRegularExpression pattern(QLatin1Char('^') + QRegularExpression::escape(before) + QStringLiteral("(\\d+)")
                                     + QRegularExpression::escape(after) + QLatin1Char('$'));
    // Every match is collected so that more than one matching line can be told apart from exactly
    // one.
    QStringList found;
    const QStringList all = LogCapture::lines();
    for (const QString &line : all) {
        const QRegularExpressionMatch match = pattern.match(line);
        if (match.hasMatch())
            found.append(match.captured(1));
    }
    // No match, or several, gives an empty string. Callers check toInt() > 0, and the empty string
    // converts to 0, so a missing or repeated line fails that check.
    return found.size() == 1 ? found.first() : QString();
}

// The status texts of the page, in the order shown. A QLabel tells nobody when its text
// changes, but every step of the chain logs right after it sets its status: the text is
// read whenever the main thread logs. Installed after a LogCapture, removed before it.
class StatusSampler
{
public:
    // Stores the label in static state, clears texts from any earlier sampler, and installs
    // sample() as the message handler. The handler it replaces, normally the LogCapture's, is kept
    // so that every message still reaches it.
    explicit StatusSampler(QLabel *status)
    {
        s_label = status;
        s_texts.clear();
        s_previous = qInstallMessageHandler(&sample);
    }
    // Puts the earlier handler back and forgets the label. The sampler has to be declared after
    // the LogCapture: locals are destroyed in reverse order, so the sampler is removed first and
    // the capture's handler is restored, not a stale one.
    ~StatusSampler()
    {
        qInstallMessageHandler(s_previous);
        s_label = nullptr;
    }
    // Copying is forbidden because two copies would each restore the saved handler and clear the
    // shared label.
    StatusSampler(const StatusSampler &) = delete;
    StatusSampler &operator=(const StatusSampler &) = delete;

    // Returns the distinct consecutive status texts sampled since construction; they remain
    // readable after the sampler is gone.
    static QStringList texts() { return s_texts; }

private:
    // Runs for every Qt message from any thread. It reads the label only on the label's own
    // thread, and then always forwards the message.
    static void sample(QtMsgType type, const QMessageLogContext &context, const QString &message)
    {
        // Workers log too; the label is read on its own thread only.
        if (s_label && QThread::currentThread() == s_label->thread()) {
            const QString text = s_label->text();
            // Repeated reads of the same text are dropped, so several log lines under one status
            // give one entry. For example, reads of A, A, B, B, A record A, B, A.
            if (s_texts.isEmpty() || s_texts.last() != text)
                s_texts.append(text);
        }
        // Forwarding keeps the LogCapture's record complete while the sampler is installed.
        if (s_previous)
            s_previous(type, context, message);
    }

    // The state is static because a QtMessageHandler is a plain function pointer and can carry no
    // object with it.
    static inline QLabel *s_label = nullptr;
    static inline QStringList s_texts;
    static inline QtMessageHandler s_previous = nullptr;
};

// A product that counts what reaches it after the chain.
class ReachedMsiProduct : public PageMsiProduct
{
public:
    using PageMsiProduct::PageMsiProduct;

    // Records each success flag the product receives, then passes the call on so the product
    // behaves as usual.
    void allDone(bool success) override
    {
        allDoneResults.append(success);
        PageMsiProduct::allDone(success);
    }
    // Counts calls, then passes the call on. The test checks that only the Finish button leads
    // here.
    void postInstall() override
    {
        ++postInstallCount;
        PageMsiProduct::postInstall();
    }

    // One entry per allDone() call. An empty list means the end of the installation never reached
    // this product.
    QList<bool> allDoneResults;
    int postInstallCount = 0;
};

// The obsolete list is process-wide: a test that adds to it puts it back.
class ObsoleteProductCodes
{
public:
    // Copies the current process-wide list before appending, so the destructor can restore the
    // exact earlier contents.
    explicit ObsoleteProductCodes(const QStringList &added)
        : m_saved(s_obsoleteProductCodes)
    {
        s_obsoleteProductCodes.append(added);
    }
    // Assigns the saved copy back as a whole, which drops the added codes and anything else
    // appended to the list during the test.
    ~ObsoleteProductCodes() { s_obsoleteProductCodes = m_saved; }
    ObsoleteProductCodes(const ObsoleteProductCodes &) = delete;
    ObsoleteProductCodes &operator=(const ObsoleteProductCodes &) = delete;

private:
    // The list as it was before the test added its codes.
    QStringList m_saved;
};

} // namespace

// Each slot builds its own TestMachine and InstallRun. The _data slots supply the rows that QFETCH
// reads in the slot of the same name.
class InstallChainTest : public QObject
{
    Q_OBJECT

private slots:
    void removalFirstThenInstallsInOrder();
    void eachStepShowsItsStatusAndRecordsItsTime();
    void outdatedRemovalThatNeedsARestart();
    void onlySelectedProductsAreInstalledAndReached_data();
    void onlySelectedProductsAreInstalledAndReached();
    void productFailureEndsWith1603();
    void failureKeeps1603AfterARestartRequest();
    void failureWithAServiceMarkedForDeletion_data();
    void failureWithAServiceMarkedForDeletion();
    void failureOffersTheErrorReport_data();
    void failureOffersTheErrorReport();
    void windowsUpdateTurningBusyStopsTheChain();
    void heldInstallerMutex_data();
    void heldInstallerMutex();
    void packageAnswering1618_data();
    void packageAnswering1618();
    void removalToInstallAgainThatFails_data();
    void removalToInstallAgainThatFails();
    void failureNamesWhatWasNotPutBack();
    void runThatRemovesProductsPutsNothingBack_data();
    void runThatRemovesProductsPutsNothingBack();
    void immediateRestart_data();
    void immediateRestart();
};

void InstallChainTest::removalFirstThenInstallsInOrder()
{
    TestMachine machine;
    // Installs the older Product C outside the run, so the chain finds something to remove and C
    // counts as upgradable.
    QVERIFY(installFixtureDirectly(QStringLiteral("progress-c-1.0.0.msi")));
    InstallRun run;
    QVERIFY(run.addMsi(PackageA, QStringLiteral("progress-a.msi")));
    QVERIFY(run.addMsi(PackageB, QStringLiteral("progress-b.msi")));
    QVERIFY(run.addMsi(PackageC, QStringLiteral("progress-c-2.0.0.msi")));
    QVERIFY(run.writePayload());
    auto wizard = run.makeWizard(UiLevel::Full);
    auto *a = run.addMsiProduct(wizard.get(), PackageA, QStringLiteral("Product A"), 3);
    auto *b = run.addMsiProduct(wizard.get(), PackageB, QStringLiteral("Product B"), 2);
    auto *c = run.addMsiProduct(wizard.get(), PackageC, QStringLiteral("Product C"), 1);
    QVERIFY(c->isUpgradable());
    c->setUninstallProduct(true);
    CInstallerPage *page = run.addPage(wizard.get(), UiLevel::Full);
    auto *bar = page->findChild<QProgressBar *>(QStringLiteral("CInstallerPage::ProgressBar::Progress"));
    QVERIFY(bar);
    // Records every value the bar is set to, so the test can check each step as well as the end
    // value.
    QSignalSpy barValues(bar, &QProgressBar::valueChanged);
    LogCapture log;

    startPage(wizard.get(), page, UiLevel::Full);
    // QTRY_VERIFY_WITH_TIMEOUT keeps the event loop running, which lets the chain's asynchronous
    // steps and signals proceed while it waits.
    QTRY_VERIFY_WITH_TIMEOUT(page->isComplete(), Timeout);

    // Only Product C is removed; B and A are passed over because they are not flagged for removal.
    // "Uninstalls are complete" then hands over to the install walk.
    QStringList expected = {
        QStringLiteral("In startNextInstall()"),
        QStringLiteral("Creating system restore point"),
        QStringLiteral("SECTION_START: CreateSystemRestorePoint"),
        QStringLiteral("SECTION_END: |CreateSystemRestorePoint||N|ms|"),
        QStringLiteral("In startNextInstall()"),
        QStringLiteral("Start uninstall of product: Product C"),
        QStringLiteral("SECTION_START: uninstall Product C"),
        QStringLiteral("Install successful - Product: Product C"),
        QStringLiteral("SECTION_END: uninstall |Product C||N|ms|"),
        QStringLiteral("In startNextInstall()"),
        QStringLiteral("Skipping uninstall of product: Product B"),
        QStringLiteral("Skipping uninstall of product: Product A"),
        QStringLiteral("Uninstalls are complete"),
    };
    // installSteps("Product A").mid(1) drops A's "In startNextInstall()", because the install walk
    // continues within the same call that logged "Uninstalls are complete". The last four lines
    // are the final visit, which removes outdated products and finishes.
    expected << installSteps(QStringLiteral("Product A")).mid(1) << installSteps(QStringLiteral("Product B"))
             << installSteps(QStringLiteral("Product C"))
             << QStringList{QStringLiteral("In startNextInstall()"), QStringLiteral("Removing outdated products..."),
                            QStringLiteral("Nothing left to install so finished"),
                            QStringLiteral("installFinished - begin")};
    QCOMPARE(chainLines(), expected);

    QVERIFY(!isProductInstalled(CodeC1));
    QVERIFY(isProductInstalled(CodeA));
    QVERIFY(isProductInstalled(CodeB));
    QVERIFY(isProductInstalled(CodeC2));

    // The bar moves by whole steps: the restore point, the removal, the three installations.
    const int total = InstallChain::RestorePointUnits + 2 * c->getSizeKB() + a->getSizeKB() + b->getSizeKB();
    QVERIFY(a->getSizeKB() > 0);
    QCOMPARE(page->totalUnits(), total);
    // The finished view leaves a full bar of one unit behind, hidden.
    QCOMPARE(bar->maximum(), 1);
    QVERIFY(bar->isHidden());
    QList<int> values;
    for (const QList<QVariant> &change : qAsConst(barValues))
        values.append(change.at(0).toInt());
    // This is where the bar stands after the restore point and C's removal, before any
    // installation.
    const int afterRemoval = InstallChain::RestorePointUnits + c->getSizeKB();
    // The expected values are: 0 at start, R after the restore point, R+c after removal, then +a
    // and +b, then the total after C installs, and finally 1 when the finished view resets the
    // range.
    const QList<int> expectedValues = {0, InstallChain::RestorePointUnits, afterRemoval,
                                       afterRemoval + a->getSizeKB(), afterRemoval + a->getSizeKB() + b->getSizeKB(),
                                       total, 1};
    QCOMPARE(values, expectedValues);
    QCOMPARE(bar->value(), bar->maximum());

    // The step counter after a full successful run.
    QCOMPARE(page->step(), 6);
    QCOMPARE(wizard->getExitCode(), 0);
    QVERIFY(saveScreenshot(wizard.get(), QStringLiteral("installchain-finished")));
}

void InstallChainTest::eachStepShowsItsStatusAndRecordsItsTime()
{
    // Timing events are only recorded when a step takes measurable time.
    TestMachine machine;
    // Every step takes long enough to be timed: a step timed at 0 ms records no event.
    const QJsonObject slow = {{QStringLiteral("delayMs"), 200}};
    QJsonObject slowRemoval = slow;
    // The "remove" operation limits the delay to removals. It is applied to the old Product C and
    // to the outdated Product B.
    slowRemoval.insert(QStringLiteral("operations"), QJsonArray{QStringLiteral("remove")});
    // The facts delay creating the restore point, the installs of A and C 2.0.0, and the removals
    // of C 1.0.0 and B.
    machine.setFacts({{QStringLiteral("systemRestore"), QJsonObject{{QStringLiteral("delayMs"), 200}}},
                      {QStringLiteral("installerFaults"),
                       QJsonObject{{QStringLiteral("progress-a.msi"), slow},
                                   {QStringLiteral("progress-c-2.0.0.msi"), slow},
                                   {CodeC1, slowRemoval},
                                   {CodeB, slowRemoval}}}});
    QVERIFY(installFixtureDirectly(QStringLiteral("progress-c-1.0.0.msi")));
    // Product B is no product of this run but an outdated one, removed at the end.
    QVERIFY(installFixtureDirectly(QStringLiteral("progress-b.msi")));
    ObsoleteProductCodes obsolete({UpgradeCodeB});
    InstallRun run;
    QVERIFY(run.addMsi(PackageA, QStringLiteral("progress-a.msi")));
    QVERIFY(run.addMsi(PackageC, QStringLiteral("progress-c-2.0.0.msi")));
    QVERIFY(run.writePayload());
    auto wizard = run.makeWizard(UiLevel::Full);
    auto *a = run.addMsiProduct(wizard.get(), PackageA, QStringLiteral("Product A"), 2);
    auto *c = run.addMsiProduct(wizard.get(), PackageC, QStringLiteral("Product C"), 1);
    c->setUninstallProduct(true);
    CInstallerPage *page = run.addPage(wizard.get(), UiLevel::Full);
    // The wizard has a restore point product, so the chain begins with the restore point step
    // whose status and event are checked below.
    QVERIFY(wizard->getRestorePointProduct());

    // Cancel as it is when a step's work ends, before the chain goes on.
    QAbstractButton *cancel = wizard->button(QWizard::CancelButton);
    QList<bool> cancelEnabled;
    QObject watcher;
    // watcher is the connection context and is declared after cancelEnabled. It is destroyed
    // first, which ends the connections before the list they append to goes away. installSucceeded
    // also fires for C's removal, giving three entries.
    for (CBaseProduct *product : {static_cast<CBaseProduct *>(a), static_cast<CBaseProduct *>(c)})
        connect(product, &CBaseProduct::installSucceeded, &watcher, [&] { cancelEnabled.append(cancel->isEnabled()); });
    QSignalSpy events(page, &CInstallerPage::analyticsEvent);
    LogCapture log;
    // Created after the LogCapture so the sampler's handler sits in front of it and is removed
    // before it.
    StatusSampler statuses(page->findChild<QLabel *>(QStringLiteral("CInstallerPage::Label::Status")));

    startPage(wizard.get(), page, UiLevel::Full);
    // Cancel is enabled as soon as the page starts, before the first step's work.
    QVERIFY(cancel->isEnabled());
    QTRY_VERIFY_WITH_TIMEOUT(page->isComplete(), Timeout);
    QCOMPARE(wizard->getExitCode(), 0);
    QVERIFY(!isProductInstalled(CodeB));

    // Cancel stays disabled through the removal of C and the installations of A and C.
    QCOMPARE(cancelEnabled, QList<bool>({false, false, false}));

    const QStringList shown = StatusSampler::texts();
    const QStringList expectedStatuses = {
        QStringLiteral("Creating System Restore Point"), QStringLiteral("Uninstalling Product C"),
        QStringLiteral("Installing Product A"),          QStringLiteral("Installing Product C"),
        QStringLiteral("Removing outdated products..."), QStringLiteral("Cleaning up..."),
    };
    // Texts shown before the restore point, such as an initial status, are skipped by starting at
    // the first expected text. On failure, the message lists every sampled text joined by "|".
    const int first = shown.indexOf(expectedStatuses.first());
    QVERIFY2(first >= 0, qPrintable(shown.join(QLatin1Char('|'))));
    // Compares a slice the same length as the expected list, so extra texts after "Cleaning up..."
    // do not matter.
    QCOMPARE(shown.mid(first, expectedStatuses.size()), expectedStatuses);

    // The chain's events carry the times of its log lines, under the wizard's title for its
    // own steps and under the product's display name for a product's.
    const QStringList chainEvents = {
        QStringLiteral("CreateSystemRestorePoint"), QStringLiteral("Install Step Complete"),
        QStringLiteral("Uninstall Step Complete"), QStringLiteral("Removing outdated products")};
    QStringList recorded;
    // Each analyticsEvent carries the name the event is filed under, the event name, and the time.
    // Only the chain's four step events are kept.
    for (const QList<QVariant> &event : qAsConst(events)) {
        if (chainEvents.contains(event.at(1).toString()))
            recorded.append(QStringLiteral("%1 / %2 / %3")
                                .arg(event.at(0).toString(), event.at(1).toString(), event.at(2).toString()));
    }
    // The times are read from the log, so each event's time can be compared with the time its own
    // log line reports.
    const QString restorePointMs =
        loggedMs(QStringLiteral("SECTION_END: |CreateSystemRestorePoint||"), QStringLiteral("|ms|"));
    const QString removalMs = loggedMs(QStringLiteral("SECTION_END: uninstall |Product C||"), QStringLiteral("|ms|"));
    const QString installAMs = loggedMs(QStringLiteral("SECTION_END: install |Product A||"), QStringLiteral("|ms|"));
    const QString installCMs = loggedMs(QStringLiteral("SECTION_END: install |Product C||"), QStringLiteral("|ms|"));
    const QString obsoleteMs = loggedMs(QStringLiteral("Removing outdated products took "), QStringLiteral(" ms"));
    // A missing or repeated line makes loggedMs() return empty, which toInt() turns into 0, so
    // this check also catches those cases. On failure it prints the whole log.
    for (const QString &ms : {removalMs, installAMs, installCMs, obsoleteMs})
        QVERIFY2(ms.toInt() > 0, qPrintable(LogCapture::text()));
    // COM security is set once per process; when an earlier test of this process set it,
    // the restore point cannot begin, its step ends at once, and a step timed at 0 ms
    // writes its log lines but records no event.
    QVERIFY2(!restorePointMs.isEmpty(), qPrintable(LogCapture::text()));
    // The restore point event is expected only when its logged time is above 0, matching the case
    // described above where the step ends at once.
    QStringList expectedEvents;
    if (restorePointMs.toInt() > 0)
        expectedEvents << QStringLiteral("Zelto Mellary / CreateSystemRestorePoint / ") + restorePointMs;
    expectedEvents << QStringLiteral("Product C / Uninstall Step Complete / ") + removalMs
                   << QStringLiteral("Product A / Install Step Complete / ") + installAMs
                   << QStringLiteral("Product C / Install Step Complete / ") + installCMs
                   << QStringLiteral("Zelto Mellary / Removing outdated products / ") + obsoleteMs;
    QCOMPARE(recorded, expectedEvents);
}

// An outdated product whose removal needs a restart to finish: the run says so with 3010
// instead of ending as if nothing were left to do.
void InstallChainTest::outdatedRemovalThatNeedsARestart()
{
    // The removal of outdated Product B ends with 3010, the result that asks for a restart.
    TestMachine machine;
    machine.setFacts(InstallerFaults::fact(CodeB, InstallerFaults::ending(3010, {"remove"})));
    QVERIFY(installFixtureDirectly(QStringLiteral("progress-b.msi")));
    ObsoleteProductCodes obsolete({UpgradeCodeB});
    InstallRun run;
    QVERIFY(run.addMsi(PackageA, QStringLiteral("progress-a.msi")));
    QVERIFY(run.writePayload());
    auto wizard = run.makeWizard(UiLevel::None);
    // Restarts are suppressed for this run. Even so, the wizard must note that a restart is
    // pending and report it through the exit code.
    wizard->setField(QStringLiteral("REBOOT"), QStringLiteral("ReallySuppress"));
    run.addMsiProduct(wizard.get(), PackageA, QStringLiteral("Product A"), 1);
    CInstallerPage *page = run.addPage(wizard.get(), UiLevel::None);
    LogCapture log;

    page->initializePage();
    QTRY_VERIFY_WITH_TIMEOUT(page->isComplete(), Timeout);

    QVERIFY(isProductInstalled(CodeA));
    // The chain logs why it ends with 3010, separately from any product in the run.
    QVERIFY(LogCapture::lines().contains(QStringLiteral("An outdated product needs a restart to finish its removal")));
    QVERIFY(wizard->isRestartRequired());
    QCOMPARE(wizard->getExitCode(), 3010);
}

void InstallChainTest::onlySelectedProductsAreInstalledAndReached_data()
{
    // Each row leaves Product B out of the run for a different reason, and the expectations are
    // the same for both rows.
    QTest::addColumn<bool>("carried"); // the payload carries product B's package
    QTest::addColumn<bool>("install"); // product B's install flag

    QTest::newRow("install flag not set") << true << false;
    QTest::newRow("package not available") << false << true;
}

// Product B is either not carried in the payload or not flagged for install. Either way the
// install walk must skip it, and only A and C may receive allDone and postInstall.
void InstallChainTest::onlySelectedProductsAreInstalledAndReached()
{
    QFETCH(bool, carried);
    QFETCH(bool, install);

    TestMachine machine;
    InstallRun run;
    QVERIFY(run.addMsi(PackageA, QStringLiteral("progress-a.msi")));
    if (carried)
        QVERIFY(run.addMsi(PackageB, QStringLiteral("progress-b.msi")));
    QVERIFY(run.addMsi(PackageC, QStringLiteral("progress-c-2.0.0.msi")));
    QVERIFY(run.writePayload());
    auto wizard = run.makeWizard(UiLevel::Full);
    QList<ReachedMsiProduct *> products;
    const QStringList packages = {PackageA, PackageB, PackageC};
    for (int index = 0; index < packages.size(); ++index) {
        // QChar(u'A' + index) gives the names Product A, B and C. The priority packages.size() -
        // index gives them 3, 2 and 1, matching the other tests.
        auto *product = new ReachedMsiProduct(wizard.get(), run.payloadFolder(), packages.at(index),
                                              QStringLiteral("Product %1").arg(QChar(u'A' + index)));
        wizard->addProduct(product, packages.size() - index);
        // Every product is first flagged for install; only B's flag is then set from the row.
        product->setInstallProduct(true);
        products.append(product);
    }
    ReachedMsiProduct *b = products.at(1);
    b->setInstallProduct(install);
    // Availability follows the payload: B is available only when its package was added.
    QCOMPARE(b->isAvailable(), carried);
    CInstallerPage *page = run.addPage(wizard.get(), UiLevel::Full);
    // The responder has no expectations, so any modal dialog that opens is recorded as unexpected
    // and fails the last check.
    ModalResponder responder;
    LogCapture log;

    startPage(wizard.get(), page, UiLevel::Full);
    QTRY_VERIFY_WITH_TIMEOUT(page->isComplete(), Timeout);
    QCOMPARE(wizard->getExitCode(), 0);

    // The install walk passes over B and goes on to C.
    const QStringList lines = chainLines();
    // Both rows log the same "Skipping product:" line for B. It must come after A's section ends
    // and be followed directly by C's start.
    const int skipped = lines.indexOf(QStringLiteral("Skipping product: Product B"));
    QVERIFY2(skipped > lines.indexOf(QStringLiteral("SECTION_END: install |Product A||N|ms|")),
             qPrintable(lines.join(QLatin1Char('\n'))));
    QCOMPARE(lines.indexOf(QStringLiteral("Start install of product: Product C")), skipped + 1);
    // The count runs over the whole log, so exactly one skip happens in the entire run, whichever
    // reason applies.
    QCOMPARE(LogCapture::count(QStringLiteral("Skipping product:")), 1);
    QVERIFY(!lines.contains(QStringLiteral("Start install of product: Product B")));
    QVERIFY(isProductInstalled(CodeA));
    QVERIFY(!isProductInstalled(CodeB));
    QVERIFY(isProductInstalled(CodeC2));

    // The end of the installation reaches the installed products only, and so does Finish.
    QCOMPARE(products.at(0)->allDoneResults, QList<bool>{true});
    QCOMPARE(b->allDoneResults, QList<bool>());
    QCOMPARE(products.at(2)->allDoneResults, QList<bool>{true});
    for (ReachedMsiProduct *product : qAsConst(products))
        QCOMPARE(product->postInstallCount, 0);
    // Clicking Finish is what triggers postInstall, once for each installed product. B gets
    // neither allDone nor postInstall.
    wizard->button(QWizard::FinishButton)->click();
    QTRY_VERIFY(!wizard->isVisible());
    QCOMPARE(products.at(0)->postInstallCount, 1);
    QCOMPARE(b->postInstallCount, 0);
    QCOMPARE(products.at(2)->postInstallCount, 1);
    QVERIFY2(responder.unexpected().isEmpty(), qPrintable(responder.unexpected().join(',')));
}

// Product B's package fails with 1603 on install. A, before B, is installed. C, after B, is never
// started, and the run ends with 1603.
void InstallChainTest::productFailureEndsWith1603()
{
    TestMachine machine;
    machine.setFacts(InstallerFaults::fact(QStringLiteral("progress-b.msi"), InstallerFaults::ending(1603, {"install"})));
    InstallRun run;
    QVERIFY(run.addMsi(PackageA, QStringLiteral("progress-a.msi")));
    QVERIFY(run.addMsi(PackageB, QStringLiteral("progress-b.msi")));
    QVERIFY(run.addMsi(PackageC, QStringLiteral("progress-c-2.0.0.msi")));
    QVERIFY(run.writePayload());
    auto wizard = run.makeWizard(UiLevel::Full);
    run.addMsiProduct(wizard.get(), PackageA, QStringLiteral("Product A"), 3);
    auto *b = run.addMsiProduct(wizard.get(), PackageB, QStringLiteral("Product B"), 2);
    run.addMsiProduct(wizard.get(), PackageC, QStringLiteral("Product C"), 1);
    CInstallerPage *page = run.addPage(wizard.get(), UiLevel::Full);
    QSignalSpy failures(b, &CBaseProduct::installFailed);
    ModalResponder responder;
    LogCapture log;

    startPage(wizard.get(), page, UiLevel::Full);
    QTRY_VERIFY_WITH_TIMEOUT(page->isComplete(), Timeout);

    QCOMPARE(failures.size(), 1);
    // The first signal argument is the failure text shown on the page; it names the code 1603.
    const QString reason = failures.at(0).at(0).toString();
    QVERIFY(reason.contains(QStringLiteral("1603")));
    QCOMPARE(wizard->getExitCode(), 1603);
    auto *status = page->findChild<QLabel *>(QStringLiteral("CInstallerPage::Label::Status"));
    auto *caption = page->findChild<QLabel *>(QStringLiteral("CInstallerPage::Label::Caption"));
    auto *bar = page->findChild<QProgressBar *>(QStringLiteral("CInstallerPage::ProgressBar::Progress"));
    // The status joins the step's own text and the reason with "<br>".
    QCOMPARE(status->text(), QStringLiteral("Installing Product B<br>") + reason);
    QCOMPARE(caption->text(), QStringLiteral("Installation failed"));
    // After a failure the bar is set to a 0–100 range and filled to 100.
    QCOMPARE(bar->maximum(), 100);
    QCOMPARE(bar->value(), 100);
    QVERIFY(page->findChild<QLabel *>(QStringLiteral("CInstallerPage::Label::Action"))->isHidden());
    QVERIFY(!page->findChild<QLabel *>(QStringLiteral("CInstallerPage::Label::Picture"))->pixmap(Qt::ReturnByValue).isNull());
    QCOMPARE(page->step(), 5); // a failure leaves the step where it was

    QVERIFY(isProductInstalled(CodeA));
    QVERIFY(!isProductInstalled(CodeB));
    QVERIFY(!isProductInstalled(CodeC2));
    // chainLines() is called again for each lookup; each call re-reads the captured log.
    QVERIFY(!chainLines().contains(QStringLiteral("Start install of product: Product C")));
    QVERIFY(chainLines().contains(QStringLiteral("installFailed - begin: ") + reason));
    QVERIFY(responder.unexpected().isEmpty());
    QVERIFY(saveScreenshot(wizard.get(), QStringLiteral("installchain-after-failure")));
}

void InstallChainTest::failureKeeps1603AfterARestartRequest()
{
    TestMachine machine;
    // Product B fails with 1603 after Product A, an executable, has asked for a restart.
    machine.setFacts(InstallerFaults::fact(QStringLiteral("progress-b.msi"), InstallerFaults::ending(1603, {"install"})));
    InstallRun run;
    // Exit status 194 is 3010 here: a restart after the installation.
    QVERIFY(run.addFile(QStringLiteral("A\\setup.exe"), "#!/bin/sh\nexit 194\n"));
    QVERIFY(run.addMsi(PackageB, QStringLiteral("progress-b.msi")));
    QVERIFY(run.writePayload());
    auto wizard = run.makeWizard(UiLevel::Full);
    run.addExeProduct(wizard.get(), QStringLiteral("A\\setup.exe"), QStringLiteral("Product A"), 2);
    run.addMsiProduct(wizard.get(), PackageB, QStringLiteral("Product B"), 1);
    CInstallerPage *page = run.addPage(wizard.get(), UiLevel::Full);
    LogCapture log;

    startPage(wizard.get(), page, UiLevel::Full);
    QTRY_VERIFY_WITH_TIMEOUT(page->isComplete(), Timeout);
    // The restart request is recorded as delayed and does not stop the chain, so B still runs and
    // fails.
    QVERIFY(chainLines().contains(QStringLiteral("Delayed Reboot Requested by product: Product A")));
    QVERIFY(wizard->isRestartRequired());
    // The failure's 1603 takes precedence over the 3010 that A's restart request would otherwise
    // give.
    QCOMPARE(wizard->getExitCode(), 1603);

    // Finish asks about the restart; the failed run keeps its exit code.
    ModalResponder responder;
    // The responder answers No to the restart question that Finish raises.
    responder.expect(QStringLiteral("QMessageBox"), {ModalResponder::clickStandard(QDialogButtonBox::No)});
    wizard->button(QWizard::FinishButton)->click();
    QTRY_COMPARE(responder.answeredCount(), 1);
    QVERIFY(!wizard->isVisible());
    QCOMPARE(wizard->getExitCode(), 1603);
}

void InstallChainTest::failureWithAServiceMarkedForDeletion_data()
{
    // boxes is the number of message boxes the failure may open at that UI level.
    QTest::addColumn<int>("uiLevel");
    QTest::addColumn<int>("boxes");

    QTest::newRow("full UI advises a restart") << UiLevel::Full << 1;
    QTest::newRow("UI level none shows nothing") << UiLevel::None << 0;
}

void InstallChainTest::failureWithAServiceMarkedForDeletion()
{
    QFETCH(int, uiLevel);
    QFETCH(int, boxes);

    TestMachine machine;
    // Product A's package fails with 1603 on install. The machine also has a disabled, stopped
    // service named ZeltoHelperService.
    machine.setFacts(InstallerFaults::fact(QStringLiteral("progress-a.msi"), InstallerFaults::ending(1603, {"install"})));
    machine.setFacts({{QStringLiteral("services"),
                       QJsonArray{QJsonObject{{QStringLiteral("Name"), QStringLiteral("ZeltoHelperService")},
                                              {QStringLiteral("DisplayName"), QStringLiteral("Zelto Helper Service")},
                                              {QStringLiteral("StartMode"), QStringLiteral("Disabled")},
                                              {QStringLiteral("State"), QStringLiteral("Stopped")}}}}});
    // Writes DeleteFlag 1 under the service's registry key. The failure handling reads this and
    // logs that the service is marked for delete.
    QVERIFY(Preference::CreateDefaultStore(3)()->SetInt(
        L"System\\CurrentControlSet\\Services\\ZeltoHelperService", L"DeleteFlag", 1));
    InstallRun run;
    QVERIFY(run.addMsi(PackageA, QStringLiteral("progress-a.msi")));
    QVERIFY(run.writePayload());
    auto wizard = run.makeWizard(uiLevel);
    // Names the services the wizard checks when a product fails.
    wizard->setServiceNames({L"ZeltoHelperService"});
    run.addMsiProduct(wizard.get(), PackageA, QStringLiteral("Product A"), 1);
    CInstallerPage *page = run.addPage(wizard.get(), uiLevel);
    ModalResponder responder;
    QString advice;
    // At full UI the box's text is captured before it is answered with OK. At level none no
    // expectation is set, so any box would count as unexpected.
    if (boxes > 0) {
        responder.expect(QStringLiteral("QMessageBox"),
                         {ModalResponder::inspect([&](QWidget *box) { advice = qobject_cast<QMessageBox *>(box)->text(); }),
                          ModalResponder::clickStandard(QDialogButtonBox::Ok)});
    }
    LogCapture log;

    startPage(wizard.get(), page, uiLevel);
    QTRY_VERIFY_WITH_TIMEOUT(page->isComplete(), Timeout);
    // Waits for the expected number of answers; this is zero at level none.
    QTRY_COMPARE(responder.answeredCount(), boxes);

    QVERIFY(LogCapture::lines().contains(QStringLiteral("ZeltoHelperService is marked for delete")));
    QVERIFY2(responder.unexpected().isEmpty(), qPrintable(responder.unexpected().join(',')));
    QCOMPARE(wizard->getExitCode(), 1603);
    if (boxes > 0) {
        QCOMPARE(advice, QStringLiteral("The installation wizard could not install the software. Please restart the "
                                        "computer and then run the installation again."));
    }
}

void InstallChainTest::failureOffersTheErrorReport_data()
{
    QTest::addColumn<int>("uiLevel");
    QTest::addColumn<int>("dialogs");

    QTest::newRow("full UI asks") << UiLevel::Full << 1;
    QTest::newRow("UI level none shows nothing") << UiLevel::None << 0;
}

// A failing product at full UI brings up an error-report dialog, answered with "Don't Send". At
// level none no dialog opens and no report information is gathered.
void InstallChainTest::failureOffersTheErrorReport()
{
    QFETCH(int, uiLevel);
    QFETCH(int, dialogs);

    TestMachine machine;
    machine.setFacts(InstallerFaults::fact(QStringLiteral("progress-a.msi"), InstallerFaults::ending(1603, {"install"})));
    InstallRun run;
    QVERIFY(run.addMsi(PackageA, QStringLiteral("progress-a.msi")));
    QVERIFY(run.writePayload());
    auto wizard = run.makeWizard(uiLevel);
    // The bundle is set before the error controller is fetched and checked.
    wizard->setBundle(new PageExeProduct(wizard.get(), run.payloadFolder(), QString(), QStringLiteral("Suite")), 10);
    ErrorController *controller = wizard->getErrorController();
    QVERIFY(controller);
    auto *a = run.addMsiProduct(wizard.get(), PackageA, QStringLiteral("Product A"), 1);
    CInstallerPage *page = run.addPage(wizard.get(), uiLevel);
    QSignalSpy failures(a, &CBaseProduct::installFailed);
    ModalResponder responder;
    if (dialogs > 0)
        responder.expect(QStringLiteral("ErrorHandler"), {ModalResponder::click(QStringLiteral("ErrorHandler::Button::DontSend"))});

    startPage(wizard.get(), page, uiLevel);
    QTRY_VERIFY_WITH_TIMEOUT(page->isComplete(), Timeout);
    QTRY_COMPARE(responder.answeredCount(), dialogs);
    QVERIFY2(responder.unexpected().isEmpty(), qPrintable(responder.unexpected().join(',')));
    QCOMPARE(wizard->getExitCode(), 1603);
    QCOMPARE(failures.size(), 1);
    if (dialogs > 0) {
        // The report carries the failure in English.
        QCOMPARE(controller->contents()->pairs().size(), 6);
        QCOMPARE(controller->contents()->pairs().at(5).second, failures.at(0).at(1).toString());
    } else {
        // With no dialog, nothing is collected into the report.
        QVERIFY(controller->reportInfo().isEmpty());
    }
    // "Don't Send" writes no archive.
    QVERIFY(!QFileInfo::exists(QDir(run.payloadFolder()).filePath(QStringLiteral("errorReport.zip"))));
}

// Windows Update turns busy between two installs. The chain stops before B with the Windows Update
// text and exit code 1618, and A stays installed.
void InstallChainTest::windowsUpdateTurningBusyStopsTheChain()
{
    TestMachine machine;
    InstallRun run;
    QVERIFY(run.addMsi(PackageA, QStringLiteral("progress-a.msi")));
    QVERIFY(run.addMsi(PackageB, QStringLiteral("progress-b.msi")));
    QVERIFY(run.writePayload());
    auto wizard = run.makeWizard(UiLevel::Full);
    auto *a = run.addMsiProduct(wizard.get(), PackageA, QStringLiteral("Product A"), 2);
    run.addMsiProduct(wizard.get(), PackageB, QStringLiteral("Product B"), 1);
    CInstallerPage *page = run.addPage(wizard.get(), UiLevel::Full);
    // Windows Update starts installing while product A installs.
    connect(a, &CBaseProduct::installSucceeded, this,
            [&machine] { machine.setFacts({{QStringLiteral("windowsUpdateBusy"), true}}); });
    QSignalSpy errors(page, &CInstallerPage::fatalError);
    LogCapture log;

    startPage(wizard.get(), page, UiLevel::Full);
    QTRY_VERIFY_WITH_TIMEOUT(page->isComplete(), Timeout);

    QCOMPARE(errors.size(), 1);
    QCOMPARE(errors.at(0).at(0).toString(), WindowsUpdateText);
    QCOMPARE(page->findChild<QLabel *>(QStringLiteral("CInstallerPage::Label::Status"))->text(), WindowsUpdateText);
    // The run ends with 1618 rather than 1603; this is the code the chain gives when another
    // installation is in progress.
    QCOMPARE(wizard->getExitCode(), 1618);
    QVERIFY(isProductInstalled(CodeA));
    QVERIFY(!isProductInstalled(CodeB));
    QVERIFY(!chainLines().contains(QStringLiteral("Start install of product: Product B")));
}

void InstallChainTest::heldInstallerMutex_data()
{
    QTest::addColumn<int>("uiLevel");
    // The holder keeps Windows Installer's mutex for this long unless it is ended earlier.
    QTest::addColumn<int>("holdMs");     // how long the other installation holds the mutex
    QTest::addColumn<QString>("answer"); // the user's answer to the question, if asked
    QTest::addColumn<int>("exitCode");

    // At full UI the 60 s hold outlasts the wait for an answer. At level none, 4500 ms is short
    // enough for the quiet wait to outlast the hold and install A.
    QTest::newRow("full UI, the user cancels") << UiLevel::Full << 60000 << QStringLiteral("Cancel") << 1618;
    QTest::newRow("full UI, the user retries") << UiLevel::Full << 60000 << QStringLiteral("Retry") << 0;
    QTest::newRow("UI level none waits quietly") << UiLevel::None << 4500 << QString() << 0;
}

void InstallChainTest::heldInstallerMutex()
{
    QFETCH(int, uiLevel);
    QFETCH(int, holdMs);
    QFETCH(QString, answer);
    QFETCH(int, exitCode);

    TestMachine machine;
    InstallRun run;
    QVERIFY(run.addMsi(PackageA, QStringLiteral("progress-a.msi")));
    QVERIFY(run.writePayload());
    auto wizard = run.makeWizard(uiLevel);
    run.addMsiProduct(wizard.get(), PackageA, QStringLiteral("Product A"), 1);
    CInstallerPage *page = run.addPage(wizard.get(), uiLevel);

    // Starts a separate process that holds Windows Installer's mutex for holdMs. The installer's
    // first try at A then meets the busy installer.
    QProcess holder;
    QVERIFY(InstallerLockHolder::start(holder, holdMs));

    ModalResponder responder;
    QString questionTitle;
    QString questionText;
    // For Cancel, the box's title and text are recorded and a screenshot is saved before Cancel is
    // clicked. The run then ends with 1618 and A is not installed.
    if (answer == QLatin1String("Cancel")) {
        responder.expect(QStringLiteral("QMessageBox"),
                         {ModalResponder::inspect([&](QWidget *box) {
                              questionTitle = box->windowTitle();
                              questionText = qobject_cast<QMessageBox *>(box)->text();
                          }),
                          ModalResponder::grabTo(screenshotPath(QStringLiteral("installchain-installer-busy.png"))),
                          ModalResponder::clickStandard(QDialogButtonBox::Cancel)});
    } else if (answer == QLatin1String("Retry")) {
        // The other installation ends while the user reads the question.
        responder.expect(QStringLiteral("QMessageBox"),
                         {ModalResponder::inspect([&](QWidget *) {
                              // Waits up to 10 s for the holder to finish before Retry is clicked,
                              // so the next attempt finds the mutex free.
                              holder.closeWriteChannel();
                              holder.waitForFinished(10000);
                          }),
                          ModalResponder::clickStandard(QDialogButtonBox::Retry)});
    }
    LogCapture log;

    startPage(wizard.get(), page, uiLevel);
    QTRY_VERIFY_WITH_TIMEOUT(page->isComplete(), Timeout);
    // The holder may already have finished (Retry row, or level none after its hold); otherwise it
    // is ended here and waited for. Either way it must exit with 0.
    holder.closeWriteChannel();
    QVERIFY(holder.state() == QProcess::NotRunning || holder.waitForFinished(10000));
    QCOMPARE(holder.exitCode(), 0);

    // Every row logs the 1618 error once the busy installer is met, whatever happens next.
    QVERIFY(LogCapture::lines().contains(QStringLiteral("ERROR 1618: MSI Engine is already running")));
    QCOMPARE(wizard->getExitCode(), exitCode);
    // A is installed exactly when the run succeeds.
    QCOMPARE(isProductInstalled(CodeA), exitCode == 0);
    QVERIFY2(responder.unexpected().isEmpty(), qPrintable(responder.unexpected().join(',')));
    // At level none no question is asked; otherwise exactly one is.
    if (answer.isEmpty()) {
        QCOMPARE(responder.answeredCount(), 0);
    } else {
        QCOMPARE(responder.answeredCount(), 1);
    }
    if (answer == QLatin1String("Cancel")) {
        QCOMPARE(questionTitle, QStringLiteral("Zelto Mellary"));
        QCOMPARE(questionText, BusyText);
        QCOMPARE(page->findChild<QLabel *>(QStringLiteral("CInstallerPage::Label::Status"))->text(), BusyText);
    }
}

void InstallChainTest::packageAnswering1618_data()
{
    // starts is the number of times A's package is started, counting the first.
    QTest::addColumn<bool>("everyStart"); // the package answers 1618 at every start, else at the first only
    QTest::addColumn<int>("starts");
    QTest::addColumn<int>("exitCode");

    QTest::newRow("once: the next start installs it") << false << 2 << 0;
    // The first start plus InstallerBusyRetries more. Every start answers 1618, so the step fails
    // as a product failure with 1603.
    QTest::newRow("at every start: the step fails after a few") << true << CBaseProduct::InstallerBusyRetries + 1
                                                                << 1603;
}

// Windows Installer answers 1618 (another installation is in progress) when the package
// starts, with its mutex free: the chain starts the step again a few times, then the step
// fails as a product failure, naming 1618.
void InstallChainTest::packageAnswering1618()
{
    QFETCH(bool, everyStart);
    QFETCH(int, starts);
    QFETCH(int, exitCode);

    TestMachine machine;
    machine.setFacts(InstallerFaults::fact(QStringLiteral("progress-a.msi"), InstallerFaults::ending(1618, {"install"})));
    InstallRun run;
    QVERIFY(run.addMsi(PackageA, QStringLiteral("progress-a.msi")));
    QVERIFY(run.addMsi(PackageB, QStringLiteral("progress-b.msi")));
    QVERIFY(run.writePayload());
    auto wizard = run.makeWizard(UiLevel::None);
    auto *a = run.addMsiProduct(wizard.get(), PackageA, QStringLiteral("Product A"), 2);
    run.addMsiProduct(wizard.get(), PackageB, QStringLiteral("Product B"), 1);
    CInstallerPage *page = run.addPage(wizard.get(), UiLevel::None);
    QSignalSpy busy(a, &CBaseProduct::installerBusy);
    QSignalSpy failures(a, &CBaseProduct::installFailed);
    // In the "once" row, the first installerBusy signal clears every installer fault, so the next
    // start installs A. That gives two starts and one busy signal.
    if (!everyStart) {
        connect(a, &CBaseProduct::installerBusy, this,
                [&machine] { machine.setFacts({{QStringLiteral("installerFaults"), QJsonObject()}}); });
    }
    LogCapture log;

    page->initializePage();
    // The timeout grows by 3 s per start to allow for the chain's waits between starts.
    QTRY_VERIFY_WITH_TIMEOUT(page->isComplete(), Timeout + starts * 3000);

    // A start again emits installerBusy and logs "Starting again" rather than a new "Start install
    // of product", so those two counts are starts - 1 while the latter stays at 1.
    QCOMPARE(busy.size(), starts - 1);
    QCOMPARE(LogCapture::count(QStringLiteral("Starting again: Product A")), starts - 1);
    QCOMPARE(LogCapture::count(QStringLiteral("Start install of product: Product A")), 1);
    QCOMPARE(wizard->getExitCode(), exitCode);
    QCOMPARE(isProductInstalled(CodeA), exitCode == 0);
    // B is installed only when A succeeds; a failed A stops the walk before B.
    QCOMPARE(isProductInstalled(CodeB), exitCode == 0);
    if (exitCode == 0) {
        QCOMPARE(failures.size(), 0);
        return;
    }
    QCOMPARE(failures.size(), 1);
    // The second argument of installFailed is the failure text used in the error report; it names
    // exit code 1618.
    QCOMPARE(failures.at(0).at(1).toString(),
             QStringLiteral("The installation didn't succeed (exit code 1618). Start the installation again."));
    // The log line names four starts, the count the every-start row reaches.
    QVERIFY2(LogCapture::lines().contains(QStringLiteral("Product A: Windows Installer answered 1618 (another "
                                                         "installation is in progress) at each of 4 starts; the step "
                                                         "fails.")),
             qPrintable(LogCapture::text()));
    QVERIFY(!chainLines().contains(QStringLiteral("Start install of product: Product B")));
}

void InstallChainTest::removalToInstallAgainThatFails_data()
{
    // message is checked as a prefix of the fatalError text.
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("message"); // the start of the failure shown

    // The machine's registry cannot grow: the note that Product C is removed to be installed
    // again cannot be written, so it is not removed.
    QTest::newRow("the note cannot be written")
        << "full registry"
        << "Product C was not removed: the installer cannot note on this computer that it removes Product C to "
           "install it again.";
    // In this row the removal itself answers 1603; the shown text starts with C's uninstall
    // status.
    QTest::newRow("the removal fails") << "removal fails" << "Uninstalling Product C<br>The installation didn't succeed";
}

// Product C, installed at an older version, is removed to be installed again; that fails
// before anything is removed: the run ends with 1603, C stays installed, and no note is left
// that would make the next run put it back.
void InstallChainTest::removalToInstallAgainThatFails()
{
    QFETCH(QString, fault);
    QFETCH(QString, message);

    TestMachine machine;
    QVERIFY(installFixtureDirectly(QStringLiteral("progress-c-1.0.0.msi")));
    if (fault == QLatin1String("removal fails"))
        machine.setFacts(InstallerFaults::fact(CodeC1, InstallerFaults::ending(1603, {"remove"})));
    InstallRun run;
    QVERIFY(run.addMsi(PackageA, QStringLiteral("progress-a.msi")));
    QVERIFY(run.addMsi(PackageC, QStringLiteral("progress-c-2.0.0.msi")));
    QVERIFY(run.writePayload());
    auto wizard = run.makeWizard(UiLevel::None);
    // Without the restore point, the chain's first step is the removal of C.
    wizard->dropRestorePoint();
    run.addMsiProduct(wizard.get(), PackageA, QStringLiteral("Product A"), 2);
    auto *c = run.addMsiProduct(wizard.get(), PackageC, QStringLiteral("Product C"), 1);
    c->setUninstallProduct(true);
    CInstallerPage *page = run.addPage(wizard.get(), UiLevel::None);
    QSignalSpy errors(page, &CInstallerPage::fatalError);
    LogCapture log;

    // The registry fills up once the packages are extracted, as the chain begins.
    std::unique_ptr<FileSizeLimit> fullRegistry;
    if (fault == QLatin1String("full registry")) {
        const qint64 hiveSize = QFileInfo(machine.filePath(QStringLiteral("registry/HKLM.reg"))).size();
        // The hive size is read before the run so the limit captures the registry as it stands
        // before the chain writes to it.
        connect(page->installChain(), &InstallChain::installStepEntered, this,
                [&fullRegistry, hiveSize] { fullRegistry = std::make_unique<FileSizeLimit>(hiveSize); });
    }
    page->initializePage();
    QTRY_VERIFY_WITH_TIMEOUT(page->isComplete(), Timeout);
    if (fault == QLatin1String("full registry")) {
        // Checks that the limit was actually applied, then lifts it before the checks below read
        // the registry.
        QVERIFY(fullRegistry && fullRegistry->isSet());
        fullRegistry.reset();
    }

    QCOMPARE(wizard->getExitCode(), 1603);
    QCOMPARE(errors.size(), 1);
    QVERIFY2(errors.at(0).at(0).toString().startsWith(message), qPrintable(errors.at(0).at(0).toString()));
    // C 1.0.0 stays installed and A is not installed: the chain stops at the removal step, before
    // any installation.
    QVERIFY(isProductInstalled(CodeC1));
    QVERIFY(!isProductInstalled(CodeA));
    // No note is left behind, so a later run has nothing to put back.
    QVERIFY(!ReinstallRecord::contains(QStringLiteral("Product C")));
    QCOMPARE(LogCapture::count(QStringLiteral("Removed to be installed again and not installed now:")), 0);
}

// Product C is removed to be installed again, then Product A fails: the failure shown and the
// error report both say that C is not installed now, and the note stays for the next run.
void InstallChainTest::failureNamesWhatWasNotPutBack()
{
    // Product A's package fails on install after C 1.0.0 has already been removed to be installed
    // again, so C is missing when the run ends.
    TestMachine machine;
    QVERIFY(installFixtureDirectly(QStringLiteral("progress-c-1.0.0.msi")));
    machine.setFacts(InstallerFaults::fact(QStringLiteral("progress-a.msi"), InstallerFaults::ending(1603, {"install"})));
    InstallRun run;
    QVERIFY(run.addMsi(PackageA, QStringLiteral("progress-a.msi")));
    QVERIFY(run.addMsi(PackageC, QStringLiteral("progress-c-2.0.0.msi")));
    QVERIFY(run.writePayload());
    auto wizard = run.makeWizard(UiLevel::Full);
    wizard->setBundle(new PageExeProduct(wizard.get(), run.payloadFolder(), QString(), QStringLiteral("Suite")), 10);
    ErrorController *controller = wizard->getErrorController();
    QVERIFY(controller);
    run.addMsiProduct(wizard.get(), PackageA, QStringLiteral("Product A"), 2);
    auto *c = run.addMsiProduct(wizard.get(), PackageC, QStringLiteral("Product C"), 1);
    c->setUninstallProduct(true);
    CInstallerPage *page = run.addPage(wizard.get(), UiLevel::Full);
    QSignalSpy errors(page, &CInstallerPage::fatalError);
    ModalResponder responder;
    responder.expect(QStringLiteral("ErrorHandler"), {ModalResponder::click(QStringLiteral("ErrorHandler::Button::DontSend"))});
    LogCapture log;

    startPage(wizard.get(), page, UiLevel::Full);
    QTRY_VERIFY_WITH_TIMEOUT(page->isComplete(), Timeout);
    QTRY_COMPARE(responder.answeredCount(), 1);
    QVERIFY2(responder.unexpected().isEmpty(), qPrintable(responder.unexpected().join(',')));

    QCOMPARE(wizard->getExitCode(), 1603);
    // Neither version of C is installed: the old one was removed and the new one was never
    // reached.
    QVERIFY(!isProductInstalled(CodeC1));
    QVERIFY(!isProductInstalled(CodeC2));
    // The note stays so a later run puts C back.
    QVERIFY(ReinstallRecord::contains(QStringLiteral("Product C")));
    const QString note = QStringLiteral("These products were removed to be installed again and are not installed now: "
                                        "Product C. Start the installation again to put them back.");
    QCOMPARE(errors.size(), 1);
    // The shown failure is A's status, the reason and the note, joined by "<br>".
    QCOMPARE(errors.at(0).at(0).toString(),
             QStringLiteral("Installing Product A<br>The installation didn't succeed (exit code 1603). Start the "
                            "installation again.<br>")
                 + note);
    QCOMPARE(controller->contents()->pairs().size(), 6);
    // The report's sixth pair carries the reason and the note without the status text.
    QCOMPARE(controller->contents()->pairs().at(5).second,
             QStringLiteral("The installation didn't succeed (exit code 1603). Start the installation again.<br>") + note);
    // The log names what was not put back exactly once.
    QCOMPARE(LogCapture::count(QStringLiteral("Removed to be installed again and not installed now: Product C")), 1);
}

void InstallChainTest::runThatRemovesProductsPutsNothingBack_data()
{
    // chosen is A's install flag in this run; installed is whether A is installed at the end.
    QTest::addColumn<bool>("chosen");
    QTest::addColumn<bool>("installed");
    QTest::addColumn<QString>("line");

    QTest::newRow("left out: removed for good")
        << false << false
        << "An earlier run removed Product A to install it again; this run removes it, so it is not put back by a "
           "later run";
    QTest::newRow("chosen: installed as chosen")
        << true << true << "An earlier run removed Product A to install it again; this run installs it as chosen";
}

// An earlier run removed Product A to install it again and did not; this run removes products
// (UNINSTALL_EXISTING): it installs nothing the administrator did not choose, and no note is
// left that would make a later run put Product A back against that choice.
void InstallChainTest::runThatRemovesProductsPutsNothingBack()
{
    QFETCH(bool, chosen);
    QFETCH(bool, installed);
    QFETCH(QString, line);

    TestMachine machine;
    // Leaves a note, as an earlier run would, that Product A was removed to be installed again.
    QVERIFY(ReinstallRecord::add(QStringLiteral("Product A"), QStringLiteral("Product A")));
    InstallRun run;
    QVERIFY(run.addMsi(PackageA, QStringLiteral("progress-a.msi")));
    QVERIFY(run.addMsi(PackageB, QStringLiteral("progress-b.msi")));
    QVERIFY(run.writePayload());
    auto wizard = run.makeWizard(UiLevel::None);
    // Puts the run in the mode that removes existing products.
    wizard->setUninstallMode(true);
    auto *a = run.addMsiProduct(wizard.get(), PackageA, QStringLiteral("Product A"), 2);
    // The run leaves A's install flag as the row set it: the note does not override it.
    a->setInstallProduct(chosen);
    run.addMsiProduct(wizard.get(), PackageB, QStringLiteral("Product B"), 1);
    CInstallerPage *page = run.addPage(wizard.get(), UiLevel::None);
    LogCapture log;

    page->initializePage();
    QTRY_VERIFY_WITH_TIMEOUT(page->isComplete(), Timeout);

    QCOMPARE(wizard->getExitCode(), 0);
    QCOMPARE(isProductInstalled(CodeA), installed);
    // B has no note and is flagged for install by addMsiProduct, so it is installed in both rows.
    QVERIFY(isProductInstalled(CodeB));
    QCOMPARE(a->isInstallProduct(), chosen);
    // The note is gone in both rows, so no later run brings A back against the current choice.
    QVERIFY(!ReinstallRecord::contains(QStringLiteral("Product A")));
    QVERIFY2(LogCapture::lines().contains(line), qPrintable(LogCapture::lines().join('\n')));
}

void InstallChainTest::immediateRestart_data()
{
    QTest::addColumn<bool>("duringRemoval");
    QTest::addColumn<QStringList>("expectedTail");

    // In this row Product A, an executable exiting with 194, asks for an immediate restart during
    // the install walk. B and C are left for after the restart.
    QTest::newRow("install phase: the other products wait for the restart")
        << false
        << QStringList{QStringLiteral("Start install of product: Product A"),
                       QStringLiteral("SECTION_START: install Product A"),
                       QStringLiteral("startNextInstall - end"),
                       QStringLiteral("IMMEDIATE Reboot Requested by product: Product A"),
                       QStringLiteral("Install successful - Product: Product A"),
                       QStringLiteral("SECTION_END: install |Product A||N|ms|"),
                       QStringLiteral("In startNextInstall()"),
                       QStringLiteral("Removing outdated products..."),
                       QStringLiteral("Nothing left to install so finished"),
                       QStringLiteral("installFinished - begin")};
    // In this row C's removal ends with 3010 and C continues after a restart. The chain then ends
    // at once instead of walking the products again.
    QTest::newRow("uninstall phase: the walk does not start again from the top")
        << true
        << QStringList{QStringLiteral("Start uninstall of product: Product C"),
                       QStringLiteral("SECTION_START: uninstall Product C"),
                       QStringLiteral("IMMEDIATE Reboot Requested by product: Product C"),
                       QStringLiteral("Install successful - Product: Product C"),
                       QStringLiteral("SECTION_END: uninstall |Product C||N|ms|"),
                       QStringLiteral("In startNextInstall()"),
                       QStringLiteral("Removing outdated products..."),
                       QStringLiteral("Nothing left to install so finished"),
                       QStringLiteral("installFinished - begin")};
}

void InstallChainTest::immediateRestart()
{
    QFETCH(bool, duringRemoval);
    QFETCH(QStringList, expectedTail);

    TestMachine machine;
    InstallRun run;
    if (duringRemoval) {
        QVERIFY(installFixtureDirectly(QStringLiteral("progress-c-1.0.0.msi")));
        // The removal of C 1.0.0 ends with 3010, which the chain logs as an immediate restart.
        machine.setFacts(InstallerFaults::fact(CodeC1, InstallerFaults::ending(3010, {"remove"})));
        QVERIFY(run.addMsi(PackageA, QStringLiteral("progress-a.msi")));
    } else {
        // A script that exits with 194, which the harness treats as 3010.
        QVERIFY(run.addFile(QStringLiteral("A\\setup.exe"), "#!/bin/sh\nexit 194\n"));
    }
    QVERIFY(run.addMsi(PackageB, QStringLiteral("progress-b.msi")));
    QVERIFY(run.addMsi(PackageC, QStringLiteral("progress-c-2.0.0.msi")));
    QVERIFY(run.writePayload());
    auto wizard = run.makeWizard(UiLevel::Full);
    if (duringRemoval) {
        run.addMsiProduct(wizard.get(), PackageA, QStringLiteral("Product A"), 3);
    } else {
        PageExeProduct *exe = run.addExeProduct(wizard.get(), QStringLiteral("A\\setup.exe"), QStringLiteral("Product A"), 3);
        // Marks A to continue after a restart, so its 3010 becomes an immediate restart request.
        exe->setContinueAfterRestart(true);
    }
    run.addMsiProduct(wizard.get(), PackageB, QStringLiteral("Product B"), 2);
    PageMsiProduct *c = run.addMsiProduct(wizard.get(), PackageC, QStringLiteral("Product C"), 1);
    if (duringRemoval) {
        c->setUninstallProduct(true);
        c->setContinueAfterRestart(true);
    }
    CInstallerPage *page = run.addPage(wizard.get(), UiLevel::Full);
    LogCapture log;

    startPage(wizard.get(), page, UiLevel::Full);
    QTRY_VERIFY_WITH_TIMEOUT(page->isComplete(), Timeout);

    const QStringList lines = chainLines();
    // Only the end of the chain's sequence is compared, because the steps before the restart
    // request differ between rows.
    QCOMPARE(lines.mid(lines.size() - expectedTail.size()), expectedTail);
    QVERIFY(page->installChain()->isImmediateReboot());
    // The chain's index stands past the last product, so no product is left for it to visit in
    // this run.
    QCOMPARE(page->installChain()->currentIndex(), wizard->products().size());
    // No MSI product is installed in either row: the products after the restart request wait for
    // the restart.
    QVERIFY(!isProductInstalled(CodeA));
    QVERIFY(!isProductInstalled(CodeB));
    QVERIFY(!isProductInstalled(CodeC2));
    // The wizard is set to continue after the restart.
    QVERIFY(wizard->isContinueAfterRestart());
    // An immediate restart request still ends the run with exit code 0.
    QCOMPARE(wizard->getExitCode(), 0);
}

QTEST_MAIN(InstallChainTest)
#include "tst_installchain.moc"
