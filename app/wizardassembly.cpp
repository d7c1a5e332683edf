#include "app/wizardassembly.h"

#include "app/corrimand.h"
#include "app/languagepacktable.h"
#include "common/uilevel.h"
#include "common/makerhosts.h"
#include "products/drivercdwrapper.h"
#include "products/educationbundle.h"
#include "products/hwrwrapper.h"
#include "products/inkwrapper.h"
#include "products/plainmsiproduct.h"
#include "wizard/installerpage.h"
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
    return [=](const QString &folder, CCorrimand *wizard) -> CBaseProduct * {
        const CPlainMsiProduct::Identity identity{
            QString::fromLatin1(id),
            translated ? QCoreApplication::translate(context, displayName) : QString::fromLatin1(displayName),
            QString::fromLatin1(packagePath), QString::fromLatin1(fieldName)};
        return new CPlainMsiProduct(folder, wizard, identity);
    };
}

struct ProductRow
{
    int order;
    int point;
    std::function<CBaseProduct *(const QString &payloadFolder, CCorrimand *wizard)> create;
    bool bundle = false; // registered through setBundle
    // A row that stands for several products (the handwriting packs), in their order.
    std::function<QList<CBaseProduct *>(const QString &payloadFolder, CCorrimand *wizard)> createAll = nullptr;
};

constexpr int LastOrder = std::numeric_limits<int>::max();

// The products in the order they are created; addProduct orders the wizard's list by point.
// The suite bundle comes last, through setBundle.
const std::vector<ProductRow> &productRows()
{
    static const std::vector<ProductRow> rows = {
        {3, 1, [](const QString &folder, CCorrimand *wizard) -> CBaseProduct * {
             return new CDriverCDWrapper(folder, wizard);
         }},
        {4, 1, [](const QString &folder, CCorrimand *wizard) -> CBaseProduct * { return new CInkWrapper(folder, wizard); }},
        {5, 1, plainMsiProduct("CPlumetWrapper", "Plumet", QT_TRANSLATE_NOOP("CPlumetWrapper", "Zelto Plumet"),
                               "Zelto Plumet\\Zelto Plumet.msi", "INSTALL_PLUMET")},
        {6, 1, plainMsiProduct("CZHQWrapper", "ZHQ", QT_TRANSLATE_NOOP("CZHQWrapper", "Zelto Fendolin"),
                               "Zelto ZHQ\\zeltofendolin.msi", "ZHQ_CONTENT")},
        {7, 1, plainMsiProduct("CGalleryWrapper", "ZXW", QT_TRANSLATE_NOOP("CGalleryWrapper", "Zelto Bruvo"),
                               "Zelto ZXW\\zeltobruvo.msi", "FULL_GALLERY")},
        {8, 1, plainMsiProduct("TSCCWrapper", "TSCC", "TechSmith Screen Capture Codec", "support\\tscc\\tscc.msi",
                               "INSTALL_TSCC", false)},
        {9, 1, nullptr, false,
         [](const QString &folder, CCorrimand *wizard) {
             const QList<CHWRWrapper *> packs = readLanguagePackTable(folder, wizard);
             return QList<CBaseProduct *>(packs.cbegin(), packs.cend());
         }},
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
};

struct PageRow
{
    int id;
    std::function<QWizardPage *(const PageInputs &)> create;
};

const std::vector<PageRow> &pageRows()
{
    static const std::vector<PageRow> rows = {
        {CProductPage::InstallerPageId,
         [](const PageInputs &in) -> QWizardPage * {
             auto *page = new CInstallerPage(in.wizard, in.archivePath, QDir(in.payloadFolder), in.uiLevel);
             CBaseProduct *lessonAuthoring = in.wizard->findProduct(LessonAuthoringId);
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

    if (!hasValueOne(propertyMap, QStringLiteral("IGNORE_DISABLED_SERVICES")))
        wizard->setServiceNames({L"ZeltoHelperService"});

    wizard->setDryRun(dryRun);
    wizard->setDownloadBaseUrl(MakerHosts::downloadBaseUrl());

    if (!hasValueOne(propertyMap, QStringLiteral("MSIFASTINSTALL"))) {
        qDebug().noquote() << "Will create system restore point for installs; MSIFASTINSTALL not passed in, or is not \"1\"";
    } else {
        qDebug().noquote() << "Not creating system restore point for installs, got MSIFASTINSTALL=\"1\"";
        wizard->dropRestorePoint();
    }

    const QString folder = QDir(payloadFolder).absolutePath();
    for (const ProductRow &row : productRows()) {
        if (row.createAll) {
            for (CBaseProduct *product : row.createAll(folder, wizard))
                wizard->addProduct(product, row.point);
            continue;
        }
        CBaseProduct *product = row.create(folder, wizard);
        if (row.bundle)
            wizard->setBundle(product, row.point);
        else
            wizard->addProduct(product, row.point);
    }
    qDebug() << "Primary Product is Mellary";

    const PageInputs inputs{wizard, archivePath, payloadFolder, uiLevel};
    for (const PageRow &row : pageRows())
        wizard->setPage(row.id, row.create(inputs));

    const int baseLevel = UiLevel::base(uiLevel);
    if (baseLevel == UiLevel::None || baseLevel == UiLevel::Basic || baseLevel == UiLevel::Reduced)
        wizard->setStartId(CProductPage::InstallerPageId);

    applyCommandLineProperties(wizard, propertyMap);
}

void applyCommandLineProperties(CCorrimand *wizard, const QMap<QString, QString> &propertyMap)
{
    wizard->setFields(propertyMap);

    if (!hasValueOne(propertyMap, QStringLiteral("UNINSTALL_EXISTING")))
        return; // the product defaults decide the selection

    wizard->setUninstallMode(true);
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
    QDesktopServices::openUrl(QUrl(url, QUrl::TolerantMode));
}

void addLabNetworkNote(CBaseProduct *lessonAuthoring, QGridLayout *grid, int &row, int column, int columnSpan)
{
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
    ++row;
}
