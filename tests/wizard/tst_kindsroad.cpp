// The road of the drivers, the ink product and the German handwriting pack on a 64-bit
// machine with an earlier driver and ink installation: the ink selection brings the drivers
// and the runtimes, the earlier folder is asked first as the pre-flight checks do, the
// packages install from the payload, and the programs the products start after the
// installation show in the journal.
#include "app/languagepacktable.h"
#include "common/preferences.h"
#include "common/uilevel.h"
#include "platform/journal.h"
#include "platform/msiengine/msiproductregistry.h"
#include "platform/program.h"
#include "products/dotnet451.h"
#include "products/drivercdwrapper.h"
#include "products/educationbundle.h"
#include "products/hwrwrapper.h"
#include "products/inkwrapper.h"
#include "products/vstoruntime.h"
#include "tests/support/recordinginstaller.h"
#include "tests/support/testmachine.h"
#include "tests/wizard/installruntestkit.h"

#include <QtTest>

namespace {

// Milliseconds QTRY_VERIFY_WITH_TIMEOUT waits for the installer page to report that it is
// complete.
constexpr int Timeout = 60000;

// The earlier installation's folder: both registry values point here, and after the run the
// drivers and ink products must be registered at this folder with a trailing backslash.
const QString Folder = QStringLiteral("C:\\Program Files (x86)\\Quorvane\\Zelto Korrand");
// Handed to the wizard through EDBUNDLE_INSTALLDIR; the handwriting pack's registered location
// must be this folder plus a trailing backslash.
const QString BundleFolder = QStringLiteral("C:\\Program Files (x86)\\Quorvane\\Mellary");
// Product codes used to look up each installed package in the MSI product registry once the run is
// over.
const QString DriversCode = QStringLiteral("{5E2A7C14-9B3D-4F68-A0E1-7D4C2B9F3A84}");
const QString InkCode = QStringLiteral("{6F3B8D25-AC4E-4079-B1F2-8E5D3CA04B96}");
const QString PackCode = QStringLiteral("{7A4C9E36-BD5F-418A-C203-9F6E4DB15CA7}");
// Payload-relative paths of the two runtime installers; both are written with the recording
// script, so the test can read back the arguments they were started with.
const QString DotNetInstaller = QStringLiteral("support/NDP451-KB2859818-Web.exe");
const QString VstoInstaller = QStringLiteral("support/vsto/vstor_redist.exe");

// Every program in the earlier folder and each runtime installer gets this content;
// recordedArguments later reads what each one was started with.
const QByteArray RecordingScript = recordingInstaller(0);
// The programs are started detached after Finish: they get this long to write their arguments.
constexpr int RecordWait = 5000;

// Gives the registered install location, or a marker text that matches none of the expected paths,
// so a product that did not install shows up plainly in the QCOMPARE output.
QString installLocation(const QString &productCode)
{
    const auto record = Platform::MsiProductRegistry::find(productCode);
    return record ? record->installLocation : QStringLiteral("<not installed>");
}

} // namespace

class KindsRoadTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void inkWithDriversAndGermanPack();
};

void KindsRoadTest::initTestCase()
{
    // Runs once before the test function and installs the default preferences, which the registry
    // writes below go through.
    Preference::InstallDefaultPreferences();
}

void KindsRoadTest::inkWithDriversAndGermanPack()
{
    TestMachine machine;
    // The earlier installation: its folder in the registry and its programs in the folder.
    auto *store = Preference::GetPreference(3).get();
    // One value is under the drivers' key and one under the ink program's key, and both hold
    // Folder; the location loop further down turns them into the wizard's previous-install fields.
    QVERIFY(store->SetString(L"Software\\Quorvane\\Tavlo Drivers\\Install Information", L"Drivers Directory",
                             Folder.toStdWString()));
    QVERIFY(store->SetString(L"SOFTWARE\\Quorvane\\Drillo\\Install Information", L"Install Path",
                             Folder.toStdWString()));
    // Each program the products start after Finish is written as the recording script; the driver
    // installer sits in the x64 subfolder, as it does on a 64-bit machine.
    for (const char *program : {"Drivers\\x64\\DriverInstaller64.exe", "TavloService.exe", "TSCC.exe",
                                "ZeltoNotification.exe", "Drillo.exe"})
        QVERIFY(TestMachine::writeProgram(Folder + QLatin1Char('\\') + QLatin1String(program), RecordingScript));

    // The payload gets the three MSI packages under their folder names, the two runtime installers
    // and the education bundle's version file; writePayload runs only after all of them have been
    // added.
    InstallRun run;
    QVERIFY(run.addMsi(QStringLiteral("Zelto Korrand\\Zelto Korrand.msi"), QStringLiteral("drivers.msi")));
    QVERIFY(run.addMsi(QStringLiteral("Drillo\\Drillo.msi"), QStringLiteral("drillo.msi")));
    QVERIFY(run.addMsi(QStringLiteral("Language Packs\\german_handwriting.msi"), QStringLiteral("hwr-pack.msi")));
    QVERIFY(run.addFile(DotNetInstaller, RecordingScript, true));
    QVERIFY(run.addFile(VstoInstaller, RecordingScript, true));
    // The education bundle's version file, holding nothing but a version attribute.
    QVERIFY(run.addFile(QStringLiteral("Education Bundle/EducationBundle.txt"),
                        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<EducationBundle Version=\"17.1.0.1\"/>\n"));
    QVERIFY(run.writePayload());

    // The end dialog keeps the wizard open until Finish, which starts the programs of
    // postInstall.
    const int uiLevel = UiLevel::Basic | UiLevel::EndDialog;
    // Each product below takes the payload folder as its source, so the packages come from what
    // writePayload wrote.
    auto wizard = run.makeWizard(uiLevel);
    const QString source = run.payloadFolder();
    auto *vsto = new CVSTORuntime(source, wizard.get());
    auto *dotNet = new CDotNet451(source, wizard.get());
    auto *drivers = new CDriverCDWrapper(source, wizard.get());
    auto *ink = new CInkWrapper(source, wizard.get());
    wizard->addProduct(vsto, 2);
    wizard->addProduct(dotNet, 1);
    wizard->addProduct(drivers, 1);
    wizard->addProduct(ink, 1);
    CHWRWrapper *german = nullptr;
    // Language packs are read from the payload's table; every pack is added, and the one whose
    // code is de is kept so it can be selected.
    for (CHWRWrapper *pack : readLanguagePackTable(QDir(source).absolutePath(), wizard.get())) {
        wizard->addProduct(pack, 1);
        if (pack->getCode() == QLatin1String("de"))
            german = pack;
    }
    wizard->setBundle(new EducationBundle(source, wizard.get()), 2);
    // Checks that the selected MSI packages were found embedded in the payload before the run
    // starts.
    QVERIFY(german && german->isPackageEmbedded());
    QVERIFY(drivers->isPackageEmbedded() && ink->isPackageEmbedded());

    // Wizard fields set the way a user's choices would set them: system drivers off, the ZTPCS
    // option off, and the bundle folder.
    wizard->setField(QStringLiteral("DISABLE_SYS_DRIVERS"), QStringLiteral("1"));
    wizard->setField(QStringLiteral("ENABLE_ZTPCS"), QStringLiteral("0"));
    wizard->setField(QStringLiteral("EDBUNDLE_INSTALLDIR"), BundleFolder);
    // Only ink and the German pack are selected by hand; the checks after them show that the
    // drivers, .NET and the VSTO runtime come along as selected too.
    ink->setInstallProduct(true);
    german->setInstallProduct(true);
    QVERIFY(drivers->isInstallProduct());
    QVERIFY(dotNet->isInstallProduct());
    QVERIFY(vsto->isInstallProduct());

    // The installed locations, last product first, as the pre-flight checks ask them.
    const QList<CBaseProduct *> products = wizard->products();
    for (int index = products.size() - 1; index >= 0; --index) {
        CBaseProduct *product = products.at(index);
        const QString location = product->getInstallLocation(nullptr);
        // A product with no location, or with no install-directory property name, leaves the
        // fields as they are.
        if (!location.isEmpty() && !product->getInstallDirProperty().isEmpty())
            wizard->setField(product->getInstallDirProperty(), location);
    }
    // The drivers' earlier folder found in the registry has reached the ink product's
    // previous-install field.
    QCOMPARE(wizard->getField(QStringLiteral("DRINK_PREVINSTALLDIR")).toString(), Folder);

    // initializePage starts the installation; completion is polled for up to Timeout, and
    // validatePage then plays the part of pressing Finish.
    CInstallerPage *page = run.addPage(wizard.get(), uiLevel);
    page->initializePage();
    QTRY_VERIFY_WITH_TIMEOUT(page->isComplete(), Timeout);
    QCOMPARE(wizard->getExitCode(), 0);
    QVERIFY(page->validatePage());

    // Registered locations end in a backslash, so one is added to each expected folder.
    QCOMPARE(installLocation(DriversCode), Folder + QStringLiteral("\\"));
    QCOMPARE(installLocation(InkCode), Folder + QStringLiteral("\\"));
    QCOMPARE(installLocation(PackCode), BundleFolder + QStringLiteral("\\"));
    // The runtime installers also run detached, so each check waits up to RecordWait for the
    // recorded arguments and expects the /q switch among them.
    for (const QString &installer : {DotNetInstaller, VstoInstaller}) {
        QVERIFY2(recordedArguments(run.payloadFolder() + QLatin1Char('/') + installer, RecordWait)
                     .contains(QStringLiteral("/q")),
                 qPrintable(installer));
    }

    const QString driverInstaller = Folder + QStringLiteral("\\Drivers\\x64\\DriverInstaller64.exe");
    const QStringList journal = Platform::Journal::entries();
    // Each line shows how the program was launched, the quoted command and the result. The driver
    // folder ends in a backslash just before its closing quote, and Windows argument splitting
    // reads that backslash as an escaped quote. That is why the last check finds -novtpc inside
    // the second argument. The double space on the notification program's line is an empty
    // argument string.
    const QStringList expected{
        QStringLiteral("Started detached: \"%1\" -i \"%2\\Drivers\\x64\\\" -novtpc (started)").arg(driverInstaller, Folder),
        QStringLiteral("Shell started non-elevated: \"%1\\TavloService.exe\" -start (started)").arg(Folder),
        QStringLiteral("ShellExecute: \"%1\\TSCC.exe\" /s (started)").arg(Folder),
        QStringLiteral("Shell started non-elevated: \"%1\\ZeltoNotification.exe\"  (started)").arg(Folder),
        QStringLiteral("Shell started non-elevated: \"%1\\Drillo.exe\" -a (started)").arg(Folder),
    };
    // Each line may sit anywhere in the journal, so order and other entries do not matter; on
    // failure the whole journal is printed.
    for (const QString &line : expected)
        QVERIFY2(journal.contains(line), qPrintable(line + QStringLiteral("\nin\n") + journal.join(QLatin1Char('\n'))));
    // The driver installer's own text, split as Windows splits it.
    QCOMPARE(recordedArguments(Platform::WindowsPath::toLocal(driverInstaller), RecordWait),
             (QStringList{"-i", Folder + QStringLiteral("\\Drivers\\x64\" -novtpc")}));
}

QTEST_MAIN(KindsRoadTest)
#include "tst_kindsroad.moc"
