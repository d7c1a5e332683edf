/*
 * Builds the startup options page as a two-column grid: a narrow indent column on the left, and a
 * stretching right column that holds the notes and the system-menu check box, with section titles
 * spanning both columns. The check box is registered as a wizard field, so its state is kept by
 * the wizard. The constructor checks it, and it is checked again each time the wizard starts the
 * standard install path. initializePage shows only the sections whose products are going to be
 * installed and sets the box from the field. isPageNeeded defers to the shared page rules.
 */
#include "wizard/startupoptionspage.h"

#include "app/corrimand.h"
#include "common/makerhosts.h"
#include "platform/winuser.h"
#include "ui/wrappedbutton.h"
#include "wizard/pageneedrules.h"
#include "wizard/pagetitle.h"

#include <QAbstractButton>
#include <QDesktopServices>
#include <QGridLayout>
#include <QLabel>
#include <QUrl>

CStartupOptionsPage::CStartupOptionsPage(CCorrimand *wizard)
    : CProductPage(wizard)
{
    setTitle(bundlePageTitle(wizard, tr("Options and Notes")));
    setSubTitle(bundlePageTitle(wizard, tr("Select product settings to apply to the computer.")));

    auto *layout = new QGridLayout;
    // Column 0 is only an indent of at least 5 pixels; the titles span it, while notes and the box
    // sit to its right.
    layout->setColumnMinimumWidth(0, 5);
    // Column 1 takes all extra width, so the word-wrapped notes fill the page instead of squeezing
    // into a narrow column.
    layout->setColumnStretch(1, 1);

    m_systemMenuBox = new WrappedButton(WrappedButton::CheckBox, tr("&Start Zelto System Menu at logon"), this);
    m_systemMenuBox->indicator()->setObjectName(QStringLiteral("CStartupOptionsPage::CheckBox::StartSystemMenu"));

    m_labTitle = new QLabel(QStringLiteral("Dornik"), this);
    m_labTitle->setObjectName(QStringLiteral("CStartupOptionsPage::Label::LabTitle"));
    m_inkNote = new QLabel(tr("Note: If you want to embed or save ink in Microsoft Office documents, make sure that "
                              "Tablet PC Components are turned on. To check, go to Windows Control Panel and select "
                              "Programs > Turn Windows features on or off."),
                           this);
    m_inkNote->setObjectName(QStringLiteral("CStartupOptionsPage::Label::InkNote"));
    m_inkNote->setWordWrap(true);
    // The leading newline leaves a blank line between this title and the section above it.
    m_startupTitle = new QLabel(QStringLiteral("\n") + tr("Select Startup Option(s)"), this);
    m_startupTitle->setObjectName(QStringLiteral("CStartupOptionsPage::Label::StartupTitle"));
    m_labNote = new QLabel(tr("Administrators: Visit <a href='%1'>%1</a> to make sure Dornik will work properly on "
                              "student and teacher networks.")
                               .arg(MakerHosts::labNetworkCheckPage()),
                           this);
    m_labNote->setObjectName(QStringLiteral("CStartupOptionsPage::Label::LabNote"));
    m_labNote->setWordWrap(true);
    // Links in the note can be used by mouse and keyboard; opening them is done by onLinkActivated
    // through the connection made below.
    m_labNote->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::LinksAccessibleByMouse
                                       | Qt::LinksAccessibleByKeyboard);
    m_inkTitle = new QLabel(QStringLiteral("\n") + tr("Drillo Options"), this);
    m_inkTitle->setObjectName(QStringLiteral("CStartupOptionsPage::Label::InkTitle"));

    layout->addWidget(m_labTitle, 0, 0, 1, 2, Qt::AlignLeft);
    layout->addWidget(m_labNote, 1, 1);
    layout->addWidget(m_startupTitle, 2, 0, 1, 2);
    layout->addWidget(m_systemMenuBox, 3, 1);
    layout->addWidget(m_inkTitle, 4, 0, 1, 2);
    layout->addWidget(m_inkNote, 5, 1);

    // Binds the wizard field to the box's checked state, so initializePage and later pages can
    // read the user's choice by name.
    registerField(QStringLiteral("LAUNCH_SYSTEM_MENU"), m_systemMenuBox->indicator());
    // No box is shown for the ink product's logon start; its field is simply set true.
    if (wizard)
        wizard->setField(QStringLiteral("LOSU_INK"), true);
    checkSystemMenuBox();
    // A return to the standard install path checks the box again, even if the user unchecked it
    // earlier.
    if (wizard)
        connect(wizard, &CCorrimand::startingStandardInstallPath, this, &CStartupOptionsPage::checkSystemMenuBox);
    connect(m_labNote, &QLabel::linkActivated, this, &CStartupOptionsPage::onLinkActivated);

    setLayout(layout);
}

CStartupOptionsPage::~CStartupOptionsPage() = default;

void CStartupOptionsPage::checkSystemMenuBox()
{
    m_systemMenuBox->indicator()->setChecked(true);
}

void CStartupOptionsPage::onLinkActivated(const QString &link)
{
    // TolerantMode accepts the link text as written in the label.
    QDesktopServices::openUrl(QUrl(link, QUrl::TolerantMode));
}

void CStartupOptionsPage::initializePage()
{
    const PageNeedRules rules(mainWizard());
    const bool driversGo = rules.isProductGoing(QStringLiteral("Drivers"));
    const bool plumetGoes = rules.isProductGoing(QStringLiteral("Plumet"));
    const bool inkGoes = rules.isProductGoing(QStringLiteral("Ink"));

    m_labTitle->setVisible(plumetGoes);
    m_labNote->setVisible(plumetGoes);
    m_startupTitle->setVisible(driversGo || plumetGoes);
    m_systemMenuBox->setVisible(driversGo || plumetGoes);
    // The ink note is shown only when the ink product is going and GetSystemMetrics(SM_TABLETPC)
    // returns 0. If it returns any nonzero value, both ink labels stay hidden even though ink
    // installs.
    const bool inkNotes = GetSystemMetrics(SM_TABLETPC) == 0 && inkGoes;
    m_inkTitle->setVisible(inkNotes);
    m_inkNote->setVisible(inkNotes);

    m_systemMenuBox->indicator()->setChecked(getField(QStringLiteral("LAUNCH_SYSTEM_MENU")).toBool());
    if (mainWizard())
        mainWizard()->resize(mainWizard()->size());
}

bool CStartupOptionsPage::isPageNeeded() const
{
    // The page takes part in the wizard only when the shared rules for the current product
    // selection ask for it.
    return PageNeedRules(mainWizard()).isStartupOptionsPageNeeded();
}
