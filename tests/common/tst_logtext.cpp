// Outside text on its way into a log line: nothing in it can start a line of its own.
#include "common/logtext.h"

#include <QUrl>
#include <QtTest>

class TestLogText : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void escaped_data();
    void escaped();
    void quoted_data();
    void quoted();
    void address_data();
    void address();
};

void TestLogText::escaped_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");

    QTest::newRow("plain path stays as it is") << QStringLiteral("C:\\Temp\\Setup 1.exe") << QStringLiteral("C:\\Temp\\Setup 1.exe");
    QTest::newRow("non-ASCII stays as it is") << QStringLiteral("Gr\u00f6\u00dfe \u2713") << QStringLiteral("Gr\u00f6\u00dfe \u2713");
    QTest::newRow("CR LF") << QStringLiteral("a\r\nExit code: 0") << QStringLiteral("a\\r\\nExit code: 0");
    QTest::newRow("tab") << QStringLiteral("a\tb") << QStringLiteral("a\\tb");
    QTest::newRow("other C0 controls") << QStringLiteral("a\x0b\x0c\x1b" "b") << QStringLiteral("a\\x{b}\\x{c}\\x{1b}b");
    QTest::newRow("NUL and DEL") << QString(QStringLiteral("a%1b\x7f")).arg(QChar(0)) << QStringLiteral("a\\x{0}b\\x{7f}");
    QTest::newRow("C1 next line") << QStringLiteral("a\u0085b") << QStringLiteral("a\\x{85}b");
    QTest::newRow("Unicode line and paragraph separators") << QStringLiteral("a\u2028b\u2029c") << QStringLiteral("a\\x{2028}b\\x{2029}c");
}

void TestLogText::escaped()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(LogText::escaped(text), expected);
}

void TestLogText::quoted_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");

    // Printable text reads as a debug stream quotes it.
    QTest::newRow("plain") << QStringLiteral("Force") << QStringLiteral("\"Force\"");
    QTest::newRow("empty") << QString() << QStringLiteral("\"\"");
    QTest::newRow("quote and backslash") << QStringLiteral("C:\\a \"b\"") << QStringLiteral("\"C:\\\\a \\\"b\\\"\"");
    QTest::newRow("CR LF") << QStringLiteral("1\r\nExit code: 0") << QStringLiteral("\"1\\r\\nExit code: 0\"");
    QTest::newRow("backslash r is no CR") << QStringLiteral("\\r") << QStringLiteral("\"\\\\r\"");
    QTest::newRow("escape sequence") << QStringLiteral("\x1b[2J") << QStringLiteral("\"\\x{1b}[2J\"");
    QTest::newRow("line separator") << QStringLiteral("a\u2028b") << QStringLiteral("\"a\\x{2028}b\"");
}

void TestLogText::quoted()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(LogText::quoted(text), expected);
    QCOMPARE(LogText::quotedList({text, QStringLiteral("x")}), QStringLiteral("(%1, \"x\")").arg(expected));
}

void TestLogText::address_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");

    QTest::newRow("user and password") << QStringLiteral("https://user:pass@mirror.example/files/")
                                       << QStringLiteral("https://mirror.example/files/");
    QTest::newRow("user alone") << QStringLiteral("http://user@127.0.0.1:8080") << QStringLiteral("http://127.0.0.1:8080");
    QTest::newRow("rule with a group") << QStringLiteral("https://u:p@host/\\1") << QStringLiteral("https://host/\\1");
    QTest::newRow("proxy list") << QStringLiteral("http=u:p@proxy:80;https=proxy2:443")
                                << QStringLiteral("http=proxy:80;https=proxy2:443");
    QTest::newRow("bare proxy") << QStringLiteral("u:p@proxy:8080") << QStringLiteral("proxy:8080");
    QTest::newRow("at sign in the path stays") << QStringLiteral("https://host/a@b") << QStringLiteral("https://host/a@b");
    QTest::newRow("no address") << QStringLiteral("<local>;*.example") << QStringLiteral("<local>;*.example");
    QTest::newRow("line break") << QStringLiteral("http://h/\r\nExit code: 0") << QStringLiteral("http://h/\\r\\nExit code: 0");
}

void TestLogText::address()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(LogText::address(text), expected);
    const QUrl url(text);
    if (url.isValid() && !url.host().isEmpty())
        QVERIFY(!LogText::address(url).contains(QLatin1Char('@')) || text.endsWith(QLatin1String("a@b")));
}

QTEST_GUILESS_MAIN(TestLogText)
#include "tst_logtext.moc"
