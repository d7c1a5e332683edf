/*
 * A dialog that runs the requirement checks and lists what they find. addRequirement fills the
 * map, and startChecks gives a copy to a new ReqCheckerThread whose signals arrive queued: error
 * and warning messages collect in lists, and done builds a panel with one check box per finding.
 * Continue is enabled only after every error box is ticked; warning boxes come pre-ticked.
 * onProductSelectionChanged resets everything, and signals from a thread of an earlier run are
 * dropped by comparing the sender with m_currentThread.
 */
#include "wizard/reqcheckpage.h"

#include "app/corrimand.h"
#include "common/waitwithqtevents.h"
#include "ui/layoutdirection.h"
#include "wizard/reqcheckerthread.h"

#include <QCheckBox>
#include <QDebug>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpacerItem>
#include <QStyle>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// Pixel size of the error and warning icons.
constexpr int IconSize = 13;
// Long findings wrap at about this width, so that the dialog grows wide before it grows taller
// than a small screen.
constexpr int TextMinimumWidth = 420;

QLabel *iconLabel(const QPixmap &pixmap, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setPixmap(pixmap);
    return label;
}

} // namespace

// The flags give a title bar with a system menu and close button only.
CReqCheckPage::CReqCheckPage(CCorrimand *wizard)
    : QDialog(wizard, Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
    , m_content(new QWidget(this))
{
    LayoutDirection::apply(this);
    setWindowTitle(tr("Requirements check"));

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_content);
    auto *buttons = new QDialogButtonBox(this);
    QPushButton *cancel = buttons->addButton(tr("Cancel"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("CReqCheckPage::Button::Cancel"));
    m_continueButton = buttons->addButton(tr("Continue"), QDialogButtonBox::AcceptRole);
    m_continueButton->setObjectName(QStringLiteral("CReqCheckPage::Button::Continue"));
    // Stays disabled until onCompleteChanged finds every error acknowledged.
    m_continueButton->setEnabled(false);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    m_content->show();
    // An empty grid; onDone puts the instruction in row 1 and the panel in row 2.
    new QGridLayout(m_content);

    // completeChanged is emitted by error box toggles and by onDone.
    connect(this, &CReqCheckPage::completeChanged, this, &CReqCheckPage::onCompleteChanged);
}

CReqCheckPage::~CReqCheckPage()
{
    // A QThread destroyed while it runs ends the program: the checks finish first (they only
    // read the machine's lists, so this is short).
    for (ReqCheckerThread *thread : findChildren<ReqCheckerThread *>(QString(), Qt::FindDirectChildrenOnly))
        thread->wait();
}

void CReqCheckPage::addRequirement(int id, const QString &message, const QStringList &supersededBy)
{
    // A repeated id replaces the earlier requirement.
    m_requirements[id] = qMakePair(message, supersededBy);
}

void CReqCheckPage::startChecks()
{
    // One run per reset; onProductSelectionChanged clears m_started.
    if (m_started)
        return;
    m_done.store(false, std::memory_order_release);

    // Parented to the dialog, so the destructor finds it and waits for it.
    auto *thread = new ReqCheckerThread(m_requirements, this);
    // Queued, so the slots run on the dialog's thread and touch the lists and widgets there.
    connect(thread, &ReqCheckerThread::warning, this, &CReqCheckPage::onWarning, Qt::QueuedConnection);
    connect(thread, &ReqCheckerThread::error, this, &CReqCheckPage::onError, Qt::QueuedConnection);
    connect(thread, &ReqCheckerThread::done, this, &CReqCheckPage::onDone, Qt::QueuedConnection);
    // Only this thread's signals are accepted from now on.
    m_currentThread = thread;
    thread->start(QThread::InheritPriority);
    m_started = true;
}

// False until done; warning boxes are pre-ticked and disabled, so only the error boxes can block.
bool CReqCheckPage::allAcknowledged() const
{
    if (!isDone())
        return false;
    for (const QCheckBox *box : m_errorCheckBoxes) {
        if (!box->isChecked())
            return false;
    }
    return true;
}

// 3 while not done, then 2 for any error, 1 for warnings only, 0 for none; for example one warning
// and no errors gives 1.
int CReqCheckPage::getResult(bool wait)
{
    if (!isDone()) {
        if (!wait)
            return 3;
        // Nothing would ever end a wait for checks that were not started.
        if (!m_started)
            startChecks();
        // The queued onDone sets the flag; a reset during the wait ends it unfinished.
        QtPort::WaitWithQtEvents([this] { return m_started && !isDone(); }).Wait();
        // Still not done means a reset ended the wait.
        if (!isDone())
            return 3;
    }
    if (!m_errors.isEmpty())
        return 2;
    if (!m_warnings.isEmpty())
        return 1;
    return 0;
}

void CReqCheckPage::onProductSelectionChanged()
{
    // The requirements go too, so they must be added again before the next run.
    m_requirements.clear();
    m_warnings.clear();
    m_errors.clear();
    m_started = false;
    m_done.store(false, std::memory_order_release);
    // A run still going reports to nobody now; its thread stays with the dialog until it ends.
    m_currentThread = nullptr;
    // The findings of the old run leave the dialog.
    removeFindings();
    m_continueButton->setEnabled(false);
}

void CReqCheckPage::onCompleteChanged()
{
    qDebug() << "Inside ReqCheckPage - onCompleteChanged()";
    m_continueButton->setEnabled(allAcknowledged());
}

void CReqCheckPage::onDone()
{
    // A reset run's done must not build a panel for the new run.
    if (isFromSupersededRun())
        return;
    // Set before completeChanged is emitted below, since allAcknowledged needs it.
    m_done.store(true, std::memory_order_release);
    // Removes the panel of an earlier run before the new one is built.
    removeFindings();

    auto *contentLayout = qobject_cast<QGridLayout *>(m_content->layout());
    m_panel = new QFrame(m_content);
    m_panel->setObjectName(QStringLiteral("CReqCheckPage::Frame::Findings"));
    auto *grid = new QGridLayout(m_panel);
    grid->setColumnStretch(1, 0);
    grid->setColumnStretch(2, 0);
    grid->setColumnStretch(3, 0);
    // Only the text column takes spare width.
    grid->setColumnStretch(4, 1);

    const QPixmap critical = style()->standardIcon(QStyle::SP_MessageBoxCritical).pixmap(IconSize, IconSize);
    const QPixmap warningIcon = style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(IconSize, IconSize);

    // Rows start at 1 and also number the object names: two errors and one warning give error
    // boxes 1 and 2, warning box 3 and the spacer at row 4.
    int row = 1;
    const auto addRow = [&](QCheckBox *box, const QPixmap &icon, const QString &kind, const QString &text) {
        auto *textLabel = new QLabel(text, m_panel);
        textLabel->setObjectName(QStringLiteral("CReqCheckPage::Label::Text::%1").arg(row));
        textLabel->setWordWrap(true);
        textLabel->setMinimumWidth(TextMinimumWidth);
        textLabel->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
        grid->addWidget(box, row, 1, Qt::AlignTop);
        grid->addWidget(iconLabel(icon, m_panel), row, 2, Qt::AlignTop);
        grid->addWidget(new QLabel(kind, m_panel), row, 3, Qt::AlignTop);
        grid->addWidget(textLabel, row, 4, Qt::AlignTop);
        ++row;
        return textLabel;
    };

    // Errors are listed before warnings.
    for (const QString &text : qAsConst(m_errors)) {
        auto *box = new QCheckBox(m_panel);
        box->setObjectName(QStringLiteral("CReqCheckPage::CheckBox::Error::%1").arg(row));
        // Collected so that allAcknowledged can check each one.
        m_errorCheckBoxes.append(box);
        connect(box, &QCheckBox::toggled, this, &CReqCheckPage::completeChanged);
        QLabel *textLabel = addRow(box, critical, tr("Error"), text);
        connect(textLabel, &QLabel::linkActivated, this, &CReqCheckPage::onLinkActivated);
    }
    for (const QString &text : qAsConst(m_warnings)) {
        auto *box = new QCheckBox(m_panel);
        box->setObjectName(QStringLiteral("CReqCheckPage::CheckBox::Warning::%1").arg(row));
        // Warnings need no acknowledgement: ticked and locked.
        box->setChecked(true);
        box->setEnabled(false);
        addRow(box, warningIcon, tr("Warning"), text);
    }
    // The spacer keeps the rows at the top of the panel.
    grid->addItem(new QSpacerItem(1, 1, QSizePolicy::Expanding, QSizePolicy::Expanding), row, 1, 1, 4);

    m_instruction = new QLabel(tr("Please read the errors and warnings before proceeding. Acknowledge the errors and "
                                  "warnings by selecting the check boxes, and then click Next."),
                               m_content);
    m_instruction->setObjectName(QStringLiteral("CReqCheckPage::Label::Instruction"));
    m_instruction->setWordWrap(true);
    contentLayout->addWidget(m_instruction, 1, 1);
    m_panel->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    contentLayout->addWidget(m_panel, 2, 1);

    // Continue is re-evaluated before done tells the listeners the findings are up.
    emit completeChanged();
    emit done();
}

void CReqCheckPage::onWarning(const QString &text)
{
    if (isFromSupersededRun())
        return;
    qDebug().noquote() << "Warning:" << text;
    m_warnings.append(text);
}

void CReqCheckPage::onError(const QString &text)
{
    if (isFromSupersededRun())
        return;
    qDebug().noquote() << "Error:" << text;
    m_errors.append(text);
}

void CReqCheckPage::onLinkActivated(const QString &link)
{
    // TolerantMode accepts loosely formatted links.
    QDesktopServices::openUrl(QUrl(link, QUrl::TolerantMode));
}

bool CReqCheckPage::isFromSupersededRun() const
{
    // Without a sender, as in a direct call, nothing is superseded; after a reset m_currentThread
    // is null, so every thread's signal counts as superseded.
    const auto *thread = qobject_cast<const ReqCheckerThread *>(sender());
    return thread && thread != m_currentThread;
}

void CReqCheckPage::removeFindings()
{
    // The check boxes are children of the panel and go with it.
    m_errorCheckBoxes.clear();
    delete m_instruction;
    delete m_panel;
}
