#include "app/singleinstance.h"
#include "common/logtext.h"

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

#include <unistd.h>

namespace {

const QByteArray acknowledgement = QByteArrayLiteral("ack");
constexpr QDataStream::Version streamVersion = QDataStream::Qt_5_15;

// "<temp>/<id>-u<uid>-<hash>": one name per id and user. The readable part keeps the
// id's safe characters; the hash of the exact id keeps ids apart that read alike.
QString serverPathFor(const QString &id)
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
    return QDir::tempPath() + QLatin1Char('/') + readable + QLatin1String("-u") + QString::number(::getuid())
           + QLatin1Char('-') + QString::fromLatin1(hash);
}

int remainingMs(const QDeadlineTimer &deadline)
{
    return int(qMin<qint64>(deadline.remainingTime(), std::numeric_limits<int>::max()));
}

} // namespace

CSingleInstance::CSingleInstance(const QString &id, QObject *parent)
    : QObject(parent)
    , m_id(id)
    , m_serverName(serverPathFor(id))
    , m_lock(m_serverName + QLatin1String(".lock"))
{
    // A live instance keeps its lock however long it runs; the lock of a process that
    // is gone is taken over by QLockFile itself.
    m_lock.setStaleLockTime(0);
    // Qt reports no temporary folder when the one configured does not exist.
    const bool hasTempFolder = !QDir::tempPath().isEmpty();
    if (hasTempFolder && m_lock.tryLock(0)) {
        listen();
        return;
    }
    if (hasTempFolder && m_lock.error() == QLockFile::LockFailedError) {
        m_running = true;
        return;
    }
    qWarning().noquote() << QStringLiteral("Cannot create the single instance lock %1; running without it.")
                                .arg(LogText::escaped(QDir::toNativeSeparators(m_serverName + QLatin1String(".lock"))));
}

CSingleInstance::~CSingleInstance()
{
    // Stop listening before the lock goes, so a successor never meets our socket.
    m_server.reset();
}

QString CSingleInstance::id() const
{
    return m_id;
}

bool CSingleInstance::isRunning() const
{
    return m_running;
}

void CSingleInstance::listen()
{
    m_server = std::make_unique<QLocalServer>();
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    // We hold the lock, so a socket left here belongs to a process that is gone.
    QLocalServer::removeServer(m_serverName);
    if (!m_server->listen(m_serverName)) {
        qWarning().noquote() << QStringLiteral("Cannot listen for other instances on %1: %2")
                                    .arg(LogText::escaped(QDir::toNativeSeparators(m_serverName)), LogText::escaped(m_server->errorString()));
        return;
    }
    connect(m_server.get(), &QLocalServer::newConnection, this, &CSingleInstance::acceptConnections);
}

void CSingleInstance::acceptConnections()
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

bool CSingleInstance::sendMessage(const QString &message, int timeoutMs)
{
    if (!m_running)
        return false;

    const QDeadlineTimer deadline(timeoutMs);
    QLocalSocket socket;
    // The other instance may hold its lock but not listen yet: try again until the time is up.
    for (;;) {
        socket.connectToServer(m_serverName);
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

void CSingleInstance::setActivationWindow(QWidget *window, bool activateOnMessage)
{
    m_activationWindow = window;
    m_activateOnMessage = activateOnMessage;
}

QWidget *CSingleInstance::activationWindow() const
{
    return m_activationWindow;
}

void CSingleInstance::activateWindow()
{
    if (!m_activationWindow)
        return;
    m_activationWindow->setWindowState(m_activationWindow->windowState() & ~Qt::WindowMinimized);
    m_activationWindow->raise();
    m_activationWindow->activateWindow();
}
