// The screen-capture codec and the content products: the codec follows the lesson-authoring
// product's selection but leaves an installed codec alone; content selects the
// lesson-authoring product and keeps its installed state; content packages get only the
// installer's marker property.
#include "common/preferences.h"
#include "platform/windowspath.h"
#include "products/gallerywrapper.h"
#include "products/plumetwrapper.h"
#include "products/tsccwrapper.h"
#include "products/zhqwrapper.h"
#include "tests/products/kindstestkit.h"
#include "tests/products/testproduct.h"
#include "tests/support/installedproductseed.h"
#include "tests/support/msifixture.h"
#include "tests/support/testmachine.h"

#include <QtTest>

using namespace KindsTest;

namespace {

// Source is the wizard's source folder; the two package paths below join the machine's drive
// folder, the Source folder name and each product's package path checked in identities(), so a
// fixture copied there is found by detect(), as the isAvailable checks confirm.
const QString Source = QStringLiteral("C:\\Source");
const QString CodecPackage = QStringLiteral("drive/Source/support/tscc/tscc.msi");
const QString GalleryPackage = QStringLiteral("drive/Source/Zelto ZXW/zeltobruvo.msi");

// "none", "older", "same" or "newer" than the test package of that family (version in
// the middle of both seeds).
bool installFamilyMember(const QString &which, const QString &package, const QString &upgradeCode,
                         const QString &older, const QString &newer)
{
    // A product code of its own, so a seeded "older" or "newer" entry shares only the upgrade code
    // with the test package, while "same" installs the real fixture and so its own product code.
    const QString otherCode = QStringLiteral("{0000BBBB-1111-4222-8333-000000000001}");
    if (which == QLatin1String("older"))
        return InstalledProductSeed::add(otherCode, upgradeCode, older);
    if (which == QLatin1String("newer"))
        return InstalledProductSeed::add(otherCode, upgradeCode, newer);
    if (which == QLatin1String("same"))
        return MsiFixture::install(fixture(package));
    // "none", and any other text, leaves the machine untouched and reports success, so the
    // caller's QVERIFY passes.
    return true;
}

} // namespace

class ContentTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void identities();
    void codecFollowsPlumet_data();
    void codecFollowsPlumet();
    void contentPullsPlumet();
    void contentWithoutPlumet();
    void installedContentIgnoresRequests_data();
    void installedContentIgnoresRequests();
    void contentProperties();
};

void ContentTest::initTestCase()
{
    // initTestCase runs once before the first test function, so every test below starts with the
    // default preferences in place.
    Preference::InstallDefaultPreferences();
}

void ContentTest::identities()
{
    TestMachine machine;
    WindowContext wizard;
    TSCCWrapper codec(Source, &wizard);
    QCOMPARE(codec.getId(), QStringLiteral("TSCC"));
    QCOMPARE(codec.getDisplayName(), QStringLiteral("TechSmith Screen Capture Codec"));
    QCOMPARE(codec.getPackagePath(), QStringLiteral("support\\tscc\\tscc.msi"));
    QCOMPARE(codec.getFieldName(), QStringLiteral("INSTALL_TSCC"));
    // The codec is a hidden helper product: it has no install folder caption, is not listed and
    // has no install directory property.
    QVERIFY(!codec.hasInstallFolderCaption());
    QVERIFY(codec.isNotListed());
    QVERIFY(codec.getInstallDirProperty().isEmpty());

    CGalleryWrapper gallery(Source, &wizard);
    QCOMPARE(gallery.getId(), QStringLiteral("ZXW"));
    QCOMPARE(gallery.getDisplayName(), QStringLiteral("Zelto Bruvo"));
    QCOMPARE(gallery.getPackagePath(), QStringLiteral("Zelto ZXW\\zeltobruvo.msi"));
    QCOMPARE(gallery.getFieldName(), QStringLiteral("FULL_GALLERY"));
    CZHQWrapper activities(Source, &wizard);
    QCOMPARE(activities.getId(), QStringLiteral("ZHQ"));
    QCOMPARE(activities.getDisplayName(), QStringLiteral("Zelto Fendolin"));
    QCOMPARE(activities.getPackagePath(), QStringLiteral("Zelto ZHQ\\zeltofendolin.msi"));
    QCOMPARE(activities.getFieldName(), QStringLiteral("ZHQ_CONTENT"));
    // Both content products are checked through the base class, so the check covers what the base
    // interface reports for them: no install directory property, no default folder and no install
    // group.
    for (CBaseProduct *content : {static_cast<CBaseProduct *>(&gallery), static_cast<CBaseProduct *>(&activities)}) {
        QVERIFY(content->getInstallDirProperty().isEmpty());
        QVERIFY(content->getDefaultFolder().isEmpty());
        QVERIFY(content->getInstallGroup().isEmpty());
    }
}

void ContentTest::codecFollowsPlumet_data()
{
    QTest::addColumn<QString>("installed");
    QTest::addColumn<bool>("afterDetect");
    QTest::addColumn<bool>("afterDefault");
    QTest::addColumn<bool>("withPlumet");

    // Each row traces the codec's selection after detect(), after applyDefaultSelection() and
    // after Plumet is selected; with nothing installed, detection leaves it unselected and the
    // default selection turns it on.
    QTest::newRow("nothing installed") << "none" << false << true << true;
    // An older codec is already selected by detect(), since installing would upgrade it.
    QTest::newRow("older installed") << "older" << true << true << true;
    // The same codec stays as it is, although it is not newer.
    QTest::newRow("same installed") << "same" << false << false << false;
    // A newer codec, like the same one, is never selected by either path or by Plumet.
    QTest::newRow("newer installed") << "newer" << false << false << false;
}

void ContentTest::codecFollowsPlumet()
{
    QFETCH(QString, installed);
    QFETCH(bool, afterDetect);
    QFETCH(bool, afterDefault);
    QFETCH(bool, withPlumet);

    TestMachine machine;
    QVERIFY(MsiFixture::copyPackage(fixture(QStringLiteral("tscc.msi")), machine.filePath(CodecPackage)));
    // The seeded versions 2.0.0 and 4.0.0 lie on either side of the fixture codec's version.
    QVERIFY(installFamilyMember(installed, QStringLiteral("tscc.msi"), CodecUpgradeCode, QStringLiteral("2.0.0"),
                                QStringLiteral("4.0.0")));
    WindowContext wizard;
    TSCCWrapper codec(Source, &wizard);
    Opened<CPlumetWrapper> plumet(Source, &wizard);
    // Plumet gets a product code, version and upgrade code directly, without a package of its own
    // being detected.
    plumet.setIdentity(PlumetProductCode, QStringLiteral("17.1.0"), PlumetUpgradeCode);
    // The codec is registered under its id so that the Plumet selection changes below can reach it
    // through the wizard.
    wizard.setProduct(QStringLiteral("TSCC"), &codec);

    codec.detect();
    QVERIFY(codec.isAvailable());
    QCOMPARE(codec.isInstallProduct(), afterDetect);
    codec.applyDefaultSelection();
    QCOMPARE(codec.isInstallProduct(), afterDefault);

    // Deselecting Plumet clears the codec in every row, even where detection had selected it.
    plumet.setInstallProduct(false);
    QVERIFY(!codec.isInstallProduct());
    plumet.setInstallProduct(true);
    // Reselecting Plumet restores the codec only where a codec may be installed, that is when
    // nothing or an older one is present.
    QCOMPARE(codec.isInstallProduct(), withPlumet);
    // Deselecting always applies, also while a codec is installed.
    plumet.setInstallProduct(false);
    QVERIFY(!codec.isInstallProduct());
}

void ContentTest::contentPullsPlumet()
{
    TestMachine machine;
    QVERIFY(MsiFixture::copyPackage(fixture(QStringLiteral("zeltobruvo.msi")), machine.filePath(GalleryPackage)));
    WindowContext wizard;
    CGalleryWrapper gallery(Source, &wizard);
    Opened<CPlumetWrapper> plumet(Source, &wizard);
    plumet.setIdentity(PlumetProductCode, QStringLiteral("17.1.0"), PlumetUpgradeCode);
    Opened<TSCCWrapper> codec(Source, &wizard);
    codec.setIdentity(CodecProductCode, QStringLiteral("3.0.0"), CodecUpgradeCode);
    // Both dependencies are registered by id and marked available, so the content can reach Plumet
    // and Plumet can reach the codec.
    wizard.setProduct(QStringLiteral("Plumet"), &plumet);
    wizard.setProduct(QStringLiteral("TSCC"), &codec);
    plumet.setAvailableProduct(true);
    codec.setAvailableProduct(true);

    gallery.detect();
    QVERIFY(gallery.isAvailable());
    // Detection alone selects neither the content nor Plumet.
    QVERIFY(!gallery.isInstallProduct());
    QVERIFY(!plumet.isInstallProduct());

    // The default selection selects content that is not installed, and Plumet with it.
    gallery.applyDefaultSelection();
    QVERIFY(gallery.isInstallProduct());
    QVERIFY(plumet.isInstallProduct());
    // The codec follows through Plumet, one step further down the chain.
    QVERIFY(codec.isInstallProduct());

    // Deselecting content does not undo the Plumet selection it pulled in.
    gallery.setInstallProduct(false);
    QVERIFY(!gallery.isInstallProduct());
    QVERIFY(plumet.isInstallProduct());

    // With Plumet cleared first, selecting the content again must pull it back in.
    plumet.setInstallProduct(false);
    gallery.setInstallProduct(true);
    QVERIFY(gallery.isInstallProduct());
    QVERIFY(plumet.isInstallProduct());
}

void ContentTest::contentWithoutPlumet()
{
    TestMachine machine;
    QVERIFY(MsiFixture::copyPackage(fixture(QStringLiteral("zeltobruvo.msi")), machine.filePath(GalleryPackage)));
    WindowContext wizard;
    CGalleryWrapper gallery(Source, &wizard);
    Opened<CPlumetWrapper> plumet(Source, &wizard);
    plumet.setIdentity(PlumetProductCode, QStringLiteral("17.1.0"), PlumetUpgradeCode);
    // No wizard.setProduct call has been made yet, so the gallery finds no Plumet row at this
    // point.
    gallery.detect();

    // Without a Plumet row the content is selected on its own.
    gallery.setInstallProduct(true);
    QVERIFY(gallery.isInstallProduct());
    gallery.setInstallProduct(false);
    QVERIFY(!gallery.isInstallProduct());

    // A Plumet that is not available is selected, but it does not become going.
    wizard.setProduct(QStringLiteral("Plumet"), &plumet);
    gallery.setInstallProduct(true);
    QVERIFY(gallery.isInstallProduct());
    QVERIFY(plumet.isInstallProduct());
    // The plumet here was never marked available, unlike in contentPullsPlumet.
    QVERIFY(!plumet.isGoingToBeInstalled());
    gallery.setInstallProduct(false);
    QVERIFY(!gallery.isInstallProduct());
}

void ContentTest::installedContentIgnoresRequests_data()
{
    QTest::addColumn<QString>("installed");
    // Only rows where the gallery is already at the test version or newer; "older" is left out.
    QTest::newRow("same installed") << "same";
    QTest::newRow("newer installed") << "newer";
}

void ContentTest::installedContentIgnoresRequests()
{
    QFETCH(QString, installed);
    TestMachine machine;
    QVERIFY(MsiFixture::copyPackage(fixture(QStringLiteral("zeltobruvo.msi")), machine.filePath(GalleryPackage)));
    // 1.0.0 and 3.0.0 lie on either side of the gallery fixture's version.
    QVERIFY(installFamilyMember(installed, QStringLiteral("zeltobruvo.msi"), GalleryUpgradeCode, QStringLiteral("1.0.0"),
                                QStringLiteral("3.0.0")));
    WindowContext wizard;
    CGalleryWrapper gallery(Source, &wizard);
    Opened<CPlumetWrapper> plumet(Source, &wizard);
    plumet.setIdentity(PlumetProductCode, QStringLiteral("17.1.0"), PlumetUpgradeCode);
    plumet.setAvailableProduct(true);
    wizard.setProduct(QStringLiteral("Plumet"), &plumet);

    gallery.detect();
    // Neither detection, the default selection nor an explicit request selects installed content,
    // and Plumet is not pulled in by the refused request.
    QVERIFY(!gallery.isInstallProduct());
    gallery.applyDefaultSelection();
    gallery.setInstallProduct(true);
    QVERIFY(!gallery.isInstallProduct());
    QVERIFY(!plumet.isInstallProduct());

    // Selected before: a deselection is ignored as well.
    plumet.setInstallProduct(true);
    gallery.setInstallProduct(false);
    // Plumet stays selected, since the gallery's deselection was ignored and so did not reach it.
    QVERIFY(plumet.isInstallProduct());
}

void ContentTest::contentProperties()
{
    TestMachine machine;
    WindowContext wizard;
    // Install directory and restart fields are filled in to show that content packages pick up
    // none of them.
    wizard.setField(QStringLiteral("INSTALLDIR"), QStringLiteral("C:\\Chosen"));
    wizard.setField(QStringLiteral("PLUMET_INSTALLDIR"), QStringLiteral("C:\\Chosen"));
    wizard.setField(QStringLiteral("MSIDISABLERMRESTART"), QStringLiteral("1"));
    CGalleryWrapper gallery(Source, &wizard);
    CZHQWrapper activities(Source, &wizard);
    // Each content package gets exactly one property, the installer marker, and nothing else from
    // the wizard fields.
    QCOMPARE(propertyText(gallery.getInstallProperties()), QStringList{QStringLiteral("WRAPPER_INSTALL=1")});
    QCOMPARE(propertyText(activities.getInstallProperties()), QStringList{QStringLiteral("WRAPPER_INSTALL=1")});
}

QTEST_MAIN(ContentTest)
#include "tst_content.moc"
