// Product detection: where the package is found (payload, source folder, program folder,
// download address), what it says about itself, which members of its family the Windows
// Installer stand-in has installed, the dry-run simulation of installed products, and the
// selection flags that follow.
#include "common/preferences.h"
#include "install/selfextract.h"
#include "platform/msi.h"
#include "platform/windowspath.h"
#include "products/baseproduct.h"
#include "products/msiproduct.h"
#include "tests/products/testproduct.h"
#include "tests/support/logcapture.h"
#include "tests/support/msifixture.h"
#include "tests/support/pefixture.h"
#include "tests/support/testfiles.h"
#include "tests/support/testmachine.h"
#include "tests/support/testproductcontext.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using zeltolib::utils::CVersion;

namespace {

// The sample.msi fixture's product and upgrade codes, as the detection checks read them back.
const QString SampleProductCode = QStringLiteral("{6E1B2C4A-8F3D-4B9E-A1C7-2D5F0E9B3A61}");
const QString SampleUpgradeCode = QStringLiteral("{0B7D3E51-2A96-4C48-9F1E-7A3C5D2B8E40}");
// The product code of the products-sample-other family member, which shares the sample's upgrade
// code.
const QString OtherProductCode = QStringLiteral("{3C8E5B21-7D4A-4E9F-B6A2-9F1D0C7E4B58}");
// The package path in Windows form, relative to the source folder, the program folder or the
// payload root.
const QString PackagePath = QStringLiteral("Zelto Plumet\\Zelto Plumet.msi");
const QString DownloadBase = QStringLiteral("https://downloads.quorvane.example/products/");

bool installFixture(const QString &name)
{
    // Installs a named fixture package into the test machine's Windows Installer.
    return MsiFixture::install(fixture(name));
}

// Installed versions as "version text=product code" in map order, for readable failures.
QStringList describe(const InstalledVersionMap &versions)
{
    QStringList text;
    for (auto it = versions.cbegin(); it != versions.cend(); ++it)
        text.append(QString::fromStdWString(it.key().ToString()) + QLatin1Char('=') + it.value());
    return text;
}

QString versionText(const QString &dotted)
{
    // Passing the text through CVersion gives the same form that describe() prints, whatever
    // padding ToString adds, so expected rows match exactly.
    return QString::fromStdWString(CVersion(dotted.toStdWString()).ToString());
}

void simulateInstalled(const QString &upgradeCode, const QString &productCode, const QString &version)
{
    // Simulated installations live in the preference store under MSIOverrides, keyed by upgrade
    // code.
    const Preference::PreferencePtr store = Preference::GetPreference(4);
    QVERIFY(store);
    const std::wstring key = L"Software/Quorvane/Corrimand/MSIOverrides/" + upgradeCode.toStdWString();
    // An empty product code writes only a note value, which creates the upgrade code key with no
    // products beneath it; a dry run reads that as nothing installed.
    if (productCode.isEmpty())
        QVERIFY(store->SetString(key, L"Note", L"no products"));
    else
        QVERIFY(store->SetString(key + L"/" + productCode.toStdWString(), std::wstring(), version.toStdWString()));
}

} // namespace

class DetectionTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void whereThePackageIsFound_data();
    void whereThePackageIsFound();
    void companionEntries_data();
    void companionEntries();
    void propertiesOfFilesThatAreNoPackages();
    void installedVersionsAndFlags_data();
    void installedVersionsAndFlags();
    void dryRunSimulation_data();
    void dryRunSimulation();
    void detectingTwiceGivesTheSameResult();
    void installedVersionInRange();
    void packageWithoutProductCode();

private:
    // Writes a program with a payload of the files below realFolder and the virtual entries
    // of virtualFolder, and makes it the process's payload reader.
    bool usePayload(const QString &realFolder, const QString &virtualFolder);

    // Keeps the folder holding the written program alive while the CSelfExtract instance reads
    // from it; cleanup() resets it.
    std::unique_ptr<QTemporaryDir> m_payloadDir;
};

void DetectionTest::initTestCase()
{
    Preference::InstallDefaultPreferences();
}

void DetectionTest::cleanup()
{
    // The payload reader is destroyed before its folder is removed, because the instance was
    // created on the program inside that folder.
    CSelfExtract::destroyInstance();
    m_payloadDir.reset();
}

bool DetectionTest::usePayload(const QString &realFolder, const QString &virtualFolder)
{
    m_payloadDir = std::make_unique<QTemporaryDir>();
    const QString program = m_payloadDir->filePath(QStringLiteral("program"));
    const QString output = m_payloadDir->filePath(QStringLiteral("Corrimand.exe"));
    // The program image is the 14-byte text repeated 100 times, 1400 bytes, to which writePayload
    // adds the payload.
    if (!writeTestFile(program, QByteArray("program image ").repeated(100)))
        return false;
    QList<CSelfExtract::PayloadSource> real;
    QList<CSelfExtract::PayloadSource> virtuals;
    // Real folders contribute their files, while the virtual folder's entries are tagged "web";
    // either may be left out with an empty path.
    if (!realFolder.isEmpty())
        real.append(CSelfExtract::PayloadSource(QFileInfo(realFolder)));
    if (!virtualFolder.isEmpty())
        virtuals.append(CSelfExtract::PayloadSource(QFileInfo(virtualFolder), QStringLiteral("web")));
    CSelfExtract writer(program);
    // On failure the writer's last error is logged and false is returned, so the caller's QVERIFY
    // fails with that message in the log.
    if (!writer.writePayload(real, virtuals, output)) {
        qWarning() << writer.lastError();
        return false;
    }
    // The new program becomes the process-wide payload reader only after it was written in full.
    CSelfExtract::createInstance(output);
    return true;
}

void DetectionTest::whereThePackageIsFound_data()
{
    QTest::addColumn<QString>("location");
    QTest::addColumn<QString>("packagePath");
    QTest::addColumn<bool>("resuming");
    QTest::addColumn<bool>("embedded");
    QTest::addColumn<bool>("found");
    QTest::addColumn<bool>("local");
    QTest::addColumn<QString>("downloadUrl");
    QTest::addColumn<QString>("productCode");

    const QString none;
    QTest::newRow("payload") << "payload" << PackagePath << false << true << true << true << none << SampleProductCode;
    // The package is stored as ZELTO PLUMET/ZELTO PLUMET.MSI and looked up in mixed case; it is
    // still found in the payload, so the match ignores case.
    QTest::newRow("payload, upper-case name")
        << "payload-upper" << QStringLiteral("zelto plumet\\Zelto Plumet.msi") << false << true << true << true << none
        << SampleProductCode;
    // The payload writer cannot read a database whose file name holds a backslash on this
    // system, so that entry carries no properties; it matches all the same.
    QTest::newRow("payload, upper-case name with a backslash")
        << "payload-backslash" << QStringLiteral("zelto plumet/Zelto Plumet.msi") << false << true << true << true
        << none << none;
    // A package in the source folder is found and local, but not embedded.
    QTest::newRow("source folder") << "source" << PackagePath << false << false << true << true << none
                                   << SampleProductCode;
    // A package beside the program is found but does not count as local, and the source folder
    // becomes the program's folder.
    QTest::newRow("program folder") << "program" << PackagePath << false << false << true << false << none
                                    << SampleProductCode;
    QTest::newRow("download address")
        << "download" << QStringLiteral("My Folder\\Pkg.txt") << false << false << false << false
        << DownloadBase + QStringLiteral("my_folder/17.1.0.0/pkg.txt") << none;
    // A resumed run counts the download as local although the package was not found.
    QTest::newRow("download address of a resumed run")
        << "download" << QStringLiteral("My Folder\\Pkg.txt") << true << false << false << true
        << DownloadBase + QStringLiteral("my_folder/17.1.0.0/pkg.txt") << none;
    // Without a folder, the address holds just the lower-case file name, with no version part.
    QTest::newRow("download address without a folder")
        << "download" << QStringLiteral("Pkg.txt") << false << false << false << false
        << DownloadBase + QStringLiteral("pkg.txt") << none;
    // Neither found nor downloadable, so the product is not available.
    QTest::newRow("nowhere") << "nowhere" << PackagePath << false << false << false << false << none << none;
    // The payload holds a virtual entry, but the real file in the source folder wins: the package
    // is found and local, with no download address, and no product code since the file is plain
    // text.
    QTest::newRow("virtual entry, file in the source folder")
        << "virtual-and-source" << QStringLiteral("My Folder\\Pkg.txt") << false << false << true << true << none << none;
}

void DetectionTest::whereThePackageIsFound()
{
    QFETCH(QString, location);
    QFETCH(QString, packagePath);
    QFETCH(bool, resuming);
    QFETCH(bool, embedded);
    QFETCH(bool, found);
    QFETCH(bool, local);
    QFETCH(QString, downloadUrl);
    QFETCH(QString, productCode);

    TestMachine machine;
    QTemporaryDir source;
    QTemporaryDir packages;
    // The slash form of the package path, used to place files below the temporary folders.
    const QString relative = Platform::WindowsPath::toSlashes(packagePath);
    // A folder of its own beside the program, so that parallel runs do not meet.
    std::unique_ptr<QTemporaryDir> besideProgram;
    // Except for the program-folder row, the product reports the source folder in Windows form.
    QString expectedFolder = Platform::WindowsPath::fromLocal(source.path());

    if (location == QLatin1String("payload")) {
        QVERIFY(MsiFixture::copyPackage(fixture(QStringLiteral("sample.msi")), packages.filePath(relative)));
        QVERIFY(usePayload(packages.path(), QString()));
    } else if (location == QLatin1String("payload-upper")) {
        QVERIFY(MsiFixture::copyPackage(fixture(QStringLiteral("sample.msi")),
                                        packages.filePath(QStringLiteral("ZELTO PLUMET/ZELTO PLUMET.MSI"))));
        QVERIFY(usePayload(packages.path(), QString()));
    } else if (location == QLatin1String("payload-backslash")) {
        // One file whose name holds a backslash: the entry "ZELTO PLUMET\ZELTO PLUMET.MSI".
        QVERIFY(MsiFixture::copyPackage(fixture(QStringLiteral("sample.msi")),
                                        packages.filePath(QStringLiteral("ZELTO PLUMET\\ZELTO PLUMET.MSI"))));
        QVERIFY(usePayload(packages.path(), QString()));
    } else if (location == QLatin1String("source")) {
        QVERIFY(MsiFixture::copyPackage(fixture(QStringLiteral("sample.msi")), source.filePath(relative)));
    } else if (location == QLatin1String("program")) {
        besideProgram = std::make_unique<QTemporaryDir>(QCoreApplication::applicationDirPath()
                                                        + QStringLiteral("/tst_detection-XXXXXX"));
        const QString folderName = QFileInfo(besideProgram->path()).fileName();
        // The package path is made relative to the program folder by prefixing this run's folder
        // name.
        packagePath = folderName + QLatin1Char('\\') + packagePath;
        QVERIFY(MsiFixture::copyPackage(fixture(QStringLiteral("sample.msi")),
                                        besideProgram->filePath(relative)));
        expectedFolder = Platform::WindowsPath::fromLocal(QCoreApplication::applicationDirPath());
    } else if (location == QLatin1String("download") || location == QLatin1String("virtual-and-source")) {
        QVERIFY(writeTestFile(packages.filePath(relative), PeFixture::withVersion({17, 1, 0, 0}, {17, 1, 0, 0})));
        QVERIFY(usePayload(QString(), packages.path()));
        if (location == QLatin1String("virtual-and-source"))
            QVERIFY(writeTestFile(source.filePath(relative), "the package itself"));
    }

    TestProductContext wizard;
    wizard.setResuming(resuming);
    wizard.setDownloadBaseUrl(DownloadBase);
    TestProduct product(source.path(), &wizard, packagePath);
    product.detect();

    QCOMPARE(product.isPackageEmbedded(), embedded);
    QCOMPARE(product.isPackageAvailable(), found);
    QCOMPARE(product.isLocal(), local);
    QCOMPARE(product.getDownloadUrl(), downloadUrl);
    // A product is available when its package is found or when it has a download address.
    QCOMPARE(product.isAvailable(), found || !downloadUrl.isEmpty());
    QCOMPARE(product.getProductCode(), productCode);
    QCOMPARE(product.getSourceFolder(), expectedFolder);
    if (!productCode.isEmpty())
        QCOMPARE(product.getUpgradeCode(), SampleUpgradeCode);
    QVERIFY(product.getInstalledVersions().isEmpty());
    // Without a product code the missing installed entry counts as this package.
    QCOMPARE(product.isEnabled(), !productCode.isEmpty());
    QVERIFY(!product.isInstallProduct()); // nothing installed: the selection is left alone
}

void DetectionTest::companionEntries_data()
{
    QTest::addColumn<QString>("packagePath");
    QTest::addColumn<QStringList>("expected");

    // With the package in a folder, its companions are the other files of that folder;
    // Other/readme.txt is not among them.
    QTest::newRow("package in a folder")
        << PackagePath
        << QStringList{QStringLiteral("Zelto Plumet/1031.mst"), QStringLiteral("Zelto Plumet/1031.mst.md5sum.txt")};
    // With no folder in the path, readme.txt in another folder is listed too; LICENSE, which has
    // no dot, is listed in neither row.
    QTest::newRow("package without a folder")
        << QStringLiteral("Zelto Plumet.msi")
        << QStringList{QStringLiteral("Other/readme.txt"), QStringLiteral("Zelto Plumet/1031.mst"),
                       QStringLiteral("Zelto Plumet/1031.mst.md5sum.txt")};
}

void DetectionTest::companionEntries()
{
    QFETCH(QString, packagePath);
    QFETCH(QStringList, expected);

    TestMachine machine;
    // The machine's language is set to 1031, so 1031.mst is the transform that detection picks.
    machine.setFacts({{QStringLiteral("lcid"), 1031}});
    QTemporaryDir packages;
    QVERIFY(MsiFixture::copyPackage(fixture(QStringLiteral("sample.msi")),
                                    packages.filePath(QStringLiteral("Zelto Plumet/Zelto Plumet.msi"))));
    QVERIFY(writeTestFile(packages.filePath(QStringLiteral("Zelto Plumet/1031.mst")), "transform"));
    QVERIFY(writeTestFile(packages.filePath(QStringLiteral("Zelto Plumet/1031.mst.md5sum.txt")), "sum"));
    QVERIFY(writeTestFile(packages.filePath(QStringLiteral("Other/readme.txt")), "text"));
    QVERIFY(writeTestFile(packages.filePath(QStringLiteral("Other/LICENSE")), "no dot"));
    // The files exist only in the payload; the source folder stays empty.
    QVERIFY(usePayload(packages.path(), QString()));

    TestProductContext wizard;
    QTemporaryDir source;
    TestProduct product(source.path(), &wizard, packagePath);
    product.detect();

    QStringList names;
    for (const CSelfExtract::FileEntry &entry : product.getCompanionEntries())
        names.append(entry.name);
    names.sort();
    QCOMPARE(names, expected);
    // Both rows find the package in the payload, including the one whose path has no folder.
    QVERIFY(product.isPackageEmbedded());
    // A transform that is only in the payload is found through the companions.
    QCOMPARE(product.getLanguageTransform(), QStringLiteral("1031.mst"));
}

void DetectionTest::propertiesOfFilesThatAreNoPackages()
{
    TestMachine machine;
    QTemporaryDir source;
    QVERIFY(writeTestFile(source.filePath(QStringLiteral("tool.exe")), PeFixture::withVersion({5, 6, 7, 8}, {5, 6, 7, 8})));
    QVERIFY(writeTestFile(source.filePath(QStringLiteral("broken.msi")), "not an installer database"));
    TestProductContext wizard;
    LogCapture log;

    TestProduct tool(source.path(), &wizard, QStringLiteral("tool.exe"));
    tool.detect();
    QVERIFY(tool.isPackageAvailable());
    // For a program, the only property is ProductVersion, read from its version resource, and no
    // database load is tried or logged.
    QCOMPARE(tool.getPayloadEntry().properties,
             (QMap<QString, QString>{{QStringLiteral("ProductVersion"), QStringLiteral("5.6.7.8")}}));
    QVERIFY(LogCapture::linesStartingWith(QStringLiteral("Failed to load MSI information for")).isEmpty());

    TestProduct broken(source.path(), &wizard, QStringLiteral("broken.msi"));
    broken.detect();
    QVERIFY(broken.isPackageAvailable()); // found, with empty codes
    QVERIFY(broken.isAvailable());
    QVERIFY(broken.getPayloadEntry().properties.isEmpty());
    QVERIFY(broken.getProductCode().isEmpty());
    // The broken database's single detect leaves exactly two such log lines; the program left
    // none.
    QCOMPARE(LogCapture::linesStartingWith(QStringLiteral("Failed to load MSI information for")).size(), 2);
}

void DetectionTest::installedVersionsAndFlags_data()
{
    QTest::addColumn<QStringList>("installed");
    QTest::addColumn<bool>("msiProduct");
    QTest::addColumn<QStringList>("versions");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<bool>("selected");
    QTest::addColumn<bool>("newer");
    QTest::addColumn<bool>("olderSame");
    QTest::addColumn<bool>("upgradable");
    QTest::addColumn<bool>("thisPackage");

    // Expected installed versions are built through versionText, so they use the same form as
    // describe().
    const QString v100 = versionText(QStringLiteral("1.0.0"));
    const QString v123 = versionText(QStringLiteral("1.2.3"));
    const QString v200 = versionText(QStringLiteral("2.0.0"));
    const QString sameOld = QStringLiteral("products-sample-1.0.0.msi");
    const QString newer = QStringLiteral("products-sample-2.0.0.msi");
    const QString otherOld = QStringLiteral("products-sample-other-1.0.0.msi");

    // Each of the six cases runs for both the base and the MSI product kinds, twelve rows in all.
    for (const bool msi : {false, true}) {
        const char *kind = msi ? "msi product" : "base product";
        QTest::addRow("%s: nothing installed", kind)
            << QStringList() << msi << QStringList() << true << false << false << false << false << false;
        QTest::addRow("%s: this package installed", kind)
            << QStringList{QStringLiteral("sample.msi")} << msi << QStringList{v123 + "=" + SampleProductCode}
            << false << true << false << false << false << true;
        // The same product code at 1.0.0 counts as an older install of this product, so it is
        // selected but not enabled.
        QTest::addRow("%s: older version of the same product", kind)
            << QStringList{sameOld} << msi << QStringList{v100 + "=" + SampleProductCode} << false << true << false
            << true << false << false;
        // The product kind refuses to enable a product with an installed family member.
        QTest::addRow("%s: older family member", kind)
            << QStringList{otherOld} << msi << QStringList{v100 + "=" + OtherProductCode} << !msi << true << false
            << false << true << false;
        // A newer install of this product selects nothing and is not upgradable.
        QTest::addRow("%s: newer version installed", kind)
            << QStringList{newer} << msi << QStringList{v200 + "=" + SampleProductCode} << false << false << true
            << false << false << false;
        // A newer version outweighs an older family member: nothing is selected and nothing is
        // upgradable.
        QTest::addRow("%s: older family member and newer version", kind)
            << QStringList{otherOld, newer} << msi
            << QStringList{v100 + "=" + OtherProductCode, v200 + "=" + SampleProductCode} << false << false << true
            << false << false << false;
    }
}

void DetectionTest::installedVersionsAndFlags()
{
    QFETCH(QStringList, installed);
    QFETCH(bool, msiProduct);
    QFETCH(QStringList, versions);
    QFETCH(bool, enabled);
    QFETCH(bool, selected);
    QFETCH(bool, newer);
    QFETCH(bool, olderSame);
    QFETCH(bool, upgradable);
    QFETCH(bool, thisPackage);

    TestMachine machine;
    for (const QString &package : qAsConst(installed))
        QVERIFY2(installFixture(package), qPrintable(package));
    QTemporaryDir source;
    QVERIFY(MsiFixture::copyPackage(fixture(QStringLiteral("sample.msi")),
                                    source.filePath(Platform::WindowsPath::toSlashes(PackagePath))));
    TestProductContext wizard;
    std::unique_ptr<CBaseProduct> product;
    if (msiProduct)
        product = std::make_unique<TestMsiProduct>(source.path(), &wizard, PackagePath);
    else
        product = std::make_unique<TestProduct>(source.path(), &wizard, PackagePath);
    // The spy is attached before detect() so that every enable change made while detecting is
    // recorded.
    QSignalSpy enableToggles(product.get(), &CBaseProduct::toggleEnableProduct);

    product->detect();

    QCOMPARE(describe(product->getInstalledVersions()), versions);
    QVERIFY(product->isAvailable());
    QCOMPARE(product->isEnabled(), enabled);
    QCOMPARE(product->isInstallProduct(), selected);
    QCOMPARE(product->isNewerVersionInstalled(), newer);
    QCOMPARE(product->isOlderSameProductInstalled(), olderSame);
    QCOMPARE(product->isUpgradable(), upgradable);
    QCOMPARE(product->isThisPackageInstalled(), thisPackage);
    QCOMPARE(product->hasInstalledEntries(), !versions.isEmpty());
    // Only packages with the sample's product code count as installed; the other family member
    // alone does not.
    QCOMPARE(product->isInstalled(), installed.contains(QStringLiteral("sample.msi"))
                                         || installed.contains(QStringLiteral("products-sample-1.0.0.msi"))
                                         || installed.contains(QStringLiteral("products-sample-2.0.0.msi")));
    // An ignored request to enable is not told to anyone.
    if (msiProduct && !versions.isEmpty())
        QVERIFY(enableToggles.isEmpty() || !enableToggles.last().first().toBool());

    // The standard path selects what upgrades or repairs an installation.
    product->setInstallProduct(false);
    product->applyDefaultSelection();
    // For example, "nothing installed" and "newer version installed" end unselected, while "older
    // family member" is upgradable and so ends selected.
    QCOMPARE(product->isInstallProduct(), upgradable || olderSame || thisPackage);
}

void DetectionTest::dryRunSimulation_data()
{
    QTest::addColumn<bool>("dryRun");
    // Each simulated entry is one line of the form "upgrade code|product code|version", split
    // apart in dryRunSimulation().
    QTest::addColumn<QStringList>("simulated"); // "upgrade code|product code|version"
    QTest::addColumn<QStringList>("versions");

    // The real installation of sample.msi at 1.2.3, which is what the Windows Installer reports.
    const QString installed = versionText(QStringLiteral("1.2.3")) + "=" + SampleProductCode;
    const QString simulatedA = SampleUpgradeCode + "|{11111111-1111-1111-1111-111111111111}|1.0";
    const QString simulatedB = SampleUpgradeCode + "|{22222222-2222-2222-2222-222222222222}|3.0.1.2";

    // A dry run replaces the real answer for the simulated upgrade code: only the two simulated
    // products are listed, not the real 1.2.3 entry.
    QTest::newRow("simulated installations")
        << true << QStringList{simulatedA, simulatedB}
        << QStringList{versionText("1.0") + "={11111111-1111-1111-1111-111111111111}",
                       versionText("3.0.1.2") + "={22222222-2222-2222-2222-222222222222}"};
    QTest::newRow("upgrade code without products simulates nothing installed")
        << true << QStringList{SampleUpgradeCode + "||"} << QStringList();
    // The simulated upgrade code differs from the package's in its last digit, so it does not
    // apply and the real entry is reported.
    QTest::newRow("another upgrade code: Windows Installer is asked")
        << true << QStringList{"{0B7D3E51-2A96-4C48-9F1E-7A3C5D2B8E41}|{11111111-1111-1111-1111-111111111111}|1.0"}
        << QStringList{installed};
    QTest::newRow("no simulation in a real run") << false << QStringList{simulatedA} << QStringList{installed};
}

void DetectionTest::dryRunSimulation()
{
    QFETCH(bool, dryRun);
    QFETCH(QStringList, simulated);
    QFETCH(QStringList, versions);

    TestMachine machine;
    QVERIFY(installFixture(QStringLiteral("sample.msi")));
    // A line such as "code||" splits into an empty product code and version and so takes the
    // note-only path of simulateInstalled().
    for (const QString &line : qAsConst(simulated)) {
        const QStringList parts = line.split(QLatin1Char('|'));
        simulateInstalled(parts.at(0), parts.at(1), parts.at(2));
    }
    QTemporaryDir source;
    QVERIFY(MsiFixture::copyPackage(fixture(QStringLiteral("sample.msi")),
                                    source.filePath(Platform::WindowsPath::toSlashes(PackagePath))));
    TestProductContext wizard;
    wizard.setDryRun(dryRun);
    TestProduct product(source.path(), &wizard, PackagePath);
    product.detect();

    QCOMPARE(describe(product.getInstalledVersions()), versions);
}

void DetectionTest::detectingTwiceGivesTheSameResult()
{
    TestMachine machine;
    QVERIFY(installFixture(QStringLiteral("products-sample-other-1.0.0.msi")));
    QTemporaryDir packages;
    QVERIFY(MsiFixture::copyPackage(fixture(QStringLiteral("sample.msi")),
                                    packages.filePath(Platform::WindowsPath::toSlashes(PackagePath))));
    QVERIFY(writeTestFile(packages.filePath(QStringLiteral("Zelto Plumet/1033.mst")), "transform"));
    QVERIFY(usePayload(packages.path(), QString()));
    TestProductContext wizard;
    // No source folder, so both the package and its transform are found only in the payload.
    TestProduct product(QString(), &wizard, PackagePath);

    product.detect();
    const QStringList first = describe(product.getInstalledVersions());
    const int companions = product.getCompanionEntries().size();
    product.detect();

    // A second detect() neither adds installed entries nor repeats companions: the one family
    // member and the single 1033.mst companion stay as they were.
    QCOMPARE(first, QStringList{versionText("1.0.0") + "=" + OtherProductCode});
    QCOMPARE(describe(product.getInstalledVersions()), first);
    QCOMPARE(product.getCompanionEntries().size(), companions);
    QCOMPARE(companions, 1);
}

void DetectionTest::installedVersionInRange()
{
    TestMachine machine;
    QVERIFY(installFixture(QStringLiteral("products-sample-2.0.0.msi")));
    TestProductContext wizard;
    // A bare CBaseProduct with no package can still query installed versions by upgrade code.
    CBaseProduct product(QString(), &wizard);
    using zeltolib::utils::CVersionRange;

    // The installed 2.0.0 sits at the top of the first range and at the bottom of the second, and
    // both match, so both ends of a range are included.
    QVERIFY(product.isInstalledVersionInRange(SampleUpgradeCode, CVersionRange(CVersion(L"1.0"), CVersion(L"2.0.0"))));
    QVERIFY(product.isInstalledVersionInRange(SampleUpgradeCode, CVersionRange(CVersion(L"2.0.0"), CVersion(L"9.0"))));
    // A range starting just above 2.0.0 no longer matches.
    QVERIFY(!product.isInstalledVersionInRange(SampleUpgradeCode, CVersionRange(CVersion(L"2.0.1"), CVersion(L"9.0"))));
    // An upgrade code with nothing installed matches no range, not even the widest one.
    QVERIFY(!product.isInstalledVersionInRange(QStringLiteral("{0B7D3E51-2A96-4C48-9F1E-7A3C5D2B8E41}"),
                                               CVersionRange(zeltolib::utils::MinVersion, zeltolib::utils::MaxVersion)));
    // An empty upgrade code gives an empty list.
    QVERIFY(product.getInstalledVersionsByUpgradeCode(QString()).isEmpty());
}

void DetectionTest::packageWithoutProductCode()
{
    // A package whose codes are unknown matches the missing entry at its version.
    TestMachine machine;
    simulateInstalled(SampleUpgradeCode, QStringLiteral("{11111111-1111-1111-1111-111111111111}"), QStringLiteral("1.0"));
    TestProductContext wizard;
    // In a dry run the simulated 1.0 entry stands in for the real installer answer.
    wizard.setDryRun(true);
    TestProduct product(QString(), &wizard, QStringLiteral("missing.msi"));
    // The package has an upgrade code and version 5.0 but no product code, and is available only
    // by download.
    product.packageProperties().insert(QStringLiteral("UpgradeCode"), SampleUpgradeCode);
    product.packageProperties().insert(QStringLiteral("ProductVersion"), QStringLiteral("5.0"));
    product.setAvailableProduct(true);
    product.setDownloadUrl(QStringLiteral("https://downloads.quorvane.example/missing.msi"));

    product.detect();

    QVERIFY(product.isAvailable());
    // It is treated as installed and so not enabled, yet the default selection still selects it.
    QVERIFY(product.isThisPackageInstalled());
    QVERIFY(!product.isEnabled());
    product.setInstallProduct(false);
    product.applyDefaultSelection();
    QVERIFY(product.isInstallProduct());
}

QTEST_MAIN(DetectionTest)
#include "tst_detection.moc"
