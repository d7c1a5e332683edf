// The usage-statistics consent over whole installation runs: for each UI level, stored
// "Participate" value, CUSTOMER_LOGGING property, the run's outcome and the user's choices
// (at Finish, and in the error report of a failed run), what the analytics service and the
// report server receive and which calls the payload's harvester library gets.
#include "app/errorcontroller.h"
#include "common/exitcodes.h"
#include "common/preferences.h"
#include "common/uilevel.h"
#include "platform/journal.h"
#include "tests/support/installerfaults.h"
#include "tests/support/modalresponder.h"
#include "tests/support/testcertificates.h"
#include "tests/support/testhttpserver.h"
#include "tests/support/testmachine.h"
#include "tests/wizard/installruntestkit.h"

#include <QAbstractButton>
#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QtTest>

namespace {

const QString FilterPath = QStringLiteral("/api/v1/zwq/analytics/installer/filter");
const QString SubmitPath = QStringLiteral("/custom/submit");
const QString StepOnePath = QStringLiteral("/installerlogs/step1");
const QString UploadPath = QStringLiteral("/installerlogs/upload");
const QString FailingPackage = QStringLiteral("A\\progress-a.msi");

QByteArray harvesterBytes()
{
    QFile library(QStringLiteral(HARVESTER_LIBRARY));
    return library.open(QIODevice::ReadOnly) ? library.readAll() : QByteArray();
}

} // namespace

class TestConsent : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void consent_data();
    void consent();
};

void TestConsent::initTestCase()
{
    QVERIFY2(TestCertificates::instance().isValid(), qPrintable(TestCertificates::instance().errorString()));
    TestCertificates::instance().trustCaByDefault();
}

void TestConsent::consent_data()
{
    QTest::addColumn<int>("uiLevel");
    QTest::addColumn<int>("stored");           // -1: no "Participate" value
    QTest::addColumn<QString>("customerLogging"); // empty: no CUSTOMER_LOGGING property
    QTest::addColumn<bool>("untickBox");       // full UI: the user unticks the usage box
    QTest::addColumn<bool>("dryRun");
    QTest::addColumn<bool>("profileSent");
    QTest::addColumn<QStringList>("calls");    // harvester calls after the session line
    QTest::addColumn<bool>("sessionSent");
    QTest::addColumn<int>("storedAfter");
    QTest::addColumn<bool>("failure");         // the run's product fails to install
    QTest::addColumn<QString>("report");       // the error report's answer; empty: no dialog

    const QStringList participating{QStringLiteral("ShutdownUsageTracking_Enabled"),
                                    QStringLiteral("_runHarvester@4 0")};
    const QStringList declining{QStringLiteral("ShutdownUsageTracking_Disabled")};

    QTest::newRow("full UI success, box kept") << int(UiLevel::Full) << -1 << QString() << false << false << true
                                               << participating << true << 1 << false << QString();
    QTest::newRow("full UI success, box unticked") << int(UiLevel::Full) << -1 << QString() << true << false << false
                                                   << declining << true << 0 << false << QString();
    QTest::newRow("none, nothing stored") << int(UiLevel::None) << -1 << QString() << false << false << false
                                          << declining << true << 0 << false << QString();
    QTest::newRow("none, Participate 1") << int(UiLevel::None) << 1 << QString() << false << false << true
                                         << participating << true << 1 << false << QString();
    QTest::newRow("none, Participate 2") << int(UiLevel::None) << 2 << QString() << false << false << false
                                         << declining << true << 0 << false << QString();
    QTest::newRow("none, CUSTOMER_LOGGING=1") << int(UiLevel::None) << -1 << QStringLiteral("1") << false << false
                                              << true << participating << true << 1 << false << QString();
    // Basic ends by itself without Finish's work, although the wizard's accept validates the
    // page it shows: nothing is uploaded, the harvester hears of no choice and the stored
    // consent stays as it was (nobody was asked).
    QTest::newRow("basic, Participate 1") << int(UiLevel::Basic) << 1 << QString() << false << false << false
                                          << QStringList() << true << 1 << false << QString();
    QTest::newRow("basic, Participate 0") << int(UiLevel::Basic) << 0 << QString() << false << false << false
                                          << QStringList() << true << 0 << false << QString();
    // A dry run loads nothing and sends nothing.
    QTest::newRow("none, dry run, CUSTOMER_LOGGING=1") << int(UiLevel::None) << -1 << QStringLiteral("1") << false
                                                       << true << false << QStringList() << false << -1 << false
                                                       << QString();
    // A failed run: the harvester's shutdown tracking is turned off (at the failure, then by
    // Finish's work without a choice), nothing is uploaded to the analytics service, and the
    // stored consent stays as it was (nobody was asked).
    // The error report is offered wherever a window shows the failure and sent only on "Send
    // Report".
    const QStringList failed{QStringLiteral("ShutdownUsageTracking_Disabled"),
                             QStringLiteral("ShutdownUsageTracking_Disabled")};
    QTest::newRow("full UI failure, Send") << int(UiLevel::Full) << -1 << QString() << false << false << false << failed
                                           << true << -1 << true << QStringLiteral("send");
    QTest::newRow("full UI failure, Don't Send") << int(UiLevel::Full) << -1 << QString() << false << false << false
                                                 << failed << true << -1 << true << QStringLiteral("dontSend");
    QTest::newRow("none failure, Participate 1") << int(UiLevel::None) << 1 << QString() << false << false << false
                                                 << failed << true << 1 << true << QString();
    // At basic the report is offered too, and the run ends once it is answered, without
    // Finish's work: the shutdown tracking is turned off at the failure only.
    QTest::newRow("basic failure, Don't Send") << int(UiLevel::Basic) << 1 << QString() << false << false << false
                                               << QStringList{QStringLiteral("ShutdownUsageTracking_Disabled")} << true
                                               << 1 << true << QStringLiteral("dontSend");
}

void TestConsent::consent()
{
    QFETCH(int, uiLevel);
    QFETCH(int, stored);
    QFETCH(QString, customerLogging);
    QFETCH(bool, untickBox);
    QFETCH(bool, dryRun);
    QFETCH(bool, profileSent);
    QFETCH(QStringList, calls);
    QFETCH(bool, sessionSent);
    QFETCH(int, storedAfter);
    QFETCH(bool, failure);
    QFETCH(QString, report);

    TestMachine machine;
    if (failure) {
        machine.setFacts(
            InstallerFaults::fact(QStringLiteral("progress-a.msi"), InstallerFaults::ending(1603, {"install"})));
    }
    Preference::InstallDefaultPreferences();
    const std::wstring key = L"Software\\Quorvane\\Customer Experience";
    if (stored >= 0)
        QVERIFY(Preference::GetPreference(3)->SetInt(key, L"Participate", stored));

    TestHttpServer server(TestHttpServer::Transport::Tls);
    QVERIFY2(server.isListening(), qPrintable(server.errorString()));
    const QString base = server.origin();
    server.setResponse(FilterPath,
                       TestHttpResponse::withStatus(
                           200, QStringLiteral("{\"submit\":true,\"submiturl\":\"%1%2\",\"token\":\"t\"}")
                                    .arg(base, SubmitPath)
                                    .toUtf8()));
    server.setResponse(SubmitPath, TestHttpResponse::withStatus(200, "{}"));
    server.setResponse(StepOnePath, TestHttpResponse::redirect(302, UploadPath.toLatin1()));
    server.setResponse(UploadPath, TestHttpResponse::withStatus(200, "thanks"));

    InstallRun run;
    const QByteArray library = harvesterBytes();
    QVERIFY(!library.isEmpty());
    QVERIFY(run.addFile(QStringLiteral("support\\customerExperience.dll"), library));
    QVERIFY(run.addFile(QStringLiteral("support\\customerExperience.dll.md5sum.txt"),
                        QCryptographicHash::hash(library, QCryptographicHash::Md5).toHex()));
    const QString tool = QStringLiteral("Tool\\tool.exe");
    QVERIFY(run.addFile(tool, "#!/bin/sh\nexit 0\n", true));
    if (failure)
        QVERIFY(run.addMsi(FailingPackage, QStringLiteral("progress-a.msi")));
    QVERIFY(run.writePayload());

    {
        auto wizard = run.makeWizard(uiLevel);
        wizard->setAnalyticsBaseUrl(server.url(QStringLiteral("/")));
        wizard->setDryRun(dryRun);
        if (!customerLogging.isEmpty())
            wizard->setField(QStringLiteral("CUSTOMER_LOGGING"), customerLogging);
        // The suite bundle brings the error report; its server is the test server.
        auto *bundle = new PageExeProduct(wizard.get(), run.payloadFolder(), QString(), QStringLiteral("Suite"));
        bundle->setTitle(wizard->windowTitle());
        wizard->setBundle(bundle, 10);
        ErrorController *errorReport = wizard->getErrorController();
        QVERIFY(errorReport);
        errorReport->setBaseAddress(base);
        ErrorController::Timeouts timeouts;
        timeouts.stepOne = 10000;
        timeouts.post = 10000;
        timeouts.pauseAfterPost = 0;
        errorReport->setTimeouts(timeouts);
        run.addExeProduct(wizard.get(), tool, QStringLiteral("Tool"), 1);
        if (failure)
            run.addMsiProduct(wizard.get(), FailingPackage, QStringLiteral("Failing"), 2);
        CInstallerPage *page = run.addPage(wizard.get(), uiLevel);
        QSignalSpy accepted(wizard.get(), &QDialog::accepted);
        QSignalSpy uploads(wizard.get(), &CCorrimand::profileUploadFinished);

        // Only the error report's question is expected (any other modal widget is recorded
        // as unexpected), answered from the event loop as a user would.
        QStringList shown;
        ModalResponder responder;
        if (!report.isEmpty()) {
            const QString button = report == QLatin1String("send") ? QStringLiteral("ErrorHandler::Button::SendReport")
                                                                   : QStringLiteral("ErrorHandler::Button::DontSend");
            responder.expect(QStringLiteral("ErrorHandler"), {ModalResponder::inspect([&shown, button](QWidget *dialog) {
                                 auto *answer = dialog->findChild<QAbstractButton *>(button);
                                 shown.append(answer ? button : QStringLiteral("no ") + button);
                                 if (answer)
                                     QTimer::singleShot(0, answer, &QAbstractButton::click);
                                 else
                                     QTimer::singleShot(0, dialog, &QWidget::close);
                             })});
            // The upload's progress, left to run.
            if (report == QLatin1String("send"))
                responder.expect(QStringLiteral("QProgressDialog"), {});
        }

        wizard->startInstallWizard();
        // The report (question and upload) runs inside the failure's handling, before the
        // page is seen complete here.
        QTRY_VERIFY_WITH_TIMEOUT(page->isComplete(), 60000);
        QCOMPARE(shown.size(), report.isEmpty() ? 0 : 1);
        QVERIFY2(shown.isEmpty() || !shown.first().startsWith(QLatin1String("no ")), qPrintable(shown.join(',')));
        QVERIFY2(responder.unexpected().isEmpty(), qPrintable(responder.unexpected().join(',')));
        QCOMPARE(wizard->getExitCode(), failure ? ExitCode::ProductFailed : ExitCode::Success);
        if (failure && UiLevel::base(uiLevel) == UiLevel::Full) {
            // The failure view keeps no usage check box: there was no choice to make.
            QVERIFY(!page->findChild<QAbstractButton *>(QStringLiteral("CIntroPage::CheckBox::AcceptUsageTracking")));
            QAbstractButton *finish = wizard->button(QWizard::FinishButton);
            QTRY_VERIFY_WITH_TIMEOUT(finish->isVisible() && finish->isEnabled(), 10000);
            finish->click();
        } else if (UiLevel::base(uiLevel) == UiLevel::Full) {
            QAbstractButton *finish = wizard->button(QWizard::FinishButton);
            QTRY_VERIFY_WITH_TIMEOUT(finish->isVisible() && finish->isEnabled(), 10000);
            auto *box = page->findChild<QAbstractButton *>(QStringLiteral("CIntroPage::CheckBox::AcceptUsageTracking"));
            QVERIFY(box);
            QVERIFY(box->isChecked());
            if (untickBox)
                box->click();
            finish->click();
        }
        QTRY_COMPARE_WITH_TIMEOUT(accepted.size(), 1, 10000);
        QCOMPARE(uploads.size(), profileSent ? 1 : 0);
    }

    QCOMPARE(server.requestCount(FilterPath), profileSent ? 1 : 0);
    QCOMPARE(server.requestCount(SubmitPath), profileSent ? 1 : 0);
    // The report reaches the server only on "Send Report": the GET naming the upload address,
    // then the archive's POST there.
    const bool reportSent = report == QLatin1String("send");
    const QList<TestHttpRequest> stepOne = server.requests(StepOnePath);
    QCOMPARE(stepOne.size(), reportSent ? 1 : 0);
    const QList<TestHttpRequest> upload = server.requests(UploadPath);
    QCOMPARE(upload.size(), reportSent ? 1 : 0);
    if (reportSent) {
        QCOMPARE(stepOne.first().method, QByteArray("GET"));
        QCOMPARE(upload.first().method, QByteArray("POST"));
        QCOMPARE(upload.first().header("Content-Type"), QByteArray("application/octet-stream"));
        QVERIFY(upload.first().body.startsWith("PK"));
    }
    QCOMPARE(QFileInfo::exists(QDir(run.payloadFolder()).filePath(QStringLiteral("errorReport.zip"))), reportSent);
    if (profileSent) {
        // The profile carries the events the installation page recorded.
        const QJsonObject profile = QJsonDocument::fromJson(server.requests(SubmitPath).first().body).object();
        QVERIFY(profile.value(QStringLiteral("Zelto_Mellary")).toObject().contains(QStringLiteral("FileExtraction")));
    }

    const QStringList lines =
        QString::fromUtf8(machine.readFile(QStringLiteral("harvester.log"))).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    if (!sessionSent) {
        QCOMPARE(lines, QStringList());
        for (const QString &entry : Platform::Journal::entries())
            QVERIFY2(!entry.startsWith(QLatin1String("Library loaded")), qPrintable(entry));
    } else {
        QVERIFY(!lines.isEmpty());
        const QString session = lines.first();
        QVERIFY2(session.startsWith(QLatin1String("LogSessionConfigStr2 send=0 text=CEP_PRODUCT=")), qPrintable(session));
        QVERIFY2(session.contains(QStringLiteral("*TYPE=Web Wrapper*CUSTOMIZED=No*VIA_ZRV=0*CLEAN=1*MODE=%1*METHOD=Unknown*")
                                      .arg(uiLevel)),
                 qPrintable(session));
        QVERIFY2(session.endsWith(QLatin1String("*LANGUAGE_PACKS=*WORKFLOW=Custom")), qPrintable(session));
        QCOMPARE(lines.mid(1), calls);
    }

    int after = -1;
    Preference::GetPreference(3)->GetInt(key, L"Participate", after, -1);
    QCOMPARE(after, storedAfter);
    Preference::ReleasePreferences();
}

QTEST_MAIN(TestConsent)
#include "tst_consent.moc"
