// What a TestHttpServer serves and what it received, shared between the test's thread
// (configuration, reading the log) and the server's thread (answering). Every member
// function locks.
#pragma once

#include "tests/support/testhttpbasicauth.h"
#include "tests/support/testhttprequest.h"
#include "tests/support/testhttpresource.h"
#include "tests/support/testhttpresponse.h"

#include <QHash>
#include <QList>
#include <QMutex>
#include <QString>

#include <functional>
#include <optional>

class TestHttpServerState
{
public:
    // Configuration.
    void setResource(const QString &path, const TestHttpResource &resource);
    void removeResource(const QString &path);
    // Changes the resource at path, when there is one.
    void editResource(const QString &path, const std::function<void(TestHttpResource &)> &edit);
    std::optional<TestHttpResource> resource(const QString &path) const;

    void setResponses(const QString &path, const QList<TestHttpResponse> &answers);
    void clearResponses(const QString &path);
    // The scripted answer for the next request to path, if the path has a script.
    std::optional<TestHttpResponse> takeResponse(const QString &path);

    void setBasicAuth(const QString &path, const TestHttpBasicAuth &auth);
    TestHttpBasicAuth basicAuth(const QString &path) const;
    void setProxyEnabled(bool enabled);
    bool isProxyEnabled() const;
    void setProxyAuth(const TestHttpBasicAuth &auth);
    TestHttpBasicAuth proxyAuth() const;
    void addProxyRoute(const QByteArray &authority, const QByteArray &loopbackAuthority);
    // The loopback authority a proxy target is routed to; empty when it has no route.
    QByteArray proxyRoute(const QByteArray &authority) const;
    void setKeepAlive(bool keepAlive);
    bool keepAlive() const;

    // Connections and the request log.
    int addConnection();
    int connectionCount() const;
    void logRequest(const TestHttpRequest &request);
    QList<TestHttpRequest> requests() const;
    void clearRequests();

private:
    struct Script
    {
        QList<TestHttpResponse> answers;
        int next = 0;
    };

    mutable QMutex m_mutex;
    QHash<QString, TestHttpResource> m_resources;
    QHash<QString, Script> m_scripts;
    QHash<QString, TestHttpBasicAuth> m_auths;
    bool m_proxyEnabled = false;
    TestHttpBasicAuth m_proxyAuth;
    QHash<QByteArray, QByteArray> m_proxyRoutes;
    bool m_keepAlive = true;
    int m_connections = 0;
    QList<TestHttpRequest> m_log;
};
