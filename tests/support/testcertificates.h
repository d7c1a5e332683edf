// TLS material for tests, made once per test process with the openssl command into a
// temporary folder that lives until the process ends:
//  - a test CA (self-signed, CA:TRUE);
//  - a server certificate signed by it for 127.0.0.1, ::1, localhost and the invented
//    maker hosts (subjectAltName IP:127.0.0.1, IP:::1, DNS:localhost,
//    DNS:*.quorvane.example), reached in tests through a proxy route;
//  - an untrusted server certificate for the same names, self-signed, for negative tests.
// Clients trust the run's CA through caCertificate()/caFilePath() (QSslConfiguration,
// or a CA file for libcurl) or trustCaByDefault(). Thread-safe.
#pragma once

#include <QList>
#include <QSslCertificate>
#include <QSslKey>
#include <QString>

class TestCertificates
{
public:
    // The material of this process; made on first use. isValid() is false when the
    // openssl command failed (errorString() says why).
    static const TestCertificates &instance();

    bool isValid() const { return m_valid; }
    QString errorString() const { return m_error; }

    QSslCertificate caCertificate() const { return m_ca; }
    QString caFilePath() const { return m_caFile; }        // PEM

    QSslCertificate serverCertificate() const { return m_server; }
    QSslKey serverKey() const { return m_serverKey; }
    QString serverCertificateFilePath() const { return m_serverFile; }   // PEM
    QString serverKeyFilePath() const { return m_serverKeyFile; }        // PEM

    QSslCertificate untrustedCertificate() const { return m_untrusted; }
    QSslKey untrustedKey() const { return m_untrustedKey; }
    QString untrustedCertificateFilePath() const { return m_untrustedFile; }

    // Adds the CA to the CA list of QSslConfiguration::defaultConfiguration(), so
    // every later request of the process trusts it (the system CAs stay trusted).
    void trustCaByDefault() const;

private:
    TestCertificates();
    bool make(const QString &folder);

    bool m_valid = false;
    QString m_error;
    QSslCertificate m_ca;
    QString m_caFile;
    QSslCertificate m_server;
    QSslKey m_serverKey;
    QString m_serverFile;
    QString m_serverKeyFile;
    QSslCertificate m_untrusted;
    QSslKey m_untrustedKey;
    QString m_untrustedFile;
};
