// Install and uninstall requests: the property list and the worker's map built from it,
// the fast-install rule of the run's first request, language transforms by the user's
// locale, the download cache of a product and its folder-name check, and the removal of
// the lowest installed version.
#include "install/installobject.h"
#include "install/selfextract.h"
#include "platform/msi.h"
#include "platform/windowspath.h"
#include "products/baseproduct.h"
#include "products/msiproduct.h"
#include "tests/products/testproduct.h"
#include "tests/support/logcapture.h"
#include "tests/support/msifixture.h"
#include "tests/support/testfiles.h"
#include "tests/support/testmachine.h"
#include "tests/support/testproductcontext.h"

#include <QCoreApplication>
#include <QDirIterator>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

// Each test builds a TestMachine, a TestProductContext acting as the wizard, and a TestProduct or
// TestMsiProduct over a package in a temporary source folder. It then starts the request through
// runInstall or uninstall and records the outcome with ProductSignals. Results are read back from
// three places: the worker's property map through workerProperties, the log through LogCapture,
// and the files left on disk. MSI packages are fixtures copied with MsiFixture, and the other
// packages are shell scripts that exit 0. cleanup destroys the CSelfExtract instance after every
// test, so the one the payload test creates does not carry over.
const QString SampleProductCode = QStringLiteral("{6E1B2C4A-8F3D-4B9E-A1C7-2D5F0E9B3A61}");
const QString SampleUpgradeCode = QStringLiteral("{0B7D3E51-2A96-4C48-9F1E-7A3C5D2B8E40}");
const QString OtherProductCode = QStringLiteral("{3C8E5B21-7D4A-4E9F-B6A2-9F1D0C7E4B58}");
// The path is relative to the source folder and uses backslashes; tests convert it with
// WindowsPath::toSlashes before copying a file there.
const QString PackagePath = QStringLiteral("Zelto Plumet\\Zelto Plumet.msi");
// Ends in the sample's braced upgrade code; tests reach it on disk through WindowsPath::toLocal.
const QString CacheFolder =
    QStringLiteral("C:\\ProgramData\\Downloaded Installations\\{0B7D3E51-2A96-4C48-9F1E-7A3C5D2B8E40}");

bool installFixture(const QString &name)
{
    return MsiFixture::install(fixture(name));
}

bool isProductInstalled(const QString &productCode)
{
    return MsiFixture::isInstalled(productCode);
}

// The worker's map as "NAME=value" in the map's order.
QStringList workerProperties(const CBaseProduct &product)
{
    // Gives each pair as text, so a whole map can be compared with one QStringList; the expected
    // lists in installProperties are in name order, which is the order this loop must yield.
    QStringList text;
    for (const auto &property : product.getInstallObject()->properties())
        text.append(QString::fromStdWString(property.first) + QLatin1Char('=') + QString::fromStdWString(property.second));
    return text;
}

QString programFolder()
{
    // The Windows form of the test binary's folder; it is both the expected SETUPEXEDIR value and
    // the place where a non-local package is looked up.
    return Platform::WindowsPath::fromLocal(QCoreApplication::applicationDirPath());
}

bool writeScriptPackage(const QString &path)
{
    // A package that ends with exit code 0 when launched, which the tests expect to be reported as
    // installSucceeded.
    return writeTestFile(path, "#!/bin/sh\nexit 0\n", true);
}

} // namespace

class InstallRequestsTest : public QObject
{
    Q_OBJECT

private slots:
    void firstRequestOfTheRunCarriesNoFastInstall();
    void installProperties_data();
    void installProperties();
    void transforms_data();
    void transforms();
    void transformOnlyInThePayload_data();
    void transformOnlyInThePayload();
    void packageIsCachedBeforeInstalling();
    void cachingLeavesARunBesideItsFiles();
    void cacheBehindALinkIsNeverWritten_data();
    void cacheBehindALinkIsNeverWritten();
    void cacheFolderNeedsABracedGuid_data();
    void cacheFolderNeedsABracedGuid();
    void packageThatIsNotLocalComesFromTheProgramFolder();
    void uninstallRemovesTheLowestVersion();
    void uninstallWithNothingInstalled();
    void cleanup();
};

void InstallRequestsTest::cleanup()
{
    // Runs after every test, so a self-extract instance created by one test is gone before the
    // next.
    CSelfExtract::destroyInstance();
}

void InstallRequestsTest::firstRequestOfTheRunCarriesNoFastInstall()
{
    TestMachine machine;
    QVERIFY(installFixture(QStringLiteral("sample.msi")));
    QTemporaryDir source;
    QVERIFY(writeScriptPackage(source.filePath(QStringLiteral("first.exe"))));
    QVERIFY(writeScriptPackage(source.filePath(QStringLiteral("third.exe"))));
    QVERIFY(MsiFixture::copyPackage(fixture(QStringLiteral("sample.msi")),
                                    source.filePath(Platform::WindowsPath::toSlashes(PackagePath))));
    // One wizard context serves all three products, and their requests run in this order; the
    // MSIFASTINSTALL expectations depend on that order.
    TestProductContext wizard;
    const QString fastInstall = QStringLiteral("MSIFASTINSTALL=1");

    TestProduct first(source.path(), &wizard, QStringLiteral("first.exe"));
    first.setLocal(true);
    ProductSignals firstOutcome(&first);
    QVERIFY(runInstall(first, firstOutcome));
    QCOMPARE(firstOutcome.events, QStringList{QStringLiteral("installSucceeded")});
    // The first request of the run is expected to have no MSIFASTINSTALL=1 in its map.
    QVERIFY(!workerProperties(first).contains(fastInstall));

    // This product is over the MSI package of the installed sample, so detect finds it and
    // uninstall has a member to remove.
    TestProduct second(source.path(), &wizard, PackagePath);
    second.detect();
    ProductSignals secondOutcome(&second);
    // The uninstall also reports installSucceeded. Its map is expected to hold exactly
    // MSIFASTINSTALL=1 followed by UPGRADINGPRODUCTCODE, naming the code being removed.
    second.uninstall();
    QTRY_VERIFY_WITH_TIMEOUT(secondOutcome.finished(), 30000);
    QCOMPARE(secondOutcome.events, QStringList{QStringLiteral("installSucceeded")});
    QCOMPARE(workerProperties(second),
             (QStringList{fastInstall, QStringLiteral("UPGRADINGPRODUCTCODE=") + SampleProductCode}));
    QCOMPARE(second.getInstallObject()->productCode(), SampleProductCode);
    QVERIFY(!isProductInstalled(SampleProductCode));

    TestProduct third(source.path(), &wizard, QStringLiteral("third.exe"));
    third.setLocal(true);
    ProductSignals thirdOutcome(&third);
    QVERIFY(runInstall(third, thirdOutcome));
    // A later request in the same run carries MSIFASTINSTALL=1 again.
    QVERIFY(workerProperties(third).contains(fastInstall));
}

void InstallRequestsTest::installProperties_data()
{
    QTest::addColumn<QStringList>("own"); // the kind's install properties, "NAME=value"
    QTest::addColumn<int>("uiLevel");
    QTest::addColumn<QStringList>("map");
    QTest::addColumn<QString>("commandLine");

    const QString setupDir = QStringLiteral("SETUPEXEDIR=") + programFolder();
    // The properties every request adds after the kind's own, each followed by a space, in this
    // order on the logged command line.
    const QString fixed = QStringLiteral("MSIFASTINSTALL=1 ") + setupDir + QStringLiteral(" REBOOT=ReallySuppress ");

    QTest::newRow("full UI") << QStringList() << 5
                             << QStringList{QStringLiteral("EFFECTIVE_UILEVEL=5"), QStringLiteral("MSIFASTINSTALL=1"),
                                            QStringLiteral("REBOOT=ReallySuppress"), setupDir}
                             << fixed + QStringLiteral("EFFECTIVE_UILEVEL=5 ");
    // The MSI progress-only flag 0x40 is dropped from 0x44, so EFFECTIVE_UILEVEL is 4 in both the
    // map and the command line.
    QTest::newRow("reduced, progress only") << QStringList() << 0x44
                                            << QStringList{QStringLiteral("EFFECTIVE_UILEVEL=4"),
                                                           QStringLiteral("MSIFASTINSTALL=1"),
                                                           QStringLiteral("REBOOT=ReallySuppress"), setupDir}
                                            << fixed + QStringLiteral("EFFECTIVE_UILEVEL=4 ");
    // In the map, the kind's REBOOT=Force is kept instead of ReallySuppress; on the command line,
    // the kind's own properties come first, in the order given, before the fixed run.
    QTest::newRow("the kind's REBOOT stays")
        << QStringList{QStringLiteral("REBOOT=Force"), QStringLiteral("INSTALLDIR=C:\\Program Files (x86)\\Zelto")}
        << 2
        << QStringList{QStringLiteral("EFFECTIVE_UILEVEL=2"), QStringLiteral("INSTALLDIR=C:\\Program Files (x86)\\Zelto"),
                       QStringLiteral("MSIFASTINSTALL=1"), QStringLiteral("REBOOT=Force"), setupDir}
        << QStringLiteral("REBOOT=Force INSTALLDIR=C:\\Program Files (x86)\\Zelto ") + fixed
               + QStringLiteral("EFFECTIVE_UILEVEL=2 ");
    // The map keeps the real values for the worker, while the logged command line shows each as
    // eight asterisks.
    QTest::newRow("secrets are masked in the log")
        << QStringList{QStringLiteral("PROXY_PASSWORD=s3cret"), QStringLiteral("LICENSE_KEY=ABCD-1234")} << 3
        << QStringList{QStringLiteral("EFFECTIVE_UILEVEL=3"), QStringLiteral("LICENSE_KEY=ABCD-1234"),
                       QStringLiteral("MSIFASTINSTALL=1"), QStringLiteral("PROXY_PASSWORD=s3cret"),
                       QStringLiteral("REBOOT=ReallySuppress"), setupDir}
        << QStringLiteral("PROXY_PASSWORD=******** LICENSE_KEY=******** ") + fixed
               + QStringLiteral("EFFECTIVE_UILEVEL=3 ");
}

void InstallRequestsTest::installProperties()
{
    QFETCH(QStringList, own);
    QFETCH(int, uiLevel);
    QFETCH(QStringList, map);
    QFETCH(QString, commandLine);

    TestMachine machine;
    QTemporaryDir source;
    QVERIFY(writeScriptPackage(source.filePath(QStringLiteral("setup.exe"))));
    TestProductContext wizard;
    wizard.setUiLevel(uiLevel);
    // Not the first launch, so every row expects MSIFASTINSTALL=1 in the map.
    wizard.setFirstLaunch(false);
    TestProduct product(source.path(), &wizard, QStringLiteral("setup.exe"));
    product.setLocal(true);
    // The name is the text before the first '=' and the value is everything after it; properties
    // are appended in row order, which the command line keeps.
    for (const QString &property : qAsConst(own))
        product.extraInstallProperties.append(qMakePair(property.section(QLatin1Char('='), 0, 0),
                                                        property.section(QLatin1Char('='), 1)));
    ProductSignals outcome(&product);
    LogCapture log;

    QVERIFY(runInstall(product, outcome));
    QCOMPARE(outcome.events, QStringList{QStringLiteral("installSucceeded")});
    QCOMPARE(workerProperties(product), map);
    // Exactly one command line is expected to be logged for the request.
    QCOMPARE(LogCapture::linesStartingWith(QStringLiteral("CommandLine: ")),
             QStringList{QStringLiteral("CommandLine: ") + commandLine});
    // Every captured line is scanned, not only the command line, so the secret values must appear
    // nowhere in the log; rows without secrets pass trivially.
    for (const QString &line : LogCapture::lines()) {
        QVERIFY2(!line.contains(QLatin1String("s3cret")) && !line.contains(QLatin1String("ABCD-1234")),
                 qPrintable(line));
    }
}

void InstallRequestsTest::transforms_data()
{
    QTest::addColumn<int>("lcid");
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QString>("transform");

    // The rows remove files from the front of this list, which exposes each fallback in turn: the
    // full locale id first, then 1031.mst, then 7.mst.
    const QStringList all{QStringLiteral("2055.mst"), QStringLiteral("1031.mst"), QStringLiteral("7.mst")};
    QTest::newRow("the locale's own") << 2055 << all << QStringLiteral("2055.mst");
    // 2055 is 0x0807, whose low ten bits give the primary language 7; 1031 is 0x0407, the same
    // primary language with sublanguage 1.
    QTest::newRow("the primary language's default") << 2055 << QStringList(all.mid(1)) << QStringLiteral("1031.mst");
    QTest::newRow("the primary language alone") << 2055 << QStringList(all.mid(2)) << QStringLiteral("7.mst");
    // A transform for another language is not used as a last resort; no transform is expected.
    QTest::newRow("another language's transform") << 2055 << QStringList{QStringLiteral("1047.mst")} << QString();
    // Locale 1033 matches none of the three files, so no transform is expected even though all of
    // them are present.
    QTest::newRow("none") << 1033 << all << QString();
}

void InstallRequestsTest::transforms()
{
    QFETCH(int, lcid);
    QFETCH(QStringList, files);
    QFETCH(QString, transform);

    TestMachine machine;
    // Sets the locale fact that the transform lookup reads.
    machine.setFacts({{QStringLiteral("lcid"), lcid}});
    QTemporaryDir source;
    QVERIFY(writeScriptPackage(source.filePath(QStringLiteral("pkg/setup.exe"))));
    for (const QString &file : qAsConst(files))
        QVERIFY(writeTestFile(source.filePath(QStringLiteral("pkg/") + file), "transform"));
    TestProductContext wizard;
    TestProduct product(source.path(), &wizard, QStringLiteral("pkg\\setup.exe"));
    product.setLocal(true);
    ProductSignals outcome(&product);

    QVERIFY(runInstall(product, outcome));
    const QString folder = Platform::WindowsPath::fromLocal(source.filePath(QStringLiteral("pkg")));
    // Expected as the full Windows path of the file in the package's folder, or empty when none is
    // chosen.
    const QString expected = transform.isEmpty() ? QString() : folder + QLatin1Char('\\') + transform;
    QCOMPARE(product.getLanguageTransform(folder), expected);
    // TRANSFORMS appears in the worker's map only when a transform was found; the row expects
    // exactly one such entry or none.
    QStringList transforms = workerProperties(product).filter(QRegularExpression(QStringLiteral("^TRANSFORMS=")));
    QCOMPARE(transforms, transform.isEmpty() ? QStringList() : QStringList{QStringLiteral("TRANSFORMS=") + expected});
}

void InstallRequestsTest::transformOnlyInThePayload_data()
{
    QTest::addColumn<QString>("payloadTransform");
    QTest::addColumn<QString>("transform");

    QTest::newRow("primary language") << QStringLiteral("7.mst") << QStringLiteral("7.mst");
    QTest::newRow("locale") << QStringLiteral("2055.mst") << QStringLiteral("2055.mst");
    // 1047 ends in the same digit 7 as the primary language but is not chosen, so payload entry
    // names are matched as whole names.
    QTest::newRow("another language ending in the same digits") << QStringLiteral("1047.mst") << QString();
}

void InstallRequestsTest::transformOnlyInThePayload()
{
    QFETCH(QString, payloadTransform);
    QFETCH(QString, transform);

    TestMachine machine;
    machine.setFacts({{QStringLiteral("lcid"), 2055}});
    QTemporaryDir packages;
    QVERIFY(writeTestFile(packages.filePath(QStringLiteral("Zelto Plumet/Zelto Plumet.msi")), "package"));
    QVERIFY(writeTestFile(packages.filePath(QStringLiteral("Zelto Plumet/") + payloadTransform), "transform"));
    QVERIFY(writeTestFile(packages.filePath(QStringLiteral("program")), QByteArray("program image ").repeated(50)));
    CSelfExtract writer(packages.filePath(QStringLiteral("program")));
    // The package and its transform exist only in the payload written after the program image into
    // Corrimand.exe, not in any folder the product is given.
    QVERIFY(writer.writePayload({}, {CSelfExtract::PayloadSource(QFileInfo(packages.filePath(QStringLiteral("Zelto Plumet"))),
                                                                 QStringLiteral("Zelto Plumet"))},
                                packages.filePath(QStringLiteral("Corrimand.exe"))));
    // Makes that file the current self-extract instance; cleanup destroys it again.
    CSelfExtract::createInstance(packages.filePath(QStringLiteral("Corrimand.exe")));

    TestProductContext wizard;
    // C:\Payload does not exist on disk, so both answers can only come from the payload entry
    // found by findPayloadEntry.
    TestProduct product(QStringLiteral("C:\\Payload"), &wizard, PackagePath);
    product.findPayloadEntry();

    // Without a folder, the answer is the bare transform name; with a folder, it is joined to that
    // folder with a backslash.
    QCOMPARE(product.getLanguageTransform(), transform);
    QCOMPARE(product.getLanguageTransform(QStringLiteral("C:\\Payload\\Zelto Plumet")),
             transform.isEmpty() ? QString() : QStringLiteral("C:\\Payload\\Zelto Plumet\\") + transform);
}

void InstallRequestsTest::packageIsCachedBeforeInstalling()
{
    TestMachine machine;
    const QString localCache = Platform::WindowsPath::toLocal(CacheFolder);
    // Leftover files, one of them hidden, that caching is expected to remove.
    QVERIFY(writeTestFile(localCache + QStringLiteral("/stale.msi"), "left over"));
    QVERIFY(writeTestFile(localCache + QStringLiteral("/.hidden"), "left over"));
    QTemporaryDir source;
    QVERIFY(MsiFixture::copyPackage(fixture(QStringLiteral("sample.msi")),
                                    source.filePath(Platform::WindowsPath::toSlashes(PackagePath))));
    // A transform beside the package, expected to be copied into the cache together with it.
    QVERIFY(writeTestFile(source.filePath(QStringLiteral("Zelto Plumet/1033.mst")), "transform"));
    TestProductContext wizard;
    TestMsiProduct product(source.path(), &wizard, PackagePath);
    product.detect();
    QVERIFY(product.isLocal());
    QVERIFY(product.isCacheBeforeInstall());
    ProductSignals outcome(&product);
    LogCapture log;

    QVERIFY(runInstall(product, outcome));
    QCOMPARE(outcome.events, QStringList{QStringLiteral("installSucceeded")});

    const QString cachedPackage = CacheFolder + QStringLiteral("\\Zelto Plumet.msi");
    QVERIFY(product.isCached());
    QCOMPARE(product.getPackageFilePath(), cachedPackage);
    QCOMPARE(product.getInstallObject()->packagePath(), cachedPackage);
    // The package path and TRANSFORMS both point into the cache folder, not the source folder.
    QVERIFY(workerProperties(product).contains(QStringLiteral("TRANSFORMS=") + CacheFolder + QStringLiteral("\\1033.mst")));
    // Hidden files are listed too, so the comparison shows that .hidden was removed and not merely
    // skipped by the listing.
    QStringList cached = QDir(localCache).entryList(QDir::Files | QDir::Hidden);
    cached.sort();
    QCOMPARE(cached, (QStringList{QStringLiteral("1033.mst"), QStringLiteral("Zelto Plumet.msi")}));
    QStringList removed = LogCapture::linesStartingWith(QStringLiteral("Removed cached file "));
    removed.sort();
    QCOMPARE(removed, (QStringList{QStringLiteral("Removed cached file ") + CacheFolder + QStringLiteral("\\.hidden"),
                                   QStringLiteral("Removed cached file ") + CacheFolder + QStringLiteral("\\stale.msi")}));
    // The source package is still there: caching copies it and does not move it.
    QVERIFY(QFileInfo::exists(source.filePath(Platform::WindowsPath::toSlashes(PackagePath))));
    QVERIFY(product.isInstalled());
    // Already cached: a second request keeps the copy.
    QVERIFY(product.cachePackage());
}

// Another run installs from the cached package while this one caches it again: the file
// that run has open stays whole, the copy it is still writing stays, and only what no run
// can still need (another package, a copy abandoned long ago) goes.
void InstallRequestsTest::cachingLeavesARunBesideItsFiles()
{
    TestMachine machine;
    const QString localCache = Platform::WindowsPath::toLocal(CacheFolder);
    const QString cachedPackage = localCache + QStringLiteral("/Zelto Plumet.msi");
    QVERIFY(writeTestFile(cachedPackage, "the other run's package"));
    QFile held(cachedPackage);
    // Stays open for the whole test as the other run installing from the cached package.
    QVERIFY(held.open(QIODevice::ReadOnly));
    // A fresh temporary copy of another run, expected to survive the cleanup.
    QVERIFY(writeTestFile(localCache + QStringLiteral("/.Zelto Plumet.msi.new-1a2b3c"), "under way"));
    const QString abandoned = localCache + QStringLiteral("/.Zelto Plumet.msi.new-dead00");
    QVERIFY(writeTestFile(abandoned, "left by a killed run"));
    {
        QFile old(abandoned);
        QVERIFY(old.open(QIODevice::ReadWrite));
        // Closed at the end of this block, before the run, with its modification time set two
        // hours back; this copy is expected to go while the fresh .new-1a2b3c copy stays.
        QVERIFY(old.setFileTime(QDateTime::currentDateTime().addSecs(-2 * 3600), QFileDevice::FileModificationTime));
    }
    QVERIFY(writeTestFile(localCache + QStringLiteral("/stale.msi"), "left over"));
    QTemporaryDir source;
    const QString sourcePackage = source.filePath(Platform::WindowsPath::toSlashes(PackagePath));
    QVERIFY(MsiFixture::copyPackage(fixture(QStringLiteral("sample.msi")), sourcePackage));
    TestProductContext wizard;
    TestMsiProduct product(source.path(), &wizard, PackagePath);
    product.detect();
    QVERIFY(product.isCacheBeforeInstall());
    ProductSignals outcome(&product);

    QVERIFY(runInstall(product, outcome));
    QCOMPARE(outcome.events, QStringList{QStringLiteral("installSucceeded")});
    QCOMPARE(product.getInstallObject()->packagePath(), CacheFolder + QStringLiteral("\\Zelto Plumet.msi"));
    QStringList cached = QDir(localCache).entryList(QDir::Files | QDir::Hidden);
    cached.sort();
    QCOMPARE(cached, (QStringList{QStringLiteral(".Zelto Plumet.msi.new-1a2b3c"), QStringLiteral("Zelto Plumet.msi")}));
    // The handle opened before the run still reads the old text while a new open reads the fresh
    // copy, so the cached package must be replaced by a new file and not rewritten in place.
    QCOMPARE(held.readAll(), QByteArray("the other run's package"));
    QFile copy(cachedPackage);
    QFile original(sourcePackage);
    QVERIFY(copy.open(QIODevice::ReadOnly) && original.open(QIODevice::ReadOnly));
    // The new cached copy is byte-for-byte the source package.
    QVERIFY(copy.readAll() == original.readAll());
}

// A folder of the drive on the way to the cache redirected elsewhere (a link): the cache is
// neither written into nor emptied there, a warning says why, and the package is installed
// from where it was found.
void InstallRequestsTest::cacheBehindALinkIsNeverWritten_data()
{
    QTest::addColumn<QString>("linkAt");
    QTest::newRow("the product's cache folder") << CacheFolder;
    // The download folder that holds the product's cache folder.
    QTest::newRow("the download folder above it") << CacheFolder.left(CacheFolder.lastIndexOf(QLatin1Char('\\')));
}

void InstallRequestsTest::cacheBehindALinkIsNeverWritten()
{
    QFETCH(QString, linkAt);
    TestMachine machine;
    QTemporaryDir outside;
    const QString outsideFile = outside.filePath(QStringLiteral("Zelto Plumet.msi"));
    QVERIFY(writeTestFile(outsideFile, "not the cache's"));
    QVERIFY(writeTestFile(outside.filePath(QStringLiteral("stale.msi")), "someone else's"));
    // Where the product's cache would resolve if the link at the download folder were followed; it
    // must survive.
    QVERIFY(writeTestFile(outside.filePath(QStringLiteral("%1/stale.msi").arg(SampleUpgradeCode)), "someone else's"));
    const QString local = Platform::WindowsPath::toLocal(linkAt);
    QVERIFY(QDir().mkpath(QFileInfo(local).absolutePath()));
    // The parent folders are created first so the link can be placed at linkAt, pointing at the
    // outside folder.
    QVERIFY(QFile::link(outside.path(), local));
    // A snapshot of the outside folder, compared after the run: nothing may be added or removed
    // there.
    const QStringList before = QDir(outside.path()).entryList(QDir::Files | QDir::Hidden);

    QTemporaryDir source;
    const QString sourcePackage = source.filePath(Platform::WindowsPath::toSlashes(PackagePath));
    QVERIFY(MsiFixture::copyPackage(fixture(QStringLiteral("sample.msi")), sourcePackage));
    TestProductContext wizard;
    TestMsiProduct product(source.path(), &wizard, PackagePath);
    product.detect();
    LogCapture log;
    ProductSignals outcome(&product);
    QVERIFY(runInstall(product, outcome));
    QCOMPARE(outcome.events, QStringList{QStringLiteral("installSucceeded")});
    QVERIFY2(LogCapture::text().contains(QStringLiteral("is a link; it is not followed")), qPrintable(LogCapture::text()));
    QCOMPARE(QDir(outside.path()).entryList(QDir::Files | QDir::Hidden), before);
    QFile kept(outsideFile);
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), QByteArray("not the cache's"));
    QVERIFY(QFileInfo::exists(outside.filePath(QStringLiteral("%1/stale.msi").arg(SampleUpgradeCode))));
    // The link itself is left in place and not replaced by a real folder.
    QVERIFY(QFileInfo(local).isSymLink());
}

void InstallRequestsTest::cacheFolderNeedsABracedGuid_data()
{
    QTest::addColumn<QString>("upgradeCode");

    QTest::newRow("parent folders") << QStringLiteral("..\\..\\Windows");
    QTest::newRow("GUID followed by parent folders") << SampleUpgradeCode + QStringLiteral("\\..\\..\\Windows");
    QTest::newRow("absolute path") << QStringLiteral("C:\\Windows");
    QTest::newRow("unbraced GUID") << QStringLiteral("0B7D3E51-2A96-4C48-9F1E-7A3C5D2B8E40");
    QTest::newRow("empty") << QString();
}

void InstallRequestsTest::cacheFolderNeedsABracedGuid()
{
    QFETCH(QString, upgradeCode);

    TestMachine machine;
    QTemporaryDir source;
    QVERIFY(writeScriptPackage(source.filePath(QStringLiteral("setup.exe"))));
    TestProductContext wizard;
    TestMsiProduct product(source.path(), &wizard, QStringLiteral("setup.exe"));
    // The cache folder name comes from this value, as CacheFolder ends in the braced upgrade code;
    // each row gives a value that is not one.
    product.packageProperties().insert(QStringLiteral("UpgradeCode"), upgradeCode);
    product.setLocal(true);
    ProductSignals outcome(&product);

    // Caching is refused for every row, yet the install below still succeeds from the original
    // path.
    QVERIFY(!product.cachePackage());
    QVERIFY(runInstall(product, outcome));
    QCOMPARE(outcome.events, QStringList{QStringLiteral("installSucceeded")});
    QVERIFY(!product.isCached());
    const QString original = Platform::WindowsPath::fromLocal(source.filePath(QStringLiteral("setup.exe")));
    QCOMPARE(product.getInstallObject()->packagePath(), original);
    // Nothing was created on the machine's drive for the request.
    QDirIterator drive(machine.filePath(QStringLiteral("drive")), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (drive.hasNext()) {
        const QString file = drive.next();
        QVERIFY2(!file.endsWith(QLatin1String("/setup.exe")), qPrintable(file));
    }
}

void InstallRequestsTest::packageThatIsNotLocalComesFromTheProgramFolder()
{
    TestMachine machine;
    // Created inside the binary's folder, so folderName\setup.exe resolves only against the
    // program folder, not against the empty source folder.
    QTemporaryDir beside(QCoreApplication::applicationDirPath() + QStringLiteral("/tst_installrequests-XXXXXX"));
    const QString folderName = QFileInfo(beside.path()).fileName();
    QVERIFY(writeScriptPackage(beside.filePath(QStringLiteral("setup.exe"))));
    QTemporaryDir source;
    TestProductContext wizard;

    // Not marked local, so the package is looked for beside the program.
    TestProduct found(source.path(), &wizard, folderName + QStringLiteral("\\setup.exe"));
    ProductSignals foundOutcome(&found);
    QVERIFY(runInstall(found, foundOutcome));
    QCOMPARE(foundOutcome.events, QStringList{QStringLiteral("installSucceeded")});
    QCOMPARE(found.getSourceFolder(), programFolder());

    TestProduct missing(source.path(), &wizard, folderName + QStringLiteral("\\missing.exe"));
    ProductSignals missingOutcome(&missing);
    LogCapture log;
    QVERIFY(runInstall(missing, missingOutcome));
    // The missing package is expected to fail with exit code 2, and the log is expected to name
    // the full path under the program folder.
    QCOMPARE(missingOutcome.events,
             QStringList{QStringLiteral(
                 "installFailed: The installation didn't succeed (exit code 2). Start the installation again.")});
    QCOMPARE(LogCapture::linesStartingWith(QStringLiteral("Failed to find file:")),
             QStringList{QStringLiteral("Failed to find file: ") + programFolder() + QLatin1Char('\\') + folderName
                         + QStringLiteral("\\missing.exe")});
    // Nothing was launched for the missing package.
    QVERIFY(!missing.isLaunched());
}

void InstallRequestsTest::uninstallRemovesTheLowestVersion()
{
    TestMachine machine;
    QVERIFY(installFixture(QStringLiteral("products-sample-other-1.0.0.msi")));
    // Two members of the family are installed; the other product's 1.0.0 package is the lower
    // version.
    QVERIFY(installFixture(QStringLiteral("sample.msi")));
    QTemporaryDir source;
    QVERIFY(MsiFixture::copyPackage(fixture(QStringLiteral("sample.msi")),
                                    source.filePath(Platform::WindowsPath::toSlashes(PackagePath))));
    TestProductContext wizard;
    TestProduct product(source.path(), &wizard, PackagePath);
    product.detect();
    QCOMPARE(product.getInstalledVersions().size(), 2);
    ProductSignals outcome(&product);
    LogCapture log;

    product.uninstall();
    QTRY_VERIFY_WITH_TIMEOUT(outcome.finished(), 30000);
    QCOMPARE(outcome.events, QStringList{QStringLiteral("installSucceeded")});
    // The worker targets the lowest installed member, not the package's own product code.
    QCOMPARE(product.getInstallObject()->productCode(), OtherProductCode);
    // Exactly one uninstall is launched, and its log line names the other product's code followed
    // by a space.
    QCOMPARE(LogCapture::linesStartingWith(QStringLiteral("launchUninstall, function1, Uninstalling: ")).size(), 1);
    QVERIFY(LogCapture::linesStartingWith(QStringLiteral("launchUninstall, function1, Uninstalling: "))
                .first()
                .startsWith(QStringLiteral("launchUninstall, function1, Uninstalling: ") + OtherProductCode + " "));
    QVERIFY(!isProductInstalled(OtherProductCode));
    // The higher member, the sample itself, stays installed.
    QVERIFY(isProductInstalled(SampleProductCode));
    // Waits for the worker's thread to finish, so it is no longer running when the test's objects
    // go out of scope.
    QTRY_VERIFY(product.getInstallObject()->thread()->isFinished());
}

void InstallRequestsTest::uninstallWithNothingInstalled()
{
    TestMachine machine;
    TestProductContext wizard;
    // With no source folder and nothing installed, detect finds no member to remove.
    TestProduct product(QString(), &wizard, PackagePath);
    product.detect();
    ProductSignals outcome(&product);
    LogCapture log;

    product.uninstall();
    // Checked right after the call without waiting: the outcome is expected to be reported during
    // uninstall() itself, with no launch.
    QCOMPARE(outcome.events, QStringList{QStringLiteral("installSucceeded")});
    QVERIFY(!product.isLaunched());
    // The log is expected to contain this line for an uninstall request with nothing installed.
    QVERIFY(LogCapture::lines().contains(
        QStringLiteral("Why are we calling uninstall when we have nothing installed to remove?")));
}

QTEST_MAIN(InstallRequestsTest)
#include "tst_installrequests.moc"
