/*
 * Tests the command-line reader. Each test builds a fixed starting state, prepends a program name
 * to an argument list and passes both to CommandLine::apply. It then checks the resulting
 * CStartupState fields, the ignored arguments and the log lines. A slot named X_data fills QTest
 * rows that X reads back with QFETCH, and init runs before every test function. The free functions
 * uiLevelFromSwitch, maskedPropertyValue, asksForHelp, helpText and ignoredArgumentMessage are
 * also called directly, and the reader's messages are either declared with QTest::ignoreMessage or
 * collected with LogCapture.
 */
#include "app/commandline.h"
#include "common/propertymask.h"
#include "common/uilevel.h"
#include "tests/support/logcapture.h"
#include "tests/support/testmachine.h"

#include <QtTest>

using PropertyMap = QMap<QString, QString>;
// The alias is needed because the comma in QMap<QString, QString> would split the macro argument.
// Registering it lets addColumn<PropertyMap> and QFETCH carry whole maps.
Q_DECLARE_METATYPE(PropertyMap)

namespace {

// The state main has before the command line is read.
CStartupState initialState()
{
    // Tests compare against these values to prove that a field was left untouched, so they must
    // match what main starts with.
    CStartupState state;
    state.archivePath = QStringLiteral("/opt/corrimand/Corrimand.exe");
    state.payloadFolder = QStringLiteral("/tmp/ZeltoCorrimand/Wrapper_1_0_0_1");
    state.language = QStringLiteral("en");
    return state;
}

// The state after the arguments; accepted tells whether the command line can be run.
CStartupState read(const QStringList &arguments, bool *accepted = nullptr)
{
    CStartupState state = initialState();
    // apply expects the program name first, so prepending one keeps the first test argument from
    // being skipped. It returns false when a value switch ends the line without its value, as
    // valueSwitchAtTheEnd checks.
    const bool complete = CommandLine::apply(QStringList(QStringLiteral("Corrimand.exe")) + arguments, state);
    // The flag is optional, so tests that only look at the state can pass nothing.
    if (accepted)
        *accepted = complete;
    return state;
}

} // namespace

// QtTest runs each private slot as a test function, in declaration order, and calls init before
// each one.
class TestCommandLine : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();

    void uiLevelFromSwitch_data();
    void uiLevelFromSwitch();
    void uiLevelArguments_data();
    void uiLevelArguments();
    void properties_data();
    void properties();
    void innerCommandLine_data();
    void innerCommandLine();
    void switches();
    void valueSwitchAtTheEnd_data();
    void valueSwitchAtTheEnd();
    void logLines();
    void ignoredArguments_data();
    void ignoredArguments();
    void helpRequests_data();
    void helpRequests();
    void helpTextNamesTheUsualSwitches();
    void helpTextSaysWhatOtherSwitchesDo_data();
    void helpTextSaysWhatOtherSwitchesDo();
    void separatorsInFieldLines_data();
    void separatorsInFieldLines();
    void maskedPropertyValue_data();
    void maskedPropertyValue();

private:
    // Replaced in init before every test function, so no test sees a machine left over from an
    // earlier one.
    std::unique_ptr<TestMachine> m_machine;
};

void TestCommandLine::init()
{
    m_machine = std::make_unique<TestMachine>();
}

void TestCommandLine::uiLevelFromSwitch_data()
{
    QTest::addColumn<QString>("uiSwitch");
    QTest::addColumn<int>("expected");

    // Only the letters b, r and f raise the level. Plain /q, /qn, /qx, the upper-case /qB, and /qn
    // followed by a modifier all give base 2.
    QTest::newRow("/q alone") << QStringLiteral("/q") << 2;
    QTest::newRow("/qn") << QStringLiteral("/qn") << 2;
    QTest::newRow("/qn+") << QStringLiteral("/qn+") << 2;
    QTest::newRow("/qx") << QStringLiteral("/qx") << 2;
    QTest::newRow("upper-case letter") << QStringLiteral("/qB") << 2;
    QTest::newRow("/qb") << QStringLiteral("/qb") << 3;
    // 0x23 is 0x20 above the 3 that plain /qb gives, so "!" adds one flag bit to the base.
    QTest::newRow("/qb!") << QStringLiteral("/qb!") << 0x23;
    QTest::newRow("/qb+") << QStringLiteral("/qb+") << 0x83;
    QTest::newRow("/qb-") << QStringLiteral("/qb-") << 0x43;
    // 99 is 0x63, which is 3 + 0x20 + 0x40, so "!" combines with "-".
    QTest::newRow("/qb!-") << QStringLiteral("/qb!-") << 99;
    // 131 is 0x83 and 67 is 0x43, so whichever of "+" and "-" comes first is kept and the other is
    // dropped.
    QTest::newRow("/qb+- end dialog first") << QStringLiteral("/qb+-") << 131;
    QTest::newRow("/qb-+ progress only first") << QStringLiteral("/qb-+") << 67;
    // The unknown "x" is skipped, and the "!" after it is still read.
    QTest::newRow("other modifiers ignored") << QStringLiteral("/qbx!") << 0x23;
    // 0xa3 is 3 + 0x20 + 0x80, so repeating a modifier sets its bit once and adds nothing more.
    QTest::newRow("repeated modifiers stay flags") << QStringLiteral("/qb!!++") << 0xa3;
    QTest::newRow("repeated progress only") << QStringLiteral("/qb---") << 0x43;
    QTest::newRow("/qr") << QStringLiteral("/qr") << 4;
    // /qr+ is 132, which is 4 + 0x80, while /qr- stays 4, so "-" has no effect after r.
    QTest::newRow("/qr+") << QStringLiteral("/qr+") << 132;
    QTest::newRow("/qr-") << QStringLiteral("/qr-") << 4;
    QTest::newRow("/qf") << QStringLiteral("/qf") << 5;
    QTest::newRow("/qfx") << QStringLiteral("/qfx") << 5;
}

void TestCommandLine::uiLevelFromSwitch()
{
    QFETCH(QString, uiSwitch);
    QFETCH(int, expected);

    // The leading :: calls the free function, not this slot of the same name.
    const int level = ::uiLevelFromSwitch(uiSwitch);
    QCOMPARE(level, expected);
    // Every level the switches give has a known base level and only the three flags.
    QVERIFY(UiLevel::base(level) >= UiLevel::None && UiLevel::base(level) <= UiLevel::Full);
    // Masking off the base and the three flags must leave nothing, so no switch sets a stray bit.
    QCOMPARE(level & ~(UiLevel::BaseMask | UiLevel::HideCancel | UiLevel::ProgressOnly | UiLevel::EndDialog), 0);
    // The two flags that "+" and "-" set never appear together.
    QVERIFY((level & UiLevel::ProgressOnly) == 0 || (level & UiLevel::EndDialog) == 0);
}

void TestCommandLine::uiLevelArguments_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("expected");

    // With no UI switch the level is 5, the same as /qf.
    QTest::newRow("default is full") << QStringList() << 5;
    QTest::newRow("/qn") << QStringList{QStringLiteral("/qn")} << 2;
    QTest::newRow("later switch replaces earlier") << QStringList{QStringLiteral("/qn"), QStringLiteral("/qb+")} << 0x83;
    // The /q prefix is case-sensitive, so /Qn leaves the default level.
    QTest::newRow("/Q is not a UI switch") << QStringList{QStringLiteral("/Qn")} << 5;
    // The text inside a /v argument is also searched for a /q switch.
    QTest::newRow("/q inside /v") << QStringList{QStringLiteral("/v/qr+")} << 132;
}

void TestCommandLine::uiLevelArguments()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, expected);

    QCOMPARE(read(arguments).uiLevel, expected);
}

void TestCommandLine::properties_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<PropertyMap>("expected");

    QTest::newRow("plain") << QStringList{QStringLiteral("INSTALLDIR=C:\\Zelto")}
                           << PropertyMap{{QStringLiteral("INSTALLDIR"), QStringLiteral("C:\\Zelto")}};
    // REBOOT values are rewritten by their first letter, whatever its case: F gives Force, R gives
    // ReallySuppress and S gives Suppress. The remaining letters are ignored, as REBOOT=Rx shows.
    QTest::newRow("REBOOT=F") << QStringList{QStringLiteral("REBOOT=F")}
                              << PropertyMap{{QStringLiteral("REBOOT"), QStringLiteral("Force")}};
    QTest::newRow("REBOOT=r") << QStringList{QStringLiteral("REBOOT=r")}
                              << PropertyMap{{QStringLiteral("REBOOT"), QStringLiteral("ReallySuppress")}};
    QTest::newRow("REBOOT=suppress") << QStringList{QStringLiteral("REBOOT=suppress")}
                                     << PropertyMap{{QStringLiteral("REBOOT"), QStringLiteral("Suppress")}};
    QTest::newRow("REBOOT=R") << QStringList{QStringLiteral("REBOOT=Rx")}
                              << PropertyMap{{QStringLiteral("REBOOT"), QStringLiteral("ReallySuppress")}};
    QTest::newRow("REBOOT=Suppress") << QStringList{QStringLiteral("REBOOT=Suppress")}
                                     << PropertyMap{{QStringLiteral("REBOOT"), QStringLiteral("Suppress")}};
    // A value starting with any other letter is kept as given, and an empty value stays empty.
    QTest::newRow("REBOOT other letter kept") << QStringList{QStringLiteral("REBOOT=Yes")}
                                              << PropertyMap{{QStringLiteral("REBOOT"), QStringLiteral("Yes")}};
    QTest::newRow("REBOOT empty") << QStringList{QStringLiteral("REBOOT=")}
                                  << PropertyMap{{QStringLiteral("REBOOT"), QString()}};
    // Only the exact upper-case name REBOOT is rewritten.
    QTest::newRow("name differs: no normalisation")
        << QStringList{QStringLiteral("reboot=force")} << PropertyMap{{QStringLiteral("reboot"), QStringLiteral("force")}};
    // Only the first '=' separates name from value, so the value may hold more of them.
    QTest::newRow("split at the first =") << QStringList{QStringLiteral("A=B=C")}
                                          << PropertyMap{{QStringLiteral("A"), QStringLiteral("B=C")}};
    QTest::newRow("empty name") << QStringList{QStringLiteral("=value")} << PropertyMap{{QString(), QStringLiteral("value")}};
    // An argument that matches no switch exactly but holds '=' becomes a property, even if it
    // starts like a switch.
    QTest::newRow("--infile=x.exe is a property")
        << QStringList{QStringLiteral("--infile=x.exe")} << PropertyMap{{QStringLiteral("--infile"), QStringLiteral("x.exe")}};
    QTest::newRow("/Q falls through to a property")
        << QStringList{QStringLiteral("/Qn=1")} << PropertyMap{{QStringLiteral("/Qn"), QStringLiteral("1")}};
    // Names are compared case-sensitively, so X and x are separate keys, and X=3 replaces X=1.
    QTest::newRow("later assignment wins, names case-sensitive")
        << QStringList{QStringLiteral("X=1"), QStringLiteral("x=2"), QStringLiteral("X=3")}
        << PropertyMap{{QStringLiteral("X"), QStringLiteral("3")}, {QStringLiteral("x"), QStringLiteral("2")}};
    // /norestart and --resume also set properties. --resume sets the resume flag as well, as
    // switches checks.
    QTest::newRow("/norestart") << QStringList{QStringLiteral("/norestart")}
                                << PropertyMap{{QStringLiteral("REBOOT"), QStringLiteral("ReallySuppress")}};
    QTest::newRow("--resume") << QStringList{QStringLiteral("--resume")}
                              << PropertyMap{{QStringLiteral("MSIFASTINSTALL"), QStringLiteral("1")}};
    // The map keeps the value as typed. Masking applies only to the log lines checked in logLines.
    QTest::newRow("secret kept in clear in the map")
        << QStringList{QStringLiteral("PROXY_PASSWORD=s3cret")}
        << PropertyMap{{QStringLiteral("PROXY_PASSWORD"), QStringLiteral("s3cret")}};
    // /NoRestart shows that the short switches are case-sensitive too. Without an '=', none of
    // these arguments adds a property.
    QTest::newRow("unknown arguments ignored")
        << QStringList{QStringLiteral("--nonsense"), QStringLiteral("/x"), QStringLiteral("/NoRestart")} << PropertyMap();
}

void TestCommandLine::properties()
{
    QFETCH(QStringList, arguments);
    QFETCH(PropertyMap, expected);

    QCOMPARE(read(arguments).propertyMap, expected);
}

void TestCommandLine::innerCommandLine_data()
{
    QTest::addColumn<QString>("argument");
    QTest::addColumn<QString>("expectedFolder");
    QTest::addColumn<int>("expectedLevel");

    // Rows without a TARGETDIR expect the folder to stay at its starting value.
    const QString initialFolder = initialState().payloadFolder;
    // A quoted TARGETDIR may hold blanks, and the quotes are not part of the folder.
    QTest::newRow("quoted folder and /qn") << QStringLiteral("/vTARGETDIR=\"C:\\Temp\\My Setup\" /qn")
                                          << QStringLiteral("C:\\Temp\\My Setup") << 2;
    QTest::newRow("bare folder") << QStringLiteral("/vTARGETDIR=C:\\Temp\\X") << QStringLiteral("C:\\Temp\\X") << 5;
    QTest::newRow("bare folder ends at a blank") << QStringLiteral("/vTARGETDIR=C:\\Temp\\X /qb!")
                                                << QStringLiteral("C:\\Temp\\X") << 0x23;
    // The last TARGETDIR inside /v wins, while the next row shows that the first /q wins.
    QTest::newRow("last TARGETDIR counts") << QStringLiteral("/vTARGETDIR=\"C:\\A\" TARGETDIR=\"C:\\B C\"")
                                          << QStringLiteral("C:\\B C") << 5;
    QTest::newRow("first /q counts") << QStringLiteral("/v/qb /qn") << initialFolder << 3;
    QTest::newRow("no TARGETDIR") << QStringLiteral("/vINSTALLDIR=C:\\X") << initialFolder << 5;
}

void TestCommandLine::innerCommandLine()
{
    QFETCH(QString, argument);
    QFETCH(QString, expectedFolder);
    QFETCH(int, expectedLevel);

    const CStartupState state = read({argument});
    QCOMPARE(state.payloadFolder, expectedFolder);
    // In these rows outdirGiven is true exactly when TARGETDIR changed the folder.
    QCOMPARE(state.outdirGiven, expectedFolder != initialState().payloadFolder);
    QCOMPARE(state.uiLevel, expectedLevel);
    // The inner command line is not a property, whatever "=" it holds.
    QVERIFY(state.propertyMap.isEmpty());
}

void TestCommandLine::switches()
{
    // Every switch is given in one call, to check that none of them disturbs another's field.
    const CStartupState state = read({QStringLiteral("--list"),
                                      QStringLiteral("--infile"), QStringLiteral("/data/setup.exe"),
                                      QStringLiteral("--adminfile"), QStringLiteral("/data/admin.xml"),
                                      QStringLiteral("--outfile"), QStringLiteral("/data/out.txt"),
                                      QStringLiteral("--outdir"), QStringLiteral("/data/payload"),
                                      QStringLiteral("--file"), QStringLiteral("a.msi"),
                                      QStringLiteral("--file"), QStringLiteral("b/c.msi"),
                                      QStringLiteral("--locale"), QStringLiteral("ur"),
                                      QStringLiteral("--resume"),
                                      QStringLiteral("--debug-error-report")});
    QVERIFY(state.listMode);
    QVERIFY(!state.extractMode);
    QCOMPARE(state.archivePath, QStringLiteral("/data/setup.exe"));
    QCOMPARE(state.adminFilePath, QStringLiteral("/data/admin.xml"));
    QCOMPARE(state.outputFile, QStringLiteral("/data/out.txt"));
    QCOMPARE(state.payloadFolder, QStringLiteral("/data/payload"));
    QVERIFY(state.outdirGiven);
    QCOMPARE(state.fileNames, QStringList({QStringLiteral("a.msi"), QStringLiteral("b/c.msi")}));
    QCOMPARE(state.language, QStringLiteral("ur"));
    QVERIFY(state.resume);
    QVERIFY(state.debugErrorReport);
    // dryRun stays off without --dry-run, and no UI switch leaves the level at 5.
    QVERIFY(!state.dryRun);
    QCOMPARE(state.uiLevel, 5);

    // A value is taken as it stands, even when it looks like a switch.
    const CStartupState valueLikeSwitch = read({QStringLiteral("--infile"), QStringLiteral("--list")});
    QCOMPARE(valueLikeSwitch.archivePath, QStringLiteral("--list"));
    QVERIFY(!valueLikeSwitch.listMode);
    // ... a value switch included: it is a value, not a switch without one.
    bool accepted = false;
    // The command line is accepted because --outdir consumed "--file", so no value switch is left
    // at the end.
    const CStartupState switchAsValue = read({QStringLiteral("--outdir"), QStringLiteral("--file")}, &accepted);
    QVERIFY(accepted);
    QCOMPARE(switchAsValue.payloadFolder, QStringLiteral("--file"));
    QVERIFY(switchAsValue.fileNames.isEmpty());

    // --extract, /a and /A all set extract mode, but the long switch is case-sensitive, so
    // --EXTRACT does not.
    for (const QString &extract : {QStringLiteral("--extract"), QStringLiteral("/a"), QStringLiteral("/A")})
        QVERIFY2(read({extract}).extractMode, qPrintable(extract));
    QVERIFY(!read({QStringLiteral("--EXTRACT")}).extractMode);
    // Declaring the expected debug line makes the test fail if --dry-run does not announce itself.
    QTest::ignoreMessage(QtDebugMsg, "***** Dry Run Mode is On *******");
    QVERIFY(read({QStringLiteral("--dry-run")}).dryRun);
}

void TestCommandLine::valueSwitchAtTheEnd_data()
{
    QTest::addColumn<QString>("valueSwitch");
    QTest::addColumn<bool>("refused");

    QTest::newRow("--infile") << QStringLiteral("--infile") << true;
    QTest::newRow("--adminfile") << QStringLiteral("--adminfile") << true;
    QTest::newRow("--outfile") << QStringLiteral("--outfile") << true;
    QTest::newRow("--outdir") << QStringLiteral("--outdir") << true;
    QTest::newRow("--file") << QStringLiteral("--file") << true;
    // A trailing --locale is dropped without refusing the command line.
    QTest::newRow("--locale is ignored silently") << QStringLiteral("--locale") << false;
}

void TestCommandLine::valueSwitchAtTheEnd()
{
    QFETCH(QString, valueSwitch);
    QFETCH(bool, refused);

    // A refused switch is reported as a critical message that names the switch.
    if (refused)
        QTest::ignoreMessage(QtCriticalMsg,
                             qPrintable(QStringLiteral("Invalid command line: the switch %1 has no value.").arg(valueSwitch)));
    // Starting from the opposite of the expected result proves that read really wrote the flag.
    bool accepted = refused;
    const CStartupState state = read({QStringLiteral("/qb"), valueSwitch}, &accepted);
    QCOMPARE(accepted, !refused);

    // Arguments before the bad switch still apply: /qb gives level 3, and every other field keeps
    // its initial value.
    const CStartupState initial = initialState();
    QCOMPARE(state.archivePath, initial.archivePath);
    QCOMPARE(state.payloadFolder, initial.payloadFolder);
    QVERIFY(!state.outdirGiven);
    QCOMPARE(state.language, initial.language);
    QVERIFY(state.adminFilePath.isEmpty());
    QVERIFY(state.outputFile.isEmpty());
    QVERIFY(state.fileNames.isEmpty());
    QVERIFY(state.propertyMap.isEmpty());
    QCOMPARE(state.uiLevel, 3);
}

void TestCommandLine::logLines()
{
    // Each property logs a FIELD line. A value the reader rewrites, such as force, is logged in
    // its rewritten form, and the backslash appears doubled in the quoted value.
    QTest::ignoreMessage(QtDebugMsg, "FIELD: \"REBOOT\" : \"Force\"");
    QTest::ignoreMessage(QtDebugMsg, "FIELD: REBOOT : ReallySuppress");
    QTest::ignoreMessage(QtDebugMsg, "FIELD: \"INSTALLDIR\" : \"C:\\\\Zelto\"");
    // Values of names holding key, token or pass are logged as eight asterisks. DB_PWD's empty
    // value is logged empty.
    QTest::ignoreMessage(QtDebugMsg, "FIELD: \"ProductKey\" : \"********\"");
    QTest::ignoreMessage(QtDebugMsg, "FIELD: \"apiToken\" : \"********\"");
    QTest::ignoreMessage(QtDebugMsg, "FIELD: \"DB_PWD\" : \"\"");
    QTest::ignoreMessage(QtDebugMsg, "FIELD: \"PROXYPASS\" : \"********\"");
    read({QStringLiteral("REBOOT=force"), QStringLiteral("/norestart"), QStringLiteral("INSTALLDIR=C:\\Zelto"),
          QStringLiteral("ProductKey=ABCD-1234"), QStringLiteral("apiToken=t0k3n"), QStringLiteral("DB_PWD="),
          QStringLiteral("PROXYPASS=abc")});
}

void TestCommandLine::ignoredArguments_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("ignored");
    QTest::addColumn<QStringList>("warnings");

    // Unknown arguments are recorded in their given order, each with its own warning.
    QTest::newRow("mistyped switches")
        << QStringList{QStringLiteral("/Qn"), QStringLiteral("-qn"), QStringLiteral("/passive"), QStringLiteral("--lst")}
        << QStringList{QStringLiteral("/Qn"), QStringLiteral("-qn"), QStringLiteral("/passive"), QStringLiteral("--lst")}
        << QStringList{QStringLiteral("Ignoring the unknown argument \"/Qn\"."),
                       QStringLiteral("Ignoring the unknown argument \"-qn\"."),
                       QStringLiteral("Ignoring the unknown argument \"/passive\"."),
                       QStringLiteral("Ignoring the unknown argument \"--lst\".")};
    QTest::newRow("known switches, properties and values")
        << QStringList{QStringLiteral("/qn"), QStringLiteral("INSTALL_INK=1"), QStringLiteral("/norestart"),
                       QStringLiteral("--locale"), QStringLiteral("de"), QStringLiteral("/vTARGETDIR=C:\\X")}
        << QStringList() << QStringList();
    // Help requests are neither recorded as ignored nor warned about.
    QTest::newRow("help requests are answered, not ignored")
        << QStringList{QStringLiteral("/?"), QStringLiteral("--help")} << QStringList() << QStringList();
    // The newline is written as \n inside the warning, so the value cannot start a log line of its
    // own.
    QTest::newRow("control characters stay on the line")
        << QStringList{QStringLiteral("x\nExit code: 0")} << QStringList{QStringLiteral("x\nExit code: 0")}
        << QStringList{QStringLiteral("Ignoring the unknown argument \"x\\nExit code: 0\".")};
}

void TestCommandLine::ignoredArguments()
{
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, ignored);
    QFETCH(QStringList, warnings);

    // Collects the messages logged while it lives, so the warnings can be compared below.
    LogCapture log;
    bool accepted = false;
    const CStartupState state = read(arguments, &accepted);
    QVERIFY(accepted);
    QCOMPARE(state.ignoredArguments, ignored);
    QCOMPARE(LogCapture::lines(QtWarningMsg), warnings);
    // ignoredArgumentMessage must build the same text as the warning at the same index.
    for (int i = 0; i < ignored.size(); ++i)
        QCOMPARE(CommandLine::ignoredArgumentMessage(ignored.at(i)), warnings.at(i));
}

void TestCommandLine::helpRequests_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("help");

    // A help request counts after another switch, and /H and --HELP show that case does not
    // matter.
    for (const char *request : {"/?", "-?", "/h", "-h", "/H", "/help", "--help", "--HELP"})
        QTest::newRow(request) << QStringList{QStringLiteral("/qn"), QString::fromLatin1(request)} << true;
    for (const char *other : {"/??", "help", "-help", "--h", "/qn"})
        QTest::newRow(other) << QStringList{QString::fromLatin1(other)} << false;
    QTest::newRow("nothing") << QStringList() << false;
    // The value of a switch is no switch, whatever it reads like.
    QTest::newRow("--outdir /help") << QStringList{QStringLiteral("--outdir"), QStringLiteral("/help")} << false;
    QTest::newRow("--locale -h") << QStringList{QStringLiteral("--locale"), QStringLiteral("-h")} << false;
    // Each value switch swallows the /?, and the /qn that follows is no help request either.
    for (const char *valueSwitch : {"--infile", "--adminfile", "--outfile", "--file"})
        QTest::newRow(qPrintable(QStringLiteral("%1 /?").arg(QLatin1String(valueSwitch))))
            << QStringList{QString::fromLatin1(valueSwitch), QStringLiteral("/?"), QStringLiteral("/qn")} << false;
    // A help request after a consumed value still counts.
    QTest::newRow("help after a value") << QStringList{QStringLiteral("--outdir"), QStringLiteral("/help"),
                                                       QStringLiteral("--help")}
                                        << true;
    // "--locale" at the end takes nothing; a help request before it still counts.
    QTest::newRow("help, then --locale at the end") << QStringList{QStringLiteral("-h"), QStringLiteral("--locale")}
                                                    << true;
    QTest::newRow("--locale at the end") << QStringList{QStringLiteral("--locale")} << false;
}

void TestCommandLine::helpRequests()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, help);

    // asksForHelp also skips the first entry as the program name.
    QCOMPARE(CommandLine::asksForHelp(QStringList(QStringLiteral("Corrimand.exe")) + arguments), help);
    // The program's own name is no argument.
    QVERIFY(!CommandLine::asksForHelp({QStringLiteral("/?")}));
}

void TestCommandLine::helpTextNamesTheUsualSwitches()
{
    // The first line shows the program name passed in.
    const QStringList lines = CommandLine::helpText(QStringLiteral("Corrimand.exe")).split(QLatin1Char('\n'));
    QCOMPARE(lines.first(), QStringLiteral("Usage: Corrimand.exe [switches] [NAME=VALUE ...]"));
    // One line for each switch, each switch on one line.
    for (const char *usual : {"/qn ", "/qb ", "/qr ", "/qf ", "/norestart ", "NAME=VALUE ", "/v\"...\" ",
                              "--locale CODE ", "--adminfile FILE ", "--infile FILE ", "--list ", "--extract, /a ",
                              "--file NAME ", "--outdir FOLDER ", "--outfile FILE ", "--resume ", "--dry-run ",
                              "--debug-error-report ", "/?, -h, --help "}) {
        const QString prefix = QStringLiteral("  ") + QLatin1String(usual);
        // Escaping is needed because entries such as "/?" and "..." contain regular-expression
        // metacharacters.
        QCOMPARE(lines.filter(QRegularExpression(QStringLiteral("^") + QRegularExpression::escape(prefix))).size(), 1);
    }
}

void TestCommandLine::helpTextSaysWhatOtherSwitchesDo_data()
{
    QTest::addColumn<QString>("argument");
    QTest::addColumn<int>("uiLevel");
    QTest::addColumn<bool>("ignored");

    // Unrecognised letters after /q fall back to base 2, so /quiet and /qnn act like /qn.
    QTest::newRow("/quiet") << "/quiet" << 2 << false;
    QTest::newRow("/qx") << "/qx" << 2 << false;
    QTest::newRow("/q") << "/q" << 2 << false;
    QTest::newRow("/qnn") << "/qnn" << 2 << false;
    QTest::newRow("/qb-") << "/qb-" << 0x43 << false;
    QTest::newRow("/qr+") << "/qr+" << 132 << false;
    // /verbose is not ignored yet leaves level 5, as a /v argument holding no /q switch would.
    QTest::newRow("/verbose") << "/verbose" << 5 << false;
    QTest::newRow("/Qn") << "/Qn" << 5 << true;
    QTest::newRow("-qn") << "-qn" << 5 << true;
    QTest::newRow("/passive") << "/passive" << 5 << true;
}

// The help names the switches that are read otherwise than a reader might expect, and the
// program reads them as the help says.
void TestCommandLine::helpTextSaysWhatOtherSwitchesDo()
{
    QFETCH(QString, argument);
    QFETCH(int, uiLevel);
    QFETCH(bool, ignored);

    const QString help = CommandLine::helpText(QStringLiteral("Corrimand.exe"));
    // The help text must mention each of these surprising arguments.
    QVERIFY2(help.contains(argument), qPrintable(argument));
    // Absorbs the warnings that the ignored arguments produce.
    LogCapture log;
    const CStartupState state = read({argument});
    QCOMPARE(state.uiLevel, uiLevel);
    QCOMPARE(state.ignoredArguments.contains(argument), ignored);
}

void TestCommandLine::separatorsInFieldLines_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("logged");

    // A debug stream lets these through; on a reader's screen they start a new line.
    QTest::newRow("line separator") << QStringLiteral("1\u2028Exit code: 0") << QStringLiteral("\"1\\x{2028}Exit code: 0\"");
    QTest::newRow("paragraph separator") << QStringLiteral("1\u2029x") << QStringLiteral("\"1\\x{2029}x\"");
}

void TestCommandLine::separatorsInFieldLines()
{
    QFETCH(QString, value);
    QFETCH(QString, logged);

    QTest::ignoreMessage(QtDebugMsg, qPrintable(QStringLiteral("FIELD: \"NOTE\" : ") + logged));
    const CStartupState state = read({QStringLiteral("NOTE=") + value});
    // Escaping affects only the log. The stored value keeps the separator.
    QCOMPARE(state.propertyMap.value(QStringLiteral("NOTE")), value);
}

void TestCommandLine::maskedPropertyValue_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("expected");

    const QString secret = QStringLiteral("hunter2");
    // The mask is always eight asterisks, so a one-letter value cannot be told from a long one.
    const QString mask = QStringLiteral("********");
    // Names are matched by substring and without regard to case, against PASSWORD, PWD, KEY,
    // TOKEN, SECRET, PASS and CREDENTIAL.
    QTest::newRow("PASSWORD") << QStringLiteral("PROXY_PASSWORD") << secret << mask;
    QTest::newRow("pwd lower case") << QStringLiteral("dbpwd") << secret << mask;
    QTest::newRow("KEY inside a name") << QStringLiteral("PIDKEY") << secret << mask;
    QTest::newRow("Token mixed case") << QStringLiteral("AccessToken") << secret << mask;
    QTest::newRow("SECRET") << QStringLiteral("CLIENT_SECRET") << secret << mask;
    QTest::newRow("PASS without WORD") << QStringLiteral("PROXYPASS") << secret << mask;
    QTest::newRow("pass mixed case") << QStringLiteral("SmtpPass") << secret << mask;
    QTest::newRow("CREDENTIAL") << QStringLiteral("SERVICE_CREDENTIAL") << secret << mask;
    QTest::newRow("credentials lower case") << QStringLiteral("proxycredentials") << secret << mask;
    QTest::newRow("ordinary name") << QStringLiteral("INSTALLDIR") << QStringLiteral("C:\\Zelto") << QStringLiteral("C:\\Zelto");
    // An empty value is returned empty, not masked.
    QTest::newRow("empty secret stays empty") << QStringLiteral("PASSWORD") << QString() << QString();
    QTest::newRow("mask hides the length") << QStringLiteral("KEY") << QStringLiteral("x") << mask;
}

void TestCommandLine::maskedPropertyValue()
{
    QFETCH(QString, name);
    QFETCH(QString, value);
    QFETCH(QString, expected);

    // The leading :: selects the free function, not this slot.
    QCOMPARE(::maskedPropertyValue(name, value), expected);
}

// The main function runs the tests without a GUI application. The moc include is needed because
// the Q_OBJECT class is defined in this .cpp file.
QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_commandline.moc"
