// Relays the messages of a Windows Installer session, which arrive on the installing
// thread, as Qt signals to the installation-progress page, and blocks the installing
// thread on a question until the page sends the user's answer back.
//
// The object lives on the main thread; its signals are emitted on the installing thread
// and are meant for queued connections. actionStart and actionData are also listener
// calls, so connect the signals with QOverload<const QString &>::of(...).
#pragma once

#include "install/installerlistenerbase.h"

#include <QMessageBox>
#include <QMetaMethod>
#include <QMetaType>
#include <QObject>
#include <QString>

#include <atomic>

Q_DECLARE_METATYPE(InstallerFileList)

class InstallUIHandler : public QObject, public InstallerListenerBase
{
    Q_OBJECT

public:
    // Registers the types of the queued signals with Qt.
    explicit InstallUIHandler(QObject *parent = nullptr);
    ~InstallUIHandler() override;

    int message(int type, int flags, const std::wstring &text, int language) override;
    int filesInUse(const InstallerFileList &files) override;
    int actionStart(const std::wstring &name, const std::wstring &description, int language) override;
    int actionData(const std::wstring &text) override;
    int progress(int position, int total) override;
    int initialize() override;

    // The buttons offered for a message-box style (its button type, the lowest four bits).
    static QMessageBox::StandardButtons buttonsForStyle(int style);
    // The installer's answer code for the button pressed on a question of that style.
    static int answerCode(QMessageBox::StandardButtons button, int style);

    static void registerMetaTypes();

public slots:
    // The page's answer to the open question: exactly one button, or none.
    void dialogresult(QMessageBox::StandardButtons button);

signals:
    void sendProgress(qint64 position, qint64 total);
    void setNumTicks(qint64 ticks, bool add);
    void actionData(const QString &text);
    void actionStart(const QString &description);
    void errorMessage(const QString &text);
    void initializeInstall();
    void messageUser(const QString &text);
    void messageInfo(const QString &text);
    void fatalExit(const QString &text);
    void warningMessage(const QString &text);
    void resolveSource(const QString &text);
    void outOfDiskSpace(const QString &text);
    void terminate(const QString &text);
    void showdialog(const QString &text, QMessageBox::StandardButtons buttons, QMessageBox::Icon icon);
    void rmFilesInUse(const InstallerFileList &files);
    void adjustProgress(qint64 ticks);
    void Done();

private:
    int ask(const QString &text, int style, QMessageBox::Icon icon);
    // Waits until the page answers the question just sent through the given signal and
    // returns the answer's code. A question nobody can answer any more, because no one
    // receives that signal (the page went away), is cancelled.
    int waitForAnswer(const QMetaMethod &question, int style);

    std::atomic<bool> m_answered{false};
    std::atomic<int> m_answer{0};
};
