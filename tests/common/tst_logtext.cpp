// Outside text on its way into a log line: nothing in it can start a line of its own.
#include "common/logtext.h"

#include <QtTest>

class TestLogText : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void escaped_data();
    void escaped();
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

QTEST_GUILESS_MAIN(TestLogText)
#include "tst_logtext.moc"
