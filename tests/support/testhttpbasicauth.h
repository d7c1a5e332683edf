// A Basic authentication requirement of TestHttpServer (a path, or the proxy).
#pragma once

#include <QByteArray>
#include <QString>

class TestHttpBasicAuth
{
public:
    TestHttpBasicAuth() = default;
    TestHttpBasicAuth(const QString &realm, const QString &user, const QString &password);

    bool isRequired() const { return m_required; }
    // Whether an (Proxy-)Authorization header value carries exactly these credentials.
    bool accepts(const QByteArray &authorization) const;
    // The (Proxy-)Authenticate header value: Basic realm="<realm>".
    QByteArray challenge() const;

private:
    bool m_required = false;
    QString m_realm;
    QString m_user;
    QString m_password;
};
