/*
 * A process-wide table, guarded by one mutex, maps an "address/port" key to the kind of proxy link
 * that opened it. add and remove bracket a link's lifetime, and kind looks a key up, returning
 * None when it is absent.
 */
#include "tests/support/testhttpproxylinks.h"

#include <QHash>
#include <QMutex>
#include <QMutexLocker>
#include <QString>

namespace {

QMutex &linksMutex()
{
    static QMutex mutex;
    return mutex;
}

QHash<QString, TestHttpProxyLinks::Kind> &links()
{
    static QHash<QString, TestHttpProxyLinks::Kind> table;
    return table;
}

QString key(const QHostAddress &address, quint16 port)
{
    bool isV4 = false;
    const quint32 v4 = address.toIPv4Address(&isV4);
    const QString host = isV4 ? QHostAddress(v4).toString() : address.toString();
    return host + QLatin1Char('/') + QString::number(port);
}

} // namespace

void TestHttpProxyLinks::add(const QHostAddress &address, quint16 port, Kind kind)
{
    QMutexLocker locker(&linksMutex());
    links().insert(key(address, port), kind);
}

void TestHttpProxyLinks::remove(const QHostAddress &address, quint16 port)
{
    QMutexLocker locker(&linksMutex());
    links().remove(key(address, port));
}

TestHttpProxyLinks::Kind TestHttpProxyLinks::kind(const QHostAddress &address, quint16 port)
{
    QMutexLocker locker(&linksMutex());
    return links().value(key(address, port), Kind::None);
}
