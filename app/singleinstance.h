// One running instance per id and user: the first object of an id holds a lock file and
// listens on a local socket; later objects of the same id find it running and can send
// it a text message.
#pragma once

#include "platform/lockfile.h"
#include "platform/securefolder.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <memory>

class QLocalServer;
class QWidget;

class SingleInstance : public QObject
{
    Q_OBJECT

public:
    explicit SingleInstance(const QString &id, QObject *parent = nullptr);
    ~SingleInstance() override;

    QString id() const;
    // What went wrong while the object was made (no private folder, no lock, no listening),
    // one text per problem. The object is made before the session log opens: its owner
    // logs them once the log is there.
    QStringList problems() const;
    // True when another instance of the same id and user was running when this object
    // was made; this object then sends, it does not receive.
    bool isRunning() const;

    // Sends the message to the running instance and waits up to timeoutMs for it to be
    // taken. Returns whether it was delivered; false when no other instance runs.
    bool sendMessage(const QString &message, int timeoutMs = 5000);

    // The window brought to the front on activateWindow(), and on every message when
    // activateOnMessage is set.
    void setActivationWindow(QWidget *window, bool activateOnMessage = true);
    QWidget *activationWindow() const;

public Q_SLOTS:
    void activateWindow();

Q_SIGNALS:
    void messageReceived(const QString &message);

private:
    void listen();
    void acceptConnections();
    // The place of the socket for the local server and socket, reached through the held
    // folder, never through the folder's own path.
    QString socketAddress() const;
    // The socket's or lock's path as the user knows it, for messages.
    QString shownPath(const QString &name) const;

    QString m_id;
    QString m_folderProblem;
    // The private folder, walked once and held for the object's life: the lock and the
    // socket are made, used and removed through it, so a folder swapped for a link
    // meanwhile leads nowhere else. Declared before the lock and the server, which use it
    // and go first.
    Platform::SecureFolder m_folder;
    QString m_socketName;
    Platform::LockFile m_lock;
    bool m_running = false;
    std::unique_ptr<QLocalServer> m_server;
    QPointer<QWidget> m_activationWindow;
    bool m_activateOnMessage = false;
    QStringList m_problems;
};
