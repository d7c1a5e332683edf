// One rule for plain names, and the places that hold names to it: the walk's folder calls,
// the language pack table's package names and the logs an error report may carry.
#include "app/languagepacktable.h"
#include "app/reportfiles.h"
#include "platform/plainname.h"
#include "platform/securefolder.h"
#include "products/hwrwrapper.h"
#include "tests/support/testfiles.h"
#include "tests/support/testproductcontext.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>

class PlainNameTest : public QObject
{
    Q_OBJECT

private slots:
    void rule_data();
    void rule();
    void folderCalls_data() { rule_data(); }
    void folderCalls();
    void languagePackTable_data() { rule_data(); }
    void languagePackTable();
    void reportLogs();
};

void PlainNameTest::rule_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("plain");

    QTest::newRow("empty") << QString() << false;
    QTest::newRow(".") << QStringLiteral(".") << false;
    QTest::newRow("..") << QStringLiteral("..") << false;
    QTest::newRow("slash") << QStringLiteral("/") << false;
    QTest::newRow("slash inside") << QStringLiteral("a/b.msi") << false;
    QTest::newRow("backslash") << QStringLiteral("\\") << false;
    QTest::newRow("backslash inside") << QStringLiteral("..\\evil.msi") << false;
    QTest::newRow("NUL") << QStringLiteral("a.txt") + QChar(0) + QStringLiteral(".msi") << false;
    QTest::newRow("tab") << QStringLiteral("a\tb.msi") << false;
    QTest::newRow("new line") << QStringLiteral("a\nb.msi") << false;
    QTest::newRow("escape") << QStringLiteral("a\x1b[2Jb.msi") << false;
    QTest::newRow("unit separator") << QStringLiteral("a\x1f.msi") << false;
    QTest::newRow("delete") << QStringLiteral("a\x7f.msi") << false;
    QTest::newRow("unpaired surrogate") << QStringLiteral("..") + QChar(0xDC2F) << false;
    QTest::newRow("drive") << QStringLiteral("C:evil.msi") << false;
    QTest::newRow("two dots inside") << QStringLiteral("a..b.msi") << true;
    QTest::newRow("three dots") << QStringLiteral("...") << true;
    QTest::newRow("leading dot") << QStringLiteral(".hidden") << true;
    QTest::newRow("ordinary") << QStringLiteral("german_handwriting.msi") << true;
    QTest::newRow("blanks and brackets") << QStringLiteral("portuguese (brazil) handwriting.msi") << true;
    QTest::newRow("colon not after a drive letter") << QStringLiteral(":two.bin") << true;
    QTest::newRow("accented") << QStringLiteral("écriture_manuscrite.msi") << true;
    QTest::newRow("Hebrew") << QStringLiteral("כתב_יד.msi") << true;
    QTest::newRow("non-BMP") << QStringLiteral("pack_") + QString::fromUcs4(U"\U0001F600") + QStringLiteral(".msi")
                             << true;
}

void PlainNameTest::rule()
{
    QFETCH(QString, name);
    QFETCH(bool, plain);
    QCOMPARE(Platform::isPlainName(name), plain);
}

// The folder calls of a walked folder take a plain name and nothing else: a name that is not
// plain makes and removes nothing, wherever it would lead.
void PlainNameTest::folderCalls()
{
    QFETCH(QString, name);
    QFETCH(bool, plain);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("base/a"))));
    QVERIFY(writeTestFile(dir.filePath(QStringLiteral("base/evil.msi")), "kept"));
    Platform::SecureFolder folder;
    QString error;
    QCOMPARE(folder.open(dir.filePath(QStringLiteral("base")), QString(), &error), Platform::SecureFolder::Walk::Opened);

    QCOMPARE(folder.writeNewFile(name, "x", 0, &error), plain);
    if (plain) {
        QVERIFY(folder.entries().contains(name));
        QCOMPARE(folder.entry(name), Platform::SecureFolder::Entry::File);
        QVERIFY2(folder.removeEntry(name, &error), qPrintable(error));
        QVERIFY(!folder.entries().contains(name));
    } else {
        QVERIFY(!error.isEmpty());
        QCOMPARE(folder.entry(name), Platform::SecureFolder::Entry::Missing);
        QVERIFY(!folder.removeEntry(name, &error));
        QVERIFY(!folder.makeFolder(name, &error));
    }
    // Nothing else came or went, wherever the name pointed.
    QStringList entries = folder.entries();
    entries.sort();
    QCOMPARE(entries, (QStringList{QStringLiteral("a"), QStringLiteral("evil.msi")}));
    QFile kept(dir.filePath(QStringLiteral("base/evil.msi")));
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), QByteArray("kept"));
    QVERIFY(QDir(dir.filePath(QStringLiteral("base/a"))).isEmpty());
}

// A package of the language pack table is a file directly in the language packs' folder: the
// table is used when every package name is plain, and refused otherwise.
void PlainNameTest::languagePackTable()
{
    QFETCH(QString, name);
    QFETCH(bool, plain);
    // An empty package names none, which a row may do; a NUL, a lone surrogate and most
    // control characters cannot stand in an XML document at all.
    if (name.isEmpty())
        QSKIP("a row without a package is no package name");
    if (name.contains(QChar(0)) || name.contains(QChar(0xDC2F))
        || std::any_of(name.begin(), name.end(), [](QChar c) {
               return c.unicode() < 0x20 && c != QLatin1Char('\t') && c != QLatin1Char('\n');
           }))
        QSKIP("an XML document cannot carry this name");

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("packs.xml"));
    // Tabs, line ends and DEL go as character references, which an attribute keeps as they are.
    QString escaped;
    for (const QChar c : name.toHtmlEscaped())
        escaped += c.unicode() < 0x20 || c.unicode() == 0x7f ? QStringLiteral("&#%1;").arg(c.unicode()) : QString(c);
    const QByteArray table = "<LanguagePacks URL=\"https://downloads.quorvane.example/a/\">\n  <German Code=\"de\" "
                             "InstallPackage=\""
        + escaped.toUtf8() + "\"/>\n</LanguagePacks>\n";
    QVERIFY(writeTestFile(path, table));

    TestProductContext wizard;
    const QList<CHWRWrapper *> packs = readLanguagePackTable(path, QStringLiteral("C:\\P"), &wizard);
    QCOMPARE(packs.size(), plain ? 1 : 0);
    if (plain)
        QVERIFY(packs.first()->getPackagePath().endsWith(QLatin1Char('/') + name));
    qDeleteAll(packs);
}

// The further logs of an error report are plain names in the session log's folder: a log
// whose name holds a control character is passed over, one with "..", "." and blanks inside
// its name is carried.
void PlainNameTest::reportLogs()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString session = dir.filePath(QStringLiteral("Corrimand_1.0.log"));
    QVERIFY(writeTestFile(session, "session"));
    const QString carried = dir.filePath(QStringLiteral("Corrimand_1.0_VSTO.log..old"));
    const QString passedOver = dir.filePath(QStringLiteral("Corrimand_1.0_VSTO.log\x1b[2J"));
    QVERIFY(writeTestFile(carried, "a"));
    QVERIFY(writeTestFile(passedOver, "b"));

    const QStringList logs = ReportFiles::furtherLogs(session);
    QCOMPARE(logs, QStringList{QDir::toNativeSeparators(carried)});
}

QTEST_GUILESS_MAIN(PlainNameTest)
#include "tst_plainname.moc"
