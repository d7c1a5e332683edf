// The installation progress page: its construction and layout, the work it adds up, the
// requirement step of the full UI and its dialog on Windows 7, the extraction (a failed one, an unwritable payload
// folder, Cancel or the close button while it runs), the same during the verification, and
// the whole unattended road from initializePage to the end of the installation over a
// payload of two ".msi" products and one ".exe" product, also when a product fails after
// another one asked for a restart, and at the quiet levels that show the window; the last
// view's title after the help texts have taken turns.
#include "common/uilevel.h"
#include "platform/journal.h"
#include "platform/winpower.h"
#include "tests/support/installerfaults.h"
#include "tests/support/logcapture.h"
#include "tests/support/modalresponder.h"
#include "tests/support/readinessseed.h"
#include "tests/support/testfiles.h"
#include "tests/support/testmachine.h"
#include "tests/wizard/reqchecktestkit.h"
#include "tests/wizard/installruntestkit.h"
#include "tests/wizard/progressfixtures.h"
#include "wizard/helplinks.h"
#include "wizard/installchain.h"
#include "wizard/zwqreqcheckpage.h"

#include <QAbstractButton>
#include <QGridLayout>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QStyle>
#include <QMovie>
#include <QProgressBar>
#include <QRandomGenerator>
#include <QElapsedTimer>
#include <QTimer>
#include <QScopeGuard>
#include <QThread>
#include <QtTest>

#include <atomic>

namespace {

using ProgressFixtures::CodeA;
using ProgressFixtures::CodeB;
using ProgressFixtures::PackageA;
using ProgressFixtures::PackageB;
using ProgressFixtures::PackageC;
using ProgressFixtures::Timeout;
// Relative path of the ".exe" product; the unattended tests write a shell script here as the
// tool's installer.
const QString ToolPackage = QStringLiteral("Tool\\tool.exe");
// The Status label must end with this text after a failed extraction; the test uses endsWith, so
// other text may come before it.
const QString ExtractFailedText =
    QStringLiteral("The wizard is unable to extract required files. Start the installation again.");

QLabel *label(QWidget *page, const char *role)
{
    // Looks a label up by the object name "CInstallerPage::Label::" plus the role, e.g.
    // "CInstallerPage::Label::Status"; it returns null when no child has that name.
    return page->findChild<QLabel *>(QStringLiteral("CInstallerPage::Label::") + QLatin1String(role));
}

QProgressBar *progressBar(QWidget *page)
{
    // Finds the page's progress bar by its full object name.
    return page->findChild<QProgressBar *>(QStringLiteral("CInstallerPage::ProgressBar::Progress"));
}

QByteArray randomBytes(int size)
{
    // The generator is seeded with 4711, so every call with the same size gives the same bytes. It
    // fills size / 4 whole 32-bit words: 64 MiB is 16777216 words, which covers every byte. The
    // callers pass sizes that are multiples of 4.
    QByteArray data(size, Qt::Uninitialized);
    QRandomGenerator generator(4711);
    generator.fillRange(reinterpret_cast<quint32 *>(data.data()), size / int(sizeof(quint32)));
    return data;
}

// The rows of a test that ends the run both ways stopTheRun() knows.
void addStopRows()
{
    // The row names and the "how" values are the two strings that stopTheRun compares against.
    QTest::addColumn<QString>("how");
    QTest::newRow("Cancel") << "Cancel";
    QTest::newRow("close button") << "close button";
}

// How a test ends the run while the page works: the Cancel button, or the window's close
// button answered with Yes.
void stopTheRun(CCorrimand *wizard, const QString &how, ModalResponder &responder)
{
    // Cancel clicks the wizard's Cancel button directly, and the responder expects nothing.
    if (how == QLatin1String("Cancel")) {
        wizard->button(QWizard::CancelButton)->click();
        return;
    }
    // The responder is armed before close(), so the message box that comes up during the close is
    // answered with Yes.
    responder.expect(QStringLiteral("QMessageBox"), {ModalResponder::clickStandard(QDialogButtonBox::Yes)});
    wizard->close();
}

} // namespace

class ProgressPageTest : public QObject
{
    Q_OBJECT

private slots:
    void construction();
    void rowsAreSpacedWide();
    void workIsAddedUp_data();
    void workIsAddedUp();
    void requirementStepComesFirstAtFullUi_data();
    void requirementStepComesFirstAtFullUi();
    void requirementDialog_data();
    void requirementDialog();
    void cancelDuringTheRequirementStep();
    void failedExtractionEndsWith1612();
    void failedExtractionEndsWith1612WithoutUi();
    void unwritablePayloadFolderFallsBackForEveryStep();
    void cancelDuringExtractionStopsIt_data();
    void cancelDuringExtractionStopsIt();
    void stopDuringVerification_data();
    void stopDuringVerification();
    void failureDialogsComeBeforeTheEnd_data();
    void failureDialogsComeBeforeTheEnd();
    void unattendedRoad_data();
    void unattendedRoad();
    void unattendedFailureAfterARestartRequest_data();
    void unattendedFailureAfterARestartRequest();
    void lastViewKeepsItsOwnTitle_data();
    void lastViewKeepsItsOwnTitle();
};

void ProgressPageTest::construction()
{
    TestMachine machine;
    InstallRun run;
    QVERIFY(run.addMsi(PackageA, QStringLiteral("progress-a.msi")));
    QVERIFY(run.writePayload());
    auto wizard = run.makeWizard(UiLevel::Full);
    run.addMsiProduct(wizard.get(), PackageA, QStringLiteral("Product A"), 1);
    CInstallerPage *page = run.addPage(wizard.get(), UiLevel::Full);

    // Before initializePage the page shows its default header, is already the final page, and is
    // needed.
    QCOMPARE(page->title(), QStringLiteral("Installing the Software"));
    QCOMPARE(page->subTitle(), QStringLiteral("The Wizard is installing the program features you selected."));
    QVERIFY(page->isFinalPage());
    QVERIFY(page->isPageNeeded());
    // Step 0 and not complete: nothing has started yet.
    QCOMPARE(page->step(), 0);
    QVERIFY(!page->isComplete());
    QVERIFY(page->isNotInstalling());
    // The Action label exists but starts hidden, while Caption and Status only need to exist.
    QVERIFY(label(page, "Action")->isHidden());
    QVERIFY(label(page, "Caption"));
    QVERIFY(label(page, "Status"));
    // The progress circle turns from the start.
    QMovie *circle = label(page, "Picture")->movie();
    QVERIFY(circle);
    QVERIFY(circle->isValid());
    QVERIFY(circle->frameCount() > 1);
    QCOMPARE(circle->state(), QMovie::Running);
    // Compared character for character, tab and double spaces included, so any change to the
    // page's stylesheet text fails this check.
    QCOMPARE(progressBar(page)->styleSheet(),
             QStringLiteral("QProgressBar {  border: 1px solid #087D97;\t text-align: center; } "
                            "QProgressBar::chunk {  background-color: #00A0D5; }"));
    // Once the page exists, both "__int64" and "QMessageBox::StandardButtons" must be known to
    // QMetaType.
    QVERIFY(QMetaType::type("__int64") != QMetaType::UnknownType);
    QVERIFY(QMetaType::type("QMessageBox::StandardButtons") != QMetaType::UnknownType);
}

void ProgressPageTest::rowsAreSpacedWide()
{
    TestMachine machine;
    InstallRun run;
    // An empty payload is enough, since only the layout is examined.
    QVERIFY(run.writePayload());
    auto wizard = run.makeWizard(UiLevel::Full);
    CInstallerPage *page = run.addPage(wizard.get(), UiLevel::Full);
    // At full UI nothing runs before the event loop: the layout alone is built here.
    page->initializePage();
    auto *grid = qobject_cast<QGridLayout *>(page->layout());
    QVERIFY(grid);
    // The grid must use 2.5 times the style's vertical spacing, truncated to an int: 6 pixels
    // gives 15, 7 gives 17.
    const int plain = page->style()->pixelMetric(QStyle::PM_LayoutVerticalSpacing, nullptr, page);
    QVERIFY(plain > 0);
    QCOMPARE(grid->verticalSpacing(), int(plain * 2.5));
}

void ProgressPageTest::workIsAddedUp_data()
{
    // Each row changes one thing against the first row, so each term of the expected total can be
    // checked on its own.
    QTest::addColumn<bool>("selectB");
    QTest::addColumn<bool>("olderCInstalled"); // C is then removed before it is installed
    QTest::addColumn<bool>("restorePoint");
    QTest::addColumn<bool>("downloadB");       // B's package is only described by the payload

    QTest::newRow("two selected products and the restore point") << true << false << true << false;
    QTest::newRow("an unselected product adds nothing") << false << false << true << false;
    QTest::newRow("a removal counts once more") << true << true << true << false;
    QTest::newRow("no restore point, no 5000 units") << true << false << false << false;
    QTest::newRow("a package to download adds its size to the download") << true << false << true << true;
}

void ProgressPageTest::workIsAddedUp()
{
    QFETCH(bool, selectB);
    QFETCH(bool, olderCInstalled);
    QFETCH(bool, restorePoint);
    QFETCH(bool, downloadB);

    TestMachine machine;
    // An older C installed directly beforehand makes C be removed and then installed again, so its
    // size counts twice.
    if (olderCInstalled)
        QVERIFY(installFixtureDirectly(QStringLiteral("progress-c-1.0.0.msi")));
    InstallRun run;
    QVERIFY(run.addMsi(PackageA, QStringLiteral("progress-a.msi")));
    // A virtual MSI is described in the payload without its file, so B has to be downloaded.
    if (downloadB)
        QVERIFY(run.addVirtualMsi(PackageB, QStringLiteral("progress-b.msi")));
    else
        QVERIFY(run.addMsi(PackageB, QStringLiteral("progress-b.msi")));
    QVERIFY(run.addMsi(PackageC, QStringLiteral("progress-c-2.0.0.msi")));
    QVERIFY(run.writePayload());
    auto wizard = run.makeWizard(UiLevel::Full);
    // Without the restore point, RestorePointUnits drops out of the total.
    if (!restorePoint)
        wizard->dropRestorePoint();
    auto *a = run.addMsiProduct(wizard.get(), PackageA, QStringLiteral("Product A"), 3);
    auto *b = run.addMsiProduct(wizard.get(), PackageB, QStringLiteral("Product B"), 2);
    // Only B's selection varies; A and C enter the total without any call.
    b->setInstallProduct(selectB);
    auto *c = run.addMsiProduct(wizard.get(), PackageC, QStringLiteral("Product C"), 1);
    if (olderCInstalled)
        c->setUninstallProduct(true);
    CInstallerPage *page = run.addPage(wizard.get(), UiLevel::Full);

    // At full UI the requirement step comes first, from the event loop: nothing else runs yet.
    page->initializePage();

    // With sizes A=100, B=50 and C=80 KB, the row "a removal counts once more" expects
    // 100+80+50+80 plus RestorePointUnits.
    int expectedUnits = a->getSizeKB() + c->getSizeKB();
    if (selectB)
        expectedUnits += b->getSizeKB();
    if (olderCInstalled)
        expectedUnits += c->getSizeKB();
    if (restorePoint)
        expectedUnits += InstallChain::RestorePointUnits;
    // The sizes must be nonzero, or selecting B or not would give the same total and the rows
    // would prove nothing.
    QVERIFY(a->getSizeKB() > 0);
    QVERIFY(b->getSizeKB() > 0);
    QCOMPARE(page->totalUnits(), expectedUnits);

    // The download total is B's fixture file size in bytes, not a KB figure, and 0 when every
    // package is in the payload.
    const qint64 expectedDownload = downloadB ? QFileInfo(fixturePackage(QStringLiteral("progress-b.msi"))).size() : 0;
    QCOMPARE(b->isPackageAvailable(), !downloadB);
    QCOMPARE(page->downloadTotal(), expectedDownload);
}

void ProgressPageTest::requirementStepComesFirstAtFullUi_data()
{
    QTest::addColumn<int>("uiLevel");
    QTest::addColumn<bool>("requirementStep");

    // HideCancel added to the full level still gets the requirement step; only the reduced level
    // skips it.
    QTest::newRow("full") << UiLevel::Full << true;
    QTest::newRow("full without Cancel (0x25)") << (UiLevel::Full | UiLevel::HideCancel) << true;
    QTest::newRow("reduced") << UiLevel::Reduced << false;
}

void ProgressPageTest::requirementStepComesFirstAtFullUi()
{
    QFETCH(int, uiLevel);
    QFETCH(bool, requirementStep);

    TestMachine machine;
    InstallRun run;
    QVERIFY(run.addMsi(PackageA, QStringLiteral("progress-a.msi")));
    QVERIFY(run.writePayload());
    auto wizard = run.makeWizard(uiLevel);
    run.addMsiProduct(wizard.get(), PackageA, QStringLiteral("Product A"), 1);
    CInstallerPage *page = run.addPage(wizard.get(), uiLevel);
    // The spies exist before initializePage, so signals emitted during that call are counted.
    QSignalSpy requirementChecks(page, &CInstallerPage::startRequirementsCheck);
    QSignalSpy extractions(CSelfExtract::instance(), &CSelfExtract::extractSucceeded);
    LogCapture log;

    page->initializePage();

    // Step 1 in every row: the requirement check and the extraction both count as the first step.
    QCOMPARE(page->step(), 1);
    QCOMPARE(requirementChecks.size(), requirementStep ? 1 : 0);
    // The status text shows which of the two first steps is running.
    QCOMPARE(label(page, "Status")->text(),
             requirementStep ? QStringLiteral("Checking requirements...") : QStringLiteral("Extracting files..."));
    QVERIFY(label(page, "Caption")->isHidden());
    QVERIFY(progressBar(page)->isHidden());
    QVERIFY(label(page, "Action")->isHidden());
    auto *grid = qobject_cast<QGridLayout *>(page->layout());
    QVERIFY(grid);
    // Column 1 takes all spare width, with Status at row 2 and Action at row 3 of that column.
    QCOMPARE(grid->columnStretch(1), 1);
    QCOMPARE(grid->itemAtPosition(2, 1)->widget(), label(page, "Status"));
    QCOMPARE(grid->itemAtPosition(3, 1)->widget(), label(page, "Action"));
    // At full UI startInstall has not begun when initializePage returns; at reduced UI it already
    // has.
    QCOMPARE(LogCapture::lines().contains(QStringLiteral("startInstall - begin")), !requirementStep);

    // The requirement step passes on to the extraction from the event loop.
    QTRY_COMPARE_WITH_TIMEOUT(extractions.size(), 1, Timeout);
    // After the extraction, startInstall has been logged in every row.
    QVERIFY(LogCapture::lines().contains(QStringLiteral("startInstall - begin")));
    QTRY_VERIFY_WITH_TIMEOUT(page->isComplete(), Timeout);
    QCOMPARE(wizard->getExitCode(), 0);
}

void ProgressPageTest::requirementDialog_data()
{
    QTest::addColumn<int>("major");
    QTest::addColumn<int>("minor");
    QTest::addColumn<int>("uiLevel");
    QTest::addColumn<bool>("updateInstalled");
    QTest::addColumn<bool>("cancel");       // the user's answer when the dialog shows
    QTest::addColumn<bool>("dialogShown");
    QTest::addColumn<int>("exitCode");

    const int full = UiLevel::Full;
    const int fullWithoutCancel = UiLevel::Full | UiLevel::HideCancel;
    // Major 6, minor 1 is Windows 7. The dialog shows only there without the KB3033929 hotfix;
    // Cancel gives 1602 and Continue gives 0.
    QTest::newRow("Windows 7, Cancel") << 6 << 1 << full << false << true << true << 1602;
    QTest::newRow("Windows 7, acknowledged and Continue") << 6 << 1 << full << false << false << true << 0;
    QTest::newRow("Windows 7 at 0x25, Cancel") << 6 << 1 << fullWithoutCancel << false << true << true << 1602;
    QTest::newRow("Windows 7 at 0x25, Continue") << 6 << 1 << fullWithoutCancel << false << false << true << 0;
    QTest::newRow("Windows 7 with the update") << 6 << 1 << full << true << true << false << 0;
    QTest::newRow("Windows 10") << 10 << 0 << full << false << true << false << 0;
}

// The drivers selected on Windows 7 without their update: the installation page shows the
// requirement dialog before it extracts anything.
void ProgressPageTest::requirementDialog()
{
    QFETCH(int, major);
    QFETCH(int, minor);
    QFETCH(int, uiLevel);
    QFETCH(bool, updateInstalled);
    QFETCH(bool, cancel);
    QFETCH(bool, dialogShown);
    QFETCH(int, exitCode);

    TestMachine machine;
    // Version and hotfix list come from the test machine, so each row picks what the requirement
    // check sees.
    ReqCheckKit::setWindowsVersion(machine, major, minor);
    ReqCheckKit::setHotfixes(machine, updateInstalled ? QStringList{QStringLiteral("KB3033929")} : QStringList());
    // The web service cannot be reached, so no web answer adds to or removes from the errors.
    ReqCheckKit::makeServiceUnreachable();
    InstallRun run;
    QVERIFY(run.addMsi(PackageA, QStringLiteral("progress-a.msi")));
    QVERIFY(run.writePayload());
    auto wizard = run.makeWizard(uiLevel);
    PageMsiProduct *drivers = run.addMsiProduct(wizard.get(), PackageA, QStringLiteral("Zelto Korrand"), 1);
    // The id "Drivers" marks this product as the drivers that the requirement dialog is about.
    drivers->setId(QStringLiteral("Drivers"));
    auto *dialog = new ZWQReqCheckPage(wizard.get());
    wizard->setReqCheckDialog(dialog);
    CInstallerPage *page = run.addPage(wizard.get(), uiLevel);
    QSignalSpy extractions(CSelfExtract::instance(), &CSelfExtract::extractSucceeded);
    ModalResponder responder;
    QStringList shownErrors;
    bool continueWasDisabled = false;
    // The first action only records what the dialog shows: its errors if it is a CReqCheckPage,
    // and whether Continue was disabled when it appeared.
    QList<ModalResponder::Action> answer{ModalResponder::inspect([&](QWidget *shown) {
        auto *box = qobject_cast<CReqCheckPage *>(shown);
        shownErrors = box ? box->errors() : QStringList();
        auto *button = shown->findChild<QAbstractButton *>(QStringLiteral("CReqCheckPage::Button::Continue"));
        continueWasDisabled = button && !button->isEnabled();
    })};
    // Cancel is clicked at once. Continue first needs the first error's check box ticked, because
    // Continue starts disabled, as checked below.
    if (cancel) {
        answer << ModalResponder::click(QStringLiteral("CReqCheckPage::Button::Cancel"));
    } else {
        answer << ModalResponder::click(QStringLiteral("CReqCheckPage::CheckBox::Error::1"))
               << ModalResponder::click(QStringLiteral("CReqCheckPage::Button::Continue"));
    }
    responder.expect(QStringLiteral("ZWQReqCheckPage"), answer);
    LogCapture log;

    // Showing the wizard initializes the page at full UI; the dialog, if any, appears from the
    // event loop.
    wizard->show();
    QTRY_VERIFY_WITH_TIMEOUT(page->isComplete(), Timeout);

    // One answer exactly when the dialog appeared; unexpected() lists any other modal window that
    // came up.
    QCOMPARE(responder.answeredCount(), dialogShown ? 1 : 0);
    QVERIFY2(responder.unexpected().isEmpty(), qPrintable(responder.unexpected().join(',')));
    if (dialogShown) {
        QCOMPARE(shownErrors, QStringList{ZWQReqCheckPage::driverMessage()});
        QVERIFY(continueWasDisabled);
        QVERIFY(dialog->isModal());
    }
    QCOMPARE(wizard->getExitCode(), exitCode);
    // Only the rows with exit code 1602 are cancelled: nothing is extracted there, A is not
    // installed, and startInstall never begins.
    const bool cancelled = exitCode == 1602;
    QCOMPARE(LogCapture::lines().contains(QStringLiteral("User cancelled install after seeing dependency errors")),
             cancelled);
    QCOMPARE(extractions.size(), cancelled ? 0 : 1);
    QCOMPARE(isProductInstalled(CodeA), !cancelled);
    if (cancelled) {
        QCOMPARE(label(page, "Status")->text(), QStringLiteral("The installation was cancelled."));
        QVERIFY(label(page, "Action")->isHidden());
        // After the cancel, the Picture label holds a still pixmap.
        QVERIFY(!label(page, "Picture")->pixmap(Qt::ReturnByValue).isNull());
        QVERIFY(!LogCapture::lines().contains(QStringLiteral("startInstall - begin")));
        QVERIFY(saveScreenshot(wizard.get(), QStringLiteral("progresspage-requirements-cancelled")));
    }
}

// Cancel while the requirement step waits for a slow web service: the wizard closes with
// 1602, no dialog follows, nothing is extracted, and the dialog's threads end with it.
void ProgressPageTest::cancelDuringTheRequirementStep()
{
    TestMachine machine;
    ReqCheckKit::setWindowsVersion(machine, 6, 1);
    ReqCheckKit::setHotfixes(machine, {});
    ReqCheckKit::WebService web;
    // Both answers are sent slowly through limitRate(9), so the check is still waiting when Cancel
    // comes.
    web.answer(TestHttpResponse::withStatus(200, "KB4100001").limitRate(9),
               TestHttpResponse::withStatus(200, "KB4100002").limitRate(9));
    InstallRun run;
    QVERIFY(run.addMsi(PackageA, QStringLiteral("progress-a.msi")));
    QVERIFY(run.writePayload());
    auto wizard = run.makeWizard(UiLevel::Full);
    PageMsiProduct *drivers = run.addMsiProduct(wizard.get(), PackageA, QStringLiteral("Zelto Korrand"), 1);
    drivers->setId(QStringLiteral("Drivers"));
    wizard->setReqCheckDialog(new ZWQReqCheckPage(wizard.get()));
    // With a page before it, next() moves to the installer page and initializes it the way the
    // full wizard does.
    wizard->setPage(0, new QWizardPage); // a page before, as the confirmation page is
    CInstallerPage *page = run.addPage(wizard.get(), UiLevel::Full);
    QSignalSpy extractions(CSelfExtract::instance(), &CSelfExtract::extractSucceeded);
    ModalResponder responder;
    wizard->show();
    QVERIFY(QTest::qWaitForWindowExposed(wizard.get()));
    // next() returns only after the wizard has closed, so the Cancel click must be scheduled
    // beforehand, 300 ms after the start.
    QTimer::singleShot(300, wizard.get(), [&wizard] { wizard->button(QWizard::CancelButton)->click(); });

    QElapsedTimer clock;
    clock.start();
    wizard->next(); // the requirement step waits for the service with the event loop running
    QVERIFY(!wizard->isVisible());
    // The whole wait stays under 20 s, so the cancel cut the slow check short.
    QVERIFY(clock.elapsed() < 20000);
    // The extra 300 ms lets queued work run, so a late dialog or extraction would be seen by the
    // checks below.
    QTest::qWait(300);

    QCOMPARE(wizard->getExitCode(), 1602);
    // Still at step 1: the run never got past the requirement check.
    QCOMPARE(page->step(), 1);
    QCOMPARE(responder.answeredCount(), 0);
    QVERIFY2(responder.unexpected().isEmpty(), qPrintable(responder.unexpected().join(',')));
    QCOMPARE(extractions.size(), 0);
    QVERIFY(!isProductInstalled(CodeA));
    wizard.reset(); // the dialog joins its query and waits for its checker thread
}

void ProgressPageTest::failedExtractionEndsWith1612()
{
    TestMachine machine;
    InstallRun run;
    QVERIFY(run.addMsi(PackageA, QStringLiteral("progress-a.msi")));
    QVERIFY(run.writePayload());
    // A file stands where the package's folder must go.
    QVERIFY(writeTestFile(run.payloadFolder() + QStringLiteral("/A"), "in the way"));
    auto wizard = run.makeWizard(UiLevel::Full);
    run.addMsiProduct(wizard.get(), PackageA, QStringLiteral("Product A"), 1);
    CInstallerPage *page = run.addPage(wizard.get(), UiLevel::Full);
    LogCapture log;

    wizard->show();
    QTRY_VERIFY_WITH_TIMEOUT(page->isComplete(), Timeout);

    // The failed extraction ends the run with 1612, and the page shows the failure caption and
    // text.
    QCOMPARE(wizard->getExitCode(), 1612);
    QCOMPARE(label(page, "Caption")->text(), QStringLiteral("Installation failed"));
    QVERIFY(label(page, "Status")->text().endsWith(ExtractFailedText));
    // The bar is filled to 100 even though nothing was installed.
    QCOMPARE(progressBar(page)->value(), 100);
    const QStringList lines = LogCapture::lines();
    // The failure handling logged its begin line before its end line, and no installation step was
    // entered.
    QVERIFY(lines.indexOf(QStringLiteral("extractFailed - begin")) < lines.indexOf(QStringLiteral("extractFailed - end")));
    QVERIFY(!lines.contains(QStringLiteral("In startNextInstall()")));
    QVERIFY(!isProductInstalled(CodeA));
    QVERIFY(saveScreenshot(wizard.get(), QStringLiteral("progresspage-extraction-failed")));

    // Finish keeps the failure's exit code.
    wizard->button(QWizard::FinishButton)->click();
    QCOMPARE(wizard->getExitCode(), 1612);
}

// Unattended, the page ends the run from inside the failure handling: the extraction's own
// code must still be the one the run ends with.
void ProgressPageTest::failedExtractionEndsWith1612WithoutUi()
{
    TestMachine machine;
    InstallRun run;
    QVERIFY(run.addMsi(PackageA, QStringLiteral("progress-a.msi")));
    QVERIFY(run.writePayload());
    QVERIFY(writeTestFile(run.payloadFolder() + QStringLiteral("/A"), "in the way"));
    auto wizard = run.makeWizard(UiLevel::None);
    run.addMsiProduct(wizard.get(), PackageA, QStringLiteral("Product A"), 1);
    CInstallerPage *page = run.addPage(wizard.get(), UiLevel::None);
    // At UI level none the page accepts the wizard itself, and it must do so exactly once.
    QSignalSpy accepted(wizard.get(), &QDialog::accepted);
    ModalResponder responder;

    page->initializePage();
    QTRY_VERIFY_WITH_TIMEOUT(page->isComplete(), Timeout);
    // The short wait gives a second accept or a late message box the chance to appear before
    // counting.
    QTest::qWait(100);

    QCOMPARE(wizard->getExitCode(), 1612);
    QCOMPARE(accepted.size(), 1);
    // Compared with an empty list, so any message box during the failure fails the test.
    QCOMPARE(responder.unexpected(), QStringList());
    QVERIFY(!isProductInstalled(CodeA));
}

void ProgressPageTest::unwritablePayloadFolderFallsBackForEveryStep()
{
    TestMachine machine;
    InstallRun run;
    // With a file named blocker in place, blocker/payload can never be created as a folder.
    QVERIFY(writeTestFile(run.filePath(QStringLiteral("blocker")), "a file, not a folder"));
    run.setPayloadFolder(run.filePath(QStringLiteral("blocker/payload")));
    QVERIFY(run.addMsi(PackageA, QStringLiteral("progress-a.msi")));
    QVERIFY(run.writePayload());
    auto wizard = run.makeWizard(UiLevel::Reduced);
    auto *a = run.addMsiProduct(wizard.get(), PackageA, QStringLiteral("Product A"), 1);
    CInstallerPage *page = run.addPage(wizard.get(), UiLevel::Reduced);

    wizard->show();
    QTRY_VERIFY_WITH_TIMEOUT(page->isComplete(), Timeout);

    // The fallback is the wizard's temp folder under the run's temp folder. The page, product A's
    // source folder and the extracted package all use it, and A still installs.
    const QString fallback = wizard->tempFolder().absolutePath();
    QVERIFY(fallback.startsWith(run.tempFolder()));
    QCOMPARE(page->payloadFolder().absolutePath(), fallback);
    // The source folder is compared as a Windows path converted from the local one.
    QCOMPARE(a->getSourceFolder(), Platform::WindowsPath::fromLocal(fallback));
    QVERIFY(QFileInfo::exists(fallback + QStringLiteral("/A/progress-a.msi")));
    QVERIFY(isProductInstalled(CodeA));
    QCOMPARE(wizard->getExitCode(), 0);
}

void ProgressPageTest::cancelDuringExtractionStopsIt_data()
{
    addStopRows();
}

void ProgressPageTest::cancelDuringExtractionStopsIt()
{
    QFETCH(QString, how);

    TestMachine machine;
    InstallRun run;
    // 64 MiB of random content gives the extraction enough chunks for the stop to land partway
    // through.
    QVERIFY(run.addFile(QStringLiteral("Big\\content.bin"), randomBytes(64 * 1024 * 1024)));
    QVERIFY(run.addMsi(PackageA, QStringLiteral("progress-a.msi")));
    QVERIFY(run.writePayload());
    auto wizard = run.makeWizard(UiLevel::Reduced);
    run.addMsiProduct(wizard.get(), PackageA, QStringLiteral("Product A"), 1);
    CInstallerPage *page = run.addPage(wizard.get(), UiLevel::Reduced);
    CSelfExtract *reader = CSelfExtract::instance();
    QSignalSpy cancelled(reader, &CSelfExtract::extractCancelled);
    LogCapture log;
    // The kernel copies the file in a few milliseconds: each chunk is held until the test
    // begins to stop the run, and slowed after, so that the stop lands mid-extraction.
    std::atomic<bool> stopping{false};
    // DirectConnection runs the lambda in the emitting thread. The thread check returns at once
    // unless that thread is the reader itself, so the GUI thread is never held.
    const QMetaObject::Connection hold = connect(
        reader, &CSelfExtract::ammountExtracted, reader,
        [reader, &stopping](qint64) {
            if (QThread::currentThread() != reader)
                return;
            QElapsedTimer held;
            held.start();
            // Each chunk waits until stopping is set, at most 30 s, and then sleeps another 50 ms.
            while (!stopping.load() && held.elapsed() < 30000)
                QThread::msleep(5);
            QThread::msleep(50);
        },
        Qt::DirectConnection);
    // The guard releases the reader and disconnects on every way out of the test, a failed QVERIFY
    // included, so the reader thread never keeps waiting.
    const auto release = qScopeGuard([&] {
        stopping.store(true);
        disconnect(hold);
    });

    wizard->show(); // initializes the page: at reduced UI the extraction starts at once
    QVERIFY(reader->isRunning());
    QCOMPARE(page->step(), 1);
    QCOMPARE(label(page, "Status")->text(), QStringLiteral("Extracting files..."));
    // Extracting does not count as installing.
    QVERIFY(page->isNotInstalling());
    QVERIFY(saveScreenshot(wizard.get(), QStringLiteral("progresspage-extracting")));
    ModalResponder responder;

    // Released just before the stop, so the held chunk returns and the reader reaches the
    // cancellation.
    stopping.store(true);
    stopTheRun(wizard.get(), how, responder);

    QVERIFY(!reader->isRunning()); // stopped and joined before the wizard closed
    QVERIFY(!wizard->isVisible());
    // Exactly one extractCancelled signal, and the run ends with 1602.
    QCOMPARE(cancelled.size(), 1);
    QCOMPARE(wizard->getExitCode(), 1602);
    // The wait lets any queued continuation run before the test checks that none started an
    // installation.
    QTest::qWait(200);
    QVERIFY(!LogCapture::lines().contains(QStringLiteral("In startNextInstall()")));
    QVERIFY(!LogCapture::lines().contains(QStringLiteral("Finished Extracting files")));
    QVERIFY(!isProductInstalled(CodeA));
    // In the close row the Yes answer was used; in the Cancel row nothing was armed.
    QCOMPARE(responder.pendingCount(), 0);
}

void ProgressPageTest::stopDuringVerification_data()
{
    addStopRows();
}

// Cancel, or the close button, while the files are verified: the verification stops before
// the wizard closes, and nothing is installed.
void ProgressPageTest::stopDuringVerification()
{
    QFETCH(QString, how);

    TestMachine machine;
    InstallRun run;
    const QByteArray large = randomBytes(32 * 1024 * 1024);
    QVERIFY(run.addFile(QStringLiteral("Big\\content.msi"), large));
    // content.msi with its md5sum line gives the verification a 32 MiB file to check.
    QVERIFY(run.addFile(QStringLiteral("Big\\content.msi.md5sum.txt"), md5SumLine(large, "content.msi")));
    QVERIFY(run.addMsi(PackageA, QStringLiteral("progress-a.msi")));
    QVERIFY(run.writePayload());
    auto wizard = run.makeWizard(UiLevel::Reduced);
    run.addMsiProduct(wizard.get(), PackageA, QStringLiteral("Product A"), 1);
    CInstallerPage *page = run.addPage(wizard.get(), UiLevel::Reduced);
    ModalResponder responder;
    bool wasVerifying = false;
    // Queued after the verification's own start: it arrives while the files are checked.
    connect(page, &CInstallerPage::startVerifyFiles, this, [&] {
        QMetaObject::invokeMethod(
            this,
            [&] {
                // Step 4 is the verification step, and the wizard must still be showing when the
                // stop comes.
                wasVerifying = page->step() == 4 && wizard->isVisible();
                stopTheRun(wizard.get(), how, responder);
            },
            Qt::QueuedConnection);
    });
    LogCapture log;

    wizard->show();
    // The run ends with the wizard closing, so the test waits on visibility instead of on
    // completion.
    QTRY_VERIFY_WITH_TIMEOUT(!wizard->isVisible(), Timeout);
    QTest::qWait(200);

    QVERIFY(wasVerifying);
    QCOMPARE(wizard->getExitCode(), 1602);
    QVERIFY2(responder.unexpected().isEmpty(), qPrintable(responder.unexpected().join(',')));
    QCOMPARE(responder.pendingCount(), 0);
    const QStringList lines = LogCapture::lines();
    // The verification started but never finished, and no installation began.
    QVERIFY(lines.contains(QStringLiteral("In onStartVerifyFiles()")));
    QVERIFY(!lines.contains(QStringLiteral("In onVerifyFilesFinished()")));
    QVERIFY(!lines.contains(QStringLiteral("In startNextInstall()")));
    QVERIFY(!isProductInstalled(CodeA));
}

void ProgressPageTest::failureDialogsComeBeforeTheEnd_data()
{
    QTest::addColumn<int>("uiLevel");
    QTest::newRow("basic") << int(UiLevel::Basic);
    QTest::newRow("reduced") << int(UiLevel::Reduced);
}

// A product fails at a quiet level that shows the window: the restart advice is answered
// while the wizard is still there, and only then does the run end by itself, without
// Finish's work.
void ProgressPageTest::failureDialogsComeBeforeTheEnd()
{
    QFETCH(int, uiLevel);

    TestMachine machine;
    // Product A's installation ends with 1603.
    machine.setFacts(InstallerFaults::fact(QStringLiteral("progress-a.msi"), InstallerFaults::ending(1603, {"install"})));
    // The ZeltoHelper service is set up on the test machine and also named to the wizard below.
    QVERIFY(ReadinessSeed::markedService(machine, QStringLiteral("ZeltoHelper")));
    InstallRun run;
    QVERIFY(run.addMsi(PackageA, QStringLiteral("progress-a.msi")));
    QVERIFY(run.writePayload());
    auto wizard = run.makeWizard(uiLevel);
    wizard->setServiceNames({L"ZeltoHelper"});
    run.addMsiProduct(wizard.get(), PackageA, QStringLiteral("Product A"), 1);
    CInstallerPage *page = run.addPage(wizard.get(), uiLevel);
    QSignalSpy accepted(wizard.get(), &QDialog::accepted);
    QSignalSpy postInstall(page, &CInstallerPage::postInstall);
    bool wizardWaited = false;
    ModalResponder responder;
    // The inspect step records whether the box is the restart advice and whether the wizard was
    // still visible and not yet accepted; Ok then dismisses it.
    responder.expect(QStringLiteral("QMessageBox"),
                     {ModalResponder::inspect([&](QWidget *box) {
                          wizardWaited = box->objectName() == QLatin1String("CInstallerPage::MessageBox::RestartAdvice")
                              && wizard->isVisible() && accepted.isEmpty();
                      }),
                      ModalResponder::clickStandard(QDialogButtonBox::Ok)});

    wizard->show();
    QTRY_VERIFY_WITH_TIMEOUT(page->isComplete(), Timeout);
    // The run ends by itself after the box, with a single accept.
    QTRY_COMPARE_WITH_TIMEOUT(accepted.size(), 1, Timeout);

    QCOMPARE(responder.answeredCount(), 1);
    QVERIFY2(responder.unexpected().isEmpty(), qPrintable(responder.unexpected().join(',')));
    QVERIFY(wizardWaited);
    QCOMPARE(wizard->getExitCode(), 1603);
    // No postInstall signal, so the page's Finish work did not run.
    QCOMPARE(postInstall.size(), 0);
    QVERIFY(!wizard->isVisible());
}

void ProgressPageTest::unattendedRoad_data()
{
    QTest::addColumn<bool>("productBFails");
    QTest::addColumn<int>("exitCode");

    QTest::newRow("everything installs") << false << 0;
    QTest::newRow("a product fails") << true << 1603;
}

void ProgressPageTest::unattendedRoad()
{
    QFETCH(bool, productBFails);
    QFETCH(int, exitCode);

    TestMachine machine;
    // Product B's installation ends with 1603 in the failing row.
    SetThreadExecutionState(ES_CONTINUOUS); // whatever an earlier case left on this thread
    if (productBFails) {
        machine.setFacts(
            InstallerFaults::fact(QStringLiteral("progress-b.msi"), InstallerFaults::ending(1603, {"install"})));
    }
    InstallRun run;
    QVERIFY(run.addMsi(PackageA, QStringLiteral("progress-a.msi")));
    QVERIFY(run.addMsi(PackageB, QStringLiteral("progress-b.msi")));
    // The tool's payload is a shell script that writes ran.txt beside itself and exits 0, so
    // ran.txt shows the ".exe" product ran.
    QVERIFY(run.addFile(ToolPackage, "#!/bin/sh\necho ran > \"$(dirname \"$0\")/ran.txt\"\nexit 0\n"));
    QVERIFY(run.writePayload());
    auto wizard = run.makeWizard(UiLevel::None);
    // A, B and Tool are added in that order; when B fails the tool never runs, so its ran.txt is
    // missing.
    run.addMsiProduct(wizard.get(), PackageA, QStringLiteral("Product A"), 3);
    run.addMsiProduct(wizard.get(), PackageB, QStringLiteral("Product B"), 2);
    run.addExeProduct(wizard.get(), ToolPackage, QStringLiteral("Tool"), 1);
    CInstallerPage *page = run.addPage(wizard.get(), UiLevel::None);
    QSignalSpy accepted(wizard.get(), &QDialog::accepted);
    ModalResponder responder;
    LogCapture log;

    page->initializePage(); // as the pre-flight checks do at UI level none

    QTRY_VERIFY_WITH_TIMEOUT(page->isComplete(), Timeout);
    QCOMPARE(accepted.size(), 1); // the page ends the unattended run by itself
    // The payload folder could be written, so no fallback folder was used.
    QCOMPARE(page->payloadFolder().absolutePath(), run.payloadFolder());
    QCOMPARE(wizard->getExitCode(), exitCode);
    QVERIFY(!wizard->isVisible());
    QVERIFY2(responder.unexpected().isEmpty(), qPrintable(responder.unexpected().join(',')));
    QVERIFY(isProductInstalled(CodeA));
    QCOMPARE(isProductInstalled(CodeB), !productBFails);
    QCOMPARE(QFileInfo::exists(run.payloadFolder() + QStringLiteral("/Tool/ran.txt")), !productBFails);
    // The page ends at step 5 when B fails and at step 6 when all three install.
    QCOMPARE(page->step(), productBFails ? 5 : 6);
    if (!productBFails)
        QVERIFY(LogCapture::lines().contains(QStringLiteral("Nothing left to install so finished")));

    // The computer was kept awake while the installation ran, and is allowed to sleep again.
    const QStringList states = Platform::Journal::entries().filter(QStringLiteral("Execution state: "));
    // At least one entry keeps the system awake, and the last entry goes back to plain
    // ES_CONTINUOUS. The trailing space makes "ES_CONTINUOUS " match only the state without
    // further flags.
    QVERIFY(!states.filter(QStringLiteral("Execution state: ES_CONTINUOUS|ES_SYSTEM_REQUIRED ")).isEmpty());
    QVERIFY(states.last().startsWith(QStringLiteral("Execution state: ES_CONTINUOUS ")));
}

void ProgressPageTest::unattendedFailureAfterARestartRequest_data()
{
    QTest::addColumn<bool>("windowsUpdateTurnsBusy"); // else product B's installation fails
    QTest::addColumn<int>("exitCode");

    QTest::newRow("a later product fails") << false << 1603;
    // Without a failing fact, B fails only because Windows Update is busy, which ends the run with
    // 1618.
    QTest::newRow("Windows Update turns busy before a later product") << true << 1618;
}

// The page ends an unattended run from inside its failure handling. An earlier product's
// restart request must not make the wizard's accept take the run for a successful one.
void ProgressPageTest::unattendedFailureAfterARestartRequest()
{
    QFETCH(bool, windowsUpdateTurnsBusy);
    QFETCH(int, exitCode);

    TestMachine machine;
    SetThreadExecutionState(ES_CONTINUOUS); // whatever an earlier case left on this thread
    if (!windowsUpdateTurnsBusy) {
        machine.setFacts(
            InstallerFaults::fact(QStringLiteral("progress-b.msi"), InstallerFaults::ending(1603, {"install"})));
    }
    InstallRun run;
    // Exit status 194 is 3010 here: a restart after the installation, not before it goes on.
    QVERIFY(run.addFile(ToolPackage, "#!/bin/sh\nexit 194\n"));
    QVERIFY(run.addMsi(PackageB, QStringLiteral("progress-b.msi")));
    QVERIFY(run.writePayload());
    auto wizard = run.makeWizard(UiLevel::None);
    auto *tool = run.addExeProduct(wizard.get(), ToolPackage, QStringLiteral("Tool"), 2);
    run.addMsiProduct(wizard.get(), PackageB, QStringLiteral("Product B"), 1);
    CInstallerPage *page = run.addPage(wizard.get(), UiLevel::None);
    // In the busy row, the fact windowsUpdateBusy becomes true as soon as the tool installs,
    // before B starts.
    if (windowsUpdateTurnsBusy) {
        connect(tool, &CBaseProduct::installSucceeded, this,
                [&machine] { machine.setFacts({{QStringLiteral("windowsUpdateBusy"), true}}); });
    }
    // Records the exit code at every accepted signal; exactly one must arrive, and it must carry
    // the failure code.
    QList<int> codesSeenByAccept;
    connect(wizard.get(), &QDialog::accepted, this,
            [&codesSeenByAccept, &wizard] { codesSeenByAccept.append(wizard->getExitCode()); });
    ModalResponder responder;
    LogCapture log;

    page->initializePage(); // as the pre-flight checks do at UI level none

    QTRY_VERIFY_WITH_TIMEOUT(page->isComplete(), Timeout);
    QTest::qWait(100);
    // The tool's status leaves a restart required but not an immediate one.
    QVERIFY(wizard->isRestartRequired());
    QVERIFY(!page->installChain()->isImmediateReboot());
    QCOMPARE(codesSeenByAccept, QList<int>{exitCode}); // the failure, never 3010
    QCOMPARE(wizard->getExitCode(), exitCode);
    QVERIFY(!wizard->isVisible());
    QVERIFY2(responder.unexpected().isEmpty(), qPrintable(responder.unexpected().join(',')));
    QVERIFY(!isProductInstalled(CodeB));
    // Step 5, the same as in unattendedRoad's failing row.
    QCOMPARE(page->step(), 5);
}

void ProgressPageTest::lastViewKeepsItsOwnTitle_data()
{
    QTest::addColumn<bool>("productFails");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("subTitle");

    QTest::newRow("success") << false << "Finished" << " ";
    QTest::newRow("failure") << true << "Installing the Software"
                             << "The Wizard is installing the program features you selected.";
}

// An installation long enough for the help texts to take the header: once it ends, the
// rotation stops for good and the last view shows the page's own title.
void ProgressPageTest::lastViewKeepsItsOwnTitle()
{
    QFETCH(bool, productFails);
    QFETCH(QString, title);
    QFETCH(QString, subTitle);

    TestMachine machine;
    SetThreadExecutionState(ES_CONTINUOUS); // whatever an earlier case left on this thread
    if (productFails) {
        machine.setFacts(
            InstallerFaults::fact(QStringLiteral("progress-a.msi"), InstallerFaults::ending(1603, {"install"})));
    }
    InstallRun run;
    QVERIFY(run.addMsi(PackageA, QStringLiteral("progress-a.msi")));
    QVERIFY(run.writePayload());
    auto wizard = run.makeWizard(UiLevel::Full);
    run.addMsiProduct(wizard.get(), PackageA, QStringLiteral("Product A"), 1);
    CInstallerPage *page = run.addPage(wizard.get(), UiLevel::Full);
    // The locale callback always sets "en_US" and returns true.
    HelpLinks::addToPage(page, [](QString &code) {
        code = QStringLiteral("en_US");
        return true;
    });
    // The rotation's ten-second turn, taken while the packages install.
    QStringList titlesWhileInstalling;
    // Calling onTimerTimeout each time an install step is entered takes one rotation turn without
    // waiting ten seconds, and records the title that turn shows.
    connect(page->installChain(), &InstallChain::installStepEntered, this, [&] {
        page->onTimerTimeout();
        titlesWhileInstalling << page->title();
    });
    ModalResponder responder;

    page->initializePage();
    // initializePage has started the rotation.
    QVERIFY(page->isRotating());

    QTRY_VERIFY_WITH_TIMEOUT(page->isComplete(), Timeout);
    // Exactly one turn was taken while installing, and it showed the help header.
    QCOMPARE(titlesWhileInstalling, QStringList{QStringLiteral("While you're waiting...")});
    QCOMPARE(wizard->getExitCode(), productFails ? 1603 : 0);
    // Once the run has ended the rotation is off. The header is "Finished" with a single-space
    // subtitle after success, and the page's own title and subtitle after a failure.
    QVERIFY(!page->isRotating());
    QCOMPARE(page->title(), title);
    QCOMPARE(page->subTitle(), subTitle);
    QVERIFY2(responder.unexpected().isEmpty(), qPrintable(responder.unexpected().join(',')));
}

QTEST_MAIN(ProgressPageTest)
#include "tst_progresspage.moc"
