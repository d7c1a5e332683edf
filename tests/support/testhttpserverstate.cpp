/*
 * Holds the configuration and request log of one test HTTP server behind a single mutex, so the
 * test's thread and the server's thread can call any member at any time. Resources, scripted
 * responses and basic-auth rules are keyed by request path. Proxy routes are keyed by authority,
 * lowercased. Getters return values built while the lock is held, so a caller's result does not
 * change when the server's thread later edits the maps.
 */
#include "tests/support/testhttpserverstate.h"

#include <QMutexLocker>

void TestHttpServerState::setResource(const QString &path, const TestHttpResource &resource)
{
    QMutexLocker locker(&m_mutex);
    m_resources.insert(path, resource);
}

void TestHttpServerState::removeResource(const QString &path)
{
    QMutexLocker locker(&m_mutex);
    m_resources.remove(path);
}

void TestHttpServerState::editResource(const QString &path,
                                       const std::function<void(TestHttpResource &)> &edit)
{
    // edit runs while the mutex is held. It must not call back into this object, because the lock
    // is not recursive and the call would deadlock.
    QMutexLocker locker(&m_mutex);
    auto it = m_resources.find(path);
    if (it != m_resources.end())
        edit(*it);
}

std::optional<TestHttpResource> TestHttpServerState::resource(const QString &path) const
{
    QMutexLocker locker(&m_mutex);
    auto it = m_resources.constFind(path);
    if (it == m_resources.constEnd())
        return std::nullopt;
    return *it;
}

void TestHttpServerState::setResponses(const QString &path, const QList<TestHttpResponse> &answers)
{
    QMutexLocker locker(&m_mutex);
    // An empty list removes the script instead of storing it, so takeResponse never indexes an
    // empty list.
    if (answers.isEmpty())
        m_scripts.remove(path);
    else
        m_scripts.insert(path, Script{answers, 0});
}

void TestHttpServerState::clearResponses(const QString &path)
{
    QMutexLocker locker(&m_mutex);
    m_scripts.remove(path);
}

std::optional<TestHttpResponse> TestHttpServerState::takeResponse(const QString &path)
{
    QMutexLocker locker(&m_mutex);
    auto it = m_scripts.find(path);
    if (it == m_scripts.end())
        return std::nullopt;
    // The index is clamped to the last answer, which then repeats. With three answers, requests
    // one to four get indices 0, 1, 2 and 2.
    const int index = qMin(it->next, it->answers.size() - 1);
    ++it->next;
    return it->answers.at(index);
}

void TestHttpServerState::setBasicAuth(const QString &path, const TestHttpBasicAuth &auth)
{
    QMutexLocker locker(&m_mutex);
    m_auths.insert(path, auth);
}

TestHttpBasicAuth TestHttpServerState::basicAuth(const QString &path) const
{
    QMutexLocker locker(&m_mutex);
    // Returns a default-constructed auth when the path has no rule.
    return m_auths.value(path);
}

void TestHttpServerState::setProxyEnabled(bool enabled)
{
    QMutexLocker locker(&m_mutex);
    m_proxyEnabled = enabled;
}

bool TestHttpServerState::isProxyEnabled() const
{
    QMutexLocker locker(&m_mutex);
    return m_proxyEnabled;
}

void TestHttpServerState::setProxyAuth(const TestHttpBasicAuth &auth)
{
    QMutexLocker locker(&m_mutex);
    m_proxyAuth = auth;
}

TestHttpBasicAuth TestHttpServerState::proxyAuth() const
{
    QMutexLocker locker(&m_mutex);
    return m_proxyAuth;
}

void TestHttpServerState::addProxyRoute(const QByteArray &authority, const QByteArray &loopbackAuthority)
{
    QMutexLocker locker(&m_mutex);
    // Both insert and lookup lowercase the key, so "Host:80" and "host:80" name the same route.
    m_proxyRoutes.insert(authority.toLower(), loopbackAuthority);
}

QByteArray TestHttpServerState::proxyRoute(const QByteArray &authority) const
{
    QMutexLocker locker(&m_mutex);
    return m_proxyRoutes.value(authority.toLower());
}

void TestHttpServerState::setKeepAlive(bool keepAlive)
{
    QMutexLocker locker(&m_mutex);
    m_keepAlive = keepAlive;
}

bool TestHttpServerState::keepAlive() const
{
    QMutexLocker locker(&m_mutex);
    return m_keepAlive;
}

int TestHttpServerState::addConnection()
{
    QMutexLocker locker(&m_mutex);
    // The new count also serves as the connection's id, so ids start at 1.
    return ++m_connections;
}

int TestHttpServerState::connectionCount() const
{
    QMutexLocker locker(&m_mutex);
    return m_connections;
}

void TestHttpServerState::logRequest(const TestHttpRequest &request)
{
    QMutexLocker locker(&m_mutex);
    m_log.append(request);
}

QList<TestHttpRequest> TestHttpServerState::requests() const
{
    QMutexLocker locker(&m_mutex);
    return m_log;
}

void TestHttpServerState::clearRequests()
{
    QMutexLocker locker(&m_mutex);
    m_log.clear();
}
