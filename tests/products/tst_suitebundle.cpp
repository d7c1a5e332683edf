// The suite bundle: its version file (on disk, in the payload, damaged, missing), the
// operating-system and older-suite checks, the selection properties, the shared install
// folder of the main products and the start of the system menu program.
#include "common/boundedxml.h"
#include "common/preferences.h"
#include "install/obsoleteupgradecodes.h"
#include "install/selfextract.h"
#include "platform/journal.h"
#include "platform/msi.h"
#include "platform/windowspath.h"
#include "products/educationbundle.h"
#include "products/productlinecodes.h"
#include "tests/products/testproduct.h"
#include "tests/support/logcapture.h"
#include "tests/support/modalresponder.h"
#include "tests/support/programprocess.h"
#include "tests/support/screenshots.h"
#include "tests/support/testmachine.h"
#include "tests/support/testproductcontext.h"

#include <QJsonObject>
#include <QMessageBox>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using Platform::WindowsPath;

namespace {

// Path of the version file relative to the source folder or to the packages folder of a payload;
// the bundle reports the same path in Windows form.
const QString VersionFile = QStringLiteral("Education Bundle/EducationBundle.txt");
const QString MissingFileText =
    QStringLiteral("The contents in this update file aren't correct. Please download the update file again.");
// Written to standard error when the version file is missing; the matching box shows
// MissingFileText.
const QString MissingFileLine = QStringLiteral("*** This Corrimand file is corrupt. Please download this file again. Exiting ***");
const QString OlderSuiteText = QStringLiteral(
    "Zelto Orvinta software is installed on your computer. If you continue this installation, Zelto Orvinta software "
    "and any features that were installed by it will be removed from your computer. Do you want to continue this "
    "installation?");
const QString UnsupportedText =
    QStringLiteral("This software does not support your operating system. Click OK to exit the wizard.");
const QString UnsupportedLine = QStringLiteral("*** This software does not support your operating system. Exiting ***");
// The shell-start journal line must begin with this path in quotes, followed by a space.
const QString SystemMenu =
    QStringLiteral("C:\\Program Files (x86)\\Common Files\\Quorvane\\SystemMenu\\ZeltoSystemMenu.exe");

// A version file whose root holds elements down to the given depth of the document.
QByteArray nestedVersionFile(int depth)
{
    // The root counts as one level, so depth - 1 nested <a> elements are added; for example, depth
    // 3 gives <EducationBundle …><a><a></a></a></EducationBundle>.
    return "<EducationBundle Version=\"17.1.4.12\">" + QByteArray("<a>").repeated(depth - 1)
        + QByteArray("</a>").repeated(depth - 1) + "</EducationBundle>";
}

// A version file with a document type whose content model nests groups to the given depth.
QByteArray groupedVersionFile(int depth)
{
    // The depth counts parentheses around "a"; for example, depth 2 gives <!ELEMENT
    // EducationBundle ((a))>.
    return "<!DOCTYPE EducationBundle [<!ELEMENT EducationBundle " + QByteArray("(").repeated(depth) + "a"
        + QByteArray(")").repeated(depth) + ">]><EducationBundle Version=\"17.1.4.12\"/>";
}

// A version file padded with white space after its root to the given size.
QByteArray paddedVersionFile(qint64 size)
{
    const QByteArray document("<EducationBundle Version=\"17.1.4.12\"/>");
    // The padding is whatever size is left over, so size must be at least the length of the
    // document; the result is exactly size bytes and still parses, because only white space
    // follows the root.
    return document + QByteArray(int(size - document.size()), ' ');
}

QString versionText(const CBaseProduct &product)
{
    // getProductVersion is not const, hence the const_cast.
    return QString::fromStdWString(const_cast<CBaseProduct &>(product).getProductVersion().ToString());
}

// A main product of the suite as far as the bundle asks it: installed state, the folder of
// its program, and the parent it is asked with.
class MainProduct : public CBaseProduct
{
public:
    // The package path is empty, and the install-dir property comes from the upper-cased id, for
    // example "Drivers" gives DRIVERS_INSTALLDIR, which sharedInstallFolder expects when the
    // drivers keep their installation.
    MainProduct(const QString &id, IProductContext *wizard)
        : CBaseProduct(QString(), wizard)
    {
        setId(id);
        setInstallDirProperty(id.toUpper() + QStringLiteral("_INSTALLDIR"));
    }

    void useInstallGroup(const QString &group) { setInstallGroup(group); }
    bool isInstalled() override { return installed; }
    bool isOlderSameProductInstalled() override { return olderInstalled; }
    bool isUpgradable() override { return upgradable; }
    // As the driver and ink products do: with a parent, unless an installation stays as it is.
    QString getInstallLocation(CBaseProduct *parent) override
    {
        ++calls;
        parentSeen = parent;
        if (parent && (!installed || upgradable))
            setInstallDirProperty(parent->getInstallDirProperty());
        return parent ? QString() : location;
    }

    // Set directly by each case before the bundle asks.
    bool installed = false;
    bool olderInstalled = false;
    bool upgradable = false;
    QString location;
    CBaseProduct *parentSeen = nullptr;
    int calls = 0;
};

QString boxText(QWidget *dialog)
{
    // A dialog that is not a QMessageBox gives an empty text.
    const auto *box = qobject_cast<QMessageBox *>(dialog);
    return box ? box->text() : QString();
}

} // namespace

class SuiteBundleTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void constructionValues();
    void pictures();
    void versionFileInTheSourceFolder_data();
    void versionFileInTheSourceFolder();
    void versionFileInThePayload();
    void deeplyNestedVersionFile_data();
    void deeplyNestedVersionFile();
    void missingVersionFileEndsTheRun_data();
    void missingVersionFileEndsTheRun();
    void unwritableSourceFolderEndsTheRun_data();
    void unwritableSourceFolderEndsTheRun();
    void operatingSystem_data();
    void operatingSystem();
    void unsupportedSystemRefusesWithBoxUnlessQuiet_data();
    void unsupportedSystemRefusesWithBoxUnlessQuiet();
    void olderSuiteQuestion_data();
    void olderSuiteQuestion();
    void bundleProperties();
    void sharedInstallFolder_data();
    void sharedInstallFolder();
    void plumetProposesItsFolder_data();
    void plumetProposesItsFolder();
    void systemMenuStart_data();
    void systemMenuStart();

private:
    // Holds the payload folder until cleanup, so that the self-extract file stays on disk while
    // the instance set up in the test is still registered.
    std::unique_ptr<QTemporaryDir> m_payloadDir;
};

void SuiteBundleTest::initTestCase()
{
    // The default preferences are installed once, before any case runs.
    Preference::InstallDefaultPreferences();
}

void SuiteBundleTest::cleanup()
{
    // The self-extract instance is destroyed before its payload folder is removed.
    CSelfExtract::destroyInstance();
    m_payloadDir.reset();
}

void SuiteBundleTest::constructionValues()
{
    TestMachine machine;
    TestProductContext wizard;
    EducationBundle bundle(QStringLiteral("C:\\Source"), &wizard);

    QCOMPARE(bundle.parent(), &wizard);
    QCOMPARE(bundle.getId(), QStringLiteral("Mellary"));
    QCOMPARE(bundle.getUsageId(), QStringLiteral("15"));
    QCOMPARE(bundle.getDisplayName(), QStringLiteral("Zelto Plumet software and supporting components"));
    QCOMPARE(bundle.getTitle(), QStringLiteral("Zelto Mellary 17.1"));
    QCOMPARE(bundle.getPackagePath(), QStringLiteral("Education Bundle\\EducationBundle.txt"));
    QCOMPARE(bundle.getDefaultFolder(), QStringLiteral("Quorvane"));
    QCOMPARE(bundle.getInstallDirProperty(), QStringLiteral("EDBUNDLE_INSTALLDIR"));
    QVERIFY(bundle.isFailureIgnored());
    QVERIFY(bundle.isNotListed());
    QCOMPARE(bundle.getProductAbbreviation(), QStringLiteral("ZWQ"));
    QCOMPARE(bundle.getProgressName(), QStringLiteral("Zelto Mellary"));
    QCOMPARE(bundle.getPageTitle(QStringLiteral("Ready")), QStringLiteral("Ready"));
    QCOMPARE(bundle.getSubProductIds(), (QStringList{"Plumet", "Ink", "Drivers"}));
    QVERIFY(bundle.getFieldName().isEmpty());
    // Unset until the version file is read.
    QVERIFY(bundle.getProductVersion().IsEmpty());
    // Without the wizard's Plumet, the suite is neither installed nor upgradable.
    QVERIFY(!bundle.isInstalled());
    QVERIFY(!bundle.isUpgradable());
}

void SuiteBundleTest::pictures()
{
    TestMachine machine;
    TestProductContext wizard;
    EducationBundle bundle(QStringLiteral("C:\\Source"), &wizard);
    // The logical DPI sets the scale; at 144 dpi the scale is 1.5, so side is 96 and the logo is
    // 96 by 108.
    const qreal scale = QGuiApplication::primaryScreen()->logicalDotsPerInchX() / 96.0;
    const int side = int(64 * scale);

    QVERIFY(!bundle.getWatermarkPixmap().isNull());
    const QImage logo = bundle.getLogoPixmap().toImage();
    QCOMPARE(logo.size(), QSize(side, int(72 * scale)));
    // The picture is drawn into the top square; the strip below stays white.
    QCOMPARE(logo.pixel(side / 2, logo.height() - 1), qRgb(255, 255, 255));
    QVERIFY(logo.pixel(side / 2, side / 2) != qRgb(255, 255, 255));
    const QImage top = bundle.getWatermarkTopPixmap().toImage();
    QCOMPARE(top.size(), QSize(side, side));
    QVERIFY(top.pixel(side / 2, side / 2) != qRgb(255, 255, 255));
    // Saved so that the drawn pictures can be looked at after the run.
    logo.save(screenshotPath(QStringLiteral("suitebundle-logo.png")));
    top.save(screenshotPath(QStringLiteral("suitebundle-watermark-top.png")));
}

// Rows give the contents of the version file and the version that detection must take; every
// unreadable file falls back to 1.0.0.0.
void SuiteBundleTest::versionFileInTheSourceFolder_data()
{
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<QString>("version");

    QTest::newRow("release") << QByteArray("<EducationBundle Version=\"17.1.4.12\"/>") << "17.1.4.12";
    // The version is read from the root's Version attribute even when the root has another name.
    QTest::newRow("with declaration and children")
        << QByteArray("<?xml version=\"1.0\"?>\n<Bundle Version=\"17.1.0.3\"><Item/></Bundle>\n") << "17.1.0.3";
    QTest::newRow("no version attribute") << QByteArray("<EducationBundle Release=\"17\"/>") << "1.0.0.0";
    QTest::newRow("not XML") << QByteArray("Version=17.1") << "1.0.0.0";
    QTest::newRow("empty") << QByteArray() << "1.0.0.0";
    // Beyond a limit the file never reaches the DOM parser, which recurses once per level of
    // nesting, and counts as one that does not parse.
    QTest::newRow("elements nested to the limit") << nestedVersionFile(BoundedXml::MaxDepth) << "17.1.4.12";
    QTest::newRow("elements nested one level deeper") << nestedVersionFile(BoundedXml::MaxDepth + 1) << "1.0.0.0";
    QTest::newRow("content model nested to the limit") << groupedVersionFile(BoundedXml::MaxDepth) << "17.1.4.12";
    QTest::newRow("content model nested one level deeper")
        << groupedVersionFile(BoundedXml::MaxDepth + 1) << "1.0.0.0";
    // MaxSize bytes are still accepted, and one byte more is rejected before parsing.
    QTest::newRow("size at the limit") << paddedVersionFile(BoundedXml::MaxSize) << "17.1.4.12";
    QTest::newRow("size one byte over the limit") << paddedVersionFile(BoundedXml::MaxSize + 1) << "1.0.0.0";
}

void SuiteBundleTest::versionFileInTheSourceFolder()
{
    QFETCH(QByteArray, contents);
    QFETCH(QString, version);

    TestMachine machine;
    QTemporaryDir source;
    QVERIFY(writeTestFile(source.filePath(VersionFile), contents));
    TestProductContext wizard;
    EducationBundle bundle(source.path(), &wizard);

    bundle.detect();
    QCOMPARE(versionText(bundle), version);
    // A version file in the source folder makes the package available but not embedded.
    QVERIFY(bundle.isPackageAvailable());
    QVERIFY(!bundle.isPackageEmbedded());
    QVERIFY(bundle.isInstallProduct());
    // The older response software goes with the obsolete products, once however often the
    // bundle is detected.
    bundle.detect();
    // Two detections must leave exactly one entry for the older response software.
    QCOMPARE(s_obsoleteProductCodes.count(ProductLineCodes::OlderResponseSoftware), 1);
}

void SuiteBundleTest::versionFileInThePayload()
{
    TestMachine machine;
    m_payloadDir = std::make_unique<QTemporaryDir>();
    const QString packages = m_payloadDir->filePath(QStringLiteral("packages"));
    // The packages folder holds the version file under its relative path and becomes the payload
    // of a self-extracting program.
    QVERIFY(writeTestFile(packages + QLatin1Char('/') + VersionFile, "<EducationBundle Version=\"17.1.9.0\"/>"));
    const QString program = m_payloadDir->filePath(QStringLiteral("program"));
    QVERIFY(writeTestFile(program, QByteArray("program image ").repeated(100)));
    const QString output = m_payloadDir->filePath(QStringLiteral("Corrimand.exe"));
    CSelfExtract writer(program);
    QVERIFY2(writer.writePayload({CSelfExtract::PayloadSource(QFileInfo(packages))}, {}, output),
             qPrintable(writer.lastError()));
    // The instance must be registered before detect, which then reads the version file from the
    // payload instead of from the empty source folder.
    CSelfExtract::createInstance(output);

    QTemporaryDir source;
    TestProductContext wizard;
    EducationBundle bundle(source.path(), &wizard);
    bundle.detect();

    QVERIFY(bundle.isPackageEmbedded());
    QCOMPARE(versionText(bundle), QStringLiteral("17.1.9.0"));
    QVERIFY(bundle.isInstallProduct());
    // Extracted into the source folder with its path.
    QVERIFY(QFileInfo(source.filePath(VersionFile)).isFile());
}

void SuiteBundleTest::deeplyNestedVersionFile_data()
{
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<QString>("reason");

    // Deep enough to overflow an 8 MiB stack in the DOM parser.
    QTest::newRow("elements") << nestedVersionFile(100000)
                              << QStringLiteral("elements are nested deeper than %1 levels").arg(BoundedXml::MaxDepth);
    QTest::newRow("content model")
        << groupedVersionFile(200000)
        << QStringLiteral("the document type declaration is nested deeper than %1 levels").arg(BoundedXml::MaxDepth);
}

// In a process of its own, so that a parser that overflows its stack cannot take the test
// down: detection goes on with the default version and logs why.
void SuiteBundleTest::deeplyNestedVersionFile()
{
    QFETCH(QByteArray, contents);
    QFETCH(QString, reason);

    TestMachine machine;
    QTemporaryDir source;
    QVERIFY(writeTestFile(source.filePath(VersionFile), contents));
    QProcess process;
    // The arguments are the source folder and UI level 2 (none), so no box is expected.
    process.start(ProgramProcess::builtProgram(QStringLiteral("bundlerun")),
                  {source.path(), QStringLiteral("2")});
    QVERIFY(process.waitForFinished(60000));

    const QString errors = QString::fromUtf8(process.readAllStandardError());
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 0);
    // Detection finished with the fallback version and printed only that line.
    QCOMPARE(QString::fromUtf8(process.readAllStandardOutput()).trimmed(), QStringLiteral("version: 1.0.0.0"));
    // The log names the file's full path and the reason that parsing was refused.
    QVERIFY2(errors.contains(QStringLiteral("Version file \"%1\" cannot be read, taking version 1.0.0.0: %2")
                                 .arg(source.filePath(VersionFile), reason)),
             qPrintable(errors));
}

void SuiteBundleTest::missingVersionFileEndsTheRun_data()
{
    // UI levels: 5 full, 3 basic, 2 none.
    QTest::addColumn<int>("uiLevel");
    QTest::addColumn<bool>("box");

    QTest::newRow("full") << 5 << true;
    QTest::newRow("basic") << 3 << true;
    QTest::newRow("none") << 2 << false;
    // With flag bit 0x80 added, the level is 130 and must still count as none.
    QTest::newRow("none with flag bits") << (2 | 0x80) << false;
}

// The process ends in detection with exit code 1; a box first, except at UI level none.
void SuiteBundleTest::missingVersionFileEndsTheRun()
{
    QFETCH(int, uiLevel);
    QFETCH(bool, box);

    TestMachine machine;
    QTemporaryDir source;
    QProcess process;
    // The source folder is empty and no payload is given, so the version file cannot be found
    // anywhere.
    process.start(ProgramProcess::builtProgram(QStringLiteral("bundlerun")),
                  {source.path(), QString::number(uiLevel)});
    QVERIFY(process.waitForFinished(60000));

    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 1);
    const QString output = QString::fromUtf8(process.readAllStandardOutput());
    const QString errors = QString::fromUtf8(process.readAllStandardError());
    QVERIFY2(errors.contains(MissingFileLine), qPrintable(errors));
    // The run ends during detection, before any version is printed.
    QVERIFY(!output.contains(QStringLiteral("version: ")));
    // The box line has the form "box: title|text".
    if (box)
        QCOMPARE(output.trimmed(), QStringLiteral("box: Zelto Mellary 17.1|") + MissingFileText);
    else
        QVERIFY2(!output.contains(QStringLiteral("box: ")), qPrintable(output));
}

void SuiteBundleTest::unwritableSourceFolderEndsTheRun_data()
{
    QTest::addColumn<int>("uiLevel");
    QTest::addColumn<bool>("box");
    QTest::addColumn<bool>("link"); // the folder is a link, not below a file

    QTest::newRow("full") << 5 << true << false;
    QTest::newRow("none") << 2 << false << false;
    QTest::newRow("link, full") << 5 << true << true;
    QTest::newRow("link, none") << 2 << false << true;
}

// The version file is in the payload but cannot be written: the run ends as a failed
// extraction (1612) and says so, instead of calling the installer corrupt.
void SuiteBundleTest::unwritableSourceFolderEndsTheRun()
{
    QFETCH(int, uiLevel);
    QFETCH(bool, box);
    QFETCH(bool, link);

    // The payload is built as in versionFileInThePayload; its program path is passed to the run
    // program as a third argument.
    TestMachine machine;
    QTemporaryDir dir;
    const QString packages = dir.filePath(QStringLiteral("packages"));
    QVERIFY(writeTestFile(packages + QLatin1Char('/') + VersionFile, "<EducationBundle Version=\"17.1.9.0\"/>"));
    const QString program = dir.filePath(QStringLiteral("program"));
    QVERIFY(writeTestFile(program, QByteArray("program image ").repeated(100)));
    const QString output = dir.filePath(QStringLiteral("Corrimand.exe"));
    CSelfExtract writer(program);
    QVERIFY2(writer.writePayload({CSelfExtract::PayloadSource(QFileInfo(packages))}, {}, output),
             qPrintable(writer.lastError()));
    // No folder can be made below a file, and a link is not followed.
    QVERIFY(writeTestFile(dir.filePath(QStringLiteral("blocker")), "a file"));
    QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("elsewhere"))));
    // "link" points to "elsewhere", which must still be empty at the end, showing that the link
    // was not followed.
    QVERIFY(QFile::link(dir.filePath(QStringLiteral("elsewhere")), dir.filePath(QStringLiteral("link"))));
    const QString source = dir.filePath(link ? QStringLiteral("link") : QStringLiteral("blocker/source"));

    QProcess process;
    process.start(ProgramProcess::builtProgram(QStringLiteral("bundlerun")), {source, QString::number(uiLevel), output});
    QVERIFY(process.waitForFinished(60000));

    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    // The expected exit code is whatever ProgramProcess maps 1612 to.
    QCOMPARE(process.exitCode(), ProgramProcess::exitStatusOf(1612));
    const QString printed = QString::fromUtf8(process.readAllStandardOutput());
    const QString errors = QString::fromUtf8(process.readAllStandardError());
    // The corrupt-file message must not appear, since the file exists in the payload.
    QVERIFY2(!errors.contains(MissingFileLine), qPrintable(errors));
    // The product names its folders in Windows form.
    const QString shownSource = QString(source).replace(QLatin1Char('/'), QLatin1Char('\\'));
    // For the blocker, the reason after the colon is only a prefix, so any system message may
    // follow it; for the link, the fixed text must appear in full.
    const QString reason = QStringLiteral("the folder \"%1\" cannot be created: ").arg(source)
                           + (link ? QStringLiteral("\"%1\" is a link; it is not followed. Exiting ***").arg(source)
                                   : QString());
    QVERIFY2(errors.contains(QStringLiteral("*** The suite's version file cannot be extracted to %1: %2").arg(shownSource, reason)),
             qPrintable(errors));
    QVERIFY2(!errors.contains(QStringLiteral(".. Exiting")), qPrintable(errors));
    QVERIFY(QDir(dir.filePath(QStringLiteral("elsewhere"))).isEmpty());
    // The exit code is logged as 1612 as well.
    QVERIFY(errors.contains(QStringLiteral("Exit code: 1612")));
    if (box) {
        QCOMPARE(printed.trimmed(),
                 QStringLiteral("box: Zelto Mellary 17.1|The installer cannot write its files to %1. Make sure that the "
                                "disk has free space and that the folder can be written to, then start the installation again.")
                     .arg(shownSource));
    } else {
        QVERIFY2(!printed.contains(QStringLiteral("box: ")), qPrintable(printed));
    }
}

void SuiteBundleTest::operatingSystem_data()
{
    // Rows give major, minor and service pack, and whether the system must count as supported.
    QTest::addColumn<int>("major");
    QTest::addColumn<int>("minor");
    QTest::addColumn<int>("servicePack");
    QTest::addColumn<bool>("supported");

    QTest::newRow("XP") << 5 << 1 << 3 << false;
    // 6.0 fails even with service pack 2, while 6.1 passes with none, so the service pack does not
    // change the outcome in these rows.
    QTest::newRow("Vista SP2") << 6 << 0 << 2 << false;
    QTest::newRow("7") << 6 << 1 << 0 << true;
    QTest::newRow("7 SP1") << 6 << 1 << 1 << true;
    QTest::newRow("8") << 6 << 2 << 0 << true;
    QTest::newRow("8.1") << 6 << 3 << 0 << true;
    // 0 < 1 in the minor number, but 10.0 is above 6.1.
    QTest::newRow("10") << 10 << 0 << 0 << true;
}

void SuiteBundleTest::operatingSystem()
{
    QFETCH(int, major);
    QFETCH(int, minor);
    QFETCH(int, servicePack);
    QFETCH(bool, supported);

    TestMachine machine;
    // Only the version numbers vary; the build and product type are fixed.
    machine.setFacts({{QStringLiteral("osVersion"),
                       QJsonObject{{"major", major}, {"minor", minor}, {"servicePackMajor", servicePack},
                                   {"servicePackMinor", 0}, {"build", 1000}, {"productType", 1}}}});
    // The static check and a quiet preInstallCheck must agree, and the log line appears only when
    // the system is refused.
    QCOMPARE(EducationBundle::isOperatingSystemSupported(), supported);

    TestProductContext wizard;
    EducationBundle bundle(QStringLiteral("C:\\Source"), &wizard);
    LogCapture log;
    QCOMPARE(bundle.preInstallCheck(true), supported);
    QCOMPARE(LogCapture::lines().contains(UnsupportedLine), !supported);
}

void SuiteBundleTest::unsupportedSystemRefusesWithBoxUnlessQuiet_data()
{
    QTest::addColumn<bool>("quiet");
    QTest::newRow("interactive") << false;
    QTest::newRow("quiet") << true;
}

void SuiteBundleTest::unsupportedSystemRefusesWithBoxUnlessQuiet()
{
    QFETCH(bool, quiet);

    TestMachine machine;
    // Version 6.0 with service pack 2 is refused, as in the operatingSystem data.
    machine.setFacts({{QStringLiteral("osVersion"), QJsonObject{{"major", 6}, {"minor", 0}, {"servicePackMajor", 2}}}});
    TestProductContext wizard;
    EducationBundle bundle(QStringLiteral("C:\\Source"), &wizard);
    QString shown;
    // If a box appears, its text is recorded and OK is clicked; in quiet mode no box appears, so
    // shown stays empty.
    ModalResponder responder;
    responder.expect(QStringLiteral("QMessageBox"),
                     {ModalResponder::inspect([&shown](QWidget *dialog) { shown = boxText(dialog); }),
                      ModalResponder::clickStandard(QDialogButtonBox::Ok)});
    LogCapture log;

    QVERIFY(!bundle.preInstallCheck(quiet));
    QCOMPARE(shown, quiet ? QString() : UnsupportedText);
    // The refusal is logged whether quiet or not.
    QVERIFY(LogCapture::lines().contains(UnsupportedLine));
}

void SuiteBundleTest::olderSuiteQuestion_data()
{
    // The question is asked only when the older suite is installed, the run is not quiet and
    // CLASS_WARNING is not set; in every other row the check passes even though the answer is No.
    QTest::addColumn<bool>("olderSuiteInstalled");
    QTest::addColumn<bool>("quiet");
    QTest::addColumn<bool>("markerSet");
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("asked");
    QTest::addColumn<bool>("passes");

    QTest::newRow("not installed") << false << false << false << int(QMessageBox::Yes) << false << true;
    QTest::newRow("answered yes") << true << false << false << int(QMessageBox::Yes) << true << true;
    QTest::newRow("answered no") << true << false << false << int(QMessageBox::No) << true << false;
    QTest::newRow("quiet") << true << true << false << int(QMessageBox::No) << false << true;
    QTest::newRow("CLASS_WARNING given") << true << false << true << int(QMessageBox::No) << false << true;
}

void SuiteBundleTest::olderSuiteQuestion()
{
    QFETCH(bool, olderSuiteInstalled);
    QFETCH(bool, quiet);
    QFETCH(bool, markerSet);
    QFETCH(int, answer);
    QFETCH(bool, asked);
    QFETCH(bool, passes);

    TestMachine machine;
    if (olderSuiteInstalled) {
        // Installing the older suite's package on the test machine is what lets detection find it.
        const QString package = QStringLiteral(CORRIMAND_FIXTURE_DIR "/suite-older.msi");
        QCOMPARE(MsiInstallProductW(Platform::toUtf16(package.toStdWString()).c_str(), u""), UINT(ERROR_SUCCESS));
    }
    TestProductContext wizard;
    if (markerSet)
        wizard.setField(QStringLiteral("CLASS_WARNING"), QStringLiteral("1"));
    EducationBundle bundle(QStringLiteral("C:\\Source"), &wizard);
    QString shown;
    ModalResponder responder;
    responder.expect(QStringLiteral("QMessageBox"),
                     {ModalResponder::inspect([&shown](QWidget *dialog) { shown = boxText(dialog); }),
                      ModalResponder::clickStandard(QDialogButtonBox::StandardButton(answer))});

    QCOMPARE(bundle.preInstallCheck(quiet), passes);
    QCOMPARE(shown, asked ? OlderSuiteText : QString());
    if (!asked)
        return;
    // Yes registers the marker, so that the question is not asked again in this run.
    QCOMPARE(wizard.hasField(QStringLiteral("CLASS_WARNING")), passes);
    // A second check with the same wizard passes without showing a box.
    if (passes) {
        shown.clear();
        QVERIFY(bundle.preInstallCheck(false));
        QVERIFY(shown.isEmpty());
    }
}

void SuiteBundleTest::bundleProperties()
{
    TestMachine machine;
    TestProductContext wizard;
    // The fields are of mixed types: strings, booleans and the string "true".
    wizard.setField(QStringLiteral("INSTALL_PLUMET"), QStringLiteral("1"));
    wizard.setField(QStringLiteral("INSTALL_BOARD"), true);
    wizard.setField(QStringLiteral("INSTALL_INK"), false);
    wizard.setField(QStringLiteral("FULL_GALLERY"), QStringLiteral("0"));
    wizard.setField(QStringLiteral("LAUNCH_SYSTEM_MENU"), QStringLiteral("true"));
    EducationBundle bundle(QStringLiteral("C:\\Source"), &wizard);

    // Each value becomes "1" or "0", ZHQ_CONTENT is never set and still appears as "0", and the
    // order of the list is part of the comparison.
    const PropertyList expected = {{"INSTALL_PLUMET", "1"}, {"INSTALL_BOARD", "1"}, {"INSTALL_INK", "0"},
                                   {"ZHQ_CONTENT", "0"},    {"FULL_GALLERY", "0"},  {"LAUNCH_SYSTEM_MENU", "1"}};
    QCOMPARE(bundle.getBundleProperties(), expected);
}

void SuiteBundleTest::sharedInstallFolder_data()
{
    // Rows give an INSTALLDIR field, whether the drivers keep their installation, and the property
    // that the products must end up with.
    QTest::addColumn<QString>("installDir");
    QTest::addColumn<bool>("driversKeepInstallation");
    QTest::addColumn<QString>("property");

    QTest::newRow("bundle folder") << QString() << false << "EDBUNDLE_INSTALLDIR";
    // With INSTALLDIR given, the bundle and the products use that property instead of the bundle's
    // own.
    QTest::newRow("INSTALLDIR given") << "C:\\X" << false << "INSTALLDIR";
    // Installed and not upgradable drivers keep their own property, DRIVERS_INSTALLDIR.
    QTest::newRow("drivers installed, not upgradable") << QString() << true << "EDBUNDLE_INSTALLDIR";
}

// After the bundle's call, the main products read their folder from the bundle's property.
void SuiteBundleTest::sharedInstallFolder()
{
    QFETCH(QString, installDir);
    QFETCH(bool, driversKeepInstallation);
    QFETCH(QString, property);

    TestMachine machine;
    TestProductContext wizard;
    if (!installDir.isEmpty())
        wizard.setField(QStringLiteral("INSTALLDIR"), installDir);
    EducationBundle bundle(QStringLiteral("C:\\Source"), &wizard);
    MainProduct plumet(QStringLiteral("Plumet"), &wizard);
    MainProduct drivers(QStringLiteral("Drivers"), &wizard);
    MainProduct ink(QStringLiteral("Ink"), &wizard);
    drivers.installed = driversKeepInstallation;
    for (MainProduct *product : {&plumet, &drivers, &ink})
        wizard.setProduct(product->getId(), product);

    // The bundle returns no folder here; what matters is the properties that it hands out.
    QVERIFY(bundle.getInstallLocation().isEmpty());

    QCOMPARE(bundle.getInstallDirProperty(), property);
    QCOMPARE(plumet.getInstallDirProperty(), property);
    // Plumet gets the property without its getInstallLocation ever being called.
    QCOMPARE(plumet.calls, 0);
    // The drivers and ink products are each asked once, with the bundle as their parent.
    for (MainProduct *product : {&drivers, &ink}) {
        QCOMPARE(product->calls, 1);
        QCOMPARE(product->parentSeen, &bundle);
    }
    QCOMPARE(ink.getInstallDirProperty(), property);
    QCOMPARE(drivers.getInstallDirProperty(),
             driversKeepInstallation ? QStringLiteral("DRIVERS_INSTALLDIR") : property);
}

void SuiteBundleTest::plumetProposesItsFolder_data()
{
    // Rows give Plumet's installed states, whether its folder exists, the location that the bundle
    // must propose, Plumet's program folder and its install group.
    QTest::addColumn<bool>("installed");
    QTest::addColumn<bool>("olderInstalled");
    QTest::addColumn<bool>("folderExists");
    QTest::addColumn<QString>("location");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("group");

    const QString folder = QStringLiteral("C:\\Program Files (x86)\\Quorvane\\Zelto Plumet");
    QTest::newRow("installed") << true << false << true << folder << folder << QString();
    QTest::newRow("older build installed") << false << true << true << folder << folder << QString();
    // When the folder is gone, nothing is proposed even though Plumet is installed.
    QTest::newRow("folder gone") << true << false << false << QString() << folder << QString();
    QTest::newRow("not installed") << false << false << true << QString() << folder << QString();
    // Where a single run lays it: its own subfolder of the suite folder, which is proposed.
    const QString suite = QStringLiteral("C:\\Program Files (x86)\\Quorvane");
    QTest::newRow("own subfolder") << true << false << true << suite << suite + QStringLiteral("\\Halvenne")
                                   << QStringLiteral("Halvenne");
    // The group is matched without regard to case, so HALVENNE still counts as the Halvenne
    // subfolder.
    QTest::newRow("own subfolder, other case") << true << false << true << suite
                                               << suite + QStringLiteral("\\HALVENNE") << QStringLiteral("Halvenne");
    QTest::newRow("own subfolder of a drive") << true << false << true << QStringLiteral("C:\\")
                                              << QStringLiteral("C:\\Halvenne") << QStringLiteral("Halvenne");
    // A folder other than the group's subfolder is proposed as it stands.
    QTest::newRow("another folder") << true << false << true << folder << folder << QStringLiteral("Halvenne");
    // Windows keeps the Kelvin sign apart from "K": the folder is not the product's subfolder.
    const QString kelvin = suite + QStringLiteral("\\\u212Ait");
    QTest::newRow("Kelvin sign is no K") << true << false << true << kelvin << kelvin << QStringLiteral("Kit");
}

void SuiteBundleTest::plumetProposesItsFolder()
{
    QFETCH(bool, installed);
    QFETCH(bool, olderInstalled);
    QFETCH(bool, folderExists);
    QFETCH(QString, location);
    QFETCH(QString, folder);
    QFETCH(QString, group);

    TestMachine machine;
    // The folder is created only when the row says it exists, which is what the "folder gone" row
    // relies on.
    if (folderExists)
        QVERIFY(QDir().mkpath(WindowsPath::toLocal(folder)));
    TestProductContext wizard;
    EducationBundle bundle(QStringLiteral("C:\\Source"), &wizard);
    MainProduct plumet(QStringLiteral("Plumet"), &wizard);
    plumet.installed = installed;
    plumet.olderInstalled = olderInstalled;
    // Plumet reports its program inside the folder; the bundle works from that program's folder.
    plumet.location = folder + QStringLiteral("\\Plumet.exe");
    plumet.useInstallGroup(group);
    wizard.setProduct(QStringLiteral("Plumet"), &plumet);

    QCOMPARE(bundle.getInstallLocation(), location);
    // The suite counts as installed exactly when Plumet does; an older installed build alone does
    // not count.
    QCOMPARE(bundle.isInstalled(), installed);
}

void SuiteBundleTest::systemMenuStart_data()
{
    // The system menu is started only when the install completed, no restart is pending, the UI
    // level is above none, the launch value is "1" or true, and the run is not a dry run.
    QTest::addColumn<bool>("allDone");
    QTest::addColumn<bool>("restartRequired");
    QTest::addColumn<int>("uiLevel");
    QTest::addColumn<QVariant>("launch");
    QTest::addColumn<bool>("dryRun");
    QTest::addColumn<bool>("started");

    QTest::newRow("success") << true << false << 5 << QVariant(QStringLiteral("1")) << false << true;
    QTest::newRow("basic UI") << true << false << 3 << QVariant(true) << false << true;
    QTest::newRow("failed installation") << false << false << 5 << QVariant(QStringLiteral("1")) << false << false;
    QTest::newRow("restart pending") << true << true << 5 << QVariant(QStringLiteral("1")) << false << false;
    QTest::newRow("UI level none") << true << false << 2 << QVariant(QStringLiteral("1")) << false << false;
    QTest::newRow("not asked for") << true << false << 5 << QVariant(QStringLiteral("0")) << false << false;
    // An invalid QVariant leaves the field unset.
    QTest::newRow("no value") << true << false << 5 << QVariant() << false << false;
    QTest::newRow("dry run") << true << false << 5 << QVariant(QStringLiteral("1")) << true << false;
}

void SuiteBundleTest::systemMenuStart()
{
    QFETCH(bool, allDone);
    QFETCH(bool, restartRequired);
    QFETCH(int, uiLevel);
    QFETCH(QVariant, launch);
    QFETCH(bool, dryRun);
    QFETCH(bool, started);

    TestMachine machine;
    TestProductContext wizard;
    wizard.setUiLevel(uiLevel);
    wizard.setRestartRequired(restartRequired);
    wizard.setDryRun(dryRun);
    if (launch.isValid())
        wizard.setField(QStringLiteral("LAUNCH_SYSTEM_MENU"), launch);
    EducationBundle bundle(QStringLiteral("C:\\Source"), &wizard);
    LogCapture log;

    // allDone records the result before postInstall decides whether to start the program.
    bundle.allDone(allDone);
    bundle.postInstall();

    QStringList starts;
    // Only shell starts are kept from the journal.
    for (const QString &line : Platform::Journal::entries()) {
        if (line.startsWith(QLatin1String("Shell started non-elevated:")))
            starts.append(line);
    }
    if (started) {
        QCOMPARE(starts.size(), 1);
        // The quoted path is followed by a space, because arguments come after it.
        QVERIFY2(starts.first().startsWith(QStringLiteral("Shell started non-elevated: \"%1\" ").arg(SystemMenu)),
                 qPrintable(starts.first()));
    } else {
        QVERIFY2(starts.isEmpty(), qPrintable(starts.join('\n')));
    }
    // Dry run goes as far as the start itself.
    QCOMPARE(LogCapture::lines().contains(QStringLiteral("Dry-run true, not launching program")), dryRun);
}

QTEST_MAIN(SuiteBundleTest)
#include "tst_suitebundle.moc"
