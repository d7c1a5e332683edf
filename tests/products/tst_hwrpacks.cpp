// The handwriting language packs: the table the program ships and its reader, the earlier
// pack generations a pack recognises, the administrator's layout folder, the properties, the
// default selection by the system locale, the skips of a downgrade and of a package another
// pack installs, and the names the handwriting page shows.
#include "app/languagepacktable.h"
#include "app/uilanguage.h"
#include "common/makerhosts.h"
#include "common/preferences.h"
#include "install/obsoleteupgradecodes.h"
#include "platform/windowspath.h"
#include "products/hwrwrapper.h"
#include "products/productpaths.h"
#include "tests/products/kindstestkit.h"
#include "tests/products/testproduct.h"
#include "tests/support/installedproductseed.h"
#include "tests/support/logcapture.h"
#include "tests/support/msifixture.h"
#include "tests/support/testfiles.h"
#include "tests/support/testmachine.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUrl>
#include <QUuid>
#include <QtTest>

#include <cstdio>
#include <memory>

using namespace KindsTest;

namespace {

// Argument that makes main() run printDefaultSelection instead of the tests. defaultSelection
// passes it to a new copy of this program.
const char *const PrintDefaultSelection = "--print-default-selection";

// The test pack package (tests/products/CMakeLists.txt).
const QString PackProductCode = QStringLiteral("{7A4C9E36-BD5F-418A-C203-9F6E4DB15CA7}");
// Upgrade code of the test pack package. Products seeded under it count as the pack's own family.
const QString PackUpgradeCode = QStringLiteral("{7A4C9E36-BD5F-418A-C203-9F6E4DB15CA8}");
// Earlier upgrade code passed to makePack in historicalCodes. It differs from the pack's own code.
const QString OldUpgradeCode = QStringLiteral("{11112222-3333-4444-8555-666677778888}");

// Builds a German pack with language id 0x0407, fixed names and a download base without a trailing
// slash. The old generation codes are always {QString()}: one empty entry, the same shape the
// table reader gives a row without generations. oldProductCodes defaults to that shape too.
std::unique_ptr<CHWRWrapper> makePack(IProductContext *wizard, const QString &sourceFolder,
                                      const QString &installPackage = QStringLiteral("german_handwriting.msi"),
                                      const QString &oldUpgradeCode = QString(),
                                      const QStringList &oldProductCodes = {QString()},
                                      const QString &code = QStringLiteral("de"))
{
    // The package is later found under "Language Packs/" in sourceFolder, which is where
    // addPackage puts it.
    return std::make_unique<CHWRWrapper>(0x0407, code, QStringLiteral("German"), QStringLiteral("Deutsch"),
                                         QStringLiteral("https://downloads.quorvane.example/languages"), installPackage,
                                         oldUpgradeCode, QStringList{QString()}, oldProductCodes, sourceFolder, wizard);
}

// Copies the pack fixture to the relative path that getPackagePath() reports, so detect() finds
// the package available.
bool addPackage(const QString &sourceFolder, const QString &installPackage)
{
    return MsiFixture::copyPackage(fixture(QStringLiteral("hwr-pack.msi")),
                                   sourceFolder + QStringLiteral("/Language Packs/") + installPackage);
}

// Renders each map entry as version=product code, in the map's order. historicalCodes compares
// these lists exactly.
QStringList mapText(const InstalledVersionMap &map)
{
    QStringList text;
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        text.append(QString::fromStdWString(it.key().ToString()) + QLatin1Char('=') + it.value());
    return text;
}

// A wizard stand-in whose bundle has the given id.
class Bundle : public TestProduct
{
public:
    // The id set here is the one the wizard's bundle reports. installProperties shows that only
    // one id yields properties.
    Bundle(IProductContext *wizard, const QString &id)
        : TestProduct(QStringLiteral("C:\\Source"), wizard, QStringLiteral("bundle.msi"))
    {
        setId(id);
    }
};

// The child's part of the default-selection table: every pack of the shipped table, each
// with a package, detected and given its default selection; prints the selected codes.
int printDefaultSelection()
{
    // initTestCase never runs in the child process, so preferences are installed here.
    Preference::InstallDefaultPreferences();
    TestMachine machine;
    QTemporaryDir source;
    TestProductContext wizard;
    // The shipped table is read against an empty temporary source. Each pack gets its package
    // copied in before detect().
    QList<CHWRWrapper *> packs = readLanguagePackTable(source.path(), &wizard);
    QStringList selected;
    for (CHWRWrapper *pack : packs) {
        // The text after the first slash is the bare file name, e.g. "Language
        // Packs/german_handwriting.msi" gives "german_handwriting.msi".
        const QString package = pack->getPackagePath().section(QLatin1Char('/'), 1);
        // Exit code 2 marks a failed copy. The parent accepts only 0.
        if (!addPackage(source.path(), package))
            return 2;
        pack->detect();
        pack->applyDefaultSelection();
        if (pack->isInstallProduct())
            selected.append(pack->getCode());
    }
    // The reader hands over ownership of the packs, so they are deleted here.
    qDeleteAll(packs);
    // Selected codes are printed on one line separated by spaces. When nothing is selected the
    // line is empty, which the parent compares after trimming.
    std::printf("%s\n", qPrintable(selected.join(QLatin1Char(' '))));
    return 0;
}

} // namespace

class HwrPacksTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void shippedTable();
    void shippedFile();
    void tableReader();
    void identity();
    void displayNameInTheUiLanguage_data();
    void displayNameInTheUiLanguage();
    void historicalCodes();
    void administratorFolder();
    void installProperties();
    void selectionWritesTheCodeAsWritten();
    void defaultSelection_data();
    void defaultSelection();
    void defaultSelectionByFamily();
    void downgradeIsSkipped();
    void sharedPackageIsInstalledOnce();
    void alternateNames_data();
    void alternateNames();
    void refusedTables_data();
    void refusedTables();
    void plainAddressRefusesOnlyDownloads_data();
    void plainAddressRefusesOnlyDownloads();
};

void HwrPacksTest::initTestCase()
{
    Preference::InstallDefaultPreferences();
}

void HwrPacksTest::shippedTable()
{
    TestMachine machine;
    TestProductContext wizard;
    const QList<CHWRWrapper *> packs = readLanguagePackTable(QStringLiteral("C:\\Payload"), &wizard);
    // Thirty rows, in the order listed below. The index checks further down depend on that order.
    QCOMPARE(packs.size(), 30);
    QStringList codes;
    for (CHWRWrapper *pack : packs)
        codes.append(pack->getCode());
    QCOMPARE(codes, (QStringList{"ar", "pt_BR", "zh_CN", "zh_TW", "cs", "da", "nl", "et", "fi", "fr",
                                 "de", "el", "he", "hu", "it", "ja", "ko", "lv", "lt", "ms",
                                 "nb", "pl", "ro", "ru", "sk", "es", "sv", "tr", "uk", "en_GB"}));

    // Generation codes must be unique across all packs, and each must be listed in
    // s_obsoleteLanguagePackCodes.
    QSet<QString> generationCodes;
    for (CHWRWrapper *pack : packs) {
        QCOMPARE(pack->getId(), QStringLiteral("HWR"));
        QCOMPARE(pack->getSourceFolder(), QStringLiteral("C:\\Payload"));
        // The field name is the code in lower case, e.g. pt_BR gives pt_br.
        QCOMPARE(pack->getFieldName(), pack->getCode().toLower());
        QVERIFY(pack->getOldUpgradeCode().isEmpty());
        QCOMPARE(pack->getOldProductCodes(), QStringList{QString()});
        // The prefix is stripped and put back. The comparison therefore proves that every path
        // starts with "Language Packs/".
        const QString package = pack->getPackagePath().mid(QStringLiteral("Language Packs/").size());
        QCOMPARE(pack->getPackagePath(), QStringLiteral("Language Packs/") + package);
        // HTTPS on the download host, the packs' path, one slash before the package.
        const QUrl url(pack->getDownloadUrl());
        QCOMPARE(url.scheme(), QStringLiteral("https"));
        QCOMPARE(url.host(), MakerHosts::downloadHost());
        QCOMPARE(pack->getDownloadUrl(), QStringLiteral("https://%1/software/education/15.1/languages/%2")
                                             .arg(MakerHosts::downloadHost(), package));
        // Only the uk row has no generations, shown as one empty entry. Every other row has
        // exactly two.
        if (pack->getCode() == QLatin1String("uk")) {
            QCOMPARE(pack->getOldGenUpgradeCodes(), QStringList{QString()});
            continue;
        }
        QCOMPARE(pack->getOldGenUpgradeCodes().size(), 2);
        for (const QString &code : pack->getOldGenUpgradeCodes()) {
            QVERIFY2(s_obsoleteLanguagePackCodes.contains(code), qPrintable(code));
            QVERIFY2(!generationCodes.contains(code), qPrintable(code));
            generationCodes.insert(code);
        }
    }
    // Spot checks by index: 12 is he, 19 ms, 21 pl, 0 ar, 1 pt_BR, 24 sk and 29 en_GB.
    QCOMPARE(packs.at(12)->getLanguageId(), 0x000D);
    QCOMPARE(packs.at(12)->getEnglishName(), QStringLiteral("Hebrew"));
    QCOMPARE(packs.at(19)->getLanguageId(), 0x003E);
    // The native names for ms and pl keep a trailing space and are compared exactly.
    QCOMPARE(packs.at(19)->getNativeName(), QStringLiteral("Bahasa "));
    QCOMPARE(packs.at(21)->getNativeName(), QStringLiteral("Polski "));
    QCOMPARE(packs.at(0)->getNativeName(), QString::fromUtf8("العربية"));
    QCOMPARE(packs.at(1)->getEnglishName(), QStringLiteral("Portuguese (Brazil)"));
    QCOMPARE(packs.at(1)->getPackagePath(), QStringLiteral("Language Packs/portuguese_(brazil)_handwriting.msi"));
    QCOMPARE(packs.at(24)->getLanguageId(), 0x001B);
    QCOMPARE(packs.at(29)->getLanguageId(), 0x0809);
    QCOMPARE(packs.at(29)->getDisplayName(), QStringLiteral("English (United Kingdom) handwriting resources"));
    QVERIFY(!packs.at(29)->isUSEnglish());
    // The reader hands over ownership of the packs.
    qDeleteAll(packs);
}

void HwrPacksTest::shippedFile()
{
    QFile file(QStringLiteral(":/res/languagepacks.xml"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray content = file.readAll();
    // The shipped resource must start with the UTF-8 byte-order mark followed by this exact XML
    // declaration.
    QVERIFY(content.startsWith("\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"));
    // One https support page per row, so 30 in total.
    QCOMPARE(content.count("SupportPage=\"https://"), 30);
}

void HwrPacksTest::tableReader()
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("packs.xml"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The Plain row has no ID or Code, so its language id is 0. Because the URL base ends in a
    // slash, the package is appended without another one. In the Odd row, OldProductCode splits on
    // commas and keeps the empty middle entry. The XML comment yields no pack.
    file.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
               "<LanguagePacks URL=\"https://downloads.quorvane.example/a/b/\">\n"
               "  <Plain InstallPackage=\"p.msi\"/>\n"
               "  <Odd ID=\"zz\" Code=\"xx\" OldProductCode=\"{A},,{B}\" OldGenUpgradeCode=\"{C}\" OldUpgradeCode=\"{D}\"/>\n"
               "  <!-- a comment is no row -->\n"
               "</LanguagePacks>\n");
    file.close();
    TestProductContext wizard;
    // This overload takes the table path first, then the payload folder.
    const QList<CHWRWrapper *> packs = readLanguagePackTable(path, QStringLiteral("C:\\P"), &wizard);
    QCOMPARE(packs.size(), 2);
    QCOMPARE(packs.at(0)->getLanguageId(), 0);
    QCOMPARE(packs.at(0)->getOldGenUpgradeCodes(), QStringList{QString()});
    QCOMPARE(packs.at(0)->getDownloadUrl(), QStringLiteral("https://downloads.quorvane.example/a/b/p.msi"));
    QCOMPARE(packs.at(1)->getLanguageId(), 0);
    QCOMPARE(packs.at(1)->getOldProductCodes(), (QStringList{"{A}", "", "{B}"}));
    QCOMPARE(packs.at(1)->getOldGenUpgradeCodes(), QStringList{"{C}"});
    QCOMPARE(packs.at(1)->getOldUpgradeCode(), QStringLiteral("{D}"));
    qDeleteAll(packs);

    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // Malformed XML yields no packs at all, not the rows read before the error.
    file.write("<LanguagePacks><Broken></LanguagePacks>");
    file.close();
    QVERIFY(readLanguagePackTable(path, QStringLiteral("C:\\P"), &wizard).isEmpty());
    // A missing table file also yields an empty list.
    QVERIFY(readLanguagePackTable(folder.filePath(QStringLiteral("missing.xml")), QStringLiteral("C:\\P"), &wizard)
                .isEmpty());
}

void HwrPacksTest::identity()
{
    TestProductContext wizard;
    const auto pack = makePack(&wizard, QStringLiteral("C:\\Source"));
    QCOMPARE(pack->getTitle(), QStringLiteral("Handwriting Recognition Installation"));
    QCOMPARE(pack->getWelcomeText(), QStringLiteral("Welcome to the Installation Wizard for Handwriting Recognition"));
    QCOMPARE(pack->getDisplayName(), QStringLiteral("German handwriting resources"));
    // The base has no trailing slash, so exactly one slash is inserted before the package.
    QCOMPARE(pack->getDownloadUrl(), QStringLiteral("https://downloads.quorvane.example/languages/german_handwriting.msi"));
    QVERIFY(!pack->hasInstallFolderCaption());
    QVERIFY(pack->isNotListed());
    QVERIFY(pack->isKeptOnUninstallExisting());
    QVERIFY(!pack->isUSEnglish());
    // The pack built with 1033 and en_US reports US English; the German pack does not.
    CHWRWrapper english(1033, QStringLiteral("en_US"), QStringLiteral("English"), QStringLiteral("English"),
                        QString(), QString(), QString(), {QString()}, {QString()}, QString(), &wizard);
    QVERIFY(english.isUSEnglish());
}

void HwrPacksTest::displayNameInTheUiLanguage_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("displayName");

    QTest::newRow("en") << "en_US" << "German handwriting resources";
    // The English name stays untranslated inside the translated phrase.
    QTest::newRow("de") << "de" << "Handschrifterkennung f\u00fcr German";
    QTest::newRow("he") << "he" << "\u05de\u05e9\u05d0\u05d1\u05d9 \u05d6\u05d9\u05d4\u05d5\u05d9 \u05db\u05ea\u05d1 "
                                   "\u05d9\u05d3 \u05e2\u05d1\u05d5\u05e8 German";
}

// The name every window shows (the download failure's box among them) is translated, with
// the language's English name in it; the installation page shows the same name.
void HwrPacksTest::displayNameInTheUiLanguage()
{
    QFETCH(QString, language);
    QFETCH(QString, displayName);

    // Created before the pack, so both names are read in this UI language.
    const UiLanguage translation(language);
    TestProductContext wizard;
    const auto pack = makePack(&wizard, QStringLiteral("C:\\Source"));
    QCOMPARE(pack->getDisplayName(), displayName);
    QCOMPARE(pack->getProgressName(), displayName);
}

void HwrPacksTest::historicalCodes()
{
    TestMachine machine;
    QTemporaryDir source;
    QVERIFY(addPackage(source.path(), QStringLiteral("german_handwriting.msi")));
    // listed and lowerCase are passed as old product codes; unlisted is not. own is seeded under
    // the pack's own upgrade code.
    const QString listed = QStringLiteral("{AAAA0000-0000-4000-8000-000000000001}");
    const QString unlisted = QStringLiteral("{AAAA0000-0000-4000-8000-000000000002}");
    const QString lowerCase = QStringLiteral("{aaaa0000-0000-4000-8000-000000000003}");
    const QString own = QStringLiteral("{AAAA0000-0000-4000-8000-000000000004}");
    QVERIFY(InstalledProductSeed::add(listed, OldUpgradeCode, QStringLiteral("10.0.0.0")));
    QVERIFY(InstalledProductSeed::add(unlisted, OldUpgradeCode, QStringLiteral("11.0.0.0")));
    // Seeded in upper case while the pack lists it in lower case. The expected map shows it does
    // not match.
    QVERIFY(InstalledProductSeed::add(lowerCase.toUpper(), OldUpgradeCode, QStringLiteral("12.0.0.0")));
    // Same version as the upper-case product. The map holds one entry per version, and the pack's
    // own product fills it.
    QVERIFY(InstalledProductSeed::add(own, PackUpgradeCode, QStringLiteral("12.0.0.0")));

    TestProductContext wizard;
    const auto pack = makePack(&wizard, source.path(), QStringLiteral("german_handwriting.msi"), OldUpgradeCode,
                               {listed, lowerCase});
    LogCapture log;
    pack->detect();
    // The listed earlier pack joins; an unlisted one and a code of other case do not; the
    // pack's own family wins the version they share.
    const QStringList expected{QStringLiteral("10.0.0.0=") + listed, QStringLiteral("12.0.0.0=") + own};
    QCOMPARE(mapText(pack->getInstalledVersions()), expected);
    // The historical lookup is logged once for this detect().
    QCOMPARE(LogCapture::count(QStringLiteral("Looking for historical upgrade codes for ") + OldUpgradeCode), 1);
    QCOMPARE(LogCapture::count(QStringLiteral("Found version 10.0.0.0 of product ") + listed), 1);
    // The base's decisions see the earlier pack: the package is an upgrade and is selected.
    QVERIFY(pack->isUpgradable());
    QVERIFY(pack->isInstallProduct());
    QVERIFY(!pack->isEnabled());

    // A second detect() yields the same map, with no duplicated entries.
    pack->detect();
    QCOMPARE(mapText(pack->getInstalledVersions()), expected);

    // Without an old upgrade code nothing is looked for.
    LogCapture::clear();
    // Without an old upgrade code, only the pack's own family is found and no lookup is logged.
    const auto plain = makePack(&wizard, source.path());
    plain->detect();
    QCOMPARE(mapText(plain->getInstalledVersions()), QStringList{QStringLiteral("12.0.0.0=") + own});
    QCOMPARE(LogCapture::count(QStringLiteral("Looking for historical upgrade codes for")), 0);
}

void HwrPacksTest::administratorFolder()
{
    TestMachine machine;
    QTemporaryDir source;
    // A unique name per run, so a file left in the shared folder by another run cannot match.
    const QString package = QStringLiteral("tst_hwrpacks_%1.msi").arg(QUuid::createUuid().toString(QUuid::Id128));
    // The administrator folder is fixed under the application's own directory.
    const QString folder = Platform::WindowsPath::toLocal(CHWRWrapper::administratorFolder());
    QCOMPARE(folder, QCoreApplication::applicationDirPath()
                         + QStringLiteral("/Administrators/Windows/Halvenne Install/Support/Languages"));
    // The package and the folders made for it go with the test, whatever its outcome.
    struct Removal
    {
        QString file;
        // Removes the file, then rmpath removes each empty folder of the relative path from the
        // deepest upward. Folders that still hold files are kept.
        ~Removal()
        {
            QFile::remove(file);
            QDir(QCoreApplication::applicationDirPath())
                .rmpath(QStringLiteral("Administrators/Windows/Halvenne Install/Support/Languages"));
        }
    } removal{folder + QLatin1Char('/') + package};
    QVERIFY(MsiFixture::copyPackage(fixture(QStringLiteral("hwr-pack.msi")), removal.file));

    TestProductContext wizard;
    const auto pack = makePack(&wizard, source.path(), package);
    // When the administrator's copy exists, detect() uses it instead of the source folder.
    pack->detect();
    const QString expected = Platform::WindowsPath::join(CHWRWrapper::administratorFolder(), package);
    // Both the package path and the file path become the absolute administrator path.
    QCOMPARE(pack->getPackagePath(), expected);
    QCOMPARE(pack->getPackageFilePath(), expected);
    QVERIFY(pack->isPackageAvailable());
    // The product code is read from the administrator's copy.
    QCOMPARE(pack->getProductCode(), PackProductCode);

    // Without the administrator's copy, the relative path stays.
    QVERIFY(QFile::remove(removal.file));
    // The package now exists only in the source folder.
    QVERIFY(addPackage(source.path(), package));
    const auto local = makePack(&wizard, source.path(), package);
    local->detect();
    QCOMPARE(local->getPackagePath(), QStringLiteral("Language Packs/") + package);
}

void HwrPacksTest::installProperties()
{
    TestProductContext wizard;
    wizard.setField(QStringLiteral("EDBUNDLE_INSTALLDIR"), QStringLiteral("C:\\Program Files (x86)\\Quorvane"));
    wizard.setField(QStringLiteral("ZHQ_CONTENT"), true);
    const auto pack = makePack(&wizard, QStringLiteral("C:\\Source"));
    // Without a bundle the pack sends no properties, even though the fields are set.
    QVERIFY(pack->getInstallProperties().isEmpty());

    Bundle other(&wizard, QStringLiteral("Other"));
    wizard.setBundle(&other);
    // A bundle with another id also gets nothing.
    QVERIFY(pack->getInstallProperties().isEmpty());

    // With this bundle id the pack sends three properties in this order: INSTALLDIR from
    // EDBUNDLE_INSTALLDIR, an empty DISALLOW_DOWNLOAD, and ZHQ_CONTENT.
    Bundle mellary(&wizard, QStringLiteral("Mellary"));
    wizard.setBundle(&mellary);
    PropertyList expected{{QStringLiteral("INSTALLDIR"), QStringLiteral("C:\\Program Files (x86)\\Quorvane")},
                          {QStringLiteral("DISALLOW_DOWNLOAD"), QString()},
                          {QStringLiteral("ZHQ_CONTENT"), QStringLiteral("1")}};
    // The boolean true set on ZHQ_CONTENT is sent as "1".
    QCOMPARE(pack->getInstallProperties(), expected);
    // The string "0" is sent as an empty value.
    wizard.setField(QStringLiteral("ZHQ_CONTENT"), QStringLiteral("0"));
    expected.last().second = QString();
    QCOMPARE(pack->getInstallProperties(), expected);
}

void HwrPacksTest::selectionWritesTheCodeAsWritten()
{
    TestProductContext wizard;
    CHWRWrapper pack(0x0416, QStringLiteral("pt_BR"), QStringLiteral("Portuguese (Brazil)"),
                     QString::fromUtf8("Português (Brasil)"), QString(), QStringLiteral("p.msi"), QString(),
                     {QString()}, {QString()}, QString(), &wizard);
    // The field name is lower case, but selection is stored under the code as written.
    QCOMPARE(pack.getFieldName(), QStringLiteral("pt_br"));
    QSignalSpy toggled(&pack, &CBaseProduct::toggleInstallProduct);
    pack.setInstallProduct(true);
    // Selection writes a boolean under pt_BR and never under pt_br.
    QCOMPARE(wizard.getField(QStringLiteral("pt_BR")), QVariant(true));
    QVERIFY(!wizard.hasField(QStringLiteral("pt_br")));
    pack.setInstallProduct(false);
    QCOMPARE(wizard.getField(QStringLiteral("pt_BR")), QVariant(false));
    // Each change of selection emits the toggle signal, so there are two here.
    QCOMPARE(toggled.count(), 2);
}

void HwrPacksTest::defaultSelection_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("selected");

    // Region variants fall back to the language pack (de_AT gives de, fr_CA gives fr). pt_BR and
    // en_GB pick their own packs, while en_US and the C locale select nothing.
    QTest::newRow("de_DE") << "de_DE.UTF-8" << "de";
    QTest::newRow("de_AT") << "de_AT.UTF-8" << "de";
    QTest::newRow("pt_BR") << "pt_BR.UTF-8" << "pt_BR";
    QTest::newRow("en_GB") << "en_GB.UTF-8" << "en_GB";
    QTest::newRow("fr_CA") << "fr_CA.UTF-8" << "fr";
    QTest::newRow("he_IL") << "he_IL.UTF-8" << "he";
    QTest::newRow("en_US") << "en_US.UTF-8" << "";
    QTest::newRow("C") << "C" << "";
}

void HwrPacksTest::defaultSelection()
{
    QFETCH(QString, locale);
    QFETCH(QString, selected);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Both variables are set so the child's system locale follows the row.
    environment.insert(QStringLiteral("LC_ALL"), locale);
    environment.insert(QStringLiteral("LANG"), locale);
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(PrintDefaultSelection)});
    // Waits up to 60 s for the child to finish.
    QVERIFY(process.waitForFinished(60000));
    QCOMPARE(process.exitCode(), 0);
    // The child prints the selected codes on one line, and the output is trimmed before the
    // comparison.
    QCOMPARE(QString::fromUtf8(process.readAllStandardOutput()).trimmed(), selected);
}

void HwrPacksTest::defaultSelectionByFamily()
{
    TestMachine machine;
    QTemporaryDir source;
    QVERIFY(addPackage(source.path(), QStringLiteral("german_handwriting.msi")));
    TestProductContext wizard;

    // Without a way to derive a code from the system locale, nothing is selected.
    const auto fresh = makePack(&wizard, source.path());
    fresh->detect();
    // applyDefaultSelection overrides a manual selection.
    fresh->setInstallProduct(true);
    fresh->applyDefaultSelection();
    QVERIFY(!fresh->isInstallProduct());

    // A previous generation of the pack is installed: selected.
    const QString generation = QStringLiteral("{BBBB0000-0000-4000-8000-000000000001}");
    // Seeded under an upgrade code that the pack below lists as its second generation.
    QVERIFY(InstalledProductSeed::add(QStringLiteral("{BBBB0000-0000-4000-8000-000000000002}"), generation,
                                      QStringLiteral("9.0.0.0")));
    // The generations are {QString(), generation}: an empty first entry, then the seeded code.
    CHWRWrapper older(0x0407, QStringLiteral("de"), QStringLiteral("German"), QStringLiteral("Deutsch"), QString(),
                      QStringLiteral("german_handwriting.msi"), QString(), {QString(), generation}, {QString()},
                      source.path(), &wizard);
    older.detect();
    // An installed earlier generation counts as an installed language pack.
    QVERIFY(older.isAnyLanguagePackInstalled());
    older.applyDefaultSelection();
    QVERIFY(older.isInstallProduct());

    // A newer build of its own family: deselected, and selecting has no effect.
    QVERIFY(InstalledProductSeed::add(QStringLiteral("{BBBB0000-0000-4000-8000-000000000003}"), PackUpgradeCode,
                                      QStringLiteral("99.0.0.0")));
    const auto newer = makePack(&wizard, source.path());
    newer->detect();
    newer->applyDefaultSelection();
    QVERIFY(!newer->isInstallProduct());
    // When a newer build is present, selecting the pack is refused silently: the state stays off
    // and no signal is emitted.
    QSignalSpy toggled(newer.get(), &CBaseProduct::toggleInstallProduct);
    newer->setInstallProduct(true);
    QVERIFY(!newer->isInstallProduct());
    QCOMPARE(toggled.count(), 0);
}

void HwrPacksTest::downgradeIsSkipped()
{
    TestMachine machine;
    QTemporaryDir source;
    QVERIFY(addPackage(source.path(), QStringLiteral("german_handwriting.msi")));
    QVERIFY(InstalledProductSeed::add(QStringLiteral("{CCCC0000-0000-4000-8000-000000000001}"), PackUpgradeCode,
                                      QStringLiteral("99.0.0.0")));
    TestProductContext wizard;
    const auto pack = makePack(&wizard, source.path());
    // The pack is registered with the wizard before detect() and install().
    wizard.appendProduct(pack.get());
    pack->detect();
    QVERIFY(pack->isNewerVersionInstalled());

    LogCapture log;
    QSignalSpy succeeded(pack.get(), &CBaseProduct::installSucceeded);
    QElapsedTimer clock;
    clock.start();
    // install() returns before success is reported. Success arrives later, after at least about
    // 900 ms and within 5 s.
    pack->install();
    QCOMPARE(succeeded.count(), 0);
    QVERIFY(succeeded.wait(5000));
    QVERIFY2(clock.elapsed() >= 900, qPrintable(QString::number(clock.elapsed())));
    // The skip is logged once with the package file path, and no installer launch is logged.
    QCOMPARE(LogCapture::linesStartingWith(QStringLiteral("Skipping due to downgrade: ")),
             QStringList{QStringLiteral("Skipping due to downgrade: ") + pack->getPackageFilePath()});
    QCOMPARE(LogCapture::count(QStringLiteral("launchInstall")), 0);
    // The skipped pack ends up deselected, never launched, and its product is not installed.
    QVERIFY(!pack->isInstallProduct());
    QVERIFY(!pack->isLaunched());
    QVERIFY(!MsiFixture::isInstalled(PackProductCode));
}

void HwrPacksTest::sharedPackageIsInstalledOnce()
{
    TestMachine machine;
    QTemporaryDir source;
    QVERIFY(addPackage(source.path(), QStringLiteral("shared_handwriting.msi")));
    TestProductContext wizard;
    // A dry run, so no package is really installed.
    wizard.setDryRun(true);
    const auto first = makePack(&wizard, source.path(), QStringLiteral("shared_handwriting.msi"));
    // Same package as first but with another code. The unrelated pack is registered between them.
    const auto second = makePack(&wizard, source.path(), QStringLiteral("shared_handwriting.msi"), QString(),
                                 {QString()}, QStringLiteral("fr"));
    const auto unrelated = makePack(&wizard, source.path(), QStringLiteral("other_handwriting.msi"));
    for (CHWRWrapper *pack : {first.get(), unrelated.get(), second.get()}) {
        wizard.appendProduct(pack);
        pack->detect();
    }

    LogCapture log;
    QSignalSpy firstDone(first.get(), &CBaseProduct::installSucceeded);
    QSignalSpy secondDone(second.get(), &CBaseProduct::installSucceeded);
    first->install();
    QVERIFY(first->isLaunched());
    QElapsedTimer clock;
    clock.start();
    // The second pack sharing the package is skipped. It reports success after a delay of at least
    // about 900 ms.
    second->install();
    QVERIFY(secondDone.wait(5000));
    QVERIFY2(clock.elapsed() >= 900, qPrintable(QString::number(clock.elapsed())));
    // The first pack still completes and reports success once.
    QTRY_COMPARE(firstDone.count(), 1);
    QCOMPARE(LogCapture::linesStartingWith(QStringLiteral("Skipping install of: ")),
             QStringList{QStringLiteral("Skipping install of: ") + second->getPackageFilePath()});
    // The installer is launched once for the shared package.
    QCOMPARE(LogCapture::count(QStringLiteral("launchInstall, function1")), 1);
    QVERIFY(!second->isLaunched());
}

void HwrPacksTest::alternateNames_data()
{
    QTest::addColumn<QString>("englishName");
    QTest::addColumn<QString>("uiLanguage");
    QTest::addColumn<QString>("shown");

    // The rows with Brazil and Malay test only an English UI, and Bokmal only German.
    QTest::newRow("Brazil") << "Portuguese (Brazil)" << "en_US" << "Portuguese (Brazilian)";
    QTest::newRow("Bokmal") << "Norwegian (Bokmal)" << "de" << "Norwegian";
    QTest::newRow("Malay") << "Malay" << "en_US" << "Malaysian";
    // The UK name is kept for en_US and en_GB UIs. Any other UI, or none, shows the alternate
    // name.
    QTest::newRow("UK, English UI") << "English (United Kingdom)" << "en_US" << "English (United Kingdom)";
    QTest::newRow("UK, British UI") << "English (United Kingdom)" << "en_GB" << "English (United Kingdom)";
    QTest::newRow("UK, German UI") << "English (United Kingdom)" << "de" << "English (British)";
    QTest::newRow("UK, no UI language") << "English (United Kingdom)" << "" << "English (British)";
    QTest::newRow("other") << "German" << "de" << "German";
}

void HwrPacksTest::alternateNames()
{
    QFETCH(QString, englishName);
    QFETCH(QString, uiLanguage);
    QFETCH(QString, shown);
    TestProductContext wizard;
    wizard.setLanguage(uiLanguage);
    // Language id 0 and an empty native name; the alternate name depends only on the English name
    // and the wizard's language.
    CHWRWrapper pack(0, QStringLiteral("xx"), englishName, QString(), QString(), QStringLiteral("x.msi"), QString(),
                     {QString()}, {QString()}, QString(), &wizard);
    QCOMPARE(pack.getAlternateLanguageName(), shown);
}

void HwrPacksTest::refusedTables_data()
{
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<QString>("reason");

    // Builds a table with a single German row from the given URL and package.
    const auto table = [](const QByteArray &address, const QByteArray &package) {
        return "<LanguagePacks URL=\"" + address + "\">\n  <German Code=\"de\" InstallPackage=\"" + package
            + "\"/>\n</LanguagePacks>\n";
    };
    const QByteArray https = "https://downloads.quorvane.example/a/b/";
    // Deep enough to overflow the stack of a parser that recurses per level.
    QTest::newRow("100,000 levels") << "<LanguagePacks URL=\"" + https + "\">" + QByteArray("<n>").repeated(100000)
                                           + QByteArray("</n>").repeated(100000) + "</LanguagePacks>"
                                    << QStringLiteral("elements are nested deeper than 64 levels");
    const QString notAFile = QStringLiteral("of the row German is not a file name");
    // Each of these four package names would leave the payload folder: parent folders with
    // backslashes, a forward slash, a bare "..", or a drive-relative name.
    QTest::newRow("package in the parent folder") << table(https, "..\\..\\evil.msi") << notAFile;
    QTest::newRow("package with a slash") << table(https, "../evil.msi") << notAFile;
    QTest::newRow("package is the parent") << table(https, "..") << notAFile;
    QTest::newRow("package on a drive") << table(https, "C:evil.msi") << notAFile;
}

// The compiled-in table is read as outside input is: a table beyond the reader's bounds, or
// one whose packages would leave the payload folder, gives no packs and says why.
void HwrPacksTest::refusedTables()
{
    QFETCH(QByteArray, contents);
    QFETCH(QString, reason);

    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("packs.xml"));
    QVERIFY(writeTestFile(path, contents));
    TestProductContext wizard;
    LogCapture log;
    const QList<CHWRWrapper *> packs = readLanguagePackTable(path, QStringLiteral("C:\\P"), &wizard);
    // A refused table yields no packs at all.
    QVERIFY(packs.isEmpty());
    qDeleteAll(packs);
    const QStringList critical = LogCapture::lines(QtCriticalMsg);
    // Exactly one critical log line, which names the reason.
    QCOMPARE(critical.size(), 1);
    QVERIFY2(critical.first().contains(reason), qPrintable(critical.first()));
}

void HwrPacksTest::plainAddressRefusesOnlyDownloads_data()
{
    QTest::addColumn<QByteArray>("address");

    // None of these three addresses is https with a host.
    QTest::newRow("file address") << QByteArray("file:///tmp/packs/");
    QTest::newRow("plain http address") << QByteArray("http://downloads.quorvane.example/a/");
    QTest::newRow("relative address") << QByteArray("packs/");
}

// A download address that is not https: nothing is downloaded from it, but the packs that
// the payload or a layout carries are offered and installed as ever.
void HwrPacksTest::plainAddressRefusesOnlyDownloads()
{
    QFETCH(QByteArray, address);

    TestMachine machine;
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("packs.xml"));
    // Two rows with hex IDs. Only the German row's package is placed in the payload.
    QVERIFY(writeTestFile(path, "<LanguagePacks URL=\"" + address
                                    + "\">\n  <German ID=\"0407\" Code=\"de\" InstallPackage=\"german.msi\"/>\n"
                                      "  <French ID=\"040c\" Code=\"fr\" InstallPackage=\"french.msi\"/>\n"
                                      "</LanguagePacks>\n"));
    const QString source = folder.filePath(QStringLiteral("payload"));
    QVERIFY(addPackage(source, QStringLiteral("german.msi")));
    TestProductContext wizard;
    LogCapture log;

    const QList<CHWRWrapper *> packs = readLanguagePackTable(path, source, &wizard);

    // Both packs are still created. The non-https address causes exactly one warning and no
    // critical line.
    QCOMPARE(packs.size(), 2);
    const QStringList warnings = LogCapture::lines(QtWarningMsg);
    QCOMPARE(warnings.size(), 1);
    QVERIFY2(warnings.first().contains(QStringLiteral("is not an https address with a host; no language pack is "
                                                      "downloaded from it")),
             qPrintable(warnings.first()));
    QCOMPARE(LogCapture::lines(QtCriticalMsg), QStringList());
    for (CHWRWrapper *pack : packs) {
        pack->detect();
        // Each pack gets an empty download URL, so nothing can be fetched.
        QCOMPARE(pack->getDownloadUrl(), QString());
    }
    // The payload's pack is there to install; the other has nowhere to come from.
    QVERIFY(packs.at(0)->isPackageAvailable());
    QVERIFY(!packs.at(1)->isPackageAvailable());
    qDeleteAll(packs);
}

int main(int argc, char *argv[])
{
    // The system locale is read once per process, so each locale is tried in a child.
    if (argc == 2 && qstrcmp(argv[1], PrintDefaultSelection) == 0) {
        // The child needs no GUI, so it uses a QCoreApplication.
        QCoreApplication application(argc, argv);
        return printDefaultSelection();
    }
    QApplication application(argc, argv);
    HwrPacksTest test;
    // Records this source file's folder for the test library's lookups, then runs every test slot
    // with the command-line arguments.
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_hwrpacks.moc"
