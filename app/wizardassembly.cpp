/*
 * Builds the installer wizard from two fixed tables. Product rows become products, which are
 * handed to the wizard with their point, the bundle through setBundle. Page rows then create the
 * intro and installer pages. The products must exist before the pages, because the page factories
 * look them up by id and keep the pointers. The start page follows the UI level. The command-line
 * properties are applied last, and again each time the intro page starts the standard path. The
 * installer page's finish callback adds a network note only when the lesson-authoring product will
 * be installed.
 */
#include "app/wizardassembly.h"

#include "app/corrimand.h"
#include "common/uilevel.h"
#include "common/makerhosts.h"
#include "products/educationbundle.h"
#include "products/plainmsiproduct.h"
#include "wizard/installerpage.h"
#include "wizard/intropage.h"
#include "wizard/productpage.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDesktopServices>
#include <QDir>
#include <QGridLayout>
#include <QLabel>
#include <QUrl>

#include <functional>
#include <limits>
#include <vector>

namespace {

const QString LessonAuthoringId = QStringLiteral("Plumet");
const QString InkId = QStringLiteral("Ink");
const QString DriversId = QStringLiteral("Drivers");
const QString LanguagePackId = QStringLiteral("HWR");

// True only for the exact text "1". A missing name gives a default-constructed QString, so it
// counts as not set, as do values such as "true" or "01".
bool hasValueOne(const QMap<QString, QString> &propertyMap, const QString &name)
{
    return propertyMap.value(name) == QLatin1String("1");
}

// A product kind known by its identity alone, until its own kind takes its row. The display
// name is translated in the context of that kind.
std::function<CBaseProduct *(const QString &, CCorrimand *)> plainMsiProduct(const char *context, const char *id,
                                                                              const char *displayName,
                                                                              const char *packagePath,
                                                                              const char *fieldName,
                                                                              bool translated = true)
{
    // The identity is built, and the display name translated, only when the factory runs, so the
    // translator installed at that moment decides the text. The captured pointers are the string
    // literals passed in the table rows.
    return [=](const QString &folder, CCorrimand *wizard) -> CBaseProduct * {
        const CPlainMsiProduct::Identity identity{
            QString::fromLatin1(id),
            translated ? QCoreApplication::translate(context, displayName) : QString::fromLatin1(displayName),
            QString::fromLatin1(packagePath), QString::fromLatin1(fieldName)};
        return new CPlainMsiProduct(folder, wizard, identity);
    };
}

// One product table row. point is handed to addProduct or setBundle, create builds the product for
// a payload folder, and bundle sends the row to setBundle.
struct ProductRow
{
    int order;
    int point;
    std::function<CBaseProduct *(const QString &payloadFolder, CCorrimand *wizard)> create;
    bool bundle = false; // registered through setBundle
};

constexpr int LastOrder = std::numeric_limits<int>::max();

// The products in the order they are created; addProduct orders the wizard's list by point.
// The suite bundle comes last, through setBundle.
const std::vector<ProductRow> &productRows()
{
    // Built once, on the first call. The factories create nothing until initializeZWQWrapper calls
    // them, and each call makes new products. Rows are visited in vector order, so the bundle row
    // stays last. The one row passing translated false keeps its display name as written.
    static const std::vector<ProductRow> rows = {
        {3, 1, plainMsiProduct("CDriverCDWrapper", "Drivers", QT_TRANSLATE_NOOP("CDriverCDWrapper", "Zelto Korrand"),
                               "Zelto Korrand\\Zelto Korrand.msi", "INSTALL_BOARD")},
        {4, 1, plainMsiProduct("CInkWrapper", "Ink", QT_TRANSLATE_NOOP("CInkWrapper", "Drillo"), "Drillo\\Drillo.msi",
                               "INSTALL_INK")},
        {5, 1, plainMsiProduct("CPlumetWrapper", "Plumet", QT_TRANSLATE_NOOP("CPlumetWrapper", "Zelto Plumet"),
                               "Zelto Plumet\\Zelto Plumet.msi", "INSTALL_PLUMET")},
        {6, 1, plainMsiProduct("CZHQWrapper", "ZHQ", QT_TRANSLATE_NOOP("CZHQWrapper", "Zelto Fendolin"),
                               "Zelto ZHQ\\zeltofendolin.msi", "ZHQ_CONTENT")},
        {7, 1, plainMsiProduct("CGalleryWrapper", "ZXW", QT_TRANSLATE_NOOP("CGalleryWrapper", "Zelto Bruvo"),
                               "Zelto ZXW\\zeltobruvo.msi", "FULL_GALLERY")},
        {8, 1, plainMsiProduct("TSCCWrapper", "TSCC", "TechSmith Screen Capture Codec", "support\\tscc\\tscc.msi",
                               "INSTALL_TSCC", false)},
        {LastOrder, 2,
         [](const QString &folder, CCorrimand *wizard) -> CBaseProduct * { return new EducationBundle(folder, wizard); },
         true},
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
    // A copy of the command-line properties. The intro page's connection copies it again, because
    // the inputs object is a local of initializeZWQWrapper.
    QMap<QString, QString> propertyMap;
};

// What a standard installation brings, for the intro page: the lesson-authoring product
// with the two programs that come with it, the ink product and the drivers.
QList<CIntroPage::StandardItem> standardInstallItems(CBaseProduct *lessonAuthoring, CBaseProduct *ink,
                                                     CBaseProduct *drivers)
{
    // A product that was not found is a null pointer, and its item then gets an empty name.
    const auto name = [](CBaseProduct *product) { return product ? product->getDisplayName() : QString(); };
    // Each item pairs a display text with an icon resource. The two middle items are fixed texts
    // translated in the intro page's context, not products.
    return {
        {name(lessonAuthoring), QStringLiteral(":res/plumet_app.svg")},
        {QCoreApplication::translate("CIntroPage", "Dornik"), QStringLiteral(":res/lab.svg")},
        {QCoreApplication::translate("CIntroPage", "Quenza 2"), QStringLiteral(":res/quenza2.svg")},
        {name(ink), QStringLiteral(":res/zelto_ink.svg")},
        {name(drivers), QStringLiteral(":res/drivers.svg")},
    };
}

QList<CBaseProduct *> languagePacks(const CCorrimand *wizard)
{
    QList<CBaseProduct *> packs;
    // Collects every product with the language-pack id, in the wizard's list order. If there is
    // none, the list is empty.
    for (CBaseProduct *product : wizard->products()) {
        if (product->getId() == LanguagePackId)
            packs.append(product);
    }
    return packs;
}

struct PageRow
{
    int id;
    std::function<QWizardPage *(const PageInputs &)> create;
};

const std::vector<PageRow> &pageRows()
{
    static const std::vector<PageRow> rows = {
        {CProductPage::IntroPageId,
         [](const PageInputs &in) -> QWizardPage * {
             CBaseProduct *lessonAuthoring = in.wizard->findProduct(LessonAuthoringId);
             CBaseProduct *ink = in.wizard->findProduct(InkId);
             CBaseProduct *drivers = in.wizard->findProduct(DriversId);
             // The items come from a lambda, so the product names are read whenever the page asks
             // for them. The pointers were found here, after the products were added.
             auto *page = new CIntroPage(
                 in.wizard, [=]() { return standardInstallItems(lessonAuthoring, ink, drivers); },
                 QCoreApplication::translate("CIntroPage", "Zelto Mellary 17.1"));
             page->setLanguagePacks(languagePacks(in.wizard));
             // Each start of the standard road puts the command line's choices back.
             CCorrimand *wizard = in.wizard;
             // Copied by value so that the connection still holds the properties after
             // initializeZWQWrapper returns. Using page as the context object drops the connection
             // together with the page.
             const QMap<QString, QString> properties = in.propertyMap;
             QObject::connect(page, &CIntroPage::startingStandardInstallPath, page,
                              [wizard, properties]() { applyCommandLineProperties(wizard, properties); });
             return page;
         }},
        {CProductPage::InstallerPageId,
         [](const PageInputs &in) -> QWizardPage * {
             auto *page = new CInstallerPage(in.wizard, in.archivePath, QDir(in.payloadFolder), in.uiLevel);
             CBaseProduct *lessonAuthoring = in.wizard->findProduct(LessonAuthoringId);
             // The page passes in its grid and its row counter, and addLabNetworkNote may append
             // its note and advance the row.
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

    // Unless IGNORE_DISABLED_SERVICES is exactly "1", the wizard is given the helper service's
    // name.
    if (!hasValueOne(propertyMap, QStringLiteral("IGNORE_DISABLED_SERVICES")))
        wizard->setServiceNames({L"ZeltoHelperService"});

    wizard->setDryRun(dryRun);
    wizard->setDownloadBaseUrl(MakerHosts::downloadBaseUrl());

    // Only MSIFASTINSTALL set to "1" drops the restore point. Any other value, or no value, keeps
    // it.
    if (!hasValueOne(propertyMap, QStringLiteral("MSIFASTINSTALL"))) {
        qDebug().noquote() << "Will create system restore point for installs; MSIFASTINSTALL not passed in, or is not \"1\"";
    } else {
        qDebug().noquote() << "Not creating system restore point for installs, got MSIFASTINSTALL=\"1\"";
        wizard->dropRestorePoint();
    }

    // Made absolute once here, so every product gets the same absolute folder even when
    // payloadFolder is relative.
    const QString folder = QDir(payloadFolder).absolutePath();
    for (const ProductRow &row : productRows()) {
        CBaseProduct *product = row.create(folder, wizard);
        // Bundle rows go through setBundle and all others through addProduct, each with the row's
        // point.
        if (row.bundle)
            wizard->setBundle(product, row.point);
        else
            wizard->addProduct(product, row.point);
    }
    qDebug() << "Primary Product is Mellary";

    // Must come after the product loop, because the page factories look products up with
    // findProduct.
    const PageInputs inputs{wizard, archivePath, payloadFolder, uiLevel, propertyMap};
    for (const PageRow &row : pageRows())
        wizard->setPage(row.id, row.create(inputs));

    // For the None, Basic and Reduced levels the intro page is skipped and the wizard starts at
    // the installer page. Other levels keep the default start.
    const int baseLevel = UiLevel::base(uiLevel);
    if (baseLevel == UiLevel::None || baseLevel == UiLevel::Basic || baseLevel == UiLevel::Reduced)
        wizard->setStartId(CProductPage::InstallerPageId);

    // Applied last, once the products exist, because it reads each product's field name and
    // installed state.
    applyCommandLineProperties(wizard, propertyMap);
}

void applyCommandLineProperties(CCorrimand *wizard, const QMap<QString, QString> &propertyMap)
{
    // All properties become wizard fields first, whether or not uninstalling is asked for.
    wizard->setFields(propertyMap);

    if (!hasValueOne(propertyMap, QStringLiteral("UNINSTALL_EXISTING")))
        return; // the product defaults decide the selection

    wizard->setUninstallMode(true);
    // Example: with UNINSTALL_EXISTING=1, an installed product whose field is INSTALL_INK is
    // switched from install to uninstall. This does not happen if INSTALL_INK=1 is also given or
    // if the product is kept. Products without a field name are never touched.
    for (CBaseProduct *product : wizard->products()) {
        const QString fieldName = product->getFieldName();
        if (fieldName.isEmpty())
            continue;
        if (product->hasInstalledEntries() && propertyMap.value(fieldName) != QLatin1String("1")
            && !product->isKeptOnUninstallExisting()) {
            product->setInstallProduct(false);
            product->setUninstallProduct(true);
        }
    }
}

void openUrlInBrowser(const QString &url)
{
    // Tolerant mode accepts URL text with common mistakes, such as unencoded spaces. This function
    // is the note label's link handler.
    QDesktopServices::openUrl(QUrl(url, QUrl::TolerantMode));
}

void addLabNetworkNote(CBaseProduct *lessonAuthoring, QGridLayout *grid, int &row, int column, int columnSpan)
{
    // Adds nothing, and leaves row unchanged, when the product is missing, unavailable or not
    // chosen for install.
    if (!lessonAuthoring || !lessonAuthoring->isAvailable() || !lessonAuthoring->isInstallProduct())
        return;
    // The single argument fills both %1 markers, so the link text and the link target are the same
    // address.
    auto *note = new QLabel(QCoreApplication::translate(
                                "CInstallerPage",
                                "Administrators: Visit <a href='%1'>%1</a> to make sure Dornik will work properly on "
                                "student and teacher networks.")
                                .arg(MakerHosts::labNetworkCheckPage()));
    note->setObjectName(QStringLiteral("CInstallerPage::Label::LabNetworkNote"));
    note->setWordWrap(true);
    note->setTextInteractionFlags(Qt::TextInteractionFlags(13));
    QObject::connect(note, &QLabel::linkActivated, note, &openUrlInBrowser);
    // The label takes one row and columnSpan columns. The layout reparents it to the grid's
    // widget.
    grid->addWidget(note, row, column, 1, columnSpan);
    // Advanced so that the caller's next widget goes on the row below the note.
    ++row;
}
