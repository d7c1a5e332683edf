/*
 * Asks the user what to do about running applications: it lists their names, offers two radio
 * choices between closing them and leaving them running, and ends with OK or Cancel. Clicks on the
 * radio indicators record the choice in doNotClose, and retry marks a request to try again. answer
 * folds the dialog's result and these flags into one QMessageBox button value for the caller.
 */
#include "wizard/filesinusedialog.h"

#include "ui/layoutdirection.h"
#include "ui/wrappedbutton.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const int ListMinimumWidth = 325;

} // namespace

FilesInUseDialog::FilesInUseDialog(const QStringList &applicationNames, QWidget *parent, Qt::WindowFlags flags)
    : QDialog(parent, flags)
{
    setObjectName(QStringLiteral("FilesInUseDialog::Window"));
    LayoutDirection::apply(this);
    auto *layout = new QVBoxLayout(this);

    auto *message = new QLabel(tr("The following applications should be closed before continuing the install:"), this);
    message->setObjectName(QStringLiteral("FilesInUseDialog::Label::Message"));
    message->setWordWrap(true);
    layout->addWidget(message);

    auto *applications = new QListWidget(this);
    applications->setObjectName(QStringLiteral("FilesInUseDialog::ListWidget::Applications"));
    // Names are listed in the order given, without sorting.
    applications->addItems(applicationNames);
    applications->setMinimumWidth(ListMinimumWidth);
    layout->addWidget(applications);

    auto *closeApps = new WrappedButton(
        WrappedButton::RadioButton,
        tr("Automatically &close applications and attempt to restart them after setup is complete."), this);
    closeApps->indicator()->setObjectName(QStringLiteral("FilesInUseDialog::RadioButton::YesCloseApps"));
    closeApps->indicator()->setChecked(true);
    layout->addWidget(closeApps);

    auto *leaveApps = new WrappedButton(WrappedButton::RadioButton,
                                        tr("Do &not close applications. (A Reboot may be required.)"), this);
    leaveApps->indicator()->setObjectName(QStringLiteral("FilesInUseDialog::RadioButton::NoCloseApps"));
    layout->addWidget(leaveApps);

    // The indicators have different parents, so only a group keeps one of them checked.
    auto *choice = new QButtonGroup(this);
    choice->setExclusive(true);
    choice->addButton(closeApps->indicator());
    choice->addButton(leaveApps->indicator());

    // The stretch first pushes OK and Cancel to the far end of the row.
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    auto *ok = new QPushButton(tr("OK"), this);
    ok->setObjectName(QStringLiteral("FilesInUseDialog::Button::OK"));
    // Default, so Enter accepts the dialog.
    ok->setDefault(true);
    buttons->addWidget(ok);
    auto *cancel = new QPushButton(tr("Cancel"), this);
    cancel->setObjectName(QStringLiteral("FilesInUseDialog::Button::Cancel"));
    buttons->addWidget(cancel);
    layout->addLayout(buttons);

    // Connected to clicked rather than toggled, so only a click records the choice; a checked
    // state set in code does not.
    connect(closeApps->indicator(), &QAbstractButton::clicked, this, &FilesInUseDialog::onYes);
    connect(leaveApps->indicator(), &QAbstractButton::clicked, this, &FilesInUseDialog::onNo);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

// Checked in this order. For example, an accepted dialog after retry() answers Retry even when "do
// not close" was picked, and a rejected dialog answers Cancel whatever the flags hold.
QMessageBox::StandardButton FilesInUseDialog::answer() const
{
    if (result() != QDialog::Accepted)
        return QMessageBox::Cancel;
    if (retryRequested)
        return QMessageBox::Retry;
    if (doNotClose)
        return QMessageBox::Ignore;
    return QMessageBox::Ok;
}

void FilesInUseDialog::onYes()
{
    doNotClose = false;
}

void FilesInUseDialog::onNo()
{
    doNotClose = true;
}

void FilesInUseDialog::retry()
{
    retryRequested = true;
}
