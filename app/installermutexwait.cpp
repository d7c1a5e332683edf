/*
 * Waits until the Windows Installer lock probe reports free. Between probes it asks the user to
 * retry, except when the UI level's base is None, and it puts back the thread's execution state
 * after each round.
 */
#include "app/installermutexwait.h"

#include "app/systembusyprobe.h"
#include "common/uilevel.h"
#include "platform/winpower.h"

#include <QDebug>
#include <QMessageBox>
#include <QWidget>

InstallerMutexWait::InstallerMutexWait(QWidget *dialogParent, int uiLevel, const QString &boxName)
    : m_dialogParent(dialogParent)
    , m_uiLevel(uiLevel)
    , m_boxName(boxName)
{
}

bool InstallerMutexWait::waitUntilFree(QString &message) const
{
    while (SystemBusyProbe::isMSILocked(message)) {
        // The computer may sleep while another installation runs or the user decides.
        const EXECUTION_STATE previous = SetThreadExecutionState(ES_CONTINUOUS);
        qDebug() << "ERROR 1618: MSI Engine is already running";
        // Unattended, each probe waits up to 3 seconds and nobody is asked.
        if (UiLevel::base(m_uiLevel) != UiLevel::None && !askRetry(message))
            return false;
        SetThreadExecutionState(previous);
    }
    return true;
}

bool InstallerMutexWait::askRetry(const QString &message) const
{
    // Without a parent widget the question box has an empty title.
    const QString title = m_dialogParent ? m_dialogParent->window()->windowTitle() : QString();
    QMessageBox box(QMessageBox::Question, title, message, QMessageBox::Retry | QMessageBox::Cancel, m_dialogParent);
    box.setObjectName(m_boxName);
    // Cancel is the default, so pressing Enter ends the wait instead of probing again.
    box.setDefaultButton(QMessageBox::Cancel);
    return box.exec() == QMessageBox::Retry;
}
