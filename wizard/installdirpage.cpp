/*
 * Builds the location page one row per added product, registering each row's line edit as a wizard
 * field named after the product's install-folder property. A change goes through a replaceable
 * chooser, records the field's earlier value once per property and writes the new folder into the
 * wizard. When the wizard starts the standard install path, the recorded values are written back.
 * On leaving the page, every shown folder is checked and, under WOW64, moved out of the 64-bit
 * Program Files folder.
 */
#include "wizard/installdirpage.h"

#include "app/corrimand.h"
#include "common/processbitness.h"
#include "platform/windowspath.h"
#include "products/baseproduct.h"
#include "ui/drivefolderdialog.h"
#include "wizard/installdirgroup.h"
#include "wizard/installfolderrules.h"
#include "wizard/pageneedrules.h"
#include "wizard/pagetitle.h"

#include <QDebug>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QVBoxLayout>

using Platform::WindowsPath;

CInstallDirPage::CInstallDirPage(CCorrimand *wizard)
    : CProductPage(wizard)
    , m_layout(new QVBoxLayout(this))
    , m_folderChooser(&CInstallDirPage::chooseFolderOnDrive)
{
    setTitle(bundlePageTitle(wizard, tr("Program Installation Location(s)")));
    setSubTitle(QStringLiteral(" "));
    if (wizard)
        connect(wizard, &CCorrimand::startingStandardInstallPath, this, &CInstallDirPage::restoreSavedFolders);
}

CInstallDirPage::~CInstallDirPage() = default;

void CInstallDirPage::addProduct(bool showProductName, CBaseProduct *product)
{
    qDebug().noquote() << "Inside addProduct, adding:" << product->getId();
    auto *group = new CInstallDirGroup(showProductName, product->getDisplayName(), product->getInstallDirProperty(),
                                       product->getDefaultFolder(), product->hasInstallFolderCaption());
    // The field is registered before the visibility check, so a hidden product still has a field
    // holding its default folder.
    registerField(group->getInstallDirProperty(), group->folderEdit());
    qDebug().noquote() << "Install dir field" << group->getInstallDirProperty() << "is:" << product->getDefaultFolder();
    m_groups.append(group);

    // Hidden rows stay out of m_shownProducts, so validatePage neither checks nor moves them, and
    // their check box is never tied to the product.
    if (!product->isAvailable() || (product->isInstalled() && !product->isUpgradable())) {
        // The group still holds the field; it belongs to the page so that it goes with it.
        group->setParent(this);
        group->hide();
        return;
    }
    m_shownProducts.append(product);
    connect(group, &CInstallDirGroup::changeDirectory, this, &CInstallDirPage::onChange);
    connect(group, &CInstallDirGroup::installProduct, product, &CBaseProduct::setInstallProduct);
    m_layout->addWidget(group);
}

void CInstallDirPage::addNote(const QString &text)
{
    auto *note = new QWidget(this);
    auto *grid = new QGridLayout(note);
    grid->addWidget(new QLabel(text, note), 0, 0);
    m_layout->addWidget(note);
}

QString CInstallDirPage::chooseFolderOnDrive(QWidget *parent, const QString &caption, const QString &startFolder)
{
    // Only the simulated drive is a place this machine's programs can be installed to.
    DriveFolderDialog dialog(caption, startFolder, parent);
    dialog.setObjectName(QStringLiteral("CInstallDirPage::Dialog::ChangeFolder"));
    if (dialog.exec() != QDialog::Accepted)
        return QString();
    return dialog.selectedFolder();
}

void CInstallDirPage::onChange(CInstallDirGroup *group)
{
    const QString property = group->getInstallDirProperty();
    const QVariant current = getField(property);
    QString folder = m_folderChooser ? m_folderChooser(this, tr("Change Current Destination Folder"), current.toString())
                                     : QString();
    if (folder.isEmpty())
        return;
    folder = WindowsPath::toBackslashes(folder);
    // The check is a plain substring test. Choosing D:\Apps with default folder Tool joins Tool
    // onto it, while D:\Tool\Sub is kept because it contains Tool.
    if (!folder.contains(group->getDefaultFolder()))
        folder = WindowsPath::join(folder, group->getDefaultFolder());
    // Only the first change of a property is recorded, so restoring brings back the folder from
    // before any change.
    if (!m_savedFolders.contains(property))
        m_savedFolders.insert(property, current);
    mainWizard()->setField(property, folder);
}

void CInstallDirPage::restoreSavedFolders()
{
    // Entries stay after restoring, so a later change to the same property keeps the first
    // recorded value.
    for (auto it = m_savedFolders.cbegin(); it != m_savedFolders.cend(); ++it)
        mainWizard()->setField(it.key(), it.value());
}

bool CInstallDirPage::validatePage()
{
    qDebug() << "Inside InstallDirPage - validatePage()";
    const bool wow64 = ProcessBitness::isWow64();
    for (CBaseProduct *product : qAsConst(m_shownProducts)) {
        const QString property = product->getInstallDirProperty();
        const QString folder = getField(property).toString();
        // Validation stops at the first invalid folder, after the folders of earlier shown
        // products may already have been moved, and the page stays open.
        if (!InstallFolderRules::isValidFolder(folder)) {
            QMessageBox box(QMessageBox::Critical, mainWizard()->windowTitle(),
                            tr("The path \"%1\" is invalid. Type a valid path for %2.")
                                .arg(folder, product->getDisplayName()),
                            QMessageBox::Ok, mainWizard());
            box.setObjectName(QStringLiteral("CInstallDirPage::MessageBox::InvalidPath"));
            box.exec();
            return false;
        }
        if (wow64)
            moveToProgramFiles32(property, folder);
    }
    return true;
}

void CInstallDirPage::moveToProgramFiles32(const QString &property, const QString &folder)
{
    const QString moved = InstallFolderRules::movedToProgramFiles32(folder, InstallFolderRules::programFiles64(),
                                                                    InstallFolderRules::programFiles32());
    // The field is written only when the move changed the path, so a folder outside the 64-bit
    // Program Files folder stays as typed.
    if (moved != folder)
        mainWizard()->setField(property, moved);
}

bool CInstallDirPage::isPageNeeded() const
{
    // PageNeedRules receives two counts: all rows added and those shown.
    return PageNeedRules(mainWizard()).isInstallDirPageNeeded(m_groups.size(), m_shownProducts.size());
}
