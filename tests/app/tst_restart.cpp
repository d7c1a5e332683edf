// Restart and resume: the RunOnce command and the saved properties that a restart request
// leaves for the next run, and the restart offered when the wizard is accepted.
#include "app/corrimand.h"
#include "app/resumecommand.h"
#include "common/preferences.h"
#include "common/uilevel.h"
#include "platform/journal.h"
#include "platform/registrysettings.h"
#include "platform/winreg.h"
#include "platform/winshutdown.h"
#include "tests/support/logcapture.h"
#include "tests/support/modalresponder.h"
#include "tests/support/programprocess.h"
#include "tests/support/registrytext.h"
#include "tests/support/screenshots.h"
#include "tests/support/testmachine.h"
#include "wizard/productpage.h"

#include <QCheckBox>
#include <QPushButton>
#include <QCoreApplication>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>
#include <vector>

namespace {

// Path of the current user's RunOnce key, relative to HKEY_CURRENT_USER. The program's command is
// stored there under the value name "ZeltoInstaller", which runOnceEntry reads.
const QString RunOnceKey = QStringLiteral("Software\\Microsoft\\Windows\\CurrentVersion\\RunOnce");
// The question shown at accept when some product asked to continue after the restart. It is
// compared word for word, so it must match the program's text exactly.
const QString ContinueQuestion = QStringLiteral(
    "The system needs to be restarted in order to continue with the installation. Do you want to restart now?");
// The question shown at accept when restarts were requested only through rebootRequired(false).
const QString TakeEffectQuestion =
    QStringLiteral("Your changes will take effect after you restart your computer. Do you want to restart now?");

// A page that registers wizard fields the way the real pages do.
class FieldPage : public CProductPage
{
public:
    // The wizard goes to the base page's constructor. Tests create the page with new and hand it
    // to setPage.
    explicit FieldPage(CCorrimand *wizard)
        : CProductPage(wizard)
    {
    }

    // Lets a test register a field for a widget of its own, as a page would for its controls.
    void addField(const QString &name, QWidget *widget)
    {
        // Tests create the widgets with new and no parent. Reparenting ties each widget's lifetime
        // to the page, so nothing leaks.
        widget->setParent(this);
        // The name becomes one of the wizard's registered fields. Its value is then the widget's
        // current state, such as a check box's checked flag or a line edit's text.
        registerField(name, widget);
    }
};

// The first argument is an empty string and the last three are false, true, false. By default the
// payload folder is the system temporary folder and the language is en_US. Each test declares its
// TestMachine before calling this, so the wizard is destroyed first.
std::unique_ptr<CCorrimand> makeWizard(int uiLevel, const QString &payloadFolder = QDir::tempPath(),
                                       const QString &language = QStringLiteral("en_US"))
{
    return std::make_unique<CCorrimand>(QString(), QDir(payloadFolder), language, uiLevel, false, true, false);
}

// The RunOnce value and its type; an empty text when there is none.
QString runOnceEntry(DWORD *type = nullptr)
{
    // registryText fills type with the value's registry type when a pointer is given. It returns
    // an empty string when the key or value is absent, which callers test with isEmpty().
    return registryText(HKEY_CURRENT_USER, RunOnceKey, QStringLiteral("ZeltoInstaller"), type);
}

// The arguments of a command line as a Windows program receives them: the program name up
// to the next quote, then arguments split at blanks outside quotes, where 2n backslashes
// before a quote give n and a quoting quote, 2n+1 give n and a literal quote.
QStringList windowsArguments(const QString &commandLine)
{
    QStringList arguments;
    int i = 0;
    const int length = commandLine.size();
    // A quoted program name runs to the next quote, and backslashes inside it get no special
    // treatment. For example, "\"C:\\a b\\x.exe\" --resume" gives "C:\\a b\\x.exe", and i then
    // points just past the closing quote. With no closing quote, the rest of the line becomes the
    // name.
    if (commandLine.startsWith(QLatin1Char('"'))) {
        const int end = commandLine.indexOf(QLatin1Char('"'), 1);
        arguments << commandLine.mid(1, end < 0 ? -1 : end - 1);
        i = end < 0 ? length : end + 1;
    } else {
        // An unquoted program name ends at the first blank only; a tab does not end it, unlike
        // between arguments.
        while (i < length && commandLine.at(i) != QLatin1Char(' '))
            ++i;
        arguments << commandLine.left(i);
    }

    while (true) {
        // Blanks and tabs between arguments are skipped. Trailing blanks therefore end the loop
        // without adding an empty argument.
        while (i < length && (commandLine.at(i) == QLatin1Char(' ') || commandLine.at(i) == QLatin1Char('\t')))
            ++i;
        if (i >= length)
            break;
        QString argument;
        bool inQuotes = false;
        while (i < length) {
            const QChar c = commandLine.at(i);
            // A run of backslashes is counted first, because its meaning depends on whether a
            // quote follows it.
            if (c == QLatin1Char('\\')) {
                int backslashes = 0;
                while (i < length && commandLine.at(i) == QLatin1Char('\\')) {
                    ++backslashes;
                    ++i;
                }
                // Before a quote, half of the backslashes are kept. Three backslashes and a quote
                // give one backslash and a literal quote, and the quote is consumed. Two
                // backslashes and a quote give one backslash, and the quote is left for the next
                // pass to toggle quoting.
                if (i < length && commandLine.at(i) == QLatin1Char('"')) {
                    argument += QString(backslashes / 2, QLatin1Char('\\'));
                    if (backslashes % 2) {
                        argument += QLatin1Char('"');
                        ++i;
                    }
                } else {
                    // Backslashes not followed by a quote stay as they are, so "a\\\\b" keeps both
                    // backslashes.
                    argument += QString(backslashes, QLatin1Char('\\'));
                }
                // i already points past the backslashes, and past the quote in the odd case.
                // Continuing avoids adding any character twice.
                continue;
            }
            if (c == QLatin1Char('"')) {
                // Inside quotes, a doubled quote gives one literal quote and quoting stays on.
                if (inQuotes && i + 1 < length && commandLine.at(i + 1) == QLatin1Char('"')) {
                    argument += QLatin1Char('"');
                    i += 2;
                    continue;
                }
                // Any other quote only toggles quoting and is not added to the argument. A bare
                // pair of quotes therefore still yields an empty argument at the append below.
                inQuotes = !inQuotes;
                ++i;
                continue;
            }
            // Only a blank or tab outside quotes ends an argument. Inside quotes both are kept.
            if (!inQuotes && (c == QLatin1Char(' ') || c == QLatin1Char('\t')))
                break;
            argument += c;
            ++i;
        }
        arguments << argument;
    }
    return arguments;
}

// Returns the journal entries that begin with prefix, in journal order. The tests count restart
// and TerminateProcess entries with it.
QStringList journalLines(const QString &prefix)
{
    QStringList lines;
    for (const QString &entry : Platform::Journal::entries()) {
        if (entry.startsWith(prefix))
            lines << entry;
    }
    return lines;
}

} // namespace

class TestRestart : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before the first test, so every wizard made later finds the default preferences
    // installed.
    void initTestCase();

    void runOnceCommand_data();
    void runOnceCommand();
    void restartWithoutContinuingWritesNothing();
    void savedPropertiesReadBackByResumedRun_data();
    void savedPropertiesReadBackByResumedRun();
    void latestRequestWritesAgain();
    void hostileLanguageIsLeftOut_data();
    void hostileLanguageIsLeftOut();
    void payloadFolderStaysOneArgument_data();
    void payloadFolderStaysOneArgument();

    void acceptWithoutUi_data();
    void acceptWithoutUi();
    void acceptAsksTheUser_data();
    void acceptAsksTheUser();
    void acceptWithoutRestartRequestLeavesComputerAlone();
    void acceptKeepsAFailure_data();
    void acceptKeepsAFailure();
    void dryRunWritesAndRestartsNothing();

    void restartEnablesShutdownPrivilegeOnlyForTheCall();
};

void TestRestart::acceptKeepsAFailure_data()
{
    QTest::addColumn<int>("failure");
    // Whatever failure code a row sets after the restart request, accept must keep it as the run's
    // exit code.
    QTest::newRow("product failed") << 1603;
    QTest::newRow("extraction failed") << 1612;
    QTest::newRow("installer busy") << 1618;
}

void TestRestart::acceptKeepsAFailure()
{
    // A product asked for a restart, a later one failed: the run still reports the failure,
    // and the restart is still carried out.
    QFETCH(int, failure);
    TestMachine machine;
    const auto wizard = makeWizard(UiLevel::None);
    // A restart request without continuing, so no RunOnce command is involved, only the restart
    // itself.
    wizard->rebootRequired(false);
    wizard->setExitCode(failure);
    wizard->accept();
    // In acceptWithoutUi the same request with no failure set ends with 3010. A failure set
    // afterwards must win over that.
    QCOMPARE(wizard->getExitCode(), failure);
    // Exactly one restart reaches the journal, so the failure does not cancel it.
    QCOMPARE(journalLines(QStringLiteral("System restart initiated:")).size(), 1);
}

void TestRestart::initTestCase()
{
    Preference::InstallDefaultPreferences();
}

void TestRestart::runOnceCommand_data()
{
    QTest::addColumn<int>("uiLevel");
    QTest::addColumn<QString>("uiSwitch");

    // Even a full-UI run resumes at a basic level with the end dialog. The resumed run never
    // brings back the full wizard.
    QTest::newRow("full resumes basic with end dialog") << UiLevel::Full << "/qb+";
    // The other rows show the switch suffixes: "!" for HideCancel, "+" for EndDialog, "-" for
    // ProgressOnly. None becomes /qn and Reduced becomes /qr.
    QTest::newRow("basic, no cancel, end dialog")
        << (UiLevel::Basic | UiLevel::HideCancel | UiLevel::EndDialog) << "/qb!+";
    QTest::newRow("basic, progress only") << (UiLevel::Basic | UiLevel::ProgressOnly) << "/qb-";
    QTest::newRow("none with end dialog") << (UiLevel::None | UiLevel::EndDialog) << "/qn+";
    QTest::newRow("none") << UiLevel::None << "/qn";
    QTest::newRow("reduced") << UiLevel::Reduced << "/qr";
    QTest::newRow("reduced with end dialog") << (UiLevel::Reduced | UiLevel::EndDialog) << "/qr+";
}

void TestRestart::runOnceCommand()
{
    QFETCH(int, uiLevel);
    QFETCH(QString, uiSwitch);

    TestMachine machine;
    QTemporaryDir payload;
    // de_DE rather than the default, so the --locale argument is checked with a value the test
    // chose.
    const auto wizard = makeWizard(uiLevel, payload.path(), QStringLiteral("de_DE"));
    // The RunOnce value is written by this call itself, before any accept.
    wizard->rebootRequired(true);

    DWORD type = 0;
    const QString command = runOnceEntry(&type);
    // The command is stored as a plain string value, not an expandable one.
    QCOMPARE(type, REG_SZ);
    const QString program = QDir::toNativeSeparators(QCoreApplication::applicationFilePath());
    // The layout is exact: quoted program path, quoted language, unquoted switch, --resume, then
    // the quoted absolute payload folder.
    QCOMPARE(command, QStringLiteral("\"%1\" --locale \"de_DE\" %2 --resume --outdir \"%3\"")
                          .arg(program, uiSwitch, QDir(payload.path()).absolutePath()));
    // The resumed run reads the same switch back.
    QCOMPARE(windowsArguments(command).at(3), uiSwitch);
    // uiSwitch returns the switch with a leading blank, the form in which it is joined into the
    // command.
    QCOMPARE(ResumeCommand::uiSwitch(uiLevel), QLatin1Char(' ') + uiSwitch);
    // rebootRequired(true) sets both flags. The next test shows that false sets only the first.
    QVERIFY(wizard->isRestartRequired());
    QVERIFY(wizard->isContinueAfterRestart());
}

void TestRestart::restartWithoutContinuingWritesNothing()
{
    TestMachine machine;
    const auto wizard = makeWizard(UiLevel::Full);
    LogCapture log;
    // A restart without continuing must write neither the RunOnce value, nor the saved arguments
    // in the hive file, nor a "RunOnce:" log line.
    wizard->rebootRequired(false);
    QVERIFY(wizard->isRestartRequired());
    QVERIFY(!wizard->isContinueAfterRestart());
    QVERIFY(runOnceEntry().isEmpty());
    // The simulated HKCU hive is a .reg text file under the machine's root, checked here as raw
    // bytes.
    QVERIFY(!machine.readFile(QStringLiteral("registry/HKCU.reg")).contains("RunOnceArguments"));
    QVERIFY(LogCapture::linesStartingWith(QStringLiteral("RunOnce:")).isEmpty());
}

void TestRestart::savedPropertiesReadBackByResumedRun_data()
{
    QTest::addColumn<QString>("folderValue");
    QTest::addColumn<QString>("hiveForm");

    // REG_MULTI_SZ ends at an empty string, so a list holding one cannot be written as hex(7). The
    // empty INSTALLDIR row therefore expects the plain hex: form instead.
    QTest::newRow("no empty value: multi-string") << "C:\\Program Files (x86)\\Zelto" << "\"RunOnceArguments\"=hex(7):";
    QTest::newRow("an empty value: encoded list") << "" << "\"RunOnceArguments\"=hex:";
}

void TestRestart::savedPropertiesReadBackByResumedRun()
{
    QFETCH(QString, folderValue);
    QFETCH(QString, hiveForm);

    TestMachine machine;
    const auto wizard = makeWizard(UiLevel::Full);
    // Page id 0, so its fields are among those getRegisteredFields reports.
    auto *page = new FieldPage(wizard.get());
    wizard->setPage(0, page);
    // One box is checked and one is not, so the saved list must hold both "true" and "false"
    // texts; the two checks below confirm it.
    auto *board = new QCheckBox;
    board->setChecked(true);
    auto *desktop = new QCheckBox;
    page->addField(QStringLiteral("INSTALL_BOARD"), board);
    page->addField(QStringLiteral("DESKTOP_SHORTCUT"), desktop);
    // The row's folder value, possibly empty, is the value that decides which hive form is
    // expected.
    page->addField(QStringLiteral("INSTALLDIR"), new QLineEdit(folderValue));
    // These are set on the wizard without any widget. In the expected order they count as
    // properties, not fields.
    wizard->setField(QStringLiteral("SITE_KEY"), QStringLiteral("A1-B2-C3"));
    wizard->setField(QStringLiteral("MSIFASTINSTALL"), QStringLiteral("1"));
    // A name and value beginning with '@' must come back unchanged, even though a protected value
    // is stored with an "@Protected(" prefix.
    wizard->setField(QStringLiteral("@SERVER"), QStringLiteral("@home"));

    LogCapture log;
    wizard->rebootRequired(true);

    // Fields first, in the set's order, then the properties in name order.
    QStringList expectedList;
    // Fields in the order getRegisteredFields gives them, flattened into name, value, name, value.
    for (const QString &name : wizard->getRegisteredFields())
        expectedList << name << wizard->getField(name).toString();
    // Properties in name order; '@' sorts before the capital letters, so @SERVER comes first.
    expectedList << "@SERVER" << "@home" << "MSIFASTINSTALL" << "1" << "SITE_KEY" << "A1-B2-C3";
    QVERIFY(expectedList.contains(QStringLiteral("true")));
    QVERIFY(expectedList.contains(QStringLiteral("false")));

    const QString hive = QString::fromUtf8(machine.readFile(QStringLiteral("registry/HKCU.reg")));
    // Saved arguments live under the InstallerTemp key of the current user's hive.
    QVERIFY(hive.contains(QStringLiteral("[HKEY_CURRENT_USER\\Software\\Quorvane\\InstallerTemp]")));
    QVERIFY2(hive.contains(hiveForm), qPrintable(hive));

    // The secret is not stored in clear; every other entry is stored as it is.
    const QStringList stored = Platform::RegistrySettings(QStringLiteral("HKEY_CURRENT_USER\\Software\\Quorvane"))
                                   .stringList(QStringLiteral("InstallerTemp/RunOnceArguments"));
    // The count check means nothing was left out or added: one entry per name and one per value.
    QCOMPARE(stored.size(), expectedList.size());
    for (int i = 0; i < stored.size(); ++i) {
        // Odd indexes are values, and the name just before one decides how it is checked. Only
        // SITE_KEY's value must be protected and must not contain its clear text.
        if (i % 2 == 1 && stored.at(i - 1) == QLatin1String("SITE_KEY")) {
            QVERIFY2(stored.at(i).startsWith(QStringLiteral("@Protected(")), qPrintable(stored.at(i)));
            QVERIFY(!stored.at(i).contains(QStringLiteral("A1-B2-C3")));
        } else {
            QCOMPARE(stored.at(i), expectedList.at(i));
        }
    }

    // The log shows the command and the list, with the secret-looking value masked.
    const QStringList runOnceLines = LogCapture::linesStartingWith(QStringLiteral("RunOnce:"));
    // One request logs exactly one "RunOnce:" line.
    QCOMPARE(runOnceLines.size(), 1);
    // The line holds the whole command as written to the registry.
    QVERIFY(runOnceLines.first().contains(runOnceEntry()));
    QVERIFY(runOnceLines.first().contains(QStringLiteral("SITE_KEY")));
    QVERIFY(!runOnceLines.first().contains(QStringLiteral("A1-B2-C3")));
    // The logged list shows each pair as quoted, comma-separated texts, for example
    // "MSIFASTINSTALL", "1".
    QVERIFY(runOnceLines.first().contains(QStringLiteral("MSIFASTINSTALL\", \"1\"")));

    // The resumed run, a process of its own, gets every value back as it was.
    QProcess reader;
    // A separate built program reads the saved arguments in a process of its own and prints a JSON
    // array of [name, value] pairs. It gets up to 30 seconds.
    reader.start(ProgramProcess::builtProgram(QStringLiteral("savedpropertiesreader")), QStringList());
    QVERIFY(reader.waitForFinished(30000));
    QCOMPARE(reader.exitStatus(), QProcess::NormalExit);
    QCOMPARE(reader.exitCode(), 0);
    const QJsonArray readBack = QJsonDocument::fromJson(reader.readAllStandardOutput()).array();
    // One pair per name: half of the flattened list.
    QCOMPARE(readBack.size(), expectedList.size() / 2);
    // The pairs are matched by name, because the reader's order is not checked.
    QMap<QString, QString> expectedMap;
    for (int i = 0; i < expectedList.size(); i += 2)
        expectedMap.insert(expectedList.at(i), expectedList.at(i + 1));
    for (const QJsonValue &pair : readBack) {
        const QString name = pair.toArray().at(0).toString();
        QVERIFY2(expectedMap.contains(name), qPrintable(name));
        QCOMPARE(pair.toArray().at(1).toString(), expectedMap.value(name));
    }
    // INSTALLDIR comes back as the row's value, the empty text included.
    QCOMPARE(expectedMap.value(QStringLiteral("INSTALLDIR")), folderValue);
}

void TestRestart::latestRequestWritesAgain()
{
    TestMachine machine;
    const auto wizard = makeWizard(UiLevel::Full);
    wizard->setField(QStringLiteral("STEP"), QStringLiteral("one"));
    // The first request saves STEP as "one".
    wizard->rebootRequired(true);
    wizard->setField(QStringLiteral("STEP"), QStringLiteral("two"));
    // The second request replaces the saved list rather than adding to it.
    wizard->rebootRequired(true);

    QProcess reader;
    reader.start(ProgramProcess::builtProgram(QStringLiteral("savedpropertiesreader")), QStringList());
    QVERIFY(reader.waitForFinished(30000));
    // The whole array is compared: a single pair holding the latest value, with nothing left over
    // from the first request.
    QCOMPARE(QJsonDocument::fromJson(reader.readAllStandardOutput()).array(),
             (QJsonArray{QJsonArray{QStringLiteral("STEP"), QStringLiteral("two")}}));
}

void TestRestart::hostileLanguageIsLeftOut_data()
{
    QTest::addColumn<QString>("language");

    // Each row is a language text that must be refused. Quotes and switches, a blank, an empty
    // text, a dash with digits and a non-ASCII letter all fail isSafeLanguage.
    QTest::newRow("quote and switches") << "en\" /qn REBOOT=Force \"x";
    QTest::newRow("blank") << "en US";
    QTest::newRow("empty") << "";
    QTest::newRow("dash and digits") << "es-419";
    QTest::newRow("non-ASCII letter") << QStringLiteral("d\u00e9");
}

void TestRestart::hostileLanguageIsLeftOut()
{
    QFETCH(QString, language);

    TestMachine machine;
    QTemporaryDir payload;
    const auto wizard = makeWizard(UiLevel::Full, payload.path(), language);
    // QtTest fails the test if no warning beginning with this text is emitted, so the warning is
    // required, not only tolerated.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Leaving the language out")));
    wizard->rebootRequired(true);

    const QString command = runOnceEntry();
    // The language and its --locale switch are both left out. The rest of the command stays as
    // usual, with Full resuming as /qb+.
    QVERIFY(!command.contains(QStringLiteral("--locale")));
    QCOMPARE(windowsArguments(command),
             (QStringList{QDir::toNativeSeparators(QCoreApplication::applicationFilePath()), "/qb+", "--resume",
                          "--outdir", QDir(payload.path()).absolutePath()}));

    // Language codes as the program uses them pass.
    QVERIFY(ResumeCommand::isSafeLanguage(QStringLiteral("en_US")));
    QVERIFY(ResumeCommand::isSafeLanguage(QStringLiteral("zh_TW")));
    QVERIFY(!ResumeCommand::isSafeLanguage(language));
}

void TestRestart::payloadFolderStaysOneArgument_data()
{
    QTest::addColumn<QString>("leaf");

    // Folder names holding quotes, backslashes before quotes, a trailing backslash or blanks, all
    // of which a naive quoting would split.
    QTest::newRow("quote injecting switches") << "pay\" --adminfile \"evil.xml";
    QTest::newRow("trailing backslash") << "pay\\";
    QTest::newRow("backslash before quote") << "pay\\\" /qn \\\\\"";
    QTest::newRow("blanks") << "Zelto Payload";
}

void TestRestart::payloadFolderStaysOneArgument()
{
    QFETCH(QString, leaf);

    TestMachine machine;
    QTemporaryDir parent;
    // The leaf is joined under the temporary folder. The folder itself is never created.
    const QString folder = QDir(parent.path()).absoluteFilePath(leaf);
    const auto wizard = makeWizard(UiLevel::Basic, folder);
    // Basic level and the default en_US, so the expected command has --locale en_US and /qb.
    wizard->rebootRequired(true);

    // Whatever the leaf, the parsed command must give the absolute folder as the single argument
    // after --outdir. For "pay\\" the writer must double the trailing backslash before the closing
    // quote for this parse to give it back.
    QCOMPARE(windowsArguments(runOnceEntry()),
             (QStringList{QDir::toNativeSeparators(QCoreApplication::applicationFilePath()), "--locale", "en_US",
                          "/qb", "--resume", "--outdir", QDir(folder).absolutePath()}));
}

void TestRestart::acceptWithoutUi_data()
{
    QTest::addColumn<QString>("reboot");
    QTest::addColumn<QJsonArray>("processes");
    QTest::addColumn<bool>("restarts");
    QTest::addColumn<QList<int>>("ended");

    // processRow takes pid, parent pid and file name. The data passes true only for the row it
    // names as the run's parent.
    const QJsonArray toolIsParent{TestMachine::processRow(9004100, 9000600, QStringLiteral("ZeltoWexlo.exe"), true)};
    const QJsonArray toolIsNotParent{TestMachine::processRow(9004100, 9000600, QStringLiteral("ZeltoWexlo.exe")),
                                     TestMachine::processRow(9004300, 9000600, QStringLiteral("Lesson.exe"), true)};

    // An empty reboot text means no REBOOT field is set. With ReallySuppress nothing is restarted
    // and the tool, though it is the parent, is not ended.
    QTest::newRow("restart") << "" << QJsonArray() << true << QList<int>();
    QTest::newRow("REBOOT=ReallySuppress") << "ReallySuppress" << toolIsParent << false << QList<int>();
    QTest::newRow("REBOOT=Suppress still restarts") << "Suppress" << QJsonArray() << true << QList<int>();
    // The tool is ended only when it is the parent. Then its termination must come before the
    // restart.
    QTest::newRow("update tool as parent is ended first") << "" << toolIsParent << true << QList<int>{9004100};
    QTest::newRow("update tool not the parent stays") << "" << toolIsNotParent << true << QList<int>();
}

void TestRestart::acceptWithoutUi()
{
    QFETCH(QString, reboot);
    QFETCH(QJsonArray, processes);
    QFETCH(bool, restarts);
    QFETCH(QList<int>, ended);

    TestMachine machine;
    // The process list is set before the wizard is made, so accept sees it.
    machine.setFacts({{QStringLiteral("processes"), processes}});
    const auto wizard = makeWizard(UiLevel::None | UiLevel::EndDialog);
    if (!reboot.isEmpty())
        wizard->setField(QStringLiteral("REBOOT"), reboot);
    wizard->rebootRequired(false);

    // No expectations are given, so any dialog shown during accept is recorded in unexpected().
    ModalResponder responder;
    LogCapture log;
    QSignalSpy accepted(wizard.get(), &QDialog::accepted);
    wizard->accept();

    QCOMPARE(accepted.count(), 1);
    // 3010 in every row, including the one whose restart is suppressed.
    QCOMPARE(wizard->getExitCode(), 3010);
    QCOMPARE(responder.unexpected(), QStringList());

    // The full journal is kept so that the positions of the termination and the restart can be
    // compared.
    const QStringList journal = Platform::Journal::entries();
    const QStringList restartsJournalled = journalLines(QStringLiteral("System restart initiated:"));
    QCOMPARE(restartsJournalled.size(), restarts ? 1 : 0);
    if (restarts) {
        // The flags, reason and grace period the program passes are compared as exact text.
        QCOMPARE(restartsJournalled.first(),
                 QStringLiteral("System restart initiated: flags=0x00000084 reason=0x80040002 gracePeriod=0"));
        QCOMPARE(LogCapture::linesStartingWith(QStringLiteral("Rebooting the system")).size(), 1);
    } else {
        QVERIFY(LogCapture::linesStartingWith(QStringLiteral("Rebooting the system")).isEmpty());
    }

    const QStringList terminated = journalLines(QStringLiteral("TerminateProcess "));
    QCOMPARE(terminated.size(), ended.size());
    // Each row ends at most one pid, so comparing only the first termination is enough. Rows that
    // end a pid also restart, so restartsJournalled is not empty here.
    for (int pid : qAsConst(ended)) {
        QCOMPARE(terminated.first(),
                 QStringLiteral("TerminateProcess pid=%1 exeFile=\"ZeltoWexlo.exe\" exitCode=1 process=simulated")
                     .arg(pid));
        // The tool goes before the restart.
        QVERIFY(journal.indexOf(terminated.first()) < journal.indexOf(restartsJournalled.first()));
        QCOMPARE(LogCapture::linesStartingWith(QStringLiteral("ZRV killed successfully before reboot")).size(), 1);
    }
    // When a restart happens and nothing was ended, the log must say the tool was not the parent
    // or not running. This covers the row without any processes too.
    if (restarts && ended.isEmpty())
        QCOMPARE(LogCapture::linesStartingWith(QStringLiteral("ZRV is not the parent application or is not running")).size(), 1);
}

void TestRestart::acceptAsksTheUser_data()
{
    QTest::addColumn<int>("uiLevel");
    QTest::addColumn<bool>("continueAfterRestart");
    QTest::addColumn<QString>("reboot");
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("question");
    QTest::addColumn<bool>("restarts");

    // With Full and no continuing, the take-effect question is asked, and No leaves the computer
    // running.
    QTest::newRow("full, yes") << int(UiLevel::Full) << false << "" << int(QMessageBox::Yes) << TakeEffectQuestion
                               << true;
    QTest::newRow("full, no") << int(UiLevel::Full) << false << "" << int(QMessageBox::No) << TakeEffectQuestion
                              << false;
    QTest::newRow("full, continue after restart, yes")
        << int(UiLevel::Full) << true << "" << int(QMessageBox::Yes) << ContinueQuestion << true;
    // Unlike the no-UI case, a basic level asks even with REBOOT=ReallySuppress. Answering No then
    // means no restart.
    QTest::newRow("basic asks even with REBOOT=ReallySuppress")
        << int(UiLevel::Basic | UiLevel::EndDialog) << false << "ReallySuppress" << int(QMessageBox::No)
        << TakeEffectQuestion << false;
    // Reduced asks too; with continuing, the continue question is shown.
    QTest::newRow("reduced, yes") << int(UiLevel::Reduced) << true << "" << int(QMessageBox::Yes) << ContinueQuestion
                                  << true;
}

void TestRestart::acceptAsksTheUser()
{
    QFETCH(int, uiLevel);
    QFETCH(bool, continueAfterRestart);
    QFETCH(QString, reboot);
    QFETCH(int, answer);
    QFETCH(QString, question);
    QFETCH(bool, restarts);

    TestMachine machine;
    const auto wizard = makeWizard(uiLevel);
    // The box's title must follow the wizard's title, compared after accept.
    wizard->setWindowTitle(QStringLiteral("Education Bundle"));
    if (!reboot.isEmpty())
        wizard->setField(QStringLiteral("REBOOT"), reboot);
    // Two products: the first only needs a restart, the second must continue after it.
    wizard->rebootRequired(false);
    // A second request that continues after the restart, which switches the question to
    // ContinueQuestion.
    if (continueAfterRestart)
        wizard->rebootRequired(true);

    ModalResponder responder;
    QString shownText;
    QString shownTitle;
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
    // One QMessageBox is expected. The first step records its text, title and default button and
    // saves a screenshot. The second clicks the row's answer, and QMessageBox and QDialogButtonBox
    // share the values of their standard buttons.
    responder.expect(QStringLiteral("QMessageBox"),
                     {ModalResponder::inspect([&](QWidget *dialog) {
                          auto *box = qobject_cast<QMessageBox *>(dialog);
                          shownText = box->text();
                          shownTitle = box->windowTitle();
                          defaultButton = box->standardButton(box->defaultButton());
                          // A failing QCOMPARE here returns only from the lambda, but the failure
                          // is still recorded for the test.
                          QCOMPARE(box->standardButtons(), QMessageBox::Yes | QMessageBox::No);
                          ModalResponder::grabTo(screenshotPath(QStringLiteral("restart-question.png")))(dialog);
                      }),
                      ModalResponder::clickStandard(QDialogButtonBox::StandardButton(answer))});
    wizard->accept();

    // Exactly one dialog was answered: the question is asked once, even after two restart
    // requests.
    QCOMPARE(responder.answeredCount(), 1);
    QCOMPARE(responder.unexpected(), QStringList());
    QCOMPARE(shownText, question);
    QCOMPARE(shownTitle, QStringLiteral("Education Bundle"));
    // Yes is the default button, so pressing Enter restarts.
    QCOMPARE(defaultButton, QMessageBox::Yes);
    // The exit code does not depend on the answer.
    QCOMPARE(wizard->getExitCode(), 3010);
    QCOMPARE(journalLines(QStringLiteral("System restart initiated:")).size(), restarts ? 1 : 0);
}

void TestRestart::acceptWithoutRestartRequestLeavesComputerAlone()
{
    TestMachine machine;
    const auto wizard = makeWizard(UiLevel::Full);
    ModalResponder responder;
    wizard->accept();
    // With no request, accept shows nothing, exits with 0 and leaves the journal empty: no restart
    // and no termination.
    QCOMPARE(wizard->getExitCode(), 0);
    QCOMPARE(responder.unexpected(), QStringList());
    QVERIFY(Platform::Journal::entries().isEmpty());
}

void TestRestart::dryRunWritesAndRestartsNothing()
{
    TestMachine machine;
    // The update tool is the parent, so a real run would end it before the restart; a dry run must
    // not.
    machine.setFacts({{QStringLiteral("processes"),
                       QJsonArray{TestMachine::processRow(9004100, 9000600, QStringLiteral("ZeltoWexlo.exe"), true)}}});
    QTemporaryDir payload;
    const auto wizard = makeWizard(UiLevel::None, payload.path());
    wizard->setDryRun(true);
    wizard->setField(QStringLiteral("MSIFASTINSTALL"), QStringLiteral("1"));
    // Touch the hive first, so that "unchanged" compares two real files.
    QVERIFY(runOnceEntry().isEmpty());
    // Byte snapshots of the hive and the machine facts, compared after the run.
    const QByteArray hiveBefore = machine.readFile(QStringLiteral("registry/HKCU.reg"));
    const QByteArray factsBefore = machine.readFile(QStringLiteral("machine.json"));

    LogCapture log;
    // Both the restart request and accept run in dry-run mode.
    wizard->rebootRequired(true);
    wizard->accept();

    QCOMPARE(wizard->getExitCode(), 3010);
    // The hive and the facts are byte-identical to the snapshots, so neither RunOnce nor the saved
    // arguments were written.
    QCOMPARE(machine.readFile(QStringLiteral("registry/HKCU.reg")), hiveBefore);
    QCOMPARE(machine.readFile(QStringLiteral("machine.json")), factsBefore);
    QVERIFY(journalLines(QStringLiteral("System restart initiated:")).isEmpty());
    QVERIFY(journalLines(QStringLiteral("TerminateProcess ")).isEmpty());
    // The log still tells what would have happened.
    const QStringList runOnceLines = LogCapture::linesStartingWith(QStringLiteral("RunOnce:"));
    QCOMPARE(runOnceLines.size(), 1);
    // The logged command reflects UiLevel::None as /qn, followed by the resume arguments.
    QVERIFY(runOnceLines.first().contains(QStringLiteral("/qn --resume --outdir")));
    QCOMPARE(LogCapture::linesStartingWith(QStringLiteral("Rebooting the system")).size(), 1);
}

void TestRestart::restartEnablesShutdownPrivilegeOnlyForTheCall()
{
    TestMachine machine;
    // Called without any wizard; the journal shows the restart went through.
    CCorrimand::restartComputer();
    QCOMPARE(journalLines(QStringLiteral("System restart initiated:")).size(), 1);
    // Disabled again afterwards: a restart straight through the platform is refused.
    QCOMPARE(InitiateShutdownW(nullptr, nullptr, 0, SHUTDOWN_RESTART, 0), DWORD(ERROR_ACCESS_DENIED));
    // The refused call adds no journal entry, so the count stays at one.
    QCOMPARE(journalLines(QStringLiteral("System restart initiated:")).size(), 1);
}

QTEST_MAIN(TestRestart)
#include "tst_restart.moc"
