/*
 * Rebuilds the confirmation page from the wizard's product list each time it is shown. The
 * constructor lays out a grid whose first column is only an indent. initializePage clears and
 * refills the install and download lists, counts handwriting packs, and sets the header and count
 * labels by whether the run is a web install. The download heading, its spacing and its list show
 * or hide together through downloadsSelected, which initializePage emits after counting.
 */
#include "wizard/installconfirmpage.h"

#include "app/corrimand.h"
#include "products/baseproduct.h"
#include "ui/layoutdirection.h"
#include "wizard/pageneedrules.h"
#include "wizard/pagetitle.h"

#include <QGridLayout>
#include <QLabel>

namespace {

QLabel *wrappedLabel(const QString &objectName, QWidget *parent, const QString &text = QString())
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(objectName);
    label->setWordWrap(true);
    return label;
}

// name in front of the list's text, one name a line.
void prepend(QLabel *list, const QString &name)
{
    const QString text = list->text();
    // Each name goes in front, so the list shows products in the reverse of m_products' order:
    // adding A and then B gives "B<br>A", which is why both lists use rich text.
    list->setText(text.isEmpty() ? name : name + QStringLiteral("<br>") + text);
}

} // namespace

CInstallConfirmPage::CInstallConfirmPage(CCorrimand *wizard)
    : CProductPage(wizard)
{
    setTitle(bundlePageTitle(wizard, tr("Ready to Install the Program")));
    setSubTitle(QStringLiteral(" "));

    auto *layout = new QGridLayout(this);
    // Column 0 has no stretch and is at least 12 pixels wide, so the lists in column 1 sit
    // indented under headings that span both columns.
    layout->setColumnMinimumWidth(0, 12);
    layout->setColumnStretch(1, 1);

    m_headerLabel = wrappedLabel(QStringLiteral("CInstallConfirmPage::Label::Header"), this);
    m_downloadPackCountLabel = wrappedLabel(QStringLiteral("CInstallConfirmPage::Label::DownloadPackCount"), this);
    m_packCountLabel = wrappedLabel(QStringLiteral("CInstallConfirmPage::Label::PackCount"), this);
    m_installList = wrappedLabel(QStringLiteral("CInstallConfirmPage::Label::InstallList"), this);
    m_downloadList = wrappedLabel(QStringLiteral("CInstallConfirmPage::Label::DownloadList"), this);
    m_installList->setTextFormat(Qt::RichText);
    m_downloadList->setTextFormat(Qt::RichText);

    auto *downloadSpacing = new QLabel(this);
    auto *downloadHeading = wrappedLabel(QStringLiteral("CInstallConfirmPage::Label::DownloadHeading"), this,
                                         tr("The following products will be downloaded and installed:"));
    auto *closingSpacing = new QLabel(this);
    auto *clickInstall =
        wrappedLabel(QStringLiteral("CInstallConfirmPage::Label::ClickInstall"), this, tr("Click Install to begin."));

    layout->addWidget(m_headerLabel, 0, 0, 1, 2);
    layout->addWidget(m_installList, 1, 1);
    layout->addWidget(m_packCountLabel, 2, 1);
    layout->addWidget(downloadSpacing, 3, 0, 1, 2);
    layout->addWidget(downloadHeading, 4, 0, 1, 2);
    layout->addWidget(m_downloadList, 5, 1);
    layout->addWidget(m_downloadPackCountLabel, 6, 1);
    layout->addWidget(closingSpacing, 7, 0, 1, 2);
    layout->addWidget(clickInstall, 8, 0, 1, 2, Qt::AlignTop);
    // Row 8 takes the extra height, so the rows above stay packed at the top.
    layout->setRowStretch(8, 2);

    // The download pack count in row 6 is not in this group; initializePage sets its visibility on
    // its own.
    for (QWidget *row : {static_cast<QWidget *>(downloadSpacing), static_cast<QWidget *>(downloadHeading),
                         static_cast<QWidget *>(m_downloadList)})
        connect(this, &CInstallConfirmPage::downloadsSelected, row, &QWidget::setVisible);

    if (wizard)
        m_products = wizard->products();
    setCommitPage(true);
    setButtonText(QWizard::CommitButton, tr("&Install"));
}

CInstallConfirmPage::~CInstallConfirmPage() = default;

void CInstallConfirmPage::initializePage()
{
    // Clearing is needed because prepend adds to the existing text, so returning to the page would
    // otherwise repeat every name.
    m_installList->clear();
    m_downloadList->clear();

    const bool webInstall = mainWizard() && mainWizard()->isWebInstall();
    m_headerLabel->setText(webInstall ? tr("The following products will be downloaded and installed:")
                                      : tr("The following products will be installed:"));
    m_downloadList->setVisible(!webInstall);

    // In a right-to-left translation, each name is wrapped in direction marks so that names keep
    // their own order inside right-to-left text.
    const bool rightToLeft = tr("QT_LAYOUT_DIRECTION") == QLatin1String("RTL");
    int downloads = 0;
    int downloadPacks = 0;
    int packs = 0;
    for (CBaseProduct *product : qAsConst(m_products)) {
        const QString id = product->getId();
        const bool selected = product->isGoingToBeInstalled();
        // A selected HWR product that is not listed is counted as a pack rather than named.
        const bool listed = id != QLatin1String("HWR") && selected && !product->isNotListed()
            && id != QLatin1String("Mellary");
        if (listed) {
            QString name = product->getDisplayName().toHtmlEscaped();
            if (rightToLeft)
                name = QChar(LayoutDirection::RightToLeftMark) + name + QChar(LayoutDirection::LeftToRightMark);
            // One name can go into both lists. A product whose package is at hand is listed for
            // installation and, if it also has a download address, for download too. In a web
            // install every listed product goes to the install list.
            if (product->isPackageAvailable() || webInstall)
                prepend(m_installList, name);
            if (!product->isPackageAvailable() || !product->getDownloadUrl().isEmpty()) {
                prepend(m_downloadList, name);
                ++downloads;
            }
        } else if (product->isNotListed() && id == QLatin1String("HWR") && selected) {
            ++packs;
            // A single missing pack is enough to raise downloads and show the download block.
            if (!product->isPackageAvailable()) {
                ++downloadPacks;
                ++downloads;
            }
        }
    }

    m_downloadPackCountLabel->setText(tr("%1 handwriting resource package(s)").arg(downloadPacks));
    // Each count shows in only one mode. With 3 packs, 1 of them missing, a local run shows "1"
    // under the download list and a web install shows "3" under the install list.
    m_downloadPackCountLabel->setVisible(downloadPacks > 0 && !webInstall);
    m_packCountLabel->setText(tr("%1 handwriting resource package(s)").arg(packs));
    m_packCountLabel->setVisible(packs > 0 && webInstall);

    emit downloadsSelected(downloads > 0 && !webInstall);

    CProductPage::initializePage();
}

bool CInstallConfirmPage::isPageNeeded() const
{
    return PageNeedRules(mainWizard()).isInstallConfirmPageNeeded();
}
