// The UI language: the language table of the resources, the choice of a code for a
// locale, and the translations built into the program.
#include "app/languagetable.h"
#include "app/uilanguage.h"

#include <QApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QWidget>
#include <QtTest>

#include <cstdio>

namespace {

// The argument that makes main run as a child that only prints the code chosen for its system
// locale.
const char PrintSystemLanguage[] = "--print-system-language";

// Source text of the restart question in the "CCorrimand" context; with no translation loaded,
// lookups return it unchanged.
const QString restartQuestion = QStringLiteral(
    "Your changes will take effect after you restart your computer. Do you want to restart now?");

// Qt translation files answer "RTL" for this key when the language is written right to left; with
// none loaded, the key itself comes back.
QString translatedLayoutDirection()
{
    return QCoreApplication::translate("QGuiApplication", "QT_LAYOUT_DIRECTION");
}

} // namespace

class TestLanguage : public QObject
{
    Q_OBJECT

private:
    // Writes into the temporary folder; returns an empty path if the file cannot be opened.
    QString writeFile(const QString &name, const QByteArray &contents)
    {
        const QString path = m_dir.filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return QString();
        file.write(contents);
        return path;
    }

    // One temporary folder for all tests of the object, removed with it; tests that reuse a file
    // name overwrite the file.
    QTemporaryDir m_dir;

private slots:
    // Runs after each test function and undoes the layout direction the translation tests change
    // for the whole application.
    void cleanup()
    {
        QGuiApplication::setLayoutDirection(Qt::LeftToRight);
    }

    void tableFromResources()
    {
        LanguageTable table;
        QVERIFY(table.load(QStringLiteral(":/res/languages.xml")));
        // The codes in the file's order, which find relies on when two codes are equally good.
        const QStringList expected{
            "ar", "pt_BR", "zh_CN", "zh_TW", "cs", "da", "nl", "et", "fi", "fr", "de",
            "el", "he", "hu", "it", "ja", "ko", "lv", "lt", "ms", "nb", "pl",
            "ro", "ru", "sk", "es", "sv", "tr", "uk", "en_GB", "en_US"};
        QCOMPARE(table.codes(), expected);
    }

    void find_data()
    {
        QTest::addColumn<QString>("localeName");
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("matched");

        // An exact code wins; otherwise a code of the same language, the part before the last
        // separator, and among several the shortest, the earlier one on a tie. en_AU gives en_GB
        // because it precedes en_US; sr_Latn_RS is cut to sr_Latn, which matches nothing, so the
        // default en_US comes back unmatched.
        QTest::newRow("pt_PT: only code of the language") << "pt_PT" << "pt_BR" << true;
        QTest::newRow("en_AU: first of equally short") << "en_AU" << "en_GB" << true;
        QTest::newRow("en_US: exact") << "en_US" << "en_US" << true;
        QTest::newRow("zh_HK") << "zh_HK" << "zh_CN" << true;
        QTest::newRow("zh_TW: exact before language") << "zh_TW" << "zh_TW" << true;
        QTest::newRow("nb_NO") << "nb_NO" << "nb" << true;
        QTest::newRow("fr_CA") << "fr_CA" << "fr" << true;
        QTest::newRow("de_AT") << "de_AT" << "de" << true;
        QTest::newRow("language only") << "he" << "he" << true;
        QTest::newRow("ca_ES: unknown language") << "ca_ES" << "en_US" << false;
        QTest::newRow("ur: unknown language") << "ur" << "en_US" << false;
        QTest::newRow("cut at the last separator") << "sr_Latn_RS" << "en_US" << false;
        QTest::newRow("case-sensitive") << "DE_AT" << "en_US" << false;
    }

    void find()
    {
        QFETCH(QString, localeName);
        QFETCH(QString, code);
        QFETCH(bool, matched);

        LanguageTable table;
        QVERIFY(table.load(QStringLiteral(":/res/languages.xml")));
        QCOMPARE(table.find(localeName), code);
        QCOMPARE(table.matched(), matched);
    }

    void findWithoutDefault()
    {
        const QString path = writeFile(QStringLiteral("two.xml"),
                                       "<LanguagePacks><A Code=\"de\"/><B Code=\"fr\"/></LanguagePacks>");
        // With an empty default, an unmatched name gives back its own part before the separator:
        // "xx_YY" gives "xx".
        LanguageTable table(QLatin1Char('_'), QString());
        QVERIFY(table.load(path));
        QCOMPARE(table.find(QStringLiteral("xx_YY")), QStringLiteral("xx"));
        QVERIFY(!table.matched());
    }

    void emptyTableFindsNothing()
    {
        LanguageTable table;
        QVERIFY(!table.load(m_dir.filePath(QStringLiteral("missing.xml"))));
        // An empty table gives an empty string, not en_US.
        QCOMPARE(table.find(QStringLiteral("de_DE")), QString());
    }

    // Rows with parserError log a "Parser error" debug line; a well-formed file with another
    // document element is refused without one.
    void loadRefusesOtherFiles_data()
    {
        QTest::addColumn<QByteArray>("contents");
        QTest::addColumn<bool>("parserError");

        QTest::newRow("not XML") << QByteArray("Code=de\n") << true;
        QTest::newRow("unclosed") << QByteArray("<LanguagePacks><German Code=\"de\"/>") << true;
        QTest::newRow("other document element")
            << QByteArray("<Languages><German Code=\"de\"/></Languages>") << false;
        // Deep enough to overflow the stack of a parser that recurses per level.
        QTest::newRow("100,000 levels")
            << "<LanguagePacks>" + QByteArray("<n>").repeated(100000) + QByteArray("</n>").repeated(100000)
                   + "</LanguagePacks>"
            << true;
        // Builds a0="v" through a999="v" on one element.
        QByteArray attributes;
        for (int i = 0; i < 1000; ++i)
            attributes += " a" + QByteArray::number(i) + "=\"v\"";
        QTest::newRow("1,000 attributes") << "<LanguagePacks><German Code=\"de\"" + attributes + "/></LanguagePacks>"
                                          << true;
    }

    void loadRefusesOtherFiles()
    {
        QFETCH(QByteArray, contents);
        QFETCH(bool, parserError);

        const QString path = writeFile(QStringLiteral("refused.xml"), contents);
        if (parserError)
            QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QStringLiteral(
                                                 "^Parser error at line \\d+, column \\d+:\n.+")));
        LanguageTable table;
        QVERIFY(!table.load(path));
        // A refused file leaves no codes, even from the part read before the error.
        QVERIFY(table.codes().isEmpty());
    }

    void everyChildTakesAPlace()
    {
        const QString path = writeFile(
            QStringLiteral("children.xml"),
            "<LanguagePacks><A Code=\"de\"/><!-- note --><B/><C Code=\"fr\"/></LanguagePacks>");
        LanguageTable table;
        QVERIFY(table.load(path));
        // Each child node takes a place in order: the comment and the element without Code give
        // empty codes.
        QCOMPARE(table.codes(), (QStringList{"de", QString(), QString(), "fr"}));
    }

    void languageFromLocaleName_data()
    {
        QTest::addColumn<QString>("localeName");
        QTest::addColumn<QString>("code");

        // "C" gives en_CA, the language of the source texts; no_NO maps to Bokmål, nb.
        QTest::newRow("C: source texts") << "C" << "en_CA";
        QTest::newRow("no_NO is Bokmal") << "no_NO" << "nb";
        QTest::newRow("pt_PT") << "pt_PT" << "pt_BR";
        QTest::newRow("en_AU") << "en_AU" << "en_GB";
        QTest::newRow("zh_HK") << "zh_HK" << "zh_CN";
        QTest::newRow("fr_CA") << "fr_CA" << "fr";
        QTest::newRow("ca_ES") << "ca_ES" << "en_US";
    }

    void languageFromLocaleName()
    {
        QFETCH(QString, localeName);
        QFETCH(QString, code);

        // Preset so the comparison shows the result was overwritten.
        QString result = QStringLiteral("unchanged");
        // Each name other than "C" logs the chosen code as a debug line.
        if (localeName != QLatin1String("C"))
            QTest::ignoreMessage(QtDebugMsg, qPrintable(QStringLiteral("system locale: ") + code));
        QVERIFY(::languageFromLocaleName(localeName, result));
        QCOMPARE(result, code);
    }

    void languageFromSystemLocale_data()
    {
        QTest::addColumn<QString>("environmentLocale");
        QTest::addColumn<QString>("code");

        QTest::newRow("pt_PT") << "pt_PT.UTF-8" << "pt_BR";
        QTest::newRow("de_AT") << "de_AT.UTF-8" << "de";
        QTest::newRow("C") << "C" << "en_CA";
    }

    void languageFromSystemLocale()
    {
        QFETCH(QString, environmentLocale);
        QFETCH(QString, code);

        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // LC_ALL and LANG are both set, so the child sees this locale whatever the parent's
        // environment holds.
        environment.insert(QStringLiteral("LC_ALL"), environmentLocale);
        environment.insert(QStringLiteral("LANG"), environmentLocale);
        QProcess process;
        process.setProcessEnvironment(environment);
        process.start(QCoreApplication::applicationFilePath(),
                      {QString::fromLatin1(PrintSystemLanguage)});
        QVERIFY(process.waitForFinished(30000));
        QCOMPARE(process.exitCode(), 0);
        // The child prints the code through main's child branch.
        QCOMPARE(QString::fromUtf8(process.readAllStandardOutput()).trimmed(), code);
    }

    void translations_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("installed");
        QTest::addColumn<QString>("question");
        QTest::addColumn<Qt::LayoutDirection>("direction");

        // Only de and he have translation files. ur has none, yet its layout is right to left, so
        // the direction does not come from the translation's QT_LAYOUT_DIRECTION, which is RTL
        // only for he.
        QTest::newRow("German") << "de" << true
                                << QString::fromUtf8("Ihre Änderungen werden wirksam, nachdem Sie den "
                                                     "Computer neu gestartet haben. Möchten Sie "
                                                     "jetzt neu starten?")
                                << Qt::LeftToRight;
        QTest::newRow("Hebrew") << "he" << true
                                << QString::fromUtf8("השינויים ייכנסו לתוקף לאחר הפעלה מחדש של "
                                                     "המחשב. להפעיל מחדש עכשיו?")
                                << Qt::RightToLeft;
        QTest::newRow("no translation") << "fr" << false << restartQuestion << Qt::LeftToRight;
        QTest::newRow("en_CA") << "en_CA" << false << restartQuestion << Qt::LeftToRight;
        QTest::newRow("ur") << "ur" << false << restartQuestion << Qt::RightToLeft;
    }

    void translations()
    {
        QFETCH(QString, code);
        QFETCH(bool, installed);
        QFETCH(QString, question);
        QFETCH(Qt::LayoutDirection, direction);

        QCOMPARE(QFile::exists(UiLanguage::translationPath(code)), installed);
        {
            // The language's translation is in force only while this object exists.
            UiLanguage language(code);
            QCOMPARE(language.isTranslationInstalled(), installed);
            QCOMPARE(QCoreApplication::translate("CCorrimand", qPrintable(restartQuestion)), question);
            QCOMPARE(translatedLayoutDirection() == QLatin1String("RTL"),
                     code == QLatin1String("he"));
            QCOMPARE(QGuiApplication::layoutDirection(), direction);
            // A new widget takes the application's layout direction.
            QWidget widget;
            QCOMPARE(widget.layoutDirection(), direction);
        }
        // Gone with the object.
        QCOMPARE(QCoreApplication::translate("CCorrimand", qPrintable(restartQuestion)),
                 restartQuestion);
        QCOMPARE(translatedLayoutDirection(), QStringLiteral("QT_LAYOUT_DIRECTION"));
    }
};

// A main of its own, instead of QTEST_MAIN, so that the same program can run as the child for one
// locale.
int main(int argc, char *argv[])
{
    // The system locale is read once per process, so each locale is tried in a child.
    if (argc == 2 && qstrcmp(argv[1], PrintSystemLanguage) == 0) {
        QCoreApplication application(argc, argv);
        QString code;
        // Exit code 1 when no code is found, which the parent's check of a zero exit code turns
        // into a failure.
        if (!languageFromSystemLocale(code))
            return 1;
        std::printf("%s\n", qPrintable(code));
        return 0;
    }

    // QApplication rather than QCoreApplication, since the translation tests create widgets.
    QApplication application(argc, argv);
    TestLanguage test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_language.moc"
