#include "app/singleinstance.h"

#include "common/logtext.h"
#include "platform/securefile.h"
#include "platform/securefolder.h"
#include "platform/temporaryfolder.h"
#include "platform/useridentity.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QDataStream>
#include <QDeadlineTimer>
#include <QDebug>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>
#include <QWidget>

#include <limits>

namespace {

const QByteArray acknowledgement = QByteArrayLiteral("ack");
constexpr QDataStream::Version streamVersion = QDataStream::Qt_5_15;

// The folder of this user's locks and sockets: "<temp>/Corrimand-u<uid>", made with mode
// 0700 and used only when it is this user's own. The temporary folder may be shared with
// other users, who could otherwise plant a lock and a socket of theirs under our name.
// Walked without following a link and held; not open, with the reason in `problem`, when
// there is no such folder.
Platform::SecureFolder privateFolder(QString *problem)
{
    Platform::SecureFolder folder;
    const QString temp = Platform::TemporaryFolder::path();
    if (temp.isEmpty()) {
        *problem = QStringLiteral("There is no temporary folder for the single instance lock; running without it.");
        return folder;
    }
    const QString name = QStringLiteral("Corrimand-u") + Platform::localAccountId();
    QString error;
    if (!Platform::SecureFile::makeFolders(temp, name, Platform::SecureFile::FolderAccess::Private, &error)
        || folder.open(temp, name, &error) != Platform::SecureFolder::Walk::Opened) {
        *problem = QStringLiteral("Cannot use the folder %1 for the single instance lock (%2); running without it.")
                       .arg(LogText::escaped(QDir::toNativeSeparators(temp + QLatin1Char('/') + name)),
                            LogText::escaped(error));
        return Platform::SecureFolder();
    }
    return folder;
}

// "<id>-<hash>": one name per id. The readable part keeps the id's safe characters; the
// hash of the exact id keeps ids apart that read alike.
QString socketNameFor(const QString &id)
{
    QString readable = id.left(32);
    for (QChar &c : readable) {
        const bool safe = (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
                          || (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('_')
                          || c == QLatin1Char('-') || c == QLatin1Char('.');
        if (!safe)
            c = QLatin1Char('_');
    }
    const QByteArray hash = QCryptographicHash::hash(id.toUtf8(), QCryptographicHash::Sha1).toHex().left(8);
    return readable + QLatin1Char('-') + QString::fromLatin1(hash);
}

QString lockNameFor(const QString &socketName)
{
    return socketName + QLatin1String(".lock");
}

// An entry that may be taken for ours: nothing, or a plain file or socket of this user's.
bool isOwnEntryOrMissing(const Platform::SecureFolder::Details &details)
{
    using Entry = Platform::SecureFolder::Entry;
    return details.entry == Entry::Missing
           || ((details.entry == Entry::File || details.entry == Entry::Other) && details.ownedByUser);
}

int remainingMs(const QDeadlineTimer &deadline)
{
    return int(qMin<qint64>(deadline.remainingTime(), std::numeric_limits<int>::max()));
}

} // namespace

SingleInstance::SingleInstance(const QString &id, QObject *parent)
    : QObject(parent)
    , m_id(id)
    , m_folder(privateFolder(&m_folderProblem))
    , m_socketName(socketNameFor(id))
    , m_lock(m_folder, lockNameFor(m_socketName))
{
    // A live instance keeps its lock however long it runs; the lock of a process that
    // is gone is free again.
    // Without a private folder there is no lock; a lock that is not this user's is never
    // taken for a running instance of ours.
    if (!m_folder.isOpen()) {
        m_problems.append(m_folderProblem);
        return;
    }
    const QString lockName = lockNameFor(m_socketName);
    if (!isOwnEntryOrMissing(m_folder.details(lockName))) {
        // A link at the lock's name goes itself, never what it points to.
        QString error;
        if (!m_folder.removeEntry(lockName, &error))
            m_problems.append(LogText::escaped(error));
    }
    const bool usable = isOwnEntryOrMissing(m_folder.details(lockName));
    if (usable && m_lock.tryLock()) {
        listen();
        return;
    }
    if (usable && m_lock.error() == Platform::LockFile::Error::Held) {
        m_running = true;
        return;
    }
    m_problems.append(QStringLiteral("Cannot create the single instance lock %1; running without it.")
                          .arg(LogText::escaped(QDir::toNativeSeparators(shownPath(lockName)))));
}

QStringList SingleInstance::problems() const
{
    return m_problems;
}

SingleInstance::~SingleInstance()
{
    // Stop listening before the lock goes, so a successor never meets our socket. The
    // server removes its socket by the address it listened on, which leads through the
    // held folder: it is still open here.
    m_server.reset();
}

QString SingleInstance::socketAddress() const
{
    return m_folder.descriptorPath() + QLatin1Char('/') + m_socketName;
}

QString SingleInstance::shownPath(const QString &name) const
{
    return m_folder.path() + QLatin1Char('/') + name;
}

QString SingleInstance::id() const
{
    return m_id;
}

bool SingleInstance::isRunning() const
{
    return m_running;
}

void SingleInstance::listen()
{
    m_server = std::make_unique<QLocalServer>();
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    // We hold the lock, so a socket left here belongs to a process that is gone.
    QString error;
    if (m_folder.entry(m_socketName) != Platform::SecureFolder::Entry::Missing && !m_folder.removeEntry(m_socketName, &error))
        m_problems.append(LogText::escaped(error));
    if (!m_server->listen(socketAddress())) { // file-call(QLocalServer::listen): /proc/self/fd/N of the held private folder, so the socket is made nowhere else
        m_problems.append(QStringLiteral("Cannot listen for other instances on %1: %2")
                              .arg(LogText::escaped(QDir::toNativeSeparators(shownPath(m_socketName))),
                                   LogText::escaped(m_server->errorString())));
        return;
    }
    connect(m_server.get(), &QLocalServer::newConnection, this, &SingleInstance::acceptConnections);
}

void SingleInstance::acceptConnections()
{
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            QDataStream in(socket);
            in.setVersion(streamVersion);
            in.startTransaction();
            QByteArray text;
            in >> text;
            if (!in.commitTransaction())
                return; // the rest of the message is still on its way
            socket->write(acknowledgement);
            socket->flush();
            socket->disconnectFromServer();

            emit messageReceived(QString::fromUtf8(text));
            if (m_activateOnMessage)
                activateWindow();
        });
    }
}

bool SingleInstance::sendMessage(const QString &message, int timeoutMs)
{
    if (!m_running)
        return false;

    // Only an instance of this user's own is sent anything.
    if (!isOwnEntryOrMissing(m_folder.details(m_socketName)))
        return false;
    const QDeadlineTimer deadline(timeoutMs);
    QLocalSocket socket;
    // The other instance may hold its lock but not listen yet: try again until the time is up.
    for (;;) {
        socket.connectToServer(socketAddress());
        if (socket.waitForConnected(remainingMs(deadline)))
            break;
        if (deadline.hasExpired())
            return false;
        QThread::msleep(qBound(1, remainingMs(deadline), 100));
    }

    QDataStream out(&socket);
    out.setVersion(streamVersion);
    out << message.toUtf8();
    while (socket.bytesToWrite() > 0) {
        if (!socket.waitForBytesWritten(remainingMs(deadline)))
            return false;
    }

    QByteArray answer;
    while (answer.size() < acknowledgement.size()) {
        if (socket.bytesAvailable() == 0 && !socket.waitForReadyRead(remainingMs(deadline)))
            return false;
        answer += socket.read(acknowledgement.size() - answer.size());
    }
    return answer == acknowledgement;
}

void SingleInstance::setActivationWindow(QWidget *window, bool activateOnMessage)
{
    m_activationWindow = window;
    m_activateOnMessage = activateOnMessage;
}

QWidget *SingleInstance::activationWindow() const
{
    return m_activationWindow;
}

void SingleInstance::activateWindow()
{
    if (!m_activationWindow)
        return;
    m_activationWindow->setWindowState(m_activationWindow->windowState() & ~Qt::WindowMinimized);
    m_activationWindow->raise();
    m_activationWindow->activateWindow();
}
