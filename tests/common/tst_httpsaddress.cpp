// Only an absolute https address with a host qualifies to receive data or be offered.
#include "common/httpsaddress.h"

#include <QtTest>

class TestHttpsAddress : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void isAbsoluteHttps_data();
    void isAbsoluteHttps();
};

void TestHttpsAddress::isAbsoluteHttps_data()
{
    QTest::addColumn<QUrl>("url");
    QTest::addColumn<bool>("qualifies");

    QTest::newRow("https") << QUrl(QStringLiteral("https://reports.quorvane.example/upload")) << true;
    QTest::newRow("https with port and query")
        << QUrl(QStringLiteral("https://127.0.0.1:8443/upload?id=1")) << true;
    QTest::newRow("scheme in upper case") << QUrl(QStringLiteral("HTTPS://reports.quorvane.example/")) << true;
    QTest::newRow("http") << QUrl(QStringLiteral("http://reports.quorvane.example/upload")) << false;
    QTest::newRow("file") << QUrl(QStringLiteral("file:///C:/upload")) << false;
    QTest::newRow("program") << QUrl(QStringLiteral("javascript:alert(1)")) << false;
    QTest::newRow("no host") << QUrl(QStringLiteral("https:///upload")) << false;
    QTest::newRow("relative") << QUrl(QStringLiteral("/upload")) << false;
    QTest::newRow("relative to the scheme") << QUrl(QStringLiteral("//reports.quorvane.example/upload")) << false;
    QTest::newRow("empty") << QUrl() << false;
    QTest::newRow("invalid") << QUrl(QStringLiteral("https://reports quorvane/"), QUrl::StrictMode) << false;
}

void TestHttpsAddress::isAbsoluteHttps()
{
    QFETCH(QUrl, url);
    QFETCH(bool, qualifies);
    QCOMPARE(HttpsAddress::isAbsoluteHttps(url), qualifies);
}

QTEST_GUILESS_MAIN(TestHttpsAddress)
#include "tst_httpsaddress.moc"
