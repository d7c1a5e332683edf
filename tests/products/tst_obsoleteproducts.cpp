// The removal of obsolete products and language packs: real packages whose upgrade codes
// are on the obsolete lists, installed into the Windows Installer stand-in and removed on
// a thread of their own, with scripted removal results.
#include "common/qtport.h"
#include "install/obsoleteupgradecodes.h"
#include "platform/msi.h"
#include "products/obsoleteproduct.h"
#include "tests/products/testproduct.h"
#include "tests/support/installerfaults.h"
#include "tests/support/logcapture.h"
#include "tests/support/testfiles.h"
#include "tests/support/testmachine.h"
#include "tests/support/testproductcontext.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QtTest>

#include <memory>

namespace {

// The packages of tests/products/CMakeLists.txt, by the list their upgrade code is on.
struct ObsoletePackage
{
    const char *file;
    const char *productCode;
};

const ObsoletePackage LanguagePackUser = {"obsolete-user.msi", "{A1B2C3D4-0000-4000-8000-000000000001}"};
const ObsoletePackage LanguagePackA1 = {"obsolete-pack-a1.msi", "{A1B2C3D4-0000-4000-8000-000000000002}"};
const ObsoletePackage LanguagePackA2 = {"obsolete-pack-a2.msi", "{A1B2C3D4-0000-4000-8000-000000000003}"};
const ObsoletePackage LanguagePackB = {"obsolete-pack-b.msi", "{A1B2C3D4-0000-4000-8000-000000000004}"};
const ObsoletePackage Product = {"obsolete-product.msi", "{A1B2C3D4-0000-4000-8000-000000000005}"};
// The older software that the suite bundle puts on the list of obsolete products.
const QString ProductUpgradeCode = QStringLiteral("{B0B0B0B0-1111-4222-8333-444455556666}");

bool install(const ObsoletePackage &package)
{
    return MsiInstallProductW(Platform::toUtf16(fixture(QLatin1String(package.file)).toStdWString()).c_str(), u"")
        == UINT(ERROR_SUCCESS);
}

bool isInstalled(const ObsoletePackage &package)
{
    return MsiQueryProductStateW(Platform::toUtf16(QString::fromLatin1(package.productCode).toStdWString()).c_str())
        == INSTALLSTATE_DEFAULT;
}

// Runs the removal as the installation page does: on a thread with its own event loop,
// waited for while this thread keeps processing events.
int removeOnThread(bool dryRun = false)
{
    QtPort::QThreadWithLoop<int> thread([dryRun] { return ObsoleteProduct::uninstallObsoleteProducts(dryRun); });
    thread.start(QThread::InheritPriority);
    QtPort::WaitWithQtEvents wait([&thread] { return thread.isRunning(); });
    wait.Wait();
    thread.wait();
    return thread.result();
}

QString foundLine(const ObsoletePackage &package, const QString &upgradeCode)
{
    return QStringLiteral("Found installed Product Code: %1 from Upgrade Code: %2")
        .arg(QLatin1String(package.productCode), upgradeCode);
}

QString removedLine(const ObsoletePackage &package)
{
    return QStringLiteral("Installed Product Code: %1 successfully uninstalled.").arg(QLatin1String(package.productCode));
}

QStringList removalLines()
{
    QStringList lines;
    for (const QString &line : LogCapture::lines()) {
        if (line.startsWith(QLatin1String("Installed Product Code:")) || line.startsWith(QLatin1String("Could not")))
            lines.append(line);
    }
    return lines;
}

} // namespace

class ObsoleteProductsTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void nothingInstalledLogsTheCheckOnly();
    void removesObsoleteProductsAndLanguagePacks();
    void dryRunFindsAndRemovesNothing();
    void aLanguagePackUserKeepsTheLanguagePacks();
    void removalResults_data();
    void removalResults();

private:
    // QtTest puts its own message handler in place when it starts: capture from init on.
    std::unique_ptr<LogCapture> m_log;
};

void ObsoleteProductsTest::initTestCase()
{
    // As the suite bundle's detection does before the installation.
    if (!s_obsoleteProductCodes.contains(ProductUpgradeCode))
        s_obsoleteProductCodes.append(ProductUpgradeCode);
}

void ObsoleteProductsTest::init()
{
    m_log.reset();
    LogCapture::clear();
    m_log.reset(new LogCapture);
}

void ObsoleteProductsTest::nothingInstalledLogsTheCheckOnly()
{
    TestMachine machine;
    TestProductContext wizard;
    // The page creates the remover as a product of the wizard, then runs the removal.
    ObsoleteProduct remover(QStringLiteral("C:\\Payload"), &wizard);
    QCOMPARE(remover.parent(), &wizard);

    QCOMPARE(removeOnThread(), int(ERROR_SUCCESS));

    const QStringList lines = LogCapture::lines();
    QVERIFY(!lines.isEmpty());
    QCOMPARE(lines.first(), QStringLiteral("Check for and uninstall obsolete product and language packs."));
    QCOMPARE(lines.last(), QStringLiteral("Finished uninstalling obsolete products"));
    // Every code of the three lists is asked for, users first, language packs last.
    const QStringList checked = LogCapture::linesStartingWith(QStringLiteral("Checking Upgrade Code: "));
    QCOMPARE(checked.size(),
             s_obsoleteLanguagePackUserCodes.size() + s_obsoleteProductCodes.size() + s_obsoleteLanguagePackCodes.size());
    QCOMPARE(checked.first(), QStringLiteral("Checking Upgrade Code: ") + s_obsoleteLanguagePackUserCodes.first());
    QCOMPARE(checked.last(), QStringLiteral("Checking Upgrade Code: ") + s_obsoleteLanguagePackCodes.last());
    QVERIFY(LogCapture::linesStartingWith(QStringLiteral("Found installed")).isEmpty());
    QVERIFY(removalLines().isEmpty());
}

void ObsoleteProductsTest::removesObsoleteProductsAndLanguagePacks()
{
    TestMachine machine;
    for (const ObsoletePackage &package : {Product, LanguagePackB, LanguagePackA1, LanguagePackA2})
        QVERIFY2(install(package), package.file);

    QCOMPARE(removeOnThread(), int(ERROR_SUCCESS));

    for (const ObsoletePackage &package : {Product, LanguagePackA1, LanguagePackA2, LanguagePackB})
        QVERIFY2(!isInstalled(package), package.file);
    // Both products of one upgrade code are found; the lists' order decides the removal order.
    const QStringList found = LogCapture::linesStartingWith(QStringLiteral("Found installed"));
    QCOMPARE(found.size(), 4);
    QCOMPARE(found.at(0), foundLine(Product, ProductUpgradeCode));
    QVERIFY(found.contains(foundLine(LanguagePackA1, s_obsoleteLanguagePackCodes.at(0))));
    QVERIFY(found.contains(foundLine(LanguagePackA2, s_obsoleteLanguagePackCodes.at(0))));
    QCOMPARE(found.at(3), foundLine(LanguagePackB, s_obsoleteLanguagePackCodes.at(5)));
    const QStringList removed = removalLines();
    QCOMPARE(removed.size(), 4);
    QCOMPARE(removed.first(), removedLine(Product));
    QCOMPARE(removed.last(), removedLine(LanguagePackB));
    QCOMPARE(LogCapture::lines().last(), QStringLiteral("Finished uninstalling obsolete products"));
}

// A dry run finds the same products and logs what it would remove; every one stays.
void ObsoleteProductsTest::dryRunFindsAndRemovesNothing()
{
    TestMachine machine;
    for (const ObsoletePackage &package : {Product, LanguagePackB})
        QVERIFY2(install(package), package.file);

    QCOMPARE(removeOnThread(true), int(ERROR_SUCCESS));

    for (const ObsoletePackage &package : {Product, LanguagePackB})
        QVERIFY2(isInstalled(package), package.file);
    QCOMPARE(LogCapture::linesStartingWith(QStringLiteral("Found installed")).size(), 2);
    QCOMPARE(removalLines(), QStringList());
    QCOMPARE(LogCapture::linesStartingWith(QStringLiteral("Dry-run true, not uninstalling Product Code: ")),
             (QStringList{QStringLiteral("Dry-run true, not uninstalling Product Code: ") + QLatin1String(Product.productCode),
                          QStringLiteral("Dry-run true, not uninstalling Product Code: ")
                              + QLatin1String(LanguagePackB.productCode)}));
}

void ObsoleteProductsTest::aLanguagePackUserKeepsTheLanguagePacks()
{
    TestMachine machine;
    for (const ObsoletePackage &package : {LanguagePackUser, LanguagePackA1, Product})
        QVERIFY2(install(package), package.file);

    QCOMPARE(removeOnThread(), int(ERROR_SUCCESS));

    QVERIFY(!isInstalled(Product));
    QVERIFY(isInstalled(LanguagePackA1));
    QVERIFY(isInstalled(LanguagePackUser));
    QVERIFY(LogCapture::lines().contains(
        QStringLiteral("found products that use obsolete language packs. We will keep them for now")));
    QCOMPARE(removalLines(), QStringList{removedLine(Product)});
    // The language packs are not even looked for.
    QVERIFY(!LogCapture::lines().contains(QStringLiteral("Checking Upgrade Code: ") + s_obsoleteLanguagePackCodes.first()));
    QVERIFY(!LogCapture::lines().contains(QStringLiteral("Finished uninstalling obsolete products")));
}

void ObsoleteProductsTest::removalResults_data()
{
    QTest::addColumn<int>("scriptedResult");
    QTest::addColumn<bool>("removed");
    QTest::addColumn<int>("expectedResult");
    QTest::addColumn<QString>("line");

    const QString code = QLatin1String(Product.productCode);
    QTest::newRow("restart required") << 3010 << true << 3010
        << QStringLiteral("Installed Product Code: %1 successfully uninstalled; a restart is required to finish. "
                          "Return code: 3010").arg(code);
    QTest::newRow("restart initiated") << 1641 << true << 3010
        << QStringLiteral("Installed Product Code: %1 successfully uninstalled; a restart is required to finish. "
                          "Return code: 1641").arg(code);
    QTest::newRow("failure") << 1603 << false << 0
        << QStringLiteral("Could not uninstall Product Code: %1 Return ErrorCode: 1603").arg(code);
}

// The scripted product goes first; the language pack after it is removed in any case.
void ObsoleteProductsTest::removalResults()
{
    QFETCH(int, scriptedResult);
    QFETCH(bool, removed);
    QFETCH(int, expectedResult);
    QFETCH(QString, line);

    TestMachine machine;
    QVERIFY(install(Product));
    QVERIFY(install(LanguagePackB));
    machine.setFacts(
        InstallerFaults::fact(QLatin1String(Product.productCode), InstallerFaults::ending(scriptedResult, {"remove"})));

    QCOMPARE(removeOnThread(), expectedResult);

    QCOMPARE(isInstalled(Product), !removed);
    QVERIFY(!isInstalled(LanguagePackB));
    QCOMPARE(removalLines(), (QStringList{line, removedLine(LanguagePackB)}));
}

QTEST_MAIN(ObsoleteProductsTest)
#include "tst_obsoleteproducts.moc"
