// The start of a run: the checks that the computer is ready before the wizard shows (pending
// restart, administrator rights, Windows Update, helper services), the wait for another
// installation, the products' own conditions, and what a refusal leaves: its log lines, its
// boxes (none when unattended), a wizard that never shows and exit code 1602.
#include "app/corrimand.h"
#include "app/pendingrestart.h"
#include "common/uilevel.h"
#include "platform/winreg.h"
#include "products/baseproduct.h"
#include "products/educationbundle.h"
#include "products/plumetwrapper.h"
#include "tests/support/installerlockholder.h"
#include "tests/support/logcapture.h"
#include "tests/support/modalresponder.h"
#include "tests/support/readinessseed.h"
#include "tests/support/testmachine.h"

#include <QEvent>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QMessageBox>
#include <QProcess>
#include <QTemporaryDir>
#include <QWizardPage>
#include <QtTest>

#include <memory>

namespace {

// The tests compare these exact texts with captured log lines: loggedInOrder keeps a logged line
// only when it equals one of them, so a change to the wording of a logged refusal needs the same
// change here.
const QString PendingRestartLine = QStringLiteral("A reboot is pending");
const QString NotAdministratorLine = QStringLiteral("User is not an administrator; installer cannot proceed.");
const QString WindowsUpdateLine = QStringLiteral("Windows Update is busy; installer cannot proceed.");
const QString ServiceLine = QStringLiteral("ZeltoHelperService is marked for delete");
const QString InstallerBusyLine = QStringLiteral("ERROR 1618: MSI Engine is already running");

// A product whose own check the test decides; every question is recorded by id.
class CheckedProduct : public CBaseProduct
{
public:
    // The asked list is not owned and must outlive the product; refuses fixes what preInstallCheck
    // returns; the source folder is left empty.
    CheckedProduct(CCorrimand *wizard, const QString &id, QStringList *asked, bool refuses)
        : CBaseProduct(QString(), wizard)
        , m_asked(asked)
        , m_refuses(refuses)
    {
        // The id goes into every recorded question, so rows can say which product was asked, e.g.
        // "Last quiet".
        setId(id);
    }

    void detect() override {}
    bool isAvailable() override { return true; }
    // Records "<id> quiet" or "<id> loud" and then answers; the rows expect "quiet" only at
    // UiLevel::None and "loud" at Basic and Reduced, so the quiet flag is checked through these
    // strings.
    bool preInstallCheck(bool quiet) override
    {
        m_asked->append(getId() + (quiet ? QStringLiteral(" quiet") : QStringLiteral(" loud")));
        return !m_refuses;
    }

private:
    // Points at the test's own list; the product only appends to it.
    QStringList *m_asked;
    bool m_refuses;
};

// A main product of the suite with the selection field, install-folder property and
// installed location the test gives; its package is looked for in the source folder.
class FieldProduct : public CBaseProduct
{
public:
    // The package path is the id with ".exe", e.g. "Chosen" gives "Chosen.exe", the file
    // selectionLocationsAndWebInstall writes into the source folder when a package should lie
    // beside the program.
    FieldProduct(CCorrimand *wizard, const QString &sourceFolder, const QString &id, const QString &fieldName)
        : CBaseProduct(sourceFolder, wizard)
    {
        setId(id);
        setFieldName(fieldName);
        setPackagePath(id + QStringLiteral(".exe"));
    }

    bool isMainProduct() override { return true; }
    bool isAvailable() override { return true; }
    // Gives the test's location only when asked without a parent; with a parent it answers with an
    // empty string.
    QString getInstallLocation(CBaseProduct *parent) override { return parent ? QString() : location; }

    // Set directly by the test; empty by default, which means not installed anywhere.
    QString location;
};

// The first page of the run: counts how often it is started.
class StartPage : public QWizardPage
{
public:
    // Counts each start of the page, so a row can tell whether the run ever reached its first
    // page.
    void initializePage() override { ++initialized; }
    int initialized = 0;
};

// Counts the times a widget is shown.
class ShowCounter : public QObject
{
public:
    // Counts Show events and passes every event on to the base filter, so the wizard is shown as
    // usual while it is counted.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show)
            ++shown;
        return QObject::eventFilter(watched, event);
    }
    int shown = 0;
};

// The UTF-16 bytes of text with its terminating zero: (size + 1) × 2 bytes, e.g. "x" gives 4
// bytes.
QByteArray wideText(const QString &text)
{
    return QByteArray(reinterpret_cast<const char *>(text.utf16()), (text.size() + 1) * 2);
}

// Registry seeds first: the hive of the machine can be written by an administrator only.
void seedEveryRefusal(TestMachine &machine)
{
    // A failing QVERIFY here leaves only this helper; the test still records the failure, and its
    // own checks go on after the call.
    QVERIFY(ReadinessSeed::pendingRestart());
    QVERIFY(ReadinessSeed::markedService(machine, QStringLiteral("ZeltoHelperService")));
    // Together with the two registry seeds this makes all four checks refuse: pending restart, no
    // administrator, Windows Update busy and a service marked for deletion.
    machine.setFacts({{QStringLiteral("administrator"), false}, {QStringLiteral("windowsUpdateBusy"), true}});
}

// A wizard at the given UI level over its own payload folder, whose first page counts its
// starts and whose shows are counted.
struct Run
{
    // payload is declared before wizard, so it is constructed first and payload.path() is valid
    // when the wizard's initializer reads it; the member order must stay so.
    explicit Run(int uiLevel)
        : wizard(std::make_unique<CCorrimand>(QString(), QDir(payload.path()), QStringLiteral("en_US"), uiLevel,
                                              false, false, false))
        , startPage(new StartPage)
    {
        // The boxes' titles are compared with this title, as in
        // "CCorrimand::MessageBox::PendingRestart|Zelto Mellary".
        wizard->setWindowTitle(QStringLiteral("Zelto Mellary"));
        // The same service name that seedEveryRefusal and dryRun mark for deletion.
        wizard->setServiceNames({L"ZeltoHelperService"});
        // QWizard takes ownership of the page; with start id 7 it is the first page of the run.
        wizard->setPage(7, startPage);
        wizard->setStartId(7);
        wizard->installEventFilter(&shows);
    }

    // The payload folder the wizard is built over; it is removed when the Run is destroyed.
    QTemporaryDir payload;
    std::unique_ptr<CCorrimand> wizard;
    // Owned by the wizard, so it must not be deleted here.
    StartPage *startPage;
    ShowCounter shows;
};

// Starts the run as the program does, from the event loop, and lets queued work (the show)
// come round.
void start(Run &run)
{
    // A zero-delay timer queues startInstallWizard on the event loop, and qWait runs that loop for
    // 300 ms so the start and any show it queues happen before the test checks; work longer than
    // 300 ms would not be seen.
    QTimer::singleShot(0, run.wizard.get(), &CCorrimand::startInstallWizard);
    QTest::qWait(300);
}

// The lines among expected that were logged, in the order they were logged.
QStringList loggedInOrder(const QStringList &expected)
{
    // Walks every captured line in log order and keeps those in expected; a line logged twice
    // appears twice, so comparing with expected checks both order and that each was logged once.
    QStringList found;
    for (const QString &line : LogCapture::lines()) {
        if (expected.contains(line))
            found.append(line);
    }
    return found;
}

// Records "objectName|windowTitle" for each box; a dialog that is not a QMessageBox leaves the
// title part empty.
ModalResponder::Action recordBox(QStringList *boxes)
{
    return ModalResponder::inspect([boxes](QWidget *dialog) {
        const auto *box = qobject_cast<QMessageBox *>(dialog);
        boxes->append(dialog->objectName() + QLatin1Char('|') + (box ? box->windowTitle() : QString()));
    });
}

} // namespace

class PreflightTest : public QObject
{
    Q_OBJECT

private slots:
    void everyRefusingCheckRuns_data();
    void everyRefusingCheckRuns();
    void installerBusyRetryThenCancel();
    void productChecksLastFirst_data();
    void productChecksLastFirst();
    void dryRun_data();
    void dryRun();
    void unsupportedSystemNeverShows();
    void processorRefusalAtLevelsWithAWindow_data();
    void processorRefusalAtLevelsWithAWindow();
    void readyRunShowsOnce();
    void selectionLocationsAndWebInstall_data();
    void selectionLocationsAndWebInstall();
    void pendingRestart_data();
    void pendingRestart();
    void administratorMembership_data();
    void administratorMembership();
};

void PreflightTest::everyRefusingCheckRuns_data()
{
    QTest::addColumn<int>("uiLevel");
    QTest::addColumn<QStringList>("boxes");

    // The four boxes come in the order the checks run, each closed with OK before the next one is
    // expected.
    QTest::newRow("each refusal shows its box")
        << int(UiLevel::Full)
        << QStringList({"CCorrimand::MessageBox::PendingRestart|Zelto Mellary",
                        "CCorrimand::MessageBox::NotAdministrator|Zelto Mellary",
                        "CCorrimand::MessageBox::WindowsUpdateBusy|Zelto Mellary",
                        "CCorrimand::MessageBox::ServicesMarkedForDeletion|Zelto Mellary"});
    // Unattended, no box may appear at all, and the run still logs its refusals and exits with
    // 1602.
    QTest::newRow("unattended, no box") << int(UiLevel::None) << QStringList();
}

void PreflightTest::everyRefusingCheckRuns()
{
    QFETCH(int, uiLevel);
    QFETCH(QStringList, boxes);

    TestMachine machine;
    seedEveryRefusal(machine);
    Run run(uiLevel);

    QStringList shownBoxes;
    ModalResponder responder;
    // One expectation per expected box; at UiLevel::None there are none, so any box that showed
    // would appear in unexpected().
    for (int i = 0; i < boxes.size(); ++i)
        responder.expect(QStringLiteral("QMessageBox"),
                         {recordBox(&shownBoxes), ModalResponder::clickStandard(QDialogButtonBox::Ok)});
    LogCapture log;
    start(run);

    QCOMPARE(shownBoxes, boxes);
    QCOMPARE(responder.unexpected(), QStringList());
    // All four lines are logged in this order, so one refusing check does not stop the ones after
    // it.
    QCOMPARE(loggedInOrder({PendingRestartLine, NotAdministratorLine, WindowsUpdateLine, ServiceLine}),
             QStringList({PendingRestartLine, NotAdministratorLine, WindowsUpdateLine, ServiceLine}));
    // A refused run never shows the wizard nor starts its first page.
    QCOMPARE(run.shows.shown, 0);
    QCOMPARE(run.startPage->initialized, 0);
    QCOMPARE(run.wizard->getExitCode(), 1602);
}

void PreflightTest::installerBusyRetryThenCancel()
{
    TestMachine machine;
    QProcess holder;
    // A separate process holds the installer lock for up to 60000 ms, so the busy check finds
    // another installation during the whole test.
    QVERIFY(InstallerLockHolder::start(holder, 60000));

    Run run(UiLevel::Full);
    QStringList boxes;
    ModalResponder responder;
    // The first busy box is answered with Retry, the second with Cancel; the test expects exactly
    // these two.
    responder.expect(QStringLiteral("QMessageBox"),
                     {recordBox(&boxes), ModalResponder::clickStandard(QDialogButtonBox::Retry)});
    responder.expect(QStringLiteral("QMessageBox"),
                     {recordBox(&boxes), ModalResponder::clickStandard(QDialogButtonBox::Cancel)});
    int codeWhenFinished = -1;
    // Records the exit code at the moment the dialog finishes, so the code must already be set
    // when finished is emitted and not only later.
    connect(run.wizard.get(), &QDialog::finished, this,
            [&run, &codeWhenFinished] { codeWhenFinished = run.wizard->getExitCode(); });
    LogCapture log;
    start(run);
    // Waits up to 20 s for both answers, then 300 ms more so the run can end after the Cancel.
    QTRY_COMPARE_WITH_TIMEOUT(responder.answeredCount(), 2, 20000);
    QTest::qWait(300);

    // The holder's input is closed and the test waits up to 10 s for it to exit, so the lock
    // holder does not outlive the test.
    holder.closeWriteChannel();
    QVERIFY(holder.waitForFinished(10000));

    QCOMPARE(boxes, QStringList({"CCorrimand::MessageBox::InstallerBusy|Zelto Mellary",
                                 "CCorrimand::MessageBox::InstallerBusy|Zelto Mellary"}));
    QCOMPARE(responder.unexpected(), QStringList());
    // The busy line is logged once per attempt: the first try and the retry.
    QCOMPARE(LogCapture::count(InstallerBusyLine), 2);
    QCOMPARE(run.shows.shown, 0);
    QCOMPARE(codeWhenFinished, 1618);
    QCOMPARE(run.wizard->getExitCode(), 1618);
}

void PreflightTest::productChecksLastFirst_data()
{
    QTest::addColumn<int>("uiLevel");
    QTest::addColumn<bool>("lastRefuses");
    QTest::addColumn<QStringList>("asked");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<int>("initialized");

    // The products are added as First, then Last, but the rows expect Last to be asked before
    // First, and a refusal from Last stops First from being asked.
    QTest::newRow("the last refuses quietly") << UiLevel::None << true << QStringList{"Last quiet"} << 1602 << 0;
    QTest::newRow("both agree") << UiLevel::None << false << QStringList{"Last quiet", "First quiet"} << 0 << 1;
    // The levels with a window start installing at once too: the checks run there, and may
    // show their boxes.
    QTest::newRow("basic: the last refuses") << UiLevel::Basic << true << QStringList{"Last loud"} << 1602 << 0;
    // Shown, the wizard starts its first page itself.
    QTest::newRow("basic: both agree") << UiLevel::Basic << false << QStringList{"Last loud", "First loud"} << 0 << 1;
    QTest::newRow("reduced: the last refuses") << UiLevel::Reduced << true << QStringList{"Last loud"} << 1602 << 0;
    // At full UI the pages ask the products when the user goes on.
    QTest::newRow("full: the pages ask") << UiLevel::Full << true << QStringList() << 0 << 1;
}

void PreflightTest::productChecksLastFirst()
{
    QFETCH(int, uiLevel);
    QFETCH(bool, lastRefuses);
    QFETCH(QStringList, asked);
    QFETCH(int, exitCode);
    QFETCH(int, initialized);

    TestMachine machine;
    Run run(uiLevel);
    QStringList questions;
    auto *first = new CheckedProduct(run.wizard.get(), QStringLiteral("First"), &questions, false);
    auto *last = new CheckedProduct(run.wizard.get(), QStringLiteral("Last"), &questions, lastRefuses);
    // Refuses but is never selected; no row lists it, so asking it would show up in the recorded
    // questions.
    auto *unselected = new CheckedProduct(run.wizard.get(), QStringLiteral("Unselected"), &questions, true);
    run.wizard->addProduct(first, 3);
    run.wizard->addProduct(last, 2);
    run.wizard->addProduct(unselected, 1);
    first->setInstallProduct(true);
    last->setInstallProduct(true);

    ModalResponder responder;
    start(run);

    QCOMPARE(questions, asked);
    QCOMPARE(responder.unexpected(), QStringList());
    // The wizard shows only when the run went on and the level has a window.
    QCOMPARE(run.shows.shown, exitCode == 0 && uiLevel != UiLevel::None ? 1 : 0);
    QCOMPARE(run.startPage->initialized, initialized);
    QCOMPARE(run.wizard->getExitCode(), exitCode);
    // Hides the wizard the agreeing rows showed before the Run is destroyed.
    run.wizard->hide();
}

void PreflightTest::dryRun_data()
{
    QTest::addColumn<int>("uiLevel");
    QTest::addColumn<bool>("pendingRestart");
    QTest::addColumn<bool>("windowsUpdateBusy");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<int>("initialized");

    // A dry run ignores the pending restart and the marked service and goes on, but Windows Update
    // being busy still refuses it, without a box even at full UI.
    QTest::newRow("pending restart runs") << int(UiLevel::None) << true << false << 0 << 1;
    QTest::newRow("Windows Update busy refuses") << int(UiLevel::None) << false << true << 1602 << 0;
    QTest::newRow("Windows Update busy refuses without a box at full level")
        << int(UiLevel::Full) << false << true << 1602 << 0;
}

void PreflightTest::dryRun()
{
    QFETCH(int, uiLevel);
    QFETCH(bool, pendingRestart);
    QFETCH(bool, windowsUpdateBusy);
    QFETCH(int, exitCode);
    QFETCH(int, initialized);

    TestMachine machine;
    if (pendingRestart) {
        QVERIFY(ReadinessSeed::pendingRestart());
        // The services check is left out of a dry run as well.
        QVERIFY(ReadinessSeed::markedService(machine, QStringLiteral("ZeltoHelperService")));
    }
    machine.setFacts({{QStringLiteral("windowsUpdateBusy"), windowsUpdateBusy}});
    Run run(uiLevel);
    // Must be set before the start, as the checks run from it.
    run.wizard->setDryRun(true);

    ModalResponder responder;
    LogCapture log;
    start(run);

    QCOMPARE(responder.unexpected(), QStringList());
    // No box is answered in any row, including the full UI one.
    QCOMPARE(responder.answeredCount(), 0);
    QCOMPARE(LogCapture::count(PendingRestartLine), 0);
    QCOMPARE(LogCapture::count(ServiceLine), 0);
    QCOMPARE(LogCapture::count(WindowsUpdateLine), windowsUpdateBusy ? 1 : 0);
    QCOMPARE(run.shows.shown, 0);
    QCOMPARE(run.startPage->initialized, initialized);
    QCOMPARE(run.wizard->getExitCode(), exitCode);
}

void PreflightTest::processorRefusalAtLevelsWithAWindow_data()
{
    QTest::addColumn<int>("uiLevel");
    QTest::newRow("basic") << UiLevel::Basic;
    QTest::newRow("reduced") << UiLevel::Reduced;
}

// The lesson-authoring product on a computer without SSE2: at the levels that start
// installing with a window, its refusal shows the box of the full wizard, and the run ends
// with 1602 before the installation starts.
void PreflightTest::processorRefusalAtLevelsWithAWindow()
{
    QFETCH(int, uiLevel);
    TestMachine machine;
    // The only changed fact: no SSE2 on this machine.
    machine.setFacts({{QStringLiteral("sse2"), false}});
    Run run(uiLevel);
    auto *plumet = new CPlumetWrapper(QString(), run.wizard.get());
    run.wizard->addProduct(plumet, 1);
    // Available and selected, so its own check runs at the start of a Basic or Reduced run.
    plumet->setAvailableProduct(true);
    plumet->setInstallProduct(true);

    QStringList texts;
    ModalResponder responder;
    LogCapture log;
    responder.expect(QStringLiteral("QMessageBox"),
                     {ModalResponder::inspect([&texts](QWidget *dialog) {
                          texts.append(qobject_cast<QMessageBox *>(dialog)->text());
                      }),
                      ModalResponder::clickStandard(QDialogButtonBox::Ok)});
    start(run);

    const QString reason = QStringLiteral("Zelto Plumet software requires a Pentium 4 or equivalent processor.");
    QCOMPARE(texts, QStringList{reason});
    QCOMPARE(responder.unexpected(), QStringList());
    // The refusal is logged once with this prefix and the box's exact reason.
    QCOMPARE(LogCapture::lines().filter(QStringLiteral("The installation was refused: ") + reason).size(), 1);
    QCOMPARE(run.shows.shown, 0);
    QCOMPARE(run.startPage->initialized, 0);
    QCOMPARE(run.wizard->getExitCode(), 1602);
}

void PreflightTest::unsupportedSystemNeverShows()
{
    TestMachine machine;
    // An operating system version of 6.0 with service pack 2, which the bundle's check refuses.
    machine.setFacts({{QStringLiteral("osVersion"), QJsonObject{{"major", 6}, {"minor", 0}, {"servicePackMajor", 2}}}});
    QTemporaryDir source;
    QFile versionFile(source.filePath(QStringLiteral("Education Bundle/EducationBundle.txt")));
    QVERIFY(QDir().mkpath(source.filePath(QStringLiteral("Education Bundle"))));
    QVERIFY(versionFile.open(QIODevice::WriteOnly));
    // The bundle's version file is written before the bundle is made and the run is started.
    versionFile.write("<EducationBundle Version=\"17.1.4.12\"/>");
    versionFile.close();

    Run run(UiLevel::Full);
    auto *bundle = new EducationBundle(source.path(), run.wizard.get());
    run.wizard->setBundle(bundle, 0);

    QStringList texts;
    ModalResponder responder;
    responder.expect(QStringLiteral("QMessageBox"),
                     {ModalResponder::inspect([&texts](QWidget *dialog) {
                          texts.append(qobject_cast<QMessageBox *>(dialog)->text());
                      }),
                      ModalResponder::clickStandard(QDialogButtonBox::Ok)});
    start(run);

    QCOMPARE(texts, QStringList{"This software does not support your operating system. Click OK to exit the wizard."});
    QCOMPARE(responder.unexpected(), QStringList());
    // Even when refused the wizard takes the bundle's title, which the box uses.
    QCOMPARE(run.wizard->windowTitle(), bundle->getTitle());
    QCOMPARE(run.shows.shown, 0);
    QCOMPARE(run.wizard->getExitCode(), 1602);
}

// With no refusing fact seeded the run shows once, stays visible and keeps exit code 0.
void PreflightTest::readyRunShowsOnce()
{
    TestMachine machine;
    Run run(UiLevel::Full);

    ModalResponder responder;
    LogCapture log;
    start(run);

    QCOMPARE(responder.unexpected(), QStringList());
    QCOMPARE(run.shows.shown, 1);
    QVERIFY(run.wizard->isVisible());
    QCOMPARE(run.wizard->getExitCode(), 0);
    // The proxy configuration opens the run's log; Windows Installer was free.
    QVERIFY(LogCapture::count(QStringLiteral("SECTION_START: logInternetConfig")) == 1);
    QCOMPARE(LogCapture::count(QStringLiteral("isMSILocked() no")), 1);
    QCOMPARE(LogCapture::count(InstallerBusyLine), 0);
    run.wizard->hide();
}

void PreflightTest::selectionLocationsAndWebInstall_data()
{
    QTest::addColumn<bool>("packageBeside");
    QTest::addColumn<bool>("webInstall");

    // The rows expect a web install exactly when no main package lies beside the program.
    QTest::newRow("every main package to be downloaded") << false << true;
    QTest::newRow("a main package beside the program") << true << false;
}

void PreflightTest::selectionLocationsAndWebInstall()
{
    QFETCH(bool, packageBeside);
    QFETCH(bool, webInstall);

    TestMachine machine;
    QTemporaryDir source;
    if (packageBeside) {
        // Only whether Chosen.exe exists is compared; the file is closed when this scope ends.
        QFile package(source.filePath(QStringLiteral("Chosen.exe")));
        QVERIFY(package.open(QIODevice::WriteOnly));
        package.write("#!/bin/sh\n");
    }
    Run run(UiLevel::None);
    run.wizard->setDryRun(true);
    // Each product gets its own selection field; only INSTALL_CHOSEN is given a value below.
    auto *chosen = new FieldProduct(run.wizard.get(), source.path(), QStringLiteral("Chosen"), "INSTALL_CHOSEN");
    auto *unchosen = new FieldProduct(run.wizard.get(), source.path(), QStringLiteral("Unchosen"), "INSTALL_UNCHOSEN");
    auto *pack = new FieldProduct(run.wizard.get(), source.path(), QStringLiteral("HWR"), "INSTALL_HWR_DE");
    chosen->setInstallDirProperty(QStringLiteral("CHOSENDIR"));
    chosen->location = QStringLiteral("C:\\Program Files (x86)\\Zelto\\Chosen");
    // Installed somewhere, but without an install-folder property: nothing to set.
    unchosen->location = QStringLiteral("C:\\Program Files (x86)\\Zelto\\Unchosen");
    run.wizard->addProduct(chosen, 3);
    run.wizard->addProduct(unchosen, 2);
    run.wizard->addProduct(pack, 1);
    // Selected beforehand, but its field has no value, so the run deselects it.
    unchosen->setInstallProduct(true);
    // A language pack chosen before the run keeps its selection without a field value.
    pack->setInstallProduct(true);
    // Selects Chosen through its field; the run then sets CHOSENDIR to Chosen's installed
    // location.
    run.wizard->setField(QStringLiteral("INSTALL_CHOSEN"), QStringLiteral("1"));

    start(run);

    QVERIFY(chosen->isInstallProduct());
    QVERIFY(!unchosen->isInstallProduct());
    QVERIFY(pack->isInstallProduct());
    QCOMPARE(chosen->isPackageAvailable(), packageBeside);
    QCOMPARE(run.wizard->isWebInstall(), webInstall);
    QCOMPARE(run.wizard->getField(QStringLiteral("CHOSENDIR")).toString(),
             QStringLiteral("C:\\Program Files (x86)\\Zelto\\Chosen"));
    // Unchosen has no install-folder property, so no field with an empty name may be created for
    // it.
    QVERIFY(!run.wizard->hasField(QString()));
    QCOMPARE(run.startPage->initialized, 1);
    QCOMPARE(run.wizard->getExitCode(), 0);
}

void PreflightTest::pendingRestart_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("view32");
    QTest::addColumn<bool>("pending");

    const QString updates =
        QStringLiteral("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\WindowsUpdate\\Auto Update\\RebootRequired");
    const QString sessionManager = QStringLiteral("SYSTEM\\CurrentControlSet\\Control\\Session Manager");
    // Each row writes one value into HKEY_LOCAL_MACHINE under key, in the 64-bit view unless
    // view32 is set, and states whether a restart counts as pending.
    QTest::newRow("nothing waits") << QString() << QString() << false << false;
    QTest::newRow("updates: key without values") << updates << QString() << false << false;
    QTest::newRow("updates: a value") << updates << "{0F2C7A51-1B1E-4C0F-9A55-2E9F1F5B7C11}" << false << true;
    // The same value written only in the 32-bit view is not seen as a pending restart.
    QTest::newRow("updates: only in the 32-bit view") << updates << "{0F2C7A51-1B1E-4C0F-9A55-2E9F1F5B7C11}" << true
                                                      << false;
    QTest::newRow("files to rename") << sessionManager << "PendingFileRenameOperations" << false << true;
    // Only a rename list in the session manager key counts; another value there does not.
    QTest::newRow("other session manager value") << sessionManager << "BootExecute" << false << false;
}

void PreflightTest::pendingRestart()
{
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(bool, view32);
    QFETCH(bool, pending);

    TestMachine machine;
    // "x" with its zero then a second zero ending the list: a REG_MULTI_SZ of 6 bytes holding one
    // string.
    const QByteArray oneText = wideText(QStringLiteral("x")) + QByteArray(2, '\0');
    // The "nothing waits" row writes nothing and expects no pending restart.
    if (!key.isEmpty())
        QVERIFY(ReadinessSeed::setRegistryValue(HKEY_LOCAL_MACHINE, key, value, REG_MULTI_SZ, oneText,
                                                view32 ? KEY_WOW64_32KEY : KEY_WOW64_64KEY));
    QCOMPARE(PendingRestart::isPending(), pending);
}

void PreflightTest::administratorMembership_data()
{
    QTest::addColumn<bool>("administrator");
    QTest::newRow("administrator") << true;
    QTest::newRow("standard user") << false;
}

void PreflightTest::administratorMembership()
{
    QFETCH(bool, administrator);
    TestMachine machine;
    // The machine's answer to the administrator question is set by the row, and the wizard's check
    // must return it unchanged.
    machine.setFacts({{QStringLiteral("administrator"), administrator}});
    QCOMPARE(CCorrimand::isUserAdministrator(), administrator);
}

// QTEST_MAIN makes the application object the wizard's widgets and boxes need.
QTEST_MAIN(PreflightTest)
#include "tst_preflight.moc"
