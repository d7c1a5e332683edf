/*
 * Builds the product selection page as a grid of check boxes, one per product the wizard knows,
 * each registered as a wizard field and bound both ways to its product's install selection. The
 * constructor lays the boxes out and wires three slots that keep the dependencies: the drivers box
 * carries the ink box, the lesson-authoring box carries the two content boxes, and a ticked
 * content box selects the lesson-authoring product. initializePage adjusts the content boxes to
 * the packages on disk, the connection and the lesson-authoring state, then ticks and locks the
 * boxes of products being put back, which the slots leave alone from then on. isComplete needs at
 * least one true field, and validatePage runs the download and per-product checks and then a
 * downgrade question that is stored as a wizard field once answered yes.
 */
#include "wizard/productselectionpage.h"

#include "app/corrimand.h"
#include "products/baseproduct.h"
#include "products/contentstatus.h"
#include "products/putback.h"
#include "ui/wrappedbutton.h"
#include "wizard/pageneedrules.h"
#include "wizard/pagetitle.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QDebug>
#include <QGridLayout>
#include <QLabel>
#include <QMessageBox>
#include <QSpacerItem>

namespace {

// Ids passed to the wizard's findProduct; a box is built and updated only for ids the wizard
// knows.
const QString PlumetId = QStringLiteral("Plumet");
const QString DriversId = QStringLiteral("Drivers");
const QString InkId = QStringLiteral("Ink");
const QString ActivityId = QStringLiteral("ZHQ");
const QString GalleryId = QStringLiteral("ZXW");

// True only for an existing box whose indicator is a QCheckBox in the fully checked state, so the
// partially checked box of an installed content package counts as unchecked.
bool isChecked(WrappedButton *box)
{
    auto *check = box ? qobject_cast<QCheckBox *>(box->indicator()) : nullptr;
    return check && check->checkState() == Qt::Checked;
}

} // namespace

CProductSelectionPage::CProductSelectionPage(CCorrimand *wizard)
    : CProductPage(wizard)
{
    setTitle(bundlePageTitle(wizard, tr("Select Products")));

    auto *layout = new QGridLayout(this);
    // addBox puts icons in columns 0 and 2 and boxes in columns 1 and 3, so only the caption
    // columns take the spare width.
    layout->setColumnStretch(1, 1);
    layout->setColumnStretch(3, 1);

    const QString plumetCaption = QStringLiteral("%1<br/><span style='font-size:7pt'>%2</span><br/>"
                                                 "<span style='font-size:7pt'>%3</span><br/>"
                                                 "<span style='font-size:7pt'>%4</span>")
                                      .arg(tr("&Zelto Plumet"), QStringLiteral("Dornik"), QStringLiteral("Quenza 2"),
                                           tr("3D Tools"));
    // The lesson-authoring box is built whether or not its product exists; bindProductBox does
    // nothing with a null product, so the box is then left unbound.
    m_plumetBox = addBox(layout, 0, 0, QStringLiteral(":res/plumet_app.svg"), 32, plumetCaption,
                         QStringLiteral("CProductSelectionPage::CheckBox::Plumet"));
    // By Qt's convention the translation of "QT_LAYOUT_DIRECTION" is "RTL" in right-to-left
    // languages, and then the wrapped caption is aligned right.
    if (tr("QT_LAYOUT_DIRECTION") == QLatin1String("RTL"))
        m_plumetBox->caption()->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_plumetBox->caption()->setWordWrap(true);
    registerField(QStringLiteral("INSTALL_PLUMET"), m_plumetBox->indicator());
    bindProductBox(product(PlumetId), m_plumetBox);

    // iconColumn 2 places the drivers icon at column 2 and its box at column 3 of row 0; the
    // result is null when the product is missing or unavailable.
    m_driversBox = addProductBox(layout, 2, DriversId, QStringLiteral(":res/drivers.svg"), 32, tr("Zelto &Korrand"),
                                 QStringLiteral("CProductSelectionPage::CheckBox::Drivers"),
                                 QStringLiteral("INSTALL_BOARD"));

    // The content and ink boxes sit in nested grids below the top row: activity at (1,1) and
    // gallery at (2,1) under the lesson-authoring box, ink at (1,3) under the drivers box.
    auto *activityGrid = new QGridLayout;
    activityGrid->setColumnStretch(1, 1);
    // Writes m_activityInstalled, which the caption and dependency slots read later.
    m_activityBox = addContentBox(activityGrid, ActivityId, QStringLiteral(":res/ZHQ.svg"), tr("&Fendolin*"),
                                  tr("&Fendolin"), QStringLiteral("CProductSelectionPage::CheckBox::ZHQ"),
                                  QStringLiteral("ZHQ_CONTENT"), &m_activityInstalled);

    auto *inkGrid = new QGridLayout;
    inkGrid->setColumnStretch(1, 1);
    m_inkBox = addProductBox(inkGrid, 0, InkId, QStringLiteral(":res/zelto_ink.svg"), 24, tr("&Drillo"),
                             QStringLiteral("CProductSelectionPage::CheckBox::Ink"), QStringLiteral("INSTALL_INK"));

    auto *galleryGrid = new QGridLayout;
    galleryGrid->setColumnStretch(1, 1);
    m_galleryBox = addContentBox(galleryGrid, GalleryId, QStringLiteral(":res/gallery.svg"), tr("B&ruvo*"),
                                 tr("B&ruvo"), QStringLiteral("CProductSelectionPage::CheckBox::Gallery"),
                                 QStringLiteral("FULL_GALLERY"), &m_galleryInstalled);

    layout->addLayout(activityGrid, 1, 1);
    layout->addLayout(inkGrid, 1, 3);
    layout->addLayout(galleryGrid, 2, 1);

    // Spans rows 3 and 4, columns 1 and 2.
    m_responseNote =
        new QLabel(tr("Note: Quenza 2 assessment tool is now included in the installation and replaces Quenza."), this);
    m_responseNote->setObjectName(QStringLiteral("CProductSelectionPage::Label::ResponseNote"));
    m_responseNote->setWordWrap(true);
    layout->addWidget(m_responseNote, 3, 1, 2, 2);
    // The expanding spacer in row 5 pushes the two notes to the bottom; they overlap in row 7, but
    // initializePage shows at most one of them.
    layout->addItem(new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Expanding), 5, 1);
    m_downloadNote = new QLabel(this);
    m_downloadNote->setObjectName(QStringLiteral("CProductSelectionPage::Label::DownloadNote"));
    m_downloadNote->setWordWrap(true);
    layout->addWidget(m_downloadNote, 6, 0, 2, 4);
    m_offlineNote = new QLabel(this);
    m_offlineNote->setObjectName(QStringLiteral("CProductSelectionPage::Label::OfflineNote"));
    m_offlineNote->setWordWrap(true);
    layout->addWidget(m_offlineNote, 7, 0, 2, 4);

    // The slots listen to clicked, which user clicks emit and setChecked does not, so boxes
    // changed by the slots or by product bindings do not set off further cascades.
    if (m_driversBox)
        connect(m_driversBox->indicator(), &QAbstractButton::clicked, this, &CProductSelectionPage::updateBrdSubItem);
    connect(m_plumetBox->indicator(), &QAbstractButton::clicked, this, &CProductSelectionPage::updateZPSubItems);
    // Either content box is null when its product is missing.
    for (WrappedButton *content : {m_activityBox, m_galleryBox}) {
        if (content)
            connect(content->indicator(), &QAbstractButton::clicked, this,
                    &CProductSelectionPage::updatePlumetButtonStatus);
    }
}

CProductSelectionPage::~CProductSelectionPage() = default;

CBaseProduct *CProductSelectionPage::product(const QString &id) const
{
    // Null without a wizard or for an unknown id; every caller checks the result.
    return mainWizard() ? mainWizard()->findProduct(id) : nullptr;
}

WrappedButton *CProductSelectionPage::addBox(QGridLayout *grid, int row, int iconColumn, const QString &icon,
                                             int iconSize, const QString &caption, const QString &objectName)
{
    // The icon goes to iconColumn and the box to the next column of the same row; both belong to
    // the page.
    auto *iconLabel = new QLabel(this);
    iconLabel->setPixmap(CCorrimand::renderSvgPixmap(icon, iconSize));
    grid->addWidget(iconLabel, row, iconColumn);
    auto *box = new WrappedButton(WrappedButton::CheckBox, caption, this);
    box->indicator()->setObjectName(objectName);
    grid->addWidget(box, row, iconColumn + 1);
    return box;
}

WrappedButton *CProductSelectionPage::addProductBox(QGridLayout *grid, int iconColumn, const QString &productId,
                                                    const QString &icon, int iconSize, const QString &caption,
                                                    const QString &objectName, const QString &field)
{
    CBaseProduct *optional = product(productId);
    // A missing or unavailable product gets no box and no field, so its member stays null.
    if (!optional || !optional->isAvailable())
        return nullptr;
    WrappedButton *box = addBox(grid, 0, iconColumn, icon, iconSize, caption, objectName);
    registerField(field, box->indicator());
    bindProductBox(optional, box);
    return box;
}

WrappedButton *CProductSelectionPage::addContentBox(QGridLayout *grid, const QString &productId, const QString &icon,
                                                    const QString &starredCaption, const QString &caption,
                                                    const QString &objectName, const QString &field, bool *installed)
{
    CBaseProduct *content = product(productId);
    // Unlike addProductBox, a content box is built without asking whether the product is
    // available.
    if (!content)
        return nullptr;
    *installed = content->isThisPackageInstalled();
    // The star marks content that needs a download; an installed package shows the plain caption.
    WrappedButton *box = addBox(grid, 0, 0, icon, 24, *installed ? caption : starredCaption, objectName);
    // An installed package's box is only a display: its field is never registered and it is not
    // bound, so isComplete reads no value for it.
    if (*installed) {
        auto *check = qobject_cast<QCheckBox *>(box->indicator());
        // The partially checked state needs tristate mode.
        check->setTristate(true);
        check->setCheckState(Qt::PartiallyChecked);
        box->setEnabled(false);
        return box;
    }
    registerField(field, box->indicator());
    bindProductBox(content, box);
    return box;
}

void CProductSelectionPage::bindProductBox(CBaseProduct *product, WrappedButton *box)
{
    if (!product || !box)
        return;
    // The box takes the product's state before the connections exist, so this first setChecked
    // does not call back into setInstallProduct.
    QAbstractButton *indicator = box->indicator();
    indicator->setChecked(product->isGoingToBeInstalled());
    box->setEnabled(product->isEnabled());
    // Selection flows both ways; setChecked with an unchanged value emits no toggled, which ends
    // the round trip.
    connect(indicator, &QAbstractButton::toggled, product, &CBaseProduct::setInstallProduct);
    connect(product, &CBaseProduct::toggleInstallProduct, indicator, &QAbstractButton::setChecked);
    connect(product, &CBaseProduct::toggleEnableProduct, box, &QWidget::setEnabled);
    // Makes the wizard call isComplete again so Next follows the selection.
    connect(indicator, &QAbstractButton::clicked, this, &QWizardPage::completeChanged);
    // Once any bound product reports a newer installed version the flag stays false, and
    // validatePage asks the downgrade question.
    if (product->isNewerVersionInstalled())
        m_noNewerVersionInstalled = false;
}

// With starred true only the boxes whose package is not installed get the asterisk that points to
// the starred notes.
void CProductSelectionPage::setContentCaptions(bool starred)
{
    if (m_activityBox)
        m_activityBox->caption()->setText(starred && !m_activityInstalled ? tr("&Fendolin*") : tr("&Fendolin"));
    if (m_galleryBox)
        m_galleryBox->caption()->setText(starred && !m_galleryInstalled ? tr("B&ruvo*") : tr("B&ruvo"));
}

void CProductSelectionPage::clearContentBox(WrappedButton *box, CBaseProduct *content)
{
    // Installed packages and put-back products keep their boxes as they are.
    if (!box || !content || content->isThisPackageInstalled() || isPutBack(content))
        return;
    box->setEnabled(false);
    box->indicator()->setChecked(false);
    // Cleared on the product too, because a box that was already unchecked emits no toggled.
    content->setInstallProduct(false);
}

void CProductSelectionPage::initializePage()
{
    // This override does not call CProductPage::initializePage, so it hides the Customize button
    // itself.
    if (QAbstractButton *customize = mainWizard()->button(QWizard::CustomButton1))
        customize->setVisible(false);

    const bool online = mainWizard()->isInternetAvailable();
    CBaseProduct *plumet = product(PlumetId);
    CBaseProduct *activity = product(ActivityId);
    CBaseProduct *gallery = product(GalleryId);

    // Content that came with an earlier team installation is there already.
    if (activity && m_activityBox && !m_activityInstalled && !activity->isInstalled()
        && ContentStatus::activityContentStatus()) {
        // Ticked and locked: the content is there and the user has nothing to choose.
        m_activityBox->indicator()->setChecked(true);
        m_activityBox->setEnabled(false);
    }
    if (gallery && m_galleryBox && !m_galleryInstalled && !gallery->isInstalled()
        && ContentStatus::galleryContentStatus()) {
        m_galleryBox->indicator()->setChecked(true);
        m_galleryBox->setEnabled(false);
    }

    // True when either content package ships locally; offline with neither local, both content
    // boxes and fields are cleared.
    const bool contentLocal =
        (activity && activity->isPackageAvailable()) || (gallery && gallery->isPackageAvailable());
    if (!online && !contentLocal) {
        clearContentBox(m_activityBox, activity);
        clearContentBox(m_galleryBox, gallery);
        // The fields are set too, so isComplete and later pages see the cleared choice.
        mainWizard()->setField(QStringLiteral("ZHQ_CONTENT"), false);
        mainWizard()->setField(QStringLiteral("FULL_GALLERY"), false);
    }

    // Web installs and local packages get no asterisks; otherwise the starred captions point to
    // the starred notes.
    if (mainWizard()->isWebInstall() || contentLocal) {
        setContentCaptions(false);
        m_downloadNote->setText(tr("Download and installation of these items requires an Internet connection."));
        m_offlineNote->setText(tr("Your computer must be connected to the Internet to download and install these items."));
    } else {
        setContentCaptions(true);
        m_downloadNote->setText(tr("* Download and installation of these items requires an Internet connection."));
        m_offlineNote->setText(
            tr("* Your computer must be connected to the Internet to download and install these items."));
    }
    // Example: online with no local content shows the download note, offline with no local content
    // shows the offline note, and local content shows neither.
    m_downloadNote->setVisible(online && !contentLocal);
    m_offlineNote->setVisible(!online && !contentLocal);

    // The content comes with the lesson-authoring package, which will not be installed.
    if (plumet && (plumet->isNewerVersionInstalled() || (plumet->isUpgradable() && !plumet->isGoingToBeInstalled()))) {
        // Applies when a newer version is installed, or when an upgradable version is not
        // selected.
        clearContentBox(m_activityBox, activity);
        clearContentBox(m_galleryBox, gallery);
    }

    // Runs last, so a put-back product is selected and locked again even if a step above cleared
    // it.
    showProductsPutBack();
}

void CProductSelectionPage::showProductsPutBack()
{
    // Box and product id pairs; pairs without a box are skipped.
    const QList<QPair<WrappedButton *, QString>> boxes = {{m_plumetBox, PlumetId},
                                                          {m_driversBox, DriversId},
                                                          {m_activityBox, ActivityId},
                                                          {m_inkBox, InkId},
                                                          {m_galleryBox, GalleryId}};
    for (const auto &box : boxes) {
        CBaseProduct *putBack = product(box.second);
        if (!box.first || !PutBack::isDue(putBack))
            continue;
        // No duplicates when the page is shown again after Back.
        if (!m_putBack.contains(putBack))
            m_putBack.append(putBack);
        // The box follows the product.
        putBack->setInstallProduct(true);
        // Locked so the user cannot untick a product that is being put back.
        box.first->setEnabled(false);
    }
    // Lets the wizard re-check isComplete against the newly selected products.
    if (!m_putBack.isEmpty())
        emit completeChanged();
}

bool CProductSelectionPage::isPutBack(CBaseProduct *product) const
{
    return product && m_putBack.contains(product);
}

// Drivers box clicked: ink follows it unless ink is put back; box and product are set separately
// since either may be missing.
void CProductSelectionPage::updateBrdSubItem(bool brdChecked)
{
    CBaseProduct *ink = product(InkId);
    if (!isPutBack(ink)) {
        if (m_inkBox)
            m_inkBox->indicator()->setChecked(brdChecked);
        if (ink)
            ink->setInstallProduct(brdChecked);
    }
    emit completeChanged();
}

// Lesson-authoring box clicked: ticking it ticks the enabled content boxes, clearing it clears box
// and product of each content not put back; installed packages are skipped.
void CProductSelectionPage::updateZPSubItems(bool nbChecked)
{
    qDebug() << "Inside the updateZPSubItems function.";
    const QList<QPair<WrappedButton *, CBaseProduct *>> contents = {{m_activityBox, product(ActivityId)},
                                                                    {m_galleryBox, product(GalleryId)}};
    for (const auto &content : contents) {
        if (!content.first || !content.second || content.second->isThisPackageInstalled())
            continue;
        if (nbChecked) {
            // A box cleared because its content cannot be had stays clear.
            if (content.first->isEnabled())
                content.first->indicator()->setChecked(true);
        } else if (!isPutBack(content.second)) {
            content.first->indicator()->setChecked(false);
            content.second->setInstallProduct(false);
        }
    }
    emit completeChanged();
}

// A ticked content box without the lesson-authoring box selects the lesson-authoring product
// itself rather than its box.
void CProductSelectionPage::updatePlumetButtonStatus()
{
    CBaseProduct *plumet = product(PlumetId);
    if (plumet && (isChecked(m_activityBox) || isChecked(m_galleryBox)) && !isChecked(m_plumetBox)) {
        plumet->setInstallProduct(true);
        CBaseProduct *activity = product(ActivityId);
        // A content box whose product reports installed, though not at this package's version, is
        // ticked as well.
        if (m_activityBox && !m_activityInstalled && activity && activity->isInstalled())
            m_activityBox->indicator()->setChecked(true);
        CBaseProduct *gallery = product(GalleryId);
        if (m_galleryBox && !m_galleryInstalled && gallery && gallery->isInstalled())
            m_galleryBox->indicator()->setChecked(true);
    }
    emit completeChanged();
}

bool CProductSelectionPage::isComplete() const
{
    // Next is enabled when any of the five fields is true; unregistered fields give invalid
    // values, which convert to false.
    for (const char *field : {"INSTALL_INK", "INSTALL_PLUMET", "INSTALL_BOARD", "ZHQ_CONTENT", "FULL_GALLERY"}) {
        if (getField(QLatin1String(field)).toBool())
            return true;
    }
    return false;
}

bool CProductSelectionPage::validatePage()
{
    qDebug() << "Inside ProductSelectionPage - validatePage()";
    CCorrimand *wizard = mainWizard();
    // A false return keeps the wizard on this page; the product checks run only after the download
    // check passes.
    if (!checkInternetForDownloads() || !runPreInstallChecks())
        return false;

    const QString downgradeWarning = QStringLiteral("DOWNGRADE_WARNING");
    // Asked only when a bound product has a newer version and no yes is on record; a yes registers
    // the field, so Back and Next do not ask again.
    if (!wizard->hasField(downgradeWarning) && !m_noNewerVersionInstalled) {
        QMessageBox box(QMessageBox::Question, wizard->windowTitle(),
                        tr("A newer version of this software is on your computer. Installing components from an older "
                           "installation package is not recommended and could lead to compatibility issues. Do you "
                           "want to continue?"),
                        QMessageBox::Yes | QMessageBox::No, wizard);
        // No is the default, so pressing Enter does not continue.
        box.setDefaultButton(QMessageBox::No);
        box.setObjectName(QStringLiteral("CProductSelectionPage::MessageBox::Downgrade"));
        if (box.exec() != QMessageBox::Yes)
            return false;
        wizard->addRegisteredField(downgradeWarning);
    }
    return true;
}

bool CProductSelectionPage::isPageNeeded() const
{
    // The rule is kept in PageNeedRules with the other pages' rules.
    return PageNeedRules(mainWizard()).isProductSelectionPageNeeded();
}
