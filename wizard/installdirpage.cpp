#include "wizard/installdirpage.h"

#include "app/corrimand.h"
#include "common/logtext.h"
#include "common/processbitness.h"
#include "platform/windowspath.h"
#include "products/baseproduct.h"
#include "wizard/installdirgroup.h"
#include "wizard/installfolderrules.h"
#include "wizard/pageneedrules.h"
#include "wizard/pagetitle.h"

#include <QDebug>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QVBoxLayout>

using Platform::WindowsPath;

namespace {

// The nearest folder of path that exists on the drive, so that the dialog opens close to it.
QString nearestExistingFolder(const QString &localPath, const QString &driveRoot)
{
    QString folder = localPath;
    while (!folder.isEmpty() && !QFileInfo(folder).isDir()) {
        const QString parent = QFileInfo(folder).path();
        if (parent == folder)
            break;
        folder = parent;
    }
    return folder.isEmpty() || !QFileInfo(folder).isDir() ? driveRoot : folder;
}

bool isInside(const QString &path, const QString &root)
{
    return path == root || path.startsWith(root + QLatin1Char('/'));
}

} // namespace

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
    registerField(group->getInstallDirProperty(), group->folderEdit());
    qDebug().noquote() << "Install dir field" << group->getInstallDirProperty() << "is:" << product->getDefaultFolder();
    m_groups.append(group);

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
    const QString driveRoot = QDir::cleanPath(WindowsPath::toLocal(QStringLiteral("C:\\")));
    const QString start = nearestExistingFolder(WindowsPath::toLocal(startFolder), driveRoot);
    QFileDialog dialog(parent, caption, start);
    dialog.setObjectName(QStringLiteral("CInstallDirPage::FileDialog::ChangeFolder"));
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOptions(QFileDialog::ShowDirsOnly | QFileDialog::DontUseNativeDialog);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    // Only the simulated drive is a place this machine's programs can be installed to.
    const QString selected = dialog.selectedFiles().constFirst();
    const QString picked = QFileInfo(selected).canonicalFilePath();
    const QString root = QFileInfo(driveRoot).canonicalFilePath();
    if (picked.isEmpty() || root.isEmpty() || !isInside(picked, root)) {
        const QString shown = QDir::toNativeSeparators(picked.isEmpty() ? selected : picked);
        qWarning().noquote() << QStringLiteral("The chosen folder \"%1\" is outside drive C: (\"%2\"); the install "
                                               "folder stays as it was.")
                                    .arg(LogText::escaped(shown), LogText::escaped(QDir::toNativeSeparators(driveRoot)));
        QMessageBox box(QMessageBox::Warning, parent ? parent->window()->windowTitle() : QString(),
                        tr("The software can only be installed on drive C: (%1). The folder \"%2\" is not on it; "
                           "choose a folder on drive C:.")
                            .arg(QDir::toNativeSeparators(driveRoot), shown),
                        QMessageBox::Ok, parent);
        box.setObjectName(QStringLiteral("CInstallDirPage::MessageBox::OutsideDrive"));
        box.exec();
        return QString();
    }
    return WindowsPath::fromLocal(QDir(driveRoot).filePath(QDir(root).relativeFilePath(picked)));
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
    if (!folder.contains(group->getDefaultFolder()))
        folder = WindowsPath::join(folder, group->getDefaultFolder());
    if (!m_savedFolders.contains(property))
        m_savedFolders.insert(property, current);
    mainWizard()->setField(property, folder);
}

void CInstallDirPage::restoreSavedFolders()
{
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
    if (moved != folder)
        mainWizard()->setField(property, moved);
}

bool CInstallDirPage::isPageNeeded() const
{
    return PageNeedRules(mainWizard()).isInstallDirPageNeeded(m_groups.size(), m_shownProducts.size());
}
