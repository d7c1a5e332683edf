/*
 * Switches the installer page to its finished or restart-needed state, working on the labels and
 * progress bar that InstallProgressPresenter owns. build hides the picture, caption and progress
 * bar, moves the status label to row 2, sets the finished title and text, and adds the icon row in
 * row 3. It returns 4 as the next free row, where the caller can place addUsageCheckBox.
 * defaultUsageChoice gives that box's starting state.
 */
#include "wizard/finishedview.h"

#include "app/corrimand.h"
#include "products/baseproduct.h"
#include "ui/wrappedbutton.h"
#include "wizard/installprogresspresenter.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMovie>
#include <QProgressBar>
#include <QSpacerItem>
#include <QWizardPage>

FinishedView::FinishedView(QWizardPage *page, InstallProgressPresenter *presenter, CCorrimand *wizard)
    : m_page(page)
    , m_presenter(presenter)
    , m_wizard(wizard)
{
}

void FinishedView::showRestartNeeded()
{
    // The label may hold no movie, so there is nothing to stop.
    if (QMovie *circle = m_presenter->pictureLabel()->movie())
        circle->stop();
    m_presenter->statusLabel()->setText(
        QCoreApplication::translate("CInstallerPage",
                                    "The system needs to be restarted in order to continue with the installation."));
}

int FinishedView::build(QGridLayout *grid)
{
    QLabel *picture = m_presenter->pictureLabel();
    QLabel *status = m_presenter->statusLabel();
    picture->hide();
    // Both labels are taken out first so the status label can go back alone, spanning both columns
    // of row 2.
    grid->removeWidget(picture);
    grid->removeWidget(status);
    grid->addWidget(status, 2, 0, 1, 2);

    QProgressBar *bar = m_presenter->progressBar();
    // Maximum and value of 1 leave the bar full, should it be shown again.
    bar->setMaximum(1);
    bar->setValue(1);
    bar->hide();

    m_page->setTitle(m_wizard->translateWithFallback(QStringLiteral("Finished"),
                                                     QCoreApplication::translate("CInstallerPage", "Finished"),
                                                     QCoreApplication::translate("CInstallerPage", "Finished:")));
    m_page->setSubTitle(QStringLiteral(" "));
    m_presenter->captionLabel()->hide();
    status->setText(QCoreApplication::translate("CInstallerPage",
                                                "All done! You can close this window and start using Zelto software."));

    addIconRow(grid, 3);
    // Row 2 holds the status text and row 3 the icons, so row 4 is the first free one.
    return 4;
}

void FinishedView::addIconRow(QGridLayout *grid, int row)
{
    auto *icons = new QWidget(m_page);
    auto *layout = new QHBoxLayout(icons);
    // Without a bundle the row holds only the trailing spacer.
    if (CBaseProduct *bundle = m_wizard->getBundle()) {
        for (const QString &id : bundle->getSubProductIds()) {
            CBaseProduct *product = m_wizard->findProduct(id);
            // Products that cannot be found, are unavailable or are not being installed add no
            // icons.
            if (!product || !product->isAvailable() || !product->isInstallProduct())
                continue;
            // Each 32-pixel icon is followed by a fixed 10-pixel gap.
            for (const QPixmap &pixmap : product->getIcons(32)) {
                auto *label = new QLabel(icons);
                label->setPixmap(pixmap);
                layout->addWidget(label);
                layout->addSpacerItem(new QSpacerItem(10, 1, QSizePolicy::Fixed, QSizePolicy::Fixed));
            }
        }
    }
    // The expanding spacer takes the leftover width and keeps the icons packed to the left.
    layout->addSpacerItem(new QSpacerItem(10, 1, QSizePolicy::MinimumExpanding, QSizePolicy::Fixed));
    grid->addWidget(icons, row, 0, 1, 2);
}

WrappedButton *FinishedView::addUsageCheckBox(QGridLayout *grid, int row, bool checked)
{
    auto *box = new WrappedButton(WrappedButton::CheckBox,
                                  QCoreApplication::translate("CInstallerPage",
                                                              "&Help Zelto improve the software by allowing "
                                                              "collection of <a href='showCustomerExperience()'>"
                                                              "anonymous usage statistics</a>."),
                                  m_page, Qt::WindowFlags(), true);
    box->caption()->setWordWrap(true);
    box->setIndented(false);
    box->indicator()->setChecked(checked);
    box->indicator()->setObjectName(QStringLiteral("CIntroPage::CheckBox::AcceptUsageTracking"));
    // The link's href is not an address: activating it only triggers onViewCustomerExperience.
    QObject::connect(box->caption(), &QLabel::linkActivated, m_wizard, &CCorrimand::onViewCustomerExperience);
    grid->addWidget(box, row, 0, 1, 2);
    return box;
}

bool FinishedView::defaultUsageChoice(bool restartRequired, int storedConsent, int uiLevel)
{
    // A pending restart always leaves the box unchecked.
    if (restartRequired)
        return false;
    // -1 means no stored choice. Example: with -1, uiLevel 5 gives true and any other level false;
    // a stored 0 gives false and any other stored value true.
    if (storedConsent == -1)
        return uiLevel == 5; // full UI without flag bits
    return storedConsent != 0;
}
