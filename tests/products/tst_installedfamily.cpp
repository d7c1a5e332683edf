// The questions a product asks about the installed members of its family, answered from
// the installed-version map and the package's own product code and version alone.
#include "products/installedfamily.h"

#include <QtTest>

using zeltolib::utils::CVersion;
using zeltolib::utils::CVersionRange;

namespace {

// Table-driven checks of the InstalledFamily queries. Each row lists installed members as
// "version=product code" strings, and installedMap turns them into an InstalledVersionMap. The
// result of each query is then compared with the row's expected answer. Only two product codes
// appear, so every row sets this package's code against a single other one.
const QString ThisCode = QStringLiteral("{6E1B2C4A-8F3D-4B9E-A1C7-2D5F0E9B3A61}");
const QString OtherCode = QStringLiteral("{3C8E5B21-7D4A-4E9F-B6A2-9F1D0C7E4B58}");

// Every version in the rows, installed or package, goes through this one conversion, so both sides
// of each comparison are built the same way.
CVersion version(const QString &text)
{
    return CVersion(text.toStdWString());
}

// "version=product code" per installed member.
InstalledVersionMap installedMap(const QStringList &members)
{
    InstalledVersionMap map;
    for (const QString &member : members)
        map.insert(version(member.section(QLatin1Char('='), 0, 0)), member.section(QLatin1Char('='), 1));
    return map;
}

// Builds the text that installedMap splits at the first '='.
QString member(const QString &versionText, const QString &productCode)
{
    return versionText + QLatin1Char('=') + productCode;
}

} // namespace

class InstalledFamilyTest : public QObject
{
    Q_OBJECT

private slots:
    void questions_data();
    void questions();
    void versionInRange_data();
    void versionInRange();
    void lowestVersionProductCode_data();
    void lowestVersionProductCode();
};

void InstalledFamilyTest::questions_data()
{
    QTest::addColumn<QStringList>("installed");
    QTest::addColumn<QString>("productCode");
    QTest::addColumn<QString>("packageVersion");
    // The four bool columns are the expected answers of the four queries called in questions(), in
    // the same order.
    QTest::addColumn<bool>("newer");
    QTest::addColumn<bool>("olderSameProduct");
    QTest::addColumn<bool>("upgradable");
    QTest::addColumn<bool>("thisPackage");

    // With an empty map, every query answers false, including thisPackage for a package that has a
    // product code.
    QTest::newRow("nothing installed") << QStringList() << ThisCode << "2.0.0.0" << false << false << false << false;
    QTest::newRow("this package installed")
        << QStringList{member("2.0.0.0", ThisCode)} << ThisCode << "2.0.0.0" << false << false << false << true;
    QTest::newRow("newer member of another code")
        << QStringList{member("3.0.0.0", OtherCode)} << ThisCode << "2.0.0.0" << true << false << true << false;
    // A newer member with this package's own code makes it newer, but not upgradable: the rows
    // expect upgradable only when a member has another code.
    QTest::newRow("newer version of the same code")
        << QStringList{member("3.0.0.0", ThisCode)} << ThisCode << "2.0.0.0" << true << false << false << false;
    QTest::newRow("older version of the same code")
        << QStringList{member("1.0.0.0", ThisCode)} << ThisCode << "2.0.0.0" << false << true << false << false;
    QTest::newRow("older member of another code")
        << QStringList{member("1.0.0.0", OtherCode)} << ThisCode << "2.0.0.0" << false << false << true << false;
    // Newer means above the package's version: an equal one is not found by the upper bound.
    QTest::newRow("same version, another code")
        << QStringList{member("2.0.0.0", OtherCode)} << ThisCode << "2.0.0.0" << false << false << true << false;
    // Although a newer member of another code is installed, upgradable is expected false here,
    // because an older member with this package's code is present as well.
    QTest::newRow("older of the same code and newer of another")
        << QStringList{member("1.0.0.0", ThisCode), member("3.0.0.0", OtherCode)} << ThisCode << "2.0.0.0" << true
        << true << false << false;
    QTest::newRow("the fourth number is compared before the third")
        << QStringList{member("2.0.0.1", OtherCode)} << ThisCode << "2.0.5.0" << true << false << true << false;
    // A package without a product code: the missing member at its version counts as an
    // empty product code, so the package counts as installed.
    QTest::newRow("empty product code, nothing at its version")
        << QStringList{member("1.0.0.0", OtherCode)} << QString() << "2.0.0.0" << false << false << true << true;
    // With an empty code and an empty map, thisPackage is still true, while upgradable is false
    // because there is nothing to upgrade.
    QTest::newRow("empty product code, nothing installed")
        << QStringList() << QString() << "2.0.0.0" << false << false << false << true;
}

void InstalledFamilyTest::questions()
{
    QFETCH(QStringList, installed);
    QFETCH(QString, productCode);
    QFETCH(QString, packageVersion);
    QFETCH(bool, newer);
    QFETCH(bool, olderSameProduct);
    QFETCH(bool, upgradable);
    QFETCH(bool, thisPackage);

    const InstalledVersionMap map = installedMap(installed);
    const CVersion package = version(packageVersion);
    // All four queries get the same map and package version, so one row checks their answers
    // against each other.
    QCOMPARE(InstalledFamily::isNewerVersionInstalled(map, package), newer);
    QCOMPARE(InstalledFamily::isOlderSameProductInstalled(map, productCode, package), olderSameProduct);
    QCOMPARE(InstalledFamily::isUpgradable(map, productCode), upgradable);
    QCOMPARE(InstalledFamily::isThisPackageInstalled(map, productCode, package), thisPackage);
}

void InstalledFamilyTest::versionInRange_data()
{
    QTest::addColumn<QStringList>("installed");
    QTest::addColumn<QString>("low");
    QTest::addColumn<QString>("high");
    QTest::addColumn<bool>("inRange");

    const QStringList family{member("1.0.0.0", OtherCode), member("2.0.0.0", ThisCode)};
    QTest::newRow("nothing installed") << QStringList() << "0.0.0.0" << "9.0.0.0" << false;
    QTest::newRow("lower end included") << family << "2.0.0.0" << "9.0.0.0" << true;
    QTest::newRow("upper end included") << family << "0.5.0.0" << "1.0.0.0" << true;
    QTest::newRow("ends given the other way round") << family << "9.0.0.0" << "2.0.0.0" << true;
    QTest::newRow("between the members") << family << "1.0.0.1" << "1.9.0.0" << false;
    QTest::newRow("above every member") << family << "2.0.0.1" << "9.0.0.0" << false;
}

void InstalledFamilyTest::versionInRange()
{
    QFETCH(QStringList, installed);
    QFETCH(QString, low);
    QFETCH(QString, high);
    QFETCH(bool, inRange);

    QCOMPARE(InstalledFamily::hasVersionInRange(installedMap(installed), CVersionRange(version(low), version(high))),
             inRange);
}

void InstalledFamilyTest::lowestVersionProductCode_data()
{
    QTest::addColumn<QStringList>("installed");
    QTest::addColumn<QString>("productCode");

    // An empty map is expected to give a null QString.
    QTest::newRow("nothing installed") << QStringList() << QString();
    QTest::newRow("one member") << QStringList{member("2.0.0.0", ThisCode)} << ThisCode;
    QTest::newRow("the lowest of two, inserted last")
        << QStringList{member("2.0.0.0", ThisCode), member("1.0.0.0", OtherCode)} << OtherCode;
}

void InstalledFamilyTest::lowestVersionProductCode()
{
    QFETCH(QStringList, installed);
    QFETCH(QString, productCode);

    QCOMPARE(InstalledFamily::lowestVersionProductCode(installedMap(installed)), productCode);
}

QTEST_GUILESS_MAIN(InstalledFamilyTest)
#include "tst_installedfamily.moc"
