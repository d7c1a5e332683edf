// The requirement dialog shown by the installation page before it installs anything at full
// UI level: it runs the requirement checks on a thread (ReqCheckerThread), lists every error
// and warning with a check box, and lets the user continue only after every error has been
// acknowledged. Cancel cancels the installation. Despite its name it is a dialog, not a page.
//
// The dialog owns its checker threads and waits for a running one before it goes, so that
// closing the wizard during the requirement step ends cleanly. Results of a run that a
// reset superseded are dropped.
#pragma once

#include <QDialog>
#include <QList>
#include <QMap>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <atomic>

class CCorrimand;
class QCheckBox;
class QFrame;
class QLabel;
class QPushButton;
class ReqCheckerThread;

class CReqCheckPage : public QDialog
{
    Q_OBJECT

public:
    explicit CReqCheckPage(CCorrimand *wizard);
    // Waits for every checker thread that still runs.
    ~CReqCheckPage() override;

    // Sets the requirement of this check id, replacing an earlier one.
    void addRequirement(int id, const QString &message, const QStringList &supersededBy);
    // Starts the checks once per reset.
    virtual void startChecks();
    // The checks have finished and every error box is checked.
    virtual bool allAcknowledged() const;
    // 3 while the checks run and wait is false; otherwise (after waiting for the end, with
    // the event loop running) 2 with errors, 1 with warnings only, 0 with no findings.
    int getResult(bool wait);

    QMap<int, QPair<QString, QStringList>> requirements() const { return m_requirements; }
    QStringList warnings() const { return m_warnings; }
    QStringList errors() const { return m_errors; }
    bool isDone() const { return m_done.load(std::memory_order_acquire); }
    bool isStarted() const { return m_started; }

signals:
    void completeChanged();
    void done();

public slots:
    // The product selection changed: the next startChecks builds the requirements anew.
    void onProductSelectionChanged();
    void onCompleteChanged();
    // Builds the list of findings; once per run of the checks.
    void onDone();
    void onWarning(const QString &text);
    void onError(const QString &text);
    void onLinkActivated(const QString &link);

private:
    // A queued result of a checker thread other than the current one.
    bool isFromSupersededRun() const;
    void removeFindings();

    QWidget *m_content;
    QPushButton *m_continueButton;
    QMap<int, QPair<QString, QStringList>> m_requirements;
    QStringList m_warnings;
    QStringList m_errors;
    QList<QCheckBox *> m_errorCheckBoxes;
    // Written on the main thread; read by the wait of getResult.
    std::atomic<bool> m_done{false};
    bool m_started = false;
    QPointer<ReqCheckerThread> m_currentThread;
    QPointer<QLabel> m_instruction;
    QPointer<QFrame> m_panel;
};
