// The installation page's handling of Windows Installer messages: the action text under
// the status, the timing of installer actions from the information lines (in English and in
// the package languages of the keyword table) with their timing lines and profile events,
// and the answers to the installer's questions, automatic at the quiet levels and from a
// message box at the others.
#include "app/uilanguage.h"
#include "common/uilevel.h"
#include "install/installuihandler.h"
#include "tests/support/installerfaults.h"
#include "tests/support/logcapture.h"
#include "tests/support/modalresponder.h"
#include "tests/support/testmachine.h"
#include "tests/wizard/installruntestkit.h"
#include "tests/wizard/progressfixtures.h"
#include "wizard/installerquestions.h"
#include "wizard/msilogkeywords.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QMessageBox>
#include <QRegularExpression>
#include <QtTest>

// Registering the button flags as a metatype lets them serve as data columns and be read back out
// of the signal spy's arguments with value<>().
Q_DECLARE_METATYPE(QMessageBox::StandardButtons)

namespace {

using ProgressFixtures::PackageA;
using ProgressFixtures::Timeout;
// U+200F is the right-to-left mark; the keyword table and the Arabic lines set it around their
// text.
const QChar Rlm(0x200F);

// One analyticsEvent emission: the product name as the key, the action name as the text, and the
// elapsed milliseconds as the number.
struct Event
{
    QString key;
    QString text;
    qint64 number;
};

// Turns each recorded emission into an Event, taking arguments 0, 1 and 2 in that order, so the
// signal must carry at least three arguments.
QList<Event> events(const QSignalSpy &spy)
{
    QList<Event> list;
    for (const QList<QVariant> &arguments : spy)
        list.append({arguments.at(0).toString(), arguments.at(1).toString(), arguments.at(2).toLongLong()});
    return list;
}

// Returns every captured log line that contains the part anywhere, case-sensitively, in the order
// the lines were logged.
QStringList linesContaining(const QString &part)
{
    return LogCapture::lines().filter(part);
}

// A page over one product of the payload; nothing is started.
class MessagesFixture
{
public:
    // Adds the single package, writes the payload, builds the wizard at the given level and
    // language, adds product "Product A" and the installer page; an empty productId leaves the
    // product's id as the run gave it.
    MessagesFixture(const QString &language, const QString &productId, int uiLevel = UiLevel::Full)
    {
        if (!m_run.addMsi(PackageA, QStringLiteral("progress-a.msi")) || !m_run.writePayload())
            QTest::qFail("cannot write the payload", __FILE__, __LINE__);
        wizard = m_run.makeWizard(uiLevel, language);
        product = m_run.addMsiProduct(wizard.get(), PackageA, QStringLiteral("Product A"), 1);
        if (!productId.isEmpty())
            product->setId(productId);
        page = m_run.addPage(wizard.get(), uiLevel);
    }

    // Declared first, so it is destroyed last, after the wizard that was built from it.
    InstallRun m_run;
    // Held by unique_ptr so a test can destroy the wizard early with reset() and watch what goes
    // with it.
    std::unique_ptr<CCorrimand> wizard;
    PageMsiProduct *product = nullptr;
    CInstallerPage *page = nullptr;
};

} // namespace

class InstallerMessagesPageTest : public QObject
{
    Q_OBJECT

private slots:
    void keywordTable();
    void messageHandlerGoesWithThePage();
    void timingLines_data();
    void timingLines();
    void actionStartedTwiceIsTimedFromItsFirstStart();
    void endWithoutStartIsOnlyLogged_data();
    void endWithoutStartIsOnlyLogged();
    void actionOfZeroMillisecondsRecordsNoEvent();
    void automaticAnswers_data();
    void automaticAnswers();
    void messageBoxAtInteractiveLevels_data();
    void messageBoxAtInteractiveLevels();
    void realSessionFeedsTheTimingsAndTheActionText();
    void actionTextAsTheInstallerSendsIt_data();
    void actionTextAsTheInstallerSendsIt();
    void installerQuestionDuringARealSession_data();
    void installerQuestionDuringARealSession();
};

// Spot-checks the table against known wordings, including where the right-to-left marks sit, then
// requires every row to have all three keywords.
void InstallerMessagesPageTest::keywordTable()
{
    const QMap<QString, MsiLogKeywords> table = buildMsiKeywordTable();
    // Exactly 29 language rows; adding or removing a language changes this count.
    QCOMPARE(table.size(), 29);
    QCOMPARE(table.value(QStringLiteral("en_US")).startKeyword, QStringLiteral("Action start"));
    QCOMPARE(table.value(QStringLiteral("en_GB")).endKeyword, QStringLiteral("Action ended"));
    QCOMPARE(table.value(QStringLiteral("de")).returnKeyword, QStringLiteral("Rückgabewert"));
    QCOMPARE(table.value(QStringLiteral("fr")).startKeyword, QStringLiteral("Début de l\u2019action"));
    // The Arabic start keyword opens with two marks, while its end keyword opens with one.
    QCOMPARE(table.value(QStringLiteral("ar")).startKeyword.left(2), QString(2, Rlm));
    QCOMPARE(table.value(QStringLiteral("ar")).endKeyword.at(0), Rlm);
    // The Czech end keyword also opens with a right-to-left mark.
    QCOMPARE(table.value(QStringLiteral("cs")).endKeyword, QString(Rlm) + QStringLiteral("Akce ukončena"));
    QCOMPARE(table.value(QStringLiteral("zh_TW")).returnKeyword, QStringLiteral("傳回值"));
    for (const MsiLogKeywords &row : table) {
        QVERIFY(!row.startKeyword.isEmpty());
        QVERIFY(!row.endKeyword.isEmpty());
        QVERIFY(!row.returnKeyword.isEmpty());
    }
}

// The handler of the installer's messages belongs to the page: it goes when the wizard does.
void InstallerMessagesPageTest::messageHandlerGoesWithThePage()
{
    MessagesFixture fixture(QStringLiteral("en"), QString());
    // QPointer turns null when the object it watches is destroyed, which is what the check after
    // reset() relies on.
    const QPointer<InstallUIHandler> handler = fixture.page->findChild<InstallUIHandler *>();
    QVERIFY(handler);
    fixture.wizard.reset();
    QVERIFY(handler.isNull());
}

// Each row feeds a start and an end line and gives the timing line expected, with its milliseconds
// written as N, plus the action name the profile event must carry.
void InstallerMessagesPageTest::timingLines_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("productId");
    QTest::addColumn<QString>("startLine");
    QTest::addColumn<QString>("endLine");
    QTest::addColumn<QString>("timingLine"); // with the time as N; empty: no timing
    QTest::addColumn<QString>("eventText");

    const QString englishStart = QStringLiteral("Action start 10:42:07: InstallFiles.");
    const QString englishEnd = QStringLiteral("Action ended 10:42:09: InstallFiles. Return value 1.");
    const QString germanStart = QStringLiteral("Aktion gestartet um 10:42:07: InstallFiles.");
    const QString germanEnd = QStringLiteral("Aktion beendet um 10:42:09: InstallFiles. Rückgabewert 1.");

    // The timing line carries the end line unchanged between the product name and the time.
    QTest::newRow("English") << "en_US" << "" << englishStart << englishEnd
                             << "MSI_ACTION_END |Product A|" + englishEnd + "|N|ms|" << "InstallFiles";
    QTest::newRow("German package, German wizard") << "de" << "" << germanStart << germanEnd
                                                   << "MSI_ACTION_END |Product A|" + germanEnd + "|N|ms|"
                                                   << "InstallFiles";
    // The INSTALL action is reported in the event under the name MSI_INSTALL, not under its own
    // name.
    QTest::newRow("the top-level action") << "en_US" << ""
                                          << QStringLiteral("Action start 10:42:07: INSTALL.")
                                          << QStringLiteral("Action ended 10:42:09: INSTALL. Return value 1.")
                                          << "MSI_ACTION_END |Product A|Action ended 10:42:09: INSTALL. Return value 1.|N|ms|"
                                          << "MSI_INSTALL";
    // A language with no table row falls back to the English keywords.
    QTest::newRow("a language without a row reads English") << "xx" << "" << englishStart << englishEnd
                                                            << "MSI_ACTION_END |Product A|" + englishEnd + "|N|ms|"
                                                            << "InstallFiles";
    // The product id, not the language, chooses the category prefix: with id HWR the lines are
    // logged under MSI-Content, with ZHQ under MSI-LP.
    QTest::newRow("a language pack logs in English under MSI-Content")
        << "de" << "HWR" << englishStart << englishEnd
        << "MSI-Content_ACTION_END |Product A|" + englishEnd + "|N|ms|" << "InstallFiles";
    QTest::newRow("a content product logs under MSI-LP") << "de" << "ZHQ" << englishStart << englishEnd
                                                        << "MSI-LP_ACTION_END |Product A|" + englishEnd + "|N|ms|"
                                                        << "InstallFiles";
    // The table row follows the wizard's language, so German lines read with English keywords are
    // not recognised and give no timing.
    QTest::newRow("German lines with the English keywords give no timing")
        << "en_US" << "" << germanStart << germanEnd << "" << "";
    const QString arabicStart = QString(2, Rlm) + QStringLiteral("بدء الإجراء 10:42:07: InstallFiles.") + Rlm;
    const QString arabicEnd =
        QString(Rlm) + QStringLiteral("تم انتهاء الإجراء 10:42:09: InstallFiles. إرجاع القيمة 1.") + Rlm;
    // Expected result: the timing line keeps the leading mark and the Arabic end wording but
    // carries "Return value 1." and drops the trailing mark.
    QTest::newRow("right to left") << "ar" << "" << arabicStart << arabicEnd
                                   << QStringLiteral("MSI_ACTION_END |Product A|") + Rlm
                                          + QStringLiteral("تم انتهاء الإجراء 10:42:09: InstallFiles. Return value 1.|N|ms|")
                                   << "InstallFiles";
}

void InstallerMessagesPageTest::timingLines()
{
    QFETCH(QString, language);
    QFETCH(QString, productId);
    QFETCH(QString, startLine);
    QFETCH(QString, endLine);
    QFETCH(QString, timingLine);
    QFETCH(QString, eventText);

    TestMachine machine;
    MessagesFixture fixture(language, productId);
    QSignalSpy profile(fixture.page, &CInstallerPage::analyticsEvent);
    LogCapture log;

    // The 20 ms wait between start and end makes the recorded time at least 20.
    fixture.page->messageInfo(startLine);
    QTest::qWait(20);
    fixture.page->messageInfo(endLine);

    QStringList timings = linesContaining(QStringLiteral("_ACTION_END"));
    // Replaces the trailing time with N so the lines can be compared exactly, e.g. "...|23|ms|"
    // becomes "...|N|ms|".
    for (QString &line : timings)
        line.replace(QRegularExpression(QStringLiteral("\\|\\d+\\|ms\\|$")), QStringLiteral("|N|ms|"));
    // When no timing is expected, nothing is timed or recorded, yet the end line is still logged
    // under "MSI Product A".
    if (timingLine.isEmpty()) {
        QVERIFY(timings.isEmpty());
        QVERIFY(profile.isEmpty());
        QVERIFY(LogCapture::lines().contains(QStringLiteral("MSI Product A ") + endLine));
        return;
    }
    QCOMPARE(timings, QStringList{timingLine});
    // The category is the text before the first underscore, e.g. "MSI-Content" from
    // "MSI-Content_ACTION_END", and the start line must be logged under it.
    const QString category = timingLine.section(QLatin1Char('_'), 0, 0);
    QVERIFY(LogCapture::lines().contains(category + QStringLiteral(" Product A ") + startLine));
    const QList<Event> recorded = events(profile);
    QCOMPARE(recorded.size(), 1);
    QCOMPARE(recorded.at(0).key, QStringLiteral("Product A"));
    QCOMPARE(recorded.at(0).text, eventText);
    QVERIFY(recorded.at(0).number >= 20);
}

// A second start of a running action must not restart its clock: the event counts from the first
// start, so it reports at least 120 ms.
void InstallerMessagesPageTest::actionStartedTwiceIsTimedFromItsFirstStart()
{
    TestMachine machine;
    MessagesFixture fixture(QStringLiteral("en_US"), QString());
    QSignalSpy profile(fixture.page, &CInstallerPage::analyticsEvent);

    fixture.page->messageInfo(QStringLiteral("Action start 10:42:07: CostFinalize."));
    QTest::qWait(120);
    fixture.page->messageInfo(QStringLiteral("Action start 10:42:08: CostFinalize."));
    fixture.page->messageInfo(QStringLiteral("Action ended 10:42:08: CostFinalize. Return value 1."));

    const QList<Event> recorded = events(profile);
    QCOMPARE(recorded.size(), 1);
    QCOMPARE(recorded.at(0).text, QStringLiteral("CostFinalize"));
    QVERIFY(recorded.at(0).number >= 120);
}

void InstallerMessagesPageTest::endWithoutStartIsOnlyLogged_data()
{
    QTest::addColumn<QString>("endLine");
    QTest::addColumn<QString>("warning");

    // Both rows give the same warning, so an end line is looked up by its action name whether or
    // not it has a return keyword.
    QTest::newRow("no start") << QStringLiteral("Action ended 10:42:09: InstallFiles. Return value 1.")
                              << QStringLiteral("InstallFiles. Not found in map!");
    QTest::newRow("no return keyword") << QStringLiteral("Action ended 10:42:09: InstallFiles.")
                                       << QStringLiteral("InstallFiles. Not found in map!");
}

void InstallerMessagesPageTest::endWithoutStartIsOnlyLogged()
{
    QFETCH(QString, endLine);
    QFETCH(QString, warning);

    TestMachine machine;
    MessagesFixture fixture(QStringLiteral("en_US"), QString());
    QSignalSpy profile(fixture.page, &CInstallerPage::analyticsEvent);
    LogCapture log;

    // An end line with no matching start is logged and warned about, but gives no timing line and
    // no profile event.
    fixture.page->messageInfo(endLine);

    const QStringList lines = LogCapture::lines();
    QCOMPARE(lines.filter(QStringLiteral("Not found in map!")), QStringList{warning});
    QVERIFY(lines.contains(QStringLiteral("MSI Product A ") + endLine));
    QVERIFY(linesContaining(QStringLiteral("_ACTION_END")).isEmpty());
    QVERIFY(profile.isEmpty());
}

void InstallerMessagesPageTest::actionOfZeroMillisecondsRecordsNoEvent()
{
    TestMachine machine;
    MessagesFixture fixture(QStringLiteral("en_US"), QString());
    QSignalSpy profile(fixture.page, &CInstallerPage::analyticsEvent);
    LogCapture log;

    // Start and end in the same millisecond; a tick may fall between them, so try again.
    bool sameMillisecond = false;
    // Up to 50 attempts; each clears the log and the spy first, so every attempt is checked on its
    // own.
    for (int attempt = 0; attempt < 50 && !sameMillisecond; ++attempt) {
        LogCapture::clear();
        profile.clear();
        fixture.page->messageInfo(QStringLiteral("Action start 10:42:07: FindRelatedProducts."));
        fixture.page->messageInfo(QStringLiteral("Action ended 10:42:07: FindRelatedProducts. Return value 1."));
        const QStringList timings = linesContaining(QStringLiteral("_ACTION_END"));
        // Every attempt gives exactly one timing line, even one at 0 ms.
        QCOMPARE(timings.size(), 1);
        sameMillisecond = timings.at(0).endsWith(QStringLiteral("|0|ms|"));
        // An event is recorded exactly when the time is non-zero, e.g. "|1|ms|" gives one event
        // and "|0|ms|" gives none.
        QCOMPARE(profile.isEmpty(), sameMillisecond);
    }
    // Passes only if at least one attempt fell within a single millisecond.
    QVERIFY(sameMillisecond);
}

void InstallerMessagesPageTest::automaticAnswers_data()
{
    QTest::addColumn<int>("uiLevel");
    QTest::addColumn<QMessageBox::StandardButtons>("buttons");
    QTest::addColumn<QMessageBox::StandardButtons>("answer");
    QTest::addColumn<QString>("logged");

    using B = QMessageBox;
    // Each case pairs the buttons offered with the answer expected and with the log text, whose
    // button list and answer use the log's own wording.
    const struct
    {
        const char *name;
        QMessageBox::StandardButtons buttons;
        QMessageBox::StandardButtons answer;
        const char *logged; // the buttons and the answer as the log gives them
    } cases[] = {
        {"abort, retry, ignore", B::Abort | B::Retry | B::Ignore, B::Ignore, "Abort, Retry, Ignore - answered automatically: Ignore"},
        {"retry, cancel", B::Retry | B::Cancel, B::Cancel, "Retry, Cancel - answered automatically: Cancel"},
        {"yes, no, cancel", B::Yes | B::No | B::Cancel, B::Yes, "Yes, No, Cancel - answered automatically: Yes"},
        {"ok", B::Ok, B::Ok, "Ok - answered automatically: Ok"},
        {"retry, ignore, cancel", B::Retry | B::Ignore | B::Cancel, B::Ignore,
         "Retry, Ignore, Cancel - answered automatically: Ignore"},
        {"no, retry", B::No | B::Retry, B::No, "No, Retry - answered automatically: No"},
        {"discard only", B::Discard | B::Help, B::Discard, "Discard - answered automatically: Discard"},
        {"no button", B::NoButton, B::NoButton, "none - answered automatically: none"},
    };
    // Every case runs at each of the three quiet levels, 24 rows in all, each named with its level
    // in hex.
    for (int level : {UiLevel::None, UiLevel::Basic, UiLevel::Basic | UiLevel::EndDialog}) {
        for (const auto &row : cases) {
            QTest::addRow("level 0x%x, %s", level, row.name)
                << level << row.buttons << row.answer << QString::fromLatin1(row.logged);
        }
    }
}

void InstallerMessagesPageTest::automaticAnswers()
{
    QFETCH(int, uiLevel);
    QFETCH(QMessageBox::StandardButtons, buttons);
    QFETCH(QMessageBox::StandardButtons, answer);
    QFETCH(QString, logged);

    TestMachine machine;
    MessagesFixture fixture(QStringLiteral("en_US"), QString(), uiLevel);
    QSignalSpy results(fixture.page, &CInstallerPage::dialogresult);
    // The responder gets no expectations, so any modal dialog opened here would end up in its
    // unexpected list.
    ModalResponder responder;
    LogCapture log;

    fixture.page->showdialog(QStringLiteral("Error writing to file."), buttons, QMessageBox::Critical);

    // Nobody saw the question: the log keeps it with the answer given.
    QCOMPARE(LogCapture::lines().filter(QStringLiteral("Installer question:")),
             QStringList{QStringLiteral("Installer question: \"Error writing to file.\" - buttons: ") + logged});
    // Exactly one dialogresult carries the automatic answer, and
    // InstallerQuestions::automaticAnswer must agree with it for the same buttons.
    QCOMPARE(results.size(), 1);
    QCOMPARE(results.at(0).at(0).value<QMessageBox::StandardButtons>(), answer);
    QCOMPARE(InstallerQuestions::automaticAnswer(buttons), answer);
    // Gives a late dialog 100 ms to appear before the check that none did.
    QTest::qWait(100);
    QVERIFY(responder.unexpected().isEmpty());
}

void InstallerMessagesPageTest::messageBoxAtInteractiveLevels_data()
{
    QTest::addColumn<int>("uiLevel");
    QTest::newRow("reduced") << UiLevel::Reduced;
    QTest::newRow("full") << UiLevel::Full;
}

void InstallerMessagesPageTest::messageBoxAtInteractiveLevels()
{
    QFETCH(int, uiLevel);

    TestMachine machine;
    MessagesFixture fixture(QStringLiteral("en_US"), QString(), uiLevel);
    QSignalSpy results(fixture.page, &CInstallerPage::dialogresult);
    ModalResponder responder;
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    // The responder reads the box's title, text and icon, then clicks Retry as the user would.
    responder.expect(QStringLiteral("QMessageBox"),
                     {ModalResponder::inspect([&](QWidget *dialog) {
                          auto *box = qobject_cast<QMessageBox *>(dialog);
                          title = box->windowTitle();
                          text = box->text();
                          icon = box->icon();
                      }),
                      ModalResponder::clickStandard(QDialogButtonBox::Retry)});
    LogCapture log;

    fixture.page->showdialog(QStringLiteral("Error writing to file.\nRetry?"), QMessageBox::Retry | QMessageBox::Cancel,
                             QMessageBox::Critical);

    QCOMPARE(responder.answeredCount(), 1);
    // The box uses this fixed title whatever the question is.
    QCOMPARE(title, QStringLiteral("Zelto Mellary"));
    // The box shows the newline as it came, while the log writes it as a backslash-n so the
    // question fits on one line.
    QCOMPARE(text, QStringLiteral("Error writing to file.\nRetry?"));
    QCOMPARE(icon, QMessageBox::Critical);
    // The user's answer is logged too, the question on one line.
    QCOMPARE(LogCapture::lines().filter(QStringLiteral("Installer question:")),
             QStringList{QStringLiteral("Installer question: \"Error writing to file.\\nRetry?\" - buttons: Retry, Cancel - "
                                        "answered by the user: Retry")});
    // The user's Retry is passed on as the page's single dialogresult.
    QCOMPARE(results.size(), 1);
    QCOMPARE(results.at(0).at(0).value<QMessageBox::StandardButtons>(),
             QMessageBox::StandardButtons(QMessageBox::Retry));
}

void InstallerMessagesPageTest::realSessionFeedsTheTimingsAndTheActionText()
{
    TestMachine machine;
    // The package run is set up to last at least 1500 ms, which the MSI_INSTALL check below relies
    // on.
    machine.setFacts(InstallerFaults::fact(QStringLiteral("progress-a.msi"), InstallerFaults::ending(0, {}, 1500)));
    MessagesFixture fixture(QStringLiteral("en_US"), QString());
    QSignalSpy profile(fixture.page, &CInstallerPage::analyticsEvent);
    LogCapture log;
    auto *action = fixture.page->findChild<QLabel *>(QStringLiteral("CInstallerPage::Label::Action"));

    fixture.wizard->show();
    // Waits until the page is at step 5 with the action label visible and not empty, i.e.
    // mid-install.
    QTRY_VERIFY_WITH_TIMEOUT(fixture.page->step() == 5 && action->isVisible() && !action->text().isEmpty(), Timeout);
    QVERIFY(!fixture.page->isNotInstalling());
    QVERIFY(saveScreenshot(fixture.wizard.get(), QStringLiteral("progresspage-installing")));
    QTRY_VERIFY_WITH_TIMEOUT(fixture.page->isComplete(), Timeout);

    const QStringList timings = linesContaining(QStringLiteral("MSI_ACTION_END |Product A|Action ended "));
    // A real session must give at least three English timing lines for Product A; on failure the
    // lines found are printed.
    QVERIFY2(timings.size() >= 3, qPrintable(timings.join('\n')));
    QVERIFY(!linesContaining(QStringLiteral("|Product A|Action ended")).filter(QStringLiteral("InstallFiles.")).isEmpty());
    bool installRecorded = false;
    // If MSI_INSTALL is recorded more than once, the last one decides, and it must report at least
    // 1000 ms.
    for (const Event &event : events(profile)) {
        if (event.key == QLatin1String("Product A") && event.text == QLatin1String("MSI_INSTALL"))
            installRecorded = event.number >= 1000;
    }
    QVERIFY(installRecorded);
    // Once finished, the page hides the action label.
    QVERIFY(action->isHidden()); // the finished view hides the action text
}

void InstallerMessagesPageTest::actionTextAsTheInstallerSendsIt_data()
{
    QTest::addColumn<QString>("language");    // the wizard's
    QTest::addColumn<int>("machineLanguage"); // Windows' own, a language id
    // Note the expectation: the copying text follows Windows' language id, not the wizard's, e.g.
    // the German wizard on 1033 shows the English text.
    QTest::addColumn<QString>("copying");     // what the page shows for InstallFiles

    const QString english = QStringLiteral("Copying new files");
    const QString german = QStringLiteral("Neue Dateien werden kopiert");
    const QString hebrew = QStringLiteral("\u05de\u05e2\u05ea\u05d9\u05e7 \u05e7\u05d1\u05e6\u05d9\u05dd "
                                          "\u05d7\u05d3\u05e9\u05d9\u05dd");
    QTest::newRow("English on English Windows") << "en_US" << 1033 << english;
    QTest::newRow("German on German Windows") << "de" << 1031 << german;
    QTest::newRow("Hebrew on Hebrew Windows") << "he" << 1037 << hebrew;
    QTest::newRow("German on English Windows") << "de" << 1033 << english;
    QTest::newRow("English on German Windows") << "en_US" << 1031 << german;
}

// The installer announces its actions in the language of Windows; the page shows the
// text as it came, whatever the wizard's language. A package's own text likewise.
void InstallerMessagesPageTest::actionTextAsTheInstallerSendsIt()
{
    QFETCH(QString, language);
    QFETCH(int, machineLanguage);
    QFETCH(QString, copying);

    // Kept alive for the whole test, through the wizard's session.
    const UiLanguage translation(language);
    TestMachine machine;
    machine.setFacts(InstallerFaults::fact(QStringLiteral("progress-a.msi"), InstallerFaults::ending(0, {}, 3000)));
    machine.setFacts({{QStringLiteral("uiLanguage"), machineLanguage}});
    MessagesFixture fixture(language, QString());
    auto *action = fixture.page->findChild<QLabel *>(QStringLiteral("CInstallerPage::Label::Action"));
    QStringList shown;
    QTimer watch;
    // Polls every 10 ms and keeps each distinct visible text in the order first seen, so a text
    // shown only briefly is still caught.
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (action->isVisible() && !action->text().isEmpty() && !shown.contains(action->text()))
            shown << action->text();
    });
    watch.start(10);

    fixture.wizard->show();
    QTRY_VERIFY_WITH_TIMEOUT(fixture.page->isComplete(), Timeout);
    watch.stop();
    // On failure, prints every text that was seen, joined with bars.
    QVERIFY2(shown.contains(copying), qPrintable(shown.join('|')));

    // Text passed straight to actionStart appears unchanged, whatever the languages.
    fixture.page->actionStart(QStringLiteral("Tuning the lesson library"));
    QCOMPARE(action->text(), QStringLiteral("Tuning the lesson library"));
}

void InstallerMessagesPageTest::installerQuestionDuringARealSession_data()
{
    QTest::addColumn<int>("uiLevel");
    QTest::addColumn<int>("boxes");
    QTest::addColumn<int>("exitCode");

    // Basic: answered Cancel at once, which cancels the package; full: the user retries.
    QTest::newRow("basic") << UiLevel::Basic << 0 << 1603;
    QTest::newRow("full") << UiLevel::Full << 1 << 0;
}

void InstallerMessagesPageTest::installerQuestionDuringARealSession()
{
    QFETCH(int, uiLevel);
    QFETCH(int, boxes);
    QFETCH(int, exitCode);

    TestMachine machine;
    // One error question offering Retry and Cancel, asked while the package installs.
    const QJsonObject question{{QStringLiteral("type"), QStringLiteral("error")},
                               {QStringLiteral("text"), QStringLiteral("Error writing to file.")},
                               {QStringLiteral("buttons"), QStringLiteral("retryCancel")},
                               {QStringLiteral("icon"), QStringLiteral("error")}};
    machine.setFacts({{QStringLiteral("installerFaults"),
                       QJsonObject{{QStringLiteral("progress-a.msi"),
                                    QJsonObject{{QStringLiteral("operations"), QJsonArray{QStringLiteral("install")}},
                                                {QStringLiteral("questions"), QJsonArray{question}}}}}}});
    MessagesFixture fixture(QStringLiteral("en_US"), QString(), uiLevel);
    ModalResponder responder;
    QString title;
    // Only the full level expects a box; at Basic the responder has no expectations, so any box
    // shown would be reported as unexpected.
    if (boxes > 0) {
        responder.expect(QStringLiteral("QMessageBox"),
                         {ModalResponder::inspect([&](QWidget *box) { title = box->windowTitle(); }),
                          ModalResponder::clickStandard(QDialogButtonBox::Retry)});
    }

    fixture.wizard->show();
    QTRY_VERIFY_WITH_TIMEOUT(fixture.page->isComplete(), Timeout);

    QCOMPARE(responder.answeredCount(), boxes);
    QVERIFY2(responder.unexpected().isEmpty(), qPrintable(responder.unexpected().join(',')));
    if (boxes > 0)
        QCOMPARE(title, QStringLiteral("Zelto Mellary"));
    // Cancel makes the run end with 1603 and leaves the product uninstalled; Retry lets it finish
    // with 0 and installed.
    QCOMPARE(fixture.wizard->getExitCode(), exitCode);
    // The product counts as installed exactly when the run ended with 0.
    QCOMPARE(isProductInstalled(QStringLiteral("{7A1C0E52-3B4D-4E6F-8A9B-0C1D2E3F4A01}")), exitCode == 0);
}

QTEST_MAIN(InstallerMessagesPageTest)
#include "tst_installermessages_page.moc"
