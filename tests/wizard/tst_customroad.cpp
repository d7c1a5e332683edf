// The custom road of the assembled program over the demo payload: from the intro page
// (agreement accepted, Customize) through the install location (a folder chosen in the folder
// dialog), the product selection, the startup options and the confirmation to the installation
// page, which starts with exactly what the user chose and installs it on the simulated machine.
#include "app/corrimand.h"
#include "common/preferences.h"
#include "common/uilevel.h"
#include "install/selfextract.h"
#include "platform/msiengine/msiproductregistry.h"
#include "platform/windowspath.h"
#include "products/baseproduct.h"
#include "tests/support/closeddownloadhost.h"
#include "tests/support/modalresponder.h"
#include "tests/support/pagechecks.h"
#include "tests/support/testmachine.h"
#include "tests/wizard/assembledwizard.h"
#include "tests/wizard/customroadkit.h"
#include "wizard/installconfirmpage.h"
#include "wizard/installdirpage.h"
#include "wizard/installerpage.h"
#include "wizard/intropage.h"
#include "wizard/productselectionpage.h"
#include "wizard/startupoptionspage.h"

#include <QAbstractButton>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>

#include <memory>

using Platform::WindowsPath;

namespace {

const QString ChosenFolder = QStringLiteral("C:\\School Apps");
const QString SuiteFolder = QStringLiteral("C:\\School Apps\\Quorvane");

// Every product registered on the simulated machine: name and install folder.
QMap<QString, QString> registeredProducts()
{
    QMap<QString, QString> products;
    for (const Platform::MsiProductRecord &record : Platform::MsiProductRegistry::all())
        products.insert(record.name, record.installLocation);
    return products;
}

// Every fault a reader of the language would meet in the shown window, named by the page.
QStringList windowFaults(QWidget *window, const QString &language, const QString &where)
{
    QStringList faults = PageChecks::languageFaults(window, language);
    for (QString &fault : faults)
        fault.prepend(where + QStringLiteral(": "));
    return faults;
}

void click(QWidget *page, const QString &objectName)
{
    auto *button = page->findChild<QAbstractButton *>(objectName);
    QVERIFY2(button, qPrintable(objectName));
    QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, button->rect().center());
}

} // namespace

class CustomRoadTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void walk_data();
    void walk();

private:
    std::unique_ptr<TestMachine> m_machine;
};

void CustomRoadTest::initTestCase()
{
    Preference::InstallDefaultPreferences();
}

void CustomRoadTest::init()
{
    m_machine.reset();
    m_machine = std::make_unique<TestMachine>();
    // The language page asks the download server for its table.
    QVERIFY(ClosedDownloadHost::install());
}

void CustomRoadTest::cleanup()
{
    CSelfExtract::destroyInstance();
    m_machine.reset();
}

void CustomRoadTest::walk_data()
{
    RoadLanguage::addRows();
}

void CustomRoadTest::walk()
{
    QFETCH(QString, language);
    RoadLanguage translation(language);
    const QString shot = QStringLiteral("customroad-") + language + QLatin1Char('-');

    AssembledWizard assembled({{QStringLiteral("MSIFASTINSTALL"), QStringLiteral("1")},
                               {QStringLiteral("REBOOT"), QStringLiteral("ReallySuppress")}},
                              UiLevel::Full, language == QLatin1String("en") ? QStringLiteral("en_US") : language);
    const std::unique_ptr<CCorrimand> &wizard = assembled.wizard;
    QSignalSpy finished(wizard.get(), &QDialog::finished);
    ModalResponder responder;
    QStringList faults;

    // The intro page: the agreement accepted, then Customize.
    wizard->startInstallWizard();
    QTRY_VERIFY(wizard->isVisible());
    QCOMPARE(wizard->currentId(), int(CProductPage::IntroPageId));
    click(wizard->currentPage(), QStringLiteral("CIntroPage::CheckBox::AcceptEULA"));
    QVERIFY(saveScreenshot(wizard.get(), shot + QStringLiteral("1-intro")));
    faults << windowFaults(wizard.get(), language, QStringLiteral("intro"));
    QAbstractButton *customize = wizard->button(QWizard::CustomButton1);
    QVERIFY(customize->isVisible() && customize->isEnabled());
    customize->click();

    // The install location: a folder chosen in the folder dialog on the simulated drive.
    QCOMPARE(wizard->currentId(), int(CProductPage::InstallDirPageId));
    QVERIFY(QDir().mkpath(WindowsPath::toLocal(ChosenFolder)));
    responder.expect(QStringLiteral("DriveFolderDialog"),
                     {ModalResponder::setText(QStringLiteral("DriveFolderDialog::LineEdit::Folder"), ChosenFolder),
                      ModalResponder::inspect([&faults, &language, &shot](QWidget *dialog) {
                          QVERIFY(saveScreenshot(dialog, shot + QStringLiteral("2-folderdialog")));
                          faults << windowFaults(dialog, language, QStringLiteral("folder dialog"))
                                 << PageChecks::clippedTexts(dialog);
                      }),
                      ModalResponder::clickStandard(QDialogButtonBox::Ok)});
    click(wizard->currentPage(), QStringLiteral("CInstallDirGroup::Button::Change"));
    QCOMPARE(responder.answeredCount(), 1);
    QCOMPARE(wizard->getField(QStringLiteral("EDBUNDLE_INSTALLDIR")).toString(), SuiteFolder);
    QVERIFY(saveScreenshot(wizard.get(), shot + QStringLiteral("2-location")));
    faults << windowFaults(wizard.get(), language, QStringLiteral("location"));
    wizard->button(QWizard::NextButton)->click();

    // The selection: the run's defaults checked every box; the user keeps the lesson-authoring
    // product and its activities and clears the drivers (the ink follows) and the gallery.
    QCOMPARE(wizard->currentId(), int(CProductPage::ProductSelectionPageId));
    QWidget *selection = wizard->currentPage();
    for (const char *box : {"Plumet", "Drivers", "ZHQ", "Ink", "Gallery"}) {
        auto *indicator = selection->findChild<QAbstractButton *>(QStringLiteral("CProductSelectionPage::CheckBox::")
                                                                  + QLatin1String(box));
        QVERIFY2(indicator && indicator->isChecked(), box);
    }
    click(selection, QStringLiteral("CProductSelectionPage::CheckBox::Drivers"));
    click(selection, QStringLiteral("CProductSelectionPage::CheckBox::Gallery"));
    QVERIFY(!selection->findChild<QAbstractButton *>(QStringLiteral("CProductSelectionPage::CheckBox::Ink"))->isChecked());
    QVERIFY(saveScreenshot(wizard.get(), shot + QStringLiteral("3-selection")));
    faults << windowFaults(wizard.get(), language, QStringLiteral("selection"));
    wizard->button(QWizard::NextButton)->click();

    // The startup options: the system menu does not start at logon.
    QCOMPARE(wizard->currentId(), int(CProductPage::StartupOptionsPageId));
    QVERIFY(wizard->getField(QStringLiteral("LAUNCH_SYSTEM_MENU")).toBool());
    click(wizard->currentPage(), QStringLiteral("CStartupOptionsPage::CheckBox::StartSystemMenu"));
    QVERIFY(saveScreenshot(wizard.get(), shot + QStringLiteral("4-startup")));
    faults << windowFaults(wizard.get(), language, QStringLiteral("startup"));
    wizard->button(QWizard::NextButton)->click();

    // The languages: the packs the demo carries stay as the run's defaults chose them.
    QCOMPARE(wizard->currentId(), int(CProductPage::HWRPageId));
    QVERIFY(saveScreenshot(wizard.get(), shot + QStringLiteral("5-languages")));
    faults << windowFaults(wizard.get(), language, QStringLiteral("languages"));
    wizard->button(QWizard::NextButton)->click();

    // The confirmation lists what goes.
    QCOMPARE(wizard->currentId(), int(CProductPage::InstallConfirmPageId));
    auto *confirm = qobject_cast<CInstallConfirmPage *>(wizard->currentPage());
    QVERIFY(confirm);
    const QString list = confirm->installList()->text();
    for (const char *id : {"Plumet", "ZHQ"})
        QVERIFY2(list.contains(wizard->findProduct(QLatin1String(id))->getDisplayName()), qPrintable(list));
    for (const char *id : {"Drivers", "Ink", "ZXW"})
        QVERIFY2(!list.contains(wizard->findProduct(QLatin1String(id))->getDisplayName()), qPrintable(list));
    QVERIFY(saveScreenshot(wizard.get(), shot + QStringLiteral("5-confirmation")));
    faults << windowFaults(wizard.get(), language, QStringLiteral("confirmation"));
    QAbstractButton *install = wizard->button(QWizard::CommitButton);
    QVERIFY(install->isVisible());
    install->click();

    // The installation page starts with exactly the folder, the fields and the selection chosen.
    QCOMPARE(wizard->currentId(), int(CProductPage::InstallerPageId));
    QCOMPARE(wizard->getField(QStringLiteral("EDBUNDLE_INSTALLDIR")).toString(), SuiteFolder);
    const QMap<QString, bool> fields{{"INSTALL_PLUMET", true}, {"ZHQ_CONTENT", true},         {"INSTALL_BOARD", false},
                                     {"INSTALL_INK", false},   {"FULL_GALLERY", false},       {"LAUNCH_SYSTEM_MENU", false}};
    for (auto it = fields.cbegin(); it != fields.cend(); ++it)
        QVERIFY2(wizard->getField(it.key()).toBool() == it.value(), qPrintable(it.key()));
    const QMap<QString, bool> selected{{"Plumet", true}, {"ZHQ", true}, {"TSCC", true},
                                       {"Drivers", false}, {"Ink", false}, {"ZXW", false}};
    for (auto it = selected.cbegin(); it != selected.cend(); ++it)
        QVERIFY2(wizard->findProduct(it.key())->isGoingToBeInstalled() == it.value(), qPrintable(it.key()));
    CBaseProduct *lessonAuthoring = wizard->findProduct(QStringLiteral("Plumet"));
    const PropertyList properties = lessonAuthoring->getInstallProperties();
    QString installDir;
    QString systemMenu = QStringLiteral("<absent>");
    for (const auto &property : properties) {
        if (property.first == QLatin1String("INSTALLDIR"))
            installDir = property.second;
        if (property.first == QLatin1String("LAUNCH_SYSTEM_MENU"))
            systemMenu = property.second;
    }
    QCOMPARE(installDir, SuiteFolder + QStringLiteral("\\Halvenne"));
    QCOMPARE(systemMenu, QString());
    QVERIFY(saveScreenshot(wizard.get(), shot + QStringLiteral("6-installing")));
    faults << windowFaults(wizard.get(), language, QStringLiteral("installing"));

    QAbstractButton *finish = wizard->button(QWizard::FinishButton);
    QTRY_VERIFY_WITH_TIMEOUT(finish->isVisible() && finish->isEnabled(), 60000);
    QVERIFY(saveScreenshot(wizard.get(), shot + QStringLiteral("7-finish")));
    faults << windowFaults(wizard.get(), language, QStringLiteral("finish"));
    // The wizard's own buttons speak the language too.
    const QMap<QString, QString> finishTexts{{"en", "&Finish"}, {"de", "Ab&schlie\u00dfen"}, {"he", "&\u05e1\u05d9\u05d9\u05dd"}};
    QCOMPARE(finish->text(), finishTexts.value(language));
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
    finish->click();
    QTRY_COMPARE(finished.count(), 1);
    QCOMPARE(wizard->getExitCode(), 0);
    QVERIFY2(responder.unexpected().isEmpty(), qPrintable(responder.unexpected().join(',')));

    // On the machine: what was chosen, where it was chosen, and nothing else of the suite.
    const QMap<QString, QString> registered = registeredProducts();
    QVERIFY2(registered.value(lessonAuthoring->getDisplayName()).startsWith(SuiteFolder + QLatin1Char('\\')),
             qPrintable(QStringList(registered.keys()).join(',')));
    QVERIFY(registered.contains(wizard->findProduct(QStringLiteral("ZHQ"))->getDisplayName()));
    for (const char *id : {"Drivers", "Ink", "ZXW"})
        QVERIFY2(!registered.contains(wizard->findProduct(QLatin1String(id))->getDisplayName()), id);
}

QTEST_MAIN(CustomRoadTest)
#include "tst_customroad.moc"
