// The help links of the installation page: six texts for English systems, none otherwise,
// whatever language the run itself uses; the page shows them in turn.
#include "app/corrimand.h"
#include "tests/support/testmachine.h"
#include "wizard/helplinks.h"
#include "wizard/productpage.h"

#include <QApplication>
#include <QProcess>
#include <QtTest>

#include <cstdio>

namespace {

// Flag that switches main into child mode. In that mode it prints the help link count for the
// system locale and exits without running the tests. systemLanguageDecides passes it to a fresh
// copy of this same executable.
const char PrintHelpLinkCount[] = "--print-help-link-count";

// Every help link carries this same title and only the subtitles differ, so the checks below
// expect it six times.
const QString Title = QStringLiteral("While you're waiting...");

// Order matters here. List comparisons check it, and the rotation test expects the page to show
// entry step % 6 on each tick.
QStringList expectedSubTitles()
{
    return {
        QStringLiteral("Learn about our maintenance plan:<br/><a href='https://www.quorvane.example/advantage'>"
                       "www.quorvane.example/advantage</a>"),
        QStringLiteral("Learn about Zelto Plumet software:<br/><a href='https://www.quorvane.example/plumet'>"
                       "www.quorvane.example/plumet</a>"),
        QStringLiteral("Learn about Skellen:<br/><a href='https://skellen.quorvane.example/'>"
                       "skellen.quorvane.example/</a>"),
        QStringLiteral("For techs by techs, Zelto Ravelcast on-demand technical videos:<br/>"
                       "<a href='https://ravelcast.quorvane.example/'>ravelcast.quorvane.example/</a>"),
        QStringLiteral("Get technical information about your Zelto products:<br/>"
                       "<a href='https://www.quorvane.example/support'>www.quorvane.example/support</a>"),
        QStringLiteral("Solve common issues for your Zelto products:<br/>"
                       "<a href='https://support.quorvane.example/knowledgebase'>"
                       "support.quorvane.example/knowledgebase</a>"),
    };
}

// The count of help links a fresh page gets from the system locale, with English chosen for the run.
int helpLinkCountOfThisSystem()
{
    // The child branch of main never runs initTestCase, so it builds its own TestMachine before
    // the wizard.
    TestMachine machine;
    // The run language is English, so a count of 0 can only come from the system locale.
    CCorrimand wizard(QString(), QDir::temp(), QStringLiteral("en_US"), 5, false, false, false);
    CProductPage page(&wizard);
    // No lookup is passed, so the default lookup of the system locale decides what the page gets.
    HelpLinks::addToPage(&page);
    // If the title and subtitle counts differ, the result is -1, which matches neither 0 nor 6 in
    // the parent's comparison.
    return page.titleList().size() == page.subTitleList().size() ? page.titleList().size() : -1;
}

} // namespace

class TestHelpLinks : public QObject
{
    Q_OBJECT

private slots:
    // One TestMachine lives for the whole run, and cleanupTestCase releases it after the last
    // slot.
    void initTestCase() { m_machine = std::make_unique<TestMachine>(); }
    void cleanupTestCase() { m_machine.reset(); }

    // English codes with any country are offered. "En_US" shows that the match respects case, and
    // an empty code gets nothing.
    void links_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("offered");
        QTest::newRow("en_US") << "en_US" << true;
        QTest::newRow("en_GB") << "en_GB" << true;
        QTest::newRow("en_CA") << "en_CA" << true;
        QTest::newRow("de") << "de" << false;
        QTest::newRow("fr") << "fr" << false;
        QTest::newRow("En_US") << "En_US" << false;
        QTest::newRow("empty") << "" << false;
    }

    void links()
    {
        QFETCH(QString, code);
        QFETCH(bool, offered);
        // Titles are expected as six copies of Title, or as nothing.
        QCOMPARE(HelpLinks::subTitles(code), offered ? expectedSubTitles() : QStringList());
        QCOMPARE(HelpLinks::titles(code), offered ? QStringList(QVector<QString>(6, Title).toList()) : QStringList());

        CCorrimand wizard(QString(), QDir::temp(), QStringLiteral("en_US"), 5, false, false, false);
        CProductPage page(&wizard);
        // The injected lookup reports the row's code and success, so the page follows the row
        // rather than the machine's locale.
        HelpLinks::addToPage(&page, [code](QString &found) {
            found = code;
            return true;
        });
        QCOMPARE(page.subTitleList(), offered ? expectedSubTitles() : QStringList());
        QCOMPARE(page.titleList().size(), offered ? 6 : 0);
    }

    // The lookup writes an English code but reports failure, so the page must go by the return
    // value and add nothing.
    void failedLookupAddsNothing()
    {
        CCorrimand wizard(QString(), QDir::temp(), QStringLiteral("en_US"), 5, false, false, false);
        CProductPage page(&wizard);
        HelpLinks::addToPage(&page, [](QString &found) {
            found = QStringLiteral("en_US");
            return false;
        });
        QVERIFY(page.titleList().isEmpty());
        QVERIFY(page.subTitleList().isEmpty());
    }

    // The system locale is read once per process, so each system is tried in a child.
    void systemLanguageDecides_data()
    {
        QTest::addColumn<QString>("environmentLocale");
        QTest::addColumn<int>("count");
        QTest::newRow("German system") << "de_DE.UTF-8" << 0;
        QTest::newRow("British system") << "en_GB.UTF-8" << 6;
    }

    void systemLanguageDecides()
    {
        QFETCH(QString, environmentLocale);
        QFETCH(int, count);
        // Starts from the parent's environment and overrides only these variables. LC_ALL takes
        // precedence over the other locale categories, and the offscreen platform lets the child's
        // QApplication start without a display.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("LC_ALL"), environmentLocale);
        environment.insert(QStringLiteral("LANG"), environmentLocale);
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        QProcess process;
        process.setProcessEnvironment(environment);
        // Runs this same test binary with the flag, so its main takes the child branch and prints
        // one number.
        process.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(PrintHelpLinkCount)});
        // Waits up to 30 seconds, so a child that hangs fails the row instead of blocking the run.
        QVERIFY(process.waitForFinished(30000));
        QCOMPARE(process.exitCode(), 0);
        QCOMPARE(QString::fromUtf8(process.readAllStandardOutput()).trimmed(), QString::number(count));
    }

    // The en_CA lookup yields all six links. Eight ticks walk entries 0 to 5 and then 0 and 1
    // again, which shows the wrap at step 6.
    void rotationWalksTheSixAndWraps()
    {
        CCorrimand wizard(QString(), QDir::temp(), QStringLiteral("en_US"), 5, false, false, false);
        auto *page = new CProductPage(&wizard);
        HelpLinks::addToPage(page, [](QString &found) {
            found = QStringLiteral("en_CA");
            return true;
        });
        wizard.setPage(CProductPage::InstallerPageId, page);
        page->initializePage();
        QVERIFY(page->isRotating());
        const QStringList expected = expectedSubTitles();
        for (int step = 0; step < 8; ++step) {
            page->onTimerTimeout();
            QCOMPARE(page->title(), Title);
            QCOMPARE(page->subTitle(), expected.at(step % 6));
        }
    }

private:
    std::unique_ptr<TestMachine> m_machine;
};

int main(int argc, char *argv[])
{
    // Exactly one argument equal to the flag selects child mode. Any other command line goes to
    // QtTest, which parses its own options.
    if (argc == 2 && qstrcmp(argv[1], PrintHelpLinkCount) == 0) {
        QApplication application(argc, argv);
        std::printf("%d\n", helpLinkCountOfThisSystem());
        return 0;
    }
    QApplication application(argc, argv);
    TestHelpLinks test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_helplinks.moc"
