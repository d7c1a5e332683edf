// The requirement dialog: its buttons and rows, acknowledging errors, warnings that need no
// acknowledgement, one checker thread per reset, results of a superseded run, links, a
// dialog that goes while its checks run, and pictures in three languages.
#include "app/uilanguage.h"
#include "tests/support/logcapture.h"
#include "tests/support/screenshots.h"
#include "tests/wizard/reqchecktestkit.h"
#include "wizard/reqcheckerthread.h"
#include "wizard/reqcheckpage.h"
#include "wizard/zwqreqcheckpage.h"

#include <QCheckBox>
#include <QDesktopServices>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QtTest>

using namespace ReqCheckKit;

namespace {

// Looks the button up by its object name, so it returns null if no child carries that name.
QPushButton *continueButton(QWidget *dialog)
{
    return dialog->findChild<QPushButton *>(QStringLiteral("CReqCheckPage::Button::Continue"));
}

// Error rows are numbered from 1 and the number is part of the object name, so row 2 is found as
// "CReqCheckPage::CheckBox::Error::2".
QCheckBox *errorBox(QWidget *dialog, int row)
{
    return dialog->findChild<QCheckBox *>(QStringLiteral("CReqCheckPage::CheckBox::Error::%1").arg(row));
}

// Counts only direct children of the dialog. A checker thread that outlived a reset but is still
// parented to the dialog therefore counts alongside the new one.
int checkerThreads(QObject *dialog)
{
    return dialog->findChildren<ReqCheckerThread *>(QString(), Qt::FindDirectChildrenOnly).size();
}

} // namespace

// Links opened through the desktop services, recorded instead of launched.
class LinkRecorder : public QObject
{
    Q_OBJECT

public:
    // Registers this object for both web schemes, so a link opened through QDesktopServices calls
    // open() with its URL instead of launching a browser. A later registration for the same scheme
    // replaces this one, so only one recorder should exist at a time.
    LinkRecorder()
    {
        QDesktopServices::setUrlHandler(QStringLiteral("https"), this, "open");
        QDesktopServices::setUrlHandler(QStringLiteral("http"), this, "open");
    }
    // Unregistering lets later tests open links normally again; no earlier handler is put back.
    ~LinkRecorder() override
    {
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
        QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
    }

    // URLs in the order open() received them.
    QList<QUrl> opened;

public slots:
    void open(const QUrl &url) { opened.append(url); }
};

// Each private slot is a test case that QtTest runs in declaration order. A slot ending in _data
// supplies rows for the slot of the same name, which then runs once per row.
class ReqCheckTest : public QObject
{
    Q_OBJECT

private slots:
    void construction();
    void twoErrorsNeedBothBoxes();
    void warningsOnlyContinueAtOnce();
    void noRequirementAnswersNothing_data();
    void noRequirementAnswersNothing();
    void startChecksTwiceStartsOneThread();
    void waitingStartsChecksThatWereNotStarted();
    void resetGivesOneSetOfRows();
    void supersededRunIsDropped();
    void errorLinkIsOpened();
    void destroyedWhileItsThreadRuns();
    void screenshots_data();
    void screenshots();
};

void ReqCheckTest::construction()
{
    // Checks the dialog before any run: Continue is disabled, Cancel exists, and asking without
    // waiting gives 3 while nothing has started.
    TestMachine machine;
    SuiteWizard suite(false, false);
    CReqCheckPage dialog(suite.get());

    QCOMPARE(dialog.windowTitle(), QStringLiteral("Requirements check"));
    QCOMPARE(dialog.parentWidget(), suite.get());
    QVERIFY(dialog.windowFlags() & Qt::WindowCloseButtonHint);
    QVERIFY(!continueButton(&dialog)->isEnabled());
    QCOMPARE(continueButton(&dialog)->text(), QStringLiteral("Continue"));
    auto *cancel = dialog.findChild<QPushButton *>(QStringLiteral("CReqCheckPage::Button::Cancel"));
    QVERIFY(cancel);
    QCOMPARE(cancel->text(), QStringLiteral("Cancel"));
    QCOMPARE(dialog.getResult(false), 3);
    QVERIFY(!dialog.isStarted());

    // A second requirement with the same id replaces the first, leaving one entry that holds the
    // later text.
    dialog.addRequirement(1, QStringLiteral("first"), {QStringLiteral("KB1")});
    dialog.addRequirement(1, QStringLiteral("second"), {QStringLiteral("KB2")});
    QCOMPARE(dialog.requirements().size(), 1);
    QCOMPARE(dialog.requirements().value(1).first, QStringLiteral("second"));

    // The spy counts rejected signals, so exactly one means the Cancel click rejected the dialog
    // once.
    QSignalSpy rejected(&dialog, &QDialog::rejected);
    dialog.show();
    cancel->click();
    QCOMPARE(rejected.size(), 1);
}

void ReqCheckTest::twoErrorsNeedBothBoxes()
{
    // Version 6.1 with only KB1000001 installed, so neither required update is present and both
    // requirements end as errors.
    TestMachine machine;
    setWindowsVersion(machine, 6, 1);
    setHotfixes(machine, {QStringLiteral("KB1000001")});
    SuiteWizard suite(true, true);
    CReqCheckPage dialog(suite.get());
    dialog.addRequirement(ReqCheckerThread::LessonAuthoringUpdateCheck, QStringLiteral("Needs KB2670838"), {});
    dialog.addRequirement(ReqCheckerThread::DriverUpdateCheck, QStringLiteral("Needs KB3033929"),
                          {QStringLiteral("KB4000000")});
    QSignalSpy done(&dialog, &CReqCheckPage::done);
    LogCapture log;

    dialog.startChecks();
    // Waiting blocks until the run finishes. An answer of 2 goes with the errors found, and done
    // has fired exactly once.
    QCOMPARE(dialog.getResult(true), 2);
    QCOMPARE(done.size(), 1);
    // Errors keep the order in which the requirements were added.
    QCOMPARE(dialog.errors(), QStringList({QStringLiteral("Needs KB2670838"), QStringLiteral("Needs KB3033929")}));
    QVERIFY(LogCapture::lines().contains(QStringLiteral("Error: Needs KB2670838")));
    QVERIFY(LogCapture::lines().contains(QStringLiteral("Didn't find update KB3033929 via WMI")));
    QVERIFY(LogCapture::lines().contains(QStringLiteral("Checking via WUA is turned off, emitting error")));

    dialog.show();
    QCheckBox *first = errorBox(&dialog, 1);
    QCheckBox *second = errorBox(&dialog, 2);
    QVERIFY(first && second);
    QVERIFY(!first->isChecked() && !second->isChecked());
    QCOMPARE(dialog.findChild<QLabel *>(QStringLiteral("CReqCheckPage::Label::Text::2"))->text(),
             QStringLiteral("Needs KB3033929"));
    QVERIFY(!continueButton(&dialog)->isEnabled());

    // A real mouse click goes through the same toggling path a user triggers, so the page's
    // completion handler runs, as the log line checked further down confirms.
    QTest::mouseClick(first, Qt::LeftButton, {}, first->rect().center());
    QVERIFY(first->isChecked());
    QVERIFY(!continueButton(&dialog)->isEnabled());
    QTest::mouseClick(second, Qt::LeftButton, {}, second->rect().center());
    QVERIFY(continueButton(&dialog)->isEnabled());
    QVERIFY(dialog.allAcknowledged());
    // Unticking either box makes Continue disabled again. Acknowledgement is recomputed on every
    // toggle, not latched.
    QTest::mouseClick(first, Qt::LeftButton, {}, first->rect().center());
    QVERIFY(!continueButton(&dialog)->isEnabled());
    QVERIFY(!dialog.allAcknowledged());
    QVERIFY(LogCapture::lines().contains(QStringLiteral("Inside ReqCheckPage - onCompleteChanged()")));

    QSignalSpy accepted(&dialog, &QDialog::accepted);
    // Ticking the box again restores full acknowledgement, and only then does Continue accept the
    // dialog.
    QTest::mouseClick(first, Qt::LeftButton, {}, first->rect().center());
    continueButton(&dialog)->click();
    QCOMPARE(accepted.size(), 1);
}

void ReqCheckTest::warningsOnlyContinueAtOnce()
{
    TestMachine machine;
    SuiteWizard suite(false, false);
    CReqCheckPage dialog(suite.get());
    LogCapture log;

    // These slots are fed directly, without a checker thread. Two warnings and no errors give
    // answer 1 without waiting.
    dialog.onWarning(QStringLiteral("Something to know"));
    dialog.onWarning(QStringLiteral("Something else"));
    dialog.onDone();

    QCOMPARE(dialog.getResult(false), 1);
    QVERIFY(continueButton(&dialog)->isEnabled());
    // Warning rows start ticked and disabled, so they never hold Continue back and the user cannot
    // untick them.
    for (int row : {1, 2}) {
        auto *box = dialog.findChild<QCheckBox *>(QStringLiteral("CReqCheckPage::CheckBox::Warning::%1").arg(row));
        QVERIFY(box);
        QVERIFY(box->isChecked());
        QVERIFY(!box->isEnabled());
    }
    QVERIFY(LogCapture::lines().contains(QStringLiteral("Warning: Something to know")));
}

void ReqCheckTest::noRequirementAnswersNothing_data()
{
    // No row installs a hotfix. Rows differ only in the Windows version and in whether a
    // requirement is added.
    QTest::addColumn<int>("major");
    QTest::addColumn<int>("minor");
    QTest::addColumn<bool>("requirement");

    QTest::newRow("Windows 7, no requirement") << 6 << 1 << false;
    QTest::newRow("Windows 8, a requirement") << 6 << 2 << true;
    QTest::newRow("Windows 10, a requirement") << 10 << 0 << true;
}

void ReqCheckTest::noRequirementAnswersNothing()
{
    QFETCH(int, major);
    QFETCH(int, minor);
    QFETCH(bool, requirement);

    TestMachine machine;
    setWindowsVersion(machine, major, minor);
    setHotfixes(machine, {});
    SuiteWizard suite(true, true);
    CReqCheckPage dialog(suite.get());
    if (requirement)
        dialog.addRequirement(1, QStringLiteral("Needs KB3033929"), {});

    dialog.startChecks();
    // In every row the run ends with answer 0, no errors and Continue enabled, including the rows
    // on 6.2 and 10.0 where a requirement was added and no update is installed.
    QCOMPARE(dialog.getResult(true), 0);
    QVERIFY(dialog.errors().isEmpty());
    QVERIFY(continueButton(&dialog)->isEnabled());
}

void ReqCheckTest::startChecksTwiceStartsOneThread()
{
    TestMachine machine;
    setWindowsVersion(machine, 6, 1);
    SuiteWizard suite(false, false);
    CReqCheckPage dialog(suite.get());
    dialog.addRequirement(1, QStringLiteral("Needs KB3033929"), {});
    QSignalSpy done(&dialog, &CReqCheckPage::done);

    dialog.startChecks();
    // A second start while the first run is going adds no thread.
    dialog.startChecks();
    QCOMPARE(checkerThreads(&dialog), 1);
    QCOMPARE(dialog.getResult(true), 2);
    // A third start after the run has finished adds no thread either. The 50 ms wait gives any
    // extra run time to report; done still counts one and there is one error.
    dialog.startChecks();
    QTest::qWait(50);
    QCOMPARE(checkerThreads(&dialog), 1);
    QCOMPARE(done.size(), 1);
    QCOMPARE(dialog.errors().size(), 1);
}

// Nothing else would ever end the wait: the checks start.
void ReqCheckTest::waitingStartsChecksThatWereNotStarted()
{
    TestMachine machine;
    setWindowsVersion(machine, 6, 1);
    setHotfixes(machine, {});
    SuiteWizard suite(false, false);
    CReqCheckPage dialog(suite.get());
    dialog.addRequirement(1, QStringLiteral("Needs KB3033929"), {});

    // Asking without waiting neither blocks nor starts the checks: the answer is 3 and no thread
    // exists. Only the waiting call starts the run.
    QCOMPARE(dialog.getResult(false), 3);
    QCOMPARE(checkerThreads(&dialog), 0);
    QCOMPARE(dialog.getResult(true), 2);
    QVERIFY(dialog.isStarted());
    QCOMPARE(checkerThreads(&dialog), 1);
}

void ReqCheckTest::resetGivesOneSetOfRows()
{
    TestMachine machine;
    setWindowsVersion(machine, 6, 1);
    setHotfixes(machine, {});
    SuiteWizard suite(false, false);
    CReqCheckPage dialog(suite.get());
    dialog.addRequirement(0, QStringLiteral("Needs KB2670838"), {});
    dialog.addRequirement(1, QStringLiteral("Needs KB3033929"), {});
    dialog.startChecks();
    QCOMPARE(dialog.getResult(true), 2);
    QCheckBox *first = errorBox(&dialog, 1);
    // Both rows are ticked so the test can show that a reset takes the enabled state away.
    first->setChecked(true);
    errorBox(&dialog, 2)->setChecked(true);
    QVERIFY(continueButton(&dialog)->isEnabled());

    // A product change clears requirements, errors and both flags, deletes every row widget and
    // disables Continue. The dialog answers 3 again, as it does before a first run.
    dialog.onProductSelectionChanged();
    QVERIFY(dialog.requirements().isEmpty());
    QVERIFY(dialog.errors().isEmpty());
    QVERIFY(!dialog.isStarted());
    QVERIFY(!dialog.isDone());
    QVERIFY(!continueButton(&dialog)->isEnabled());
    QVERIFY(dialog.findChildren<QCheckBox *>().isEmpty());
    QCOMPARE(dialog.getResult(false), 3);

    dialog.addRequirement(1, QStringLiteral("Needs KB3033929"), {});
    dialog.startChecks();
    // Two threads: the finished thread from the first run is still a direct child after the reset,
    // and the new run adds its own.
    QCOMPARE(checkerThreads(&dialog), 2);
    QCOMPARE(dialog.getResult(true), 2);
    // One checkbox and one instruction label, so rows and the instruction from the earlier run do
    // not pile up next to the new ones.
    QCOMPARE(dialog.findChildren<QCheckBox *>().size(), 1);
    QCOMPARE(dialog.findChildren<QLabel *>(QStringLiteral("CReqCheckPage::Label::Instruction")).size(), 1);
    QVERIFY(!continueButton(&dialog)->isEnabled());
}

// A reset while a run goes on: the run's findings arrive later and must not count.
void ReqCheckTest::supersededRunIsDropped()
{
    TestMachine machine;
    setWindowsVersion(machine, 6, 1);
    setHotfixes(machine, {});
    SuiteWizard suite(false, false);
    CReqCheckPage dialog(suite.get());
    QSignalSpy done(&dialog, &CReqCheckPage::done);
    dialog.addRequirement(0, QStringLiteral("Old requirement A"), {});
    dialog.addRequirement(1, QStringLiteral("Old requirement B"), {});
    // The reset comes right after the start, while the first run may still be checking its two
    // requirements.
    dialog.startChecks();
    dialog.onProductSelectionChanged();

    dialog.addRequirement(1, QStringLiteral("New requirement"), {});
    dialog.startChecks();
    QCOMPARE(dialog.getResult(true), 2);
    // Whatever the first run still had queued has been delivered by now.
    QTest::qWait(100);
    // Only the new run's error is listed and done fired once. Neither error nor completion of the
    // superseded run was counted, and it added no row.
    QCOMPARE(dialog.errors(), QStringList{QStringLiteral("New requirement")});
    QCOMPARE(done.size(), 1);
    QCOMPARE(dialog.findChildren<QCheckBox *>().size(), 1);
}

void ReqCheckTest::errorLinkIsOpened()
{
    TestMachine machine;
    setWindowsVersion(machine, 6, 1);
    setHotfixes(machine, {});
    makeServiceUnreachable();
    SuiteWizard suite(false, true);
    // No requirement is added here. The single error row comes from this page's own checks, and
    // its text carries a link.
    ZWQReqCheckPage dialog(suite.get());
    LinkRecorder links;

    dialog.startChecks();
    QCOMPARE(dialog.getResult(true), 2);
    auto *text = dialog.findChild<QLabel *>(QStringLiteral("CReqCheckPage::Label::Text::1"));
    QVERIFY(text);
    QVERIFY(text->text().contains(QStringLiteral("<a href='https://support.microsoft.com/help/3033929'>")));
    // Emitting linkActivated runs the same handler as a click on the link. The page passes the URL
    // to desktop services, where the recorder captures it exactly once.
    emit text->linkActivated(QStringLiteral("https://support.microsoft.com/help/3033929"));
    QCOMPARE(links.opened, QList<QUrl>{QUrl(QStringLiteral("https://support.microsoft.com/help/3033929"))});
}

void ReqCheckTest::destroyedWhileItsThreadRuns()
{
    TestMachine machine;
    setWindowsVersion(machine, 6, 1);
    // A long list keeps the checks busy for a while.
    QStringList ids;
    // Installs 20000 ids, from KB5000000 to KB5019999.
    for (int i = 0; i < 20000; ++i)
        ids << QStringLiteral("KB%1").arg(5000000 + i);
    setHotfixes(machine, ids);
    SuiteWizard suite(false, false);
    // Heap-allocated so the test can delete it while its checker thread is still running.
    auto *dialog = new CReqCheckPage(suite.get());
    dialog->addRequirement(1, QStringLiteral("Needs KB3033929"), {});

    dialog->startChecks();
    // A QPointer becomes null when the thread object is destroyed. The last check uses this to
    // show that deleting the dialog also destroyed its thread.
    QPointer<ReqCheckerThread> thread = dialog->findChild<ReqCheckerThread *>();
    QVERIFY(thread);
    QVERIFY(thread->isRunning());
    delete dialog; // waits for the thread; destroying it running would end the test program
    QVERIFY(thread.isNull());
}

void ReqCheckTest::screenshots_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<Qt::LayoutDirection>("direction");

    // Hebrew is the right-to-left row, so the grabbed picture shows a mirrored layout.
    QTest::newRow("English") << QStringLiteral("en") << Qt::LeftToRight;
    QTest::newRow("German") << QStringLiteral("de") << Qt::LeftToRight;
    QTest::newRow("Hebrew") << QStringLiteral("he") << Qt::RightToLeft;
}

void ReqCheckTest::screenshots()
{
    QFETCH(QString, language);
    QFETCH(Qt::LayoutDirection, direction);

    TestMachine machine;
    const UiLanguage translation(language);
    SuiteWizard suite(false, false);
    CReqCheckPage dialog(suite.get());
    // Rows are built through the slots directly. The two errors take rows 1 and 2, and the warning
    // continues the numbering as row 3.
    dialog.onError(ZWQReqCheckPage::lessonAuthoringMessage());
    dialog.onError(ZWQReqCheckPage::driverMessage());
    // This installer's checks give no warnings; one from outside shows how they look.
    dialog.onWarning(QStringLiteral("The display's firmware is older than this software expects."));
    dialog.onDone();
    // The offscreen screen is small: the dialog gets the height its texts need at this width.
    dialog.resize(640, dialog.heightForWidth(640));
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));

    // The layout direction follows the language installed above.
    QCOMPARE(dialog.layoutDirection(), direction);
    // For a translated language, the title and the first error must differ from the English texts,
    // which shows that the translation reached both the dialog and the page's messages.
    if (language != QLatin1String("en")) {
        QVERIFY(translation.isTranslationInstalled());
        QVERIFY(dialog.windowTitle() != QStringLiteral("Requirements check"));
        QVERIFY(!dialog.errors().at(0).startsWith(QStringLiteral("Plumet software will not function")));
    }
    QVERIFY(errorBox(&dialog, 1) && errorBox(&dialog, 2));
    QVERIFY(dialog.findChild<QCheckBox *>(QStringLiteral("CReqCheckPage::CheckBox::Warning::3")));
    // save() returns false if the file cannot be written, which fails this row.
    QVERIFY(dialog.grab().save(screenshotPath(QStringLiteral("reqcheck-two-errors-and-a-warning-") + language + QStringLiteral(".png"))));
}

QTEST_MAIN(ReqCheckTest)
#include "tst_reqcheck.moc"
