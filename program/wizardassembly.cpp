/*
 * Assembles the wizard: it sets the service check, dry run, download host and restore-point
 * choice, then creates every product from a table and registers it by point. Next it builds each
 * page from a table of factories, attaches the requirement dialog and picks the start page from
 * the UI level. Command-line properties are applied last, once products and pages exist, and again
 * each time the intro page starts the standard road. applyCommandLineProperties either leaves the
 * selection to setProdDefaults or, with UNINSTALL_EXISTING=1, switches to uninstall mode and marks
 * installed products for removal.
 */
#include "program/wizardassembly.h"

#include "app/corrimand.h"
#include "app/languagepacktable.h"
#include "app/proddefaults.h"
#include "common/makerhosts.h"
#include "common/uilevel.h"
#include "products/dotnet451.h"
#include "products/drivercdwrapper.h"
#include "products/educationbundle.h"
#include "products/gallerywrapper.h"
#include "products/hwrwrapper.h"
#include "products/inkwrapper.h"
#include "products/plumetwrapper.h"
#include "products/tsccwrapper.h"
#include "products/vstoruntime.h"
#include "products/zhqwrapper.h"
#include "wizard/helplinks.h"
#include "wizard/hwrpage.h"
#include "wizard/installconfirmpage.h"
#include "wizard/installdirpage.h"
#include "wizard/installerpage.h"
#include "wizard/intropage.h"
#include "wizard/productpage.h"
#include "wizard/productselectionpage.h"
#include "wizard/startupoptionspage.h"
#include "wizard/zwqreqcheckpage.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDesktopServices>
#include <QDir>
#include <QGridLayout>
#include <QLabel>
#include <QUrl>

#include <functional>
#include <vector>

namespace {

// Ids the page factories pass to findProduct; languagePacks gathers every product carrying
// LanguagePackId, so several products may share that one id.
const QString LessonAuthoringId = QStringLiteral("Plumet");
const QString InkId = QStringLiteral("Ink");
const QString DriversId = QStringLiteral("Drivers");
const QString LanguagePackId = QStringLiteral("HWR");

// Only the exact text "1" counts: an absent property reads as an empty string, and values such as
// "true" or "01" also give false.
bool hasValueOne(const QMap<QString, QString> &propertyMap, const QString &name)
{
    return propertyMap.value(name) == QLatin1String("1");
}

using ProductFactory = std::function<CBaseProduct *(const QString &payloadFolder, CCorrimand *wizard)>;

// A product kind made with the payload folder and the wizard, as every kind is.
template <typename Kind>
ProductFactory product()
{
    // Each call makes a new object and returns it as a raw base pointer, which goes straight to
    // addProduct or setBundle.
    return [](const QString &folder, CCorrimand *wizard) -> CBaseProduct * { return new Kind(folder, wizard); };
}

// One row of the product table. When createAll is set it is used and create is ignored; otherwise
// create makes the single product. point is passed on unchanged to addProduct or setBundle.
struct ProductRow
{
    int point;
    ProductFactory create;
    bool bundle = false; // registered through setBundle
    // A row that stands for several products (the handwriting packs), in their order.
    std::function<QList<CBaseProduct *>(const QString &payloadFolder, CCorrimand *wizard)> createAll = nullptr;
};

// The products in the order they are created; addProduct orders the wizard's list by point.
// The suite bundle comes last, through setBundle.
const std::vector<ProductRow> &productRows()
{
    // A function-local static built on the first call, so the factories are made once and reused
    // by every later call of initializeZWQWrapper.
    static const std::vector<ProductRow> rows = {
        {2, product<CVSTORuntime>()},
        {1, product<CDotNet451>()},
        {1, product<CDriverCDWrapper>()},
        {1, product<CInkWrapper>()},
        {1, product<CPlumetWrapper>()},
        {1, product<CZHQWrapper>()},
        {1, product<CGalleryWrapper>()},
        {1, product<TSCCWrapper>()},
        {1, nullptr, false,
         [](const QString &folder, CCorrimand *wizard) {
             // Every pack the table yields is added with this row's point, in the order the table
             // returns them.
             const QList<CHWRWrapper *> packs = readLanguagePackTable(folder, wizard);
             // Converts element by element from pack pointers to base pointers, since a QList of
             // one pointer type does not convert to another implicitly.
             return QList<CBaseProduct *>(packs.cbegin(), packs.cend());
         }},
        {2, product<EducationBundle>(), true},
    };
    return rows;
}

// What a page factory is given.
struct PageInputs
{
    CCorrimand *wizard;
    QString archivePath;
    QString payloadFolder;
    int uiLevel;
    // The command-line properties, passed by reference to each factory only while
    // initializeZWQWrapper runs.
    QMap<QString, QString> propertyMap;
};

// What a standard installation brings, for the intro page: the lesson-authoring product
// with the two programs that come with it, the ink product and the drivers.
QList<CIntroPage::StandardItem> standardInstallItems(CBaseProduct *lessonAuthoring, CBaseProduct *ink,
                                                     CBaseProduct *drivers)
{
    // A missing product gives an empty name rather than a null dereference; the two companion
    // programs always appear under fixed translated names.
    const auto name = [](CBaseProduct *product) { return product ? product->getDisplayName() : QString(); };
    return {
        {name(lessonAuthoring), QStringLiteral(":res/plumet_app.svg")},
        {QCoreApplication::translate("CIntroPage", "Dornik"), QStringLiteral(":res/lab.svg")},
        {QCoreApplication::translate("CIntroPage", "Quenza 2"), QStringLiteral(":res/quenza2.svg")},
        {name(ink), QStringLiteral(":res/zelto_ink.svg")},
        {name(drivers), QStringLiteral(":res/drivers.svg")},
    };
}

// Filters the wizard's whole product list by id, so the packs come back in the order products()
// returns them.
QList<CBaseProduct *> languagePacks(const CCorrimand *wizard)
{
    QList<CBaseProduct *> packs;
    for (CBaseProduct *product : wizard->products()) {
        if (product->getId() == LanguagePackId)
            packs.append(product);
    }
    return packs;
}

// A page id and the factory whose page setPage registers under that id.
struct PageRow
{
    int id;
    std::function<QWizardPage *(const PageInputs &)> create;
};

const std::vector<PageRow> &pageRows()
{
    // Only the factories are static; each call of initializeZWQWrapper runs them again and makes
    // new pages.
    static const std::vector<PageRow> rows = {
        {CProductPage::IntroPageId,
         [](const PageInputs &in) -> QWizardPage * {
             // Looked up once, when the page is made; the lambda below keeps these pointers, so a
             // product absent now stays null for the page.
             CBaseProduct *lessonAuthoring = in.wizard->findProduct(LessonAuthoringId);
             CBaseProduct *ink = in.wizard->findProduct(InkId);
             CBaseProduct *drivers = in.wizard->findProduct(DriversId);
             // The standard items are passed as a function, so product names are read when the
             // page asks for them rather than at this point.
             auto *page = new CIntroPage(
                 in.wizard, [=]() { return standardInstallItems(lessonAuthoring, ink, drivers); },
                 QCoreApplication::translate("CIntroPage", "Zelto Mellary 17.1"));
             page->setLanguagePacks(languagePacks(in.wizard));
             // Each start of the standard road puts the command line's choices back.
             CCorrimand *wizard = in.wizard;
             // Copied by value, because the inputs and their map are gone once
             // initializeZWQWrapper returns, while the connection lasts as long as the page.
             const QMap<QString, QString> properties = in.propertyMap;
             QObject::connect(page, &CIntroPage::startingStandardInstallPath, page,
                              [wizard, properties]() { applyCommandLineProperties(wizard, properties); });
             return page;
         }},
        {CProductPage::InstallDirPageId,
         [](const PageInputs &in) -> QWizardPage * {
             auto *page = new CInstallDirPage(in.wizard);
             // The bundle goes on the directory page only when setBundle has registered one;
             // otherwise the page shows just its note.
             if (CBaseProduct *bundle = in.wizard->getBundle())
                 page->addProduct(false, bundle);
             page->addNote(QCoreApplication::translate("CInstallDirPage",
                                                       "Programs will be installed in subdirectories of this location."));
             return page;
         }},
        {CProductPage::ProductSelectionPageId,
         [](const PageInputs &in) -> QWizardPage * { return new CProductSelectionPage(in.wizard); }},
        {CProductPage::StartupOptionsPageId,
         [](const PageInputs &in) -> QWizardPage * {
             auto *page = new CStartupOptionsPage(in.wizard);
             // The page checks the system-menu box again for the standard workflow; a value the
             // command line gave wins over that, so it is set again afterwards.
             const QString launchSystemMenu = QStringLiteral("LAUNCH_SYSTEM_MENU");
             // Without the property no connection is made, and the page's own re-check of the box
             // stands.
             if (in.propertyMap.contains(launchSystemMenu)) {
                 CCorrimand *wizard = in.wizard;
                 const QString value = in.propertyMap.value(launchSystemMenu);
                 // The name and value are captured by copy and applied through setFields, the same
                 // path the other command-line fields take.
                 QObject::connect(wizard, &CCorrimand::startingStandardInstallPath, page,
                                  [wizard, launchSystemMenu, value] { wizard->setFields({{launchSystemMenu, value}}); });
             }
             return page;
         }},
        {CProductPage::HWRPageId,
         [](const PageInputs &in) -> QWizardPage * {
             QList<CHWRWrapper *> packs;
             // qobject_cast drops any product that carries the pack id but is not a CHWRWrapper,
             // so the page receives only real packs.
             for (CBaseProduct *product : languagePacks(in.wizard)) {
                 if (auto *pack = qobject_cast<CHWRWrapper *>(product))
                     packs.append(pack);
             }
             return new CHWRPage(packs, in.wizard);
         }},
        {CProductPage::InstallConfirmPageId,
         [](const PageInputs &in) -> QWizardPage * { return new CInstallConfirmPage(in.wizard); }},
        {CProductPage::InstallerPageId,
         [](const PageInputs &in) -> QWizardPage * {
             // The page gets the payload folder as given, while the products were created with its
             // absolute form.
             auto *page = new CInstallerPage(in.wizard, in.archivePath, QDir(in.payloadFolder), in.uiLevel);
             HelpLinks::addToPage(page);
             CBaseProduct *lessonAuthoring = in.wizard->findProduct(LessonAuthoringId);
             // addLabNetworkNote adds at most one row to the grid and moves the caller's row on
             // through the reference.
             page->setFinishCallback([lessonAuthoring](QGridLayout *grid, int &row, int column, int span) {
                 addLabNetworkNote(lessonAuthoring, grid, row, column, span);
             });
             return page;
         }},
    };
    return rows;
}

} // namespace

void initializeZWQWrapper(CCorrimand *wizard, const QString &archivePath, const QString &payloadFolder, int uiLevel,
                          const QMap<QString, QString> &propertyMap, bool dryRun)
{
    qDebug() << "Inside initializeZWQWrapper";

    // Any value other than "1" keeps the check of the named helper service.
    if (!hasValueOne(propertyMap, QStringLiteral("IGNORE_DISABLED_SERVICES")))
        wizard->setServiceNames({L"ZeltoHelperService"});

    wizard->setDryRun(dryRun);
    wizard->setDownloadBaseUrl(MakerHosts::downloadBaseUrl());

    // MSIFASTINSTALL=1 makes dropRestorePoint remove the restore point from this run; any other
    // value, or none, keeps it.
    if (!hasValueOne(propertyMap, QStringLiteral("MSIFASTINSTALL"))) {
        qDebug().noquote() << "Will create system restore point for installs; MSIFASTINSTALL not passed in, or is not \"1\"";
    } else {
        qDebug().noquote() << "Not creating system restore point for installs, got MSIFASTINSTALL=\"1\"";
        wizard->dropRestorePoint();
    }

    // Products receive the absolute folder; the pages built below receive payloadFolder as passed
    // in.
    const QString folder = QDir(payloadFolder).absolutePath();
    for (const ProductRow &row : productRows()) {
        // A multi-product row has no create factory, so the loop moves on without calling it.
        if (row.createAll) {
            for (CBaseProduct *product : row.createAll(folder, wizard))
                wizard->addProduct(product, row.point);
            continue;
        }
        CBaseProduct *product = row.create(folder, wizard);
        // Only the bundle row goes through setBundle; every other row reaches addProduct with its
        // point.
        if (row.bundle)
            wizard->setBundle(product, row.point);
        else
            wizard->addProduct(product, row.point);
    }
    qDebug() << "Primary Product is Mellary";

    const PageInputs inputs{wizard, archivePath, payloadFolder, uiLevel, propertyMap};
    for (const PageRow &row : pageRows())
        wizard->setPage(row.id, row.create(inputs));

    // The requirement dialog is reset whenever the product selection changes.
    auto *reqCheckDialog = new ZWQReqCheckPage(wizard);
    wizard->setReqCheckDialog(reqCheckDialog);
    // If no page has that id, selection changes never reset the requirement dialog.
    if (QWizardPage *selectionPage = wizard->page(CProductPage::ProductSelectionPageId))
        QObject::connect(selectionPage, &QWizardPage::completeChanged, reqCheckDialog,
                         &CReqCheckPage::onProductSelectionChanged);

    // None, Basic and Reduced open directly on the installer page; every other base level keeps
    // the wizard's default start.
    const int baseLevel = UiLevel::base(uiLevel);
    if (baseLevel == UiLevel::None || baseLevel == UiLevel::Basic || baseLevel == UiLevel::Reduced)
        wizard->setStartId(CProductPage::InstallerPageId);

    // Runs last, once every product and page is registered with the wizard.
    applyCommandLineProperties(wizard, propertyMap);
}

void applyCommandLineProperties(CCorrimand *wizard, const QMap<QString, QString> &propertyMap)
{
    // Fields are set first in both branches, so every property reaches the wizard before any
    // product's selection changes.
    wizard->setFields(propertyMap);

    // Without UNINSTALL_EXISTING=1 the defaults decide the selection, and the uninstall loop below
    // is skipped.
    if (!hasValueOne(propertyMap, QStringLiteral("UNINSTALL_EXISTING"))) {
        setProdDefaults(wizard, propertyMap);
        return;
    }

    wizard->setUninstallMode(true);
    for (CBaseProduct *product : wizard->products()) {
        const QString fieldName = product->getFieldName();
        // A product with no field name cannot be named on the command line and is left as it is.
        if (fieldName.isEmpty())
            continue;
        // For example, an installed product whose field is missing or "0" is deselected and marked
        // for uninstall unless it is kept on uninstall; a field of "1" keeps it.
        if (product->hasInstalledEntries() && propertyMap.value(fieldName) != QLatin1String("1")
            && !product->isKeptOnUninstallExisting()) {
            product->setInstallProduct(false);
            product->setUninstallProduct(true);
        }
    }
}

void openUrlInBrowser(const QString &url)
{
    // TolerantMode corrects small mistakes in the link text instead of rejecting it.
    QDesktopServices::openUrl(QUrl(url, QUrl::TolerantMode));
}

void addLabNetworkNote(CBaseProduct *lessonAuthoring, QGridLayout *grid, int &row, int column, int columnSpan)
{
    // No note when the lesson-authoring product is missing, unavailable or not selected for
    // install; row then stays unchanged.
    if (!lessonAuthoring || !lessonAuthoring->isAvailable() || !lessonAuthoring->isInstallProduct())
        return;
    auto *note = new QLabel(QCoreApplication::translate(
                                "CInstallerPage",
                                "Administrators: Visit <a href='%1'>%1</a> to make sure Dornik will work properly on "
                                "student and teacher networks.")
                                .arg(MakerHosts::labNetworkCheckPage()));
    note->setObjectName(QStringLiteral("CInstallerPage::Label::LabNetworkNote"));
    note->setWordWrap(true);
    note->setTextInteractionFlags(Qt::TextInteractionFlags(13));
    QObject::connect(note, &QLabel::linkActivated, note, &openUrlInBrowser);
    grid->addWidget(note, row, column, 1, columnSpan);
    // Moves past the note's row, so the caller places its next widget below it.
    ++row;
}
