/*
 * First wizard page: a title header, the list of standard items, the terms-of-use check box, an
 * optional help link and a note shown when offline. The page is complete only once the terms are
 * accepted, and the Customize button, where the wizard has one, follows the same state; clicking
 * it sets the custom workflow and moves on. validatePage may run an update check on a worker
 * thread, then checks the connection for downloads, emits the road taken and, on the standard
 * road, runs the pre-install checks. refuse() clears the custom flag after a refusal.
 */
#include "wizard/intropage.h"

#include "app/corrimand.h"
#include "products/baseproduct.h"
#include "ui/layoutdirection.h"
#include "ui/wrappedbutton.h"
#include "wizard/licensepage.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDebug>
#include <QDesktopServices>
#include <QFrame>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include <memory>
#include <stdexcept>

namespace {

const QString CompanyName = QStringLiteral("Quorvane Inc.");

// The name with a line break on the maker's side of "Zelto", so that the product's own name
// stands on a line of its own.
QString breakAtMakerName(QString name)
{
    // Both replacements apply: a leading maker name gets a break after it, a trailing one gets a
    // break before it, and one in the middle gets both.
    name.replace(QStringLiteral("Zelto "), QStringLiteral("Zelto\n"));
    name.replace(QStringLiteral(" Zelto"), QStringLiteral("\nZelto"));
    return name;
}

QFont fontOfSize(const QFont &base, int pointSize, int weight = -1)
{
    QFont font(base);
    font.setPointSize(pointSize);
    // A negative weight keeps the base font's weight.
    if (weight >= 0)
        font.setWeight(weight);
    return font;
}

} // namespace

CIntroPage::CIntroPage(CCorrimand *wizard, const StandardItemsProvider &standardItems, const QString &titleText)
    : CProductPage(wizard)
    , m_titleText(titleText)
{
    // A null provider throws before any widget is built.
    if (!standardItems)
        throw std::invalid_argument("Invalid parameters to CIntroPage");

    CBaseProduct *bundle = wizard ? wizard->getBundle() : nullptr;
    // When resuming, the version and id stay empty and are passed that way to the update checker.
    if (bundle && !wizard->isResuming()) {
        m_productVersion = QString::fromStdWString(bundle->getProductVersion().ToString());
        m_productId = bundle->getId();
    }

    const int dpi = CCorrimand::getScreenDpi();
    // 144 dpi gives 1.5; a non-positive dpi falls back to 1.
    const double scale = dpi > 0 ? dpi / 96.0 : 1.0;

    auto *grid = new QGridLayout(this);
    // Columns 0 and 3 act as side margins; the content spans columns 1 and 2 at a 1:3 ratio.
    grid->setColumnStretch(0, 2);
    grid->setColumnStretch(1, 10);
    grid->setColumnStretch(2, 30);
    grid->setColumnStretch(3, 2);
    // Five rows of 48-pixel icons, the agreement and the note share the fixed-size window.
    grid->setVerticalSpacing(int(4 * scale));
    QMargins margins = grid->contentsMargins();
    // The bottom margin is 20 pixels at 96 dpi and 30 at 144 dpi.
    margins.setBottom(int(20 * scale));
    grid->setContentsMargins(margins);

    int row = 0;
    buildHeader(grid, row++, scale);

    auto *line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    grid->addWidget(line, row++, 0, 1, 4);

    const bool upgrade = wizard && wizard->hasInstallableProducts();
    auto *heading = new QLabel(upgrade ? tr("Standard upgrade includes:") : tr("Standard installation includes:"), this);
    heading->setObjectName(QStringLiteral("CIntroPage::Label::StandardItems"));
    heading->setWordWrap(true);
    grid->addWidget(heading, row++, 1, 1, 2, Qt::AlignBottom);

    // The provider is called once. Each item's first member is its name and its second its
    // picture, rendered at 48 pixels.
    for (const StandardItem &item : standardItems()) {
        auto *itemWidget = new QWidget(this);
        auto *itemLayout = new QHBoxLayout(itemWidget);
        itemLayout->setContentsMargins(0, 0, 0, 0);
        itemLayout->setSpacing(int(40 * scale));
        auto *icon = new QLabel(itemWidget);
        icon->setPixmap(CCorrimand::renderSvgPixmap(item.second, 48));
        auto *name = new QLabel(breakAtMakerName(item.first), itemWidget);
        name->setObjectName(QStringLiteral("CIntroPage::Label::StandardItem"));
        // Both lines of a broken name keep to the icon's side.
        name->setAlignment(LayoutDirection::readingStart(name->layoutDirection()) | Qt::AlignVCenter);
        itemLayout->addWidget(icon);
        // The name keeps its own width beside the icon and the stretch takes the rest: a
        // stretched label would put a left-to-right name at the far side of a right-to-left
        // row.
        itemLayout->addWidget(name);
        itemLayout->addStretch(1);
        grid->addWidget(itemWidget, row++, 1, 1, 2);
    }

    m_eulaBox = new WrappedButton(WrappedButton::CheckBox,
                                  tr("I have read and accept the <a href='showLicenseAgreement()'>&terms of use</a>."),
                                  this, Qt::WindowFlags(), true);
    m_eulaBox->setIndented(false);
    m_eulaBox->caption()->setWordWrap(true);
    m_eulaBox->indicator()->setObjectName(QStringLiteral("CIntroPage::CheckBox::AcceptEULA"));
    // Any link in the caption opens the licence dialog, whatever its address.
    connect(m_eulaBox->caption(), &QLabel::linkActivated, this, &CIntroPage::onViewEula);
    // Toggling the box drives completeness and the Customize button through onEulaToggled.
    connect(m_eulaBox->indicator(), &QAbstractButton::toggled, this, &CIntroPage::onEulaToggled);
    grid->addWidget(m_eulaBox, row++, 1, 1, 2);

    // The label opens its address itself, through the desktop's default handler.
    if (QLabel *help = createHelpLink(bundle, QStringLiteral("INTRO_PAGE"), this)) {
        help->setObjectName(QStringLiteral("CIntroPage::Label::Help"));
        grid->addWidget(help, row++, 1, 1, 2, Qt::AlignRight);
    }

    m_internetNote = new QLabel(this);
    m_internetNote->setObjectName(QStringLiteral("CIntroPage::Label::InternetNote"));
    m_internetNote->setWordWrap(true);
    m_internetNote->setAlignment(Qt::AlignBottom | Qt::AlignLeading);
    grid->addWidget(m_internetNote, row++, 1, 1, 2);
    // The note's row takes the spare height, so with bottom alignment the note sits at the foot of
    // the page.
    grid->setRowStretch(row - 1, 1);

    if (wizard) {
        // The road signals are forwarded straight to the wizard's own signals.
        connect(this, &CIntroPage::startingCustomInstallPath, wizard, &CCorrimand::startingCustomInstallPath);
        connect(this, &CIntroPage::startingStandardInstallPath, wizard, &CCorrimand::startingStandardInstallPath);
    }
}

void CIntroPage::buildHeader(QGridLayout *grid, int row, double scale)
{
    CBaseProduct *bundle = mainWizard() ? mainWizard()->getBundle() : nullptr;

    auto *header = new QWidget(this);
    header->setObjectName(QStringLiteral("CIntroPage::Widget::Header"));
    auto *layout = new QHBoxLayout(header);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(int(12 * scale));

    // Without a bundle or a watermark, the header has no picture.
    const QPixmap watermark = bundle ? bundle->getWatermarkTopPixmap() : QPixmap();
    if (!watermark.isNull()) {
        auto *picture = new QLabel(header);
        picture->setPixmap(watermark);
        layout->addWidget(picture, 0, Qt::AlignVCenter);
    }

    auto *title = new QLabel(m_titleText, header);
    title->setObjectName(QStringLiteral("CIntroPage::Label::Title"));
    title->setFont(fontOfSize(title->font(), 16, 63));
    title->setWordWrap(true);
    title->setAlignment(LayoutDirection::readingStart(title->layoutDirection()) | Qt::AlignVCenter);
    layout->addWidget(title, 1, Qt::AlignVCenter);

    auto *makerColumn = new QVBoxLayout;
    makerColumn->setSpacing(int(2 * scale));
    if (bundle) {
        auto *logo = new QLabel(header);
        logo->setPixmap(bundle->getMakerLogoPixmap());
        makerColumn->addWidget(logo, 0, Qt::AlignRight);
    }
    auto *footer = new QLabel(QStringLiteral("\u00a9 %1 %2").arg(CCorrimand::getBuildYear(), CompanyName), header);
    footer->setObjectName(QStringLiteral("CIntroPage::Label::Copyright"));
    footer->setFont(fontOfSize(footer->font(), 7));
    makerColumn->addWidget(footer, 0, Qt::AlignRight);
    layout->addLayout(makerColumn);

    grid->addWidget(header, row, 1, 1, 2);
}

void CIntroPage::setLanguagePacks(const QList<CBaseProduct *> &languagePacks)
{
    // The licence dialog is created only once, in initializePage or onViewEula, so the list must
    // be set before that.
    m_languagePacks = languagePacks;
}

void CIntroPage::initializePage()
{
    CCorrimand *wizard = mainWizard();
    if (wizard->hasCustomButton()) {
        wizard->setButtonText(QWizard::CustomButton1, tr("&Customize"));
        wizard->setOption(QWizard::HaveCustomButton1, true);
        // Customize goes on the leading side, and the other buttons come after the stretch.
        wizard->setButtonLayout({QWizard::CustomButton1, QWizard::Stretch, QWizard::BackButton, QWizard::NextButton,
                                 QWizard::CommitButton, QWizard::FinishButton, QWizard::CancelButton});
        QAbstractButton *custom = wizard->button(QWizard::CustomButton1);
        custom->setObjectName(QStringLiteral("CIntroPage::Button::Custom"));
        // Its enabled state follows the acceptance each time the page is entered.
        custom->setEnabled(m_eulaAccepted);
        // initializePage runs each time the page is entered; UniqueConnection keeps a second entry
        // from adding a second handler, which would run onCustomInstall twice per click.
        connect(custom, &QAbstractButton::clicked, this, &CIntroPage::onCustomInstall, Qt::UniqueConnection);
    }

    if (!m_licenceDialog)
        m_licenceDialog = new CLicensePage(m_languagePacks, wizard);

    // The note is shown only when the wizard reports no connection.
    if (wizard->isInternetAvailable()) {
        m_internetNote->hide();
    } else {
        m_internetNote->setText(
            tr("* Your computer must be connected to the Internet to download and install these items."));
        m_internetNote->show();
    }
    // The base's initializePage would hide the Customize button that this page offers.
}

bool CIntroPage::isComplete() const
{
    CCorrimand *wizard = mainWizard();
    // Each time the wizard asks for completeness, the custom flag is cleared and Customize is
    // shown, so the custom road has to be chosen again through Customize.
    if (wizard->hasCustomButton()) {
        wizard->setCustomWorkflow(false);
        if (QAbstractButton *custom = wizard->button(QWizard::CustomButton1))
            custom->setVisible(true);
    }
    return m_eulaAccepted;
}

bool CIntroPage::validatePage()
{
    qDebug() << "Inside IntroPage - validatePage()";
    CCorrimand *wizard = mainWizard();

    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    const bool updating = m_checkUpdates && checkForUpdate();
    QGuiApplication::restoreOverrideCursor();
    if (updating) {
        // The user chose to download the newer version, so the wizard closes.
        wizard->reject();
        return false;
    }

    // A refusal leaves the user on this page; whichever button they press next decides the
    // road afresh, so a refused Customize must not turn the next Next into a custom road.
    if (!checkInternetForDownloads()) {
        refuse();
        return false;
    }

    // The custom road returns here without running the pre-install checks.
    if (wizard->isCustomWorkflow()) {
        emit startingCustomInstallPath();
        return true;
    }

    // The road is announced before the checks, so the wizard hears of it even when the checks
    // refuse.
    emit startingStandardInstallPath();
    if (!runPreInstallChecks()) {
        refuse();
        return false;
    }
    return true;
}

void CIntroPage::refuse()
{
    // Without the Customize button every run walks the custom road: the flag stays.
    if (mainWizard()->hasCustomButton())
        mainWizard()->setCustomWorkflow(false);
}

bool CIntroPage::checkForUpdate()
{
    // Cleared first, so an answer from an earlier call cannot end the wait at once.
    m_updateAnswered = false;
    m_updateUrl.clear();

    auto checker = std::make_unique<UpdateChecker>(m_productId, m_productVersion, m_updateService);
    auto thread = std::make_unique<QThread>();
    // The checker lives in the worker thread. The single shot posted to it runs checkForUpdates
    // there once the thread's event loop starts, and its signals come back queued to this page's
    // thread.
    checker->moveToThread(thread.get());
    connect(checker.get(), &UpdateChecker::noUpdate, this, &CIntroPage::onNoUpdate, Qt::QueuedConnection);
    connect(checker.get(), &UpdateChecker::foundUpdate, this, &CIntroPage::onFoundUpdate, Qt::QueuedConnection);
    QTimer::singleShot(0, checker.get(), &UpdateChecker::checkForUpdates);
    thread->start(QThread::InheritPriority);

    // The window keeps painting; clicks and keys wait until the answer is in.
    while (!m_updateAnswered) {
        QThread::msleep(50);
        // processEvents delivers the queued answer, whose slot sets m_updateAnswered.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 50);
    }

    // The checker has answered: end its thread before the checker goes.
    thread->quit();
    thread->wait();
    checker.reset();

    // No update, or an answer without an address, means the installation goes on.
    if (m_updateUrl.isEmpty())
        return false;

    QMessageBox box(QMessageBox::Question, mainWizard()->windowTitle(),
                    tr("A newer version of the software is available. Do you want to download it now?"),
                    QMessageBox::Yes | QMessageBox::No, mainWizard());
    box.setObjectName(QStringLiteral("CIntroPage::MessageBox::NewerVersion"));
    box.setDefaultButton(QMessageBox::Yes);
    CCorrimand::applyLayoutDirection(&box);
    // Anything but Yes, including closing the box, continues the installation.
    if (box.exec() != QMessageBox::Yes)
        return false;
    // The result of opening the address is not checked: once Yes is pressed, the page asks the
    // wizard to close.
    QDesktopServices::openUrl(QUrl(m_updateUrl, QUrl::TolerantMode));
    return true;
}

void CIntroPage::onCheckUpdates(bool checked)
{
    // Update checks run in validatePage only while this is set.
    m_checkUpdates = checked;
}

void CIntroPage::onCustomInstall()
{
    // With the flag set, the wizard's next step reaches validatePage, which takes the custom road.
    mainWizard()->setCustomWorkflow(true);
    mainWizard()->next();
}

void CIntroPage::onViewEula()
{
    if (!m_licenceDialog)
        m_licenceDialog = new CLicensePage(m_languagePacks, mainWizard());
    m_licenceDialog->exec();
}

void CIntroPage::onFoundUpdate(const QString &url)
{
    m_updateUrl = url;
    // The address is stored before the flag that ends the wait.
    m_updateAnswered = true;
}

void CIntroPage::onNoUpdate()
{
    m_updateAnswered = true;
    // Any address is cleared, so no newer version is offered.
    m_updateUrl.clear();
}

void CIntroPage::onEulaToggled(bool checked)
{
    m_eulaAccepted = checked;
    CCorrimand *wizard = mainWizard();
    if (wizard->hasCustomButton()) {
        if (QAbstractButton *custom = wizard->button(QWizard::CustomButton1))
            custom->setEnabled(checked);
    }
    // completeChanged makes the wizard ask isComplete again and enable Next to match.
    emit completeChanged();
}
