/*
 * Generates TLS test material once per process with the openssl command: a CA, a server
 * certificate and key it signs, and a self-signed certificate and key outside that chain. The
 * constructor runs make in a temporary folder that lasts until the process ends. make writes its
 * own openssl configuration, runs the steps in order, loads the PEM files back and records the
 * first failure in m_error. trustCaByDefault then adds the CA to the process-wide default SSL
 * configuration.
 */
#include "tests/support/testcertificates.h"

#include <QDir>
#include <QFile>
#include <QMutex>
#include <QMutexLocker>
#include <QProcess>
#include <QRandomGenerator>
#include <QSslConfiguration>
#include <QTemporaryDir>

namespace {

// Own configuration, so that the system's openssl.cnf adds no extensions of its own.
const char OpensslConfig[] =
    "[req]\n"
    "distinguished_name = dn\n"
    "prompt = no\n"
    "[dn]\n"
    "CN = Corrimand Test\n"
    "[ca_ext]\n"
    "basicConstraints = critical,CA:TRUE\n"
    "keyUsage = critical,keyCertSign,cRLSign\n"
    "subjectKeyIdentifier = hash\n"
    "[server_ext]\n"
    "basicConstraints = critical,CA:FALSE\n"
    "keyUsage = critical,digitalSignature,keyEncipherment\n"
    "extendedKeyUsage = serverAuth\n"
    "subjectAltName = IP:127.0.0.1,IP:::1,DNS:localhost,DNS:*.quorvane.example\n"
    "subjectKeyIdentifier = hash\n"
    "authorityKeyIdentifier = keyid\n"
    "[self_signed_ext]\n"
    "basicConstraints = critical,CA:FALSE\n"
    "keyUsage = critical,digitalSignature,keyEncipherment\n"
    "extendedKeyUsage = serverAuth\n"
    "subjectAltName = IP:127.0.0.1,IP:::1,DNS:localhost\n"
    "subjectKeyIdentifier = hash\n";

// A new prime256v1 EC key, left unencrypted so openssl asks for no passphrase.
const QStringList EcKey = {QStringLiteral("-newkey"), QStringLiteral("ec"),
                           QStringLiteral("-pkeyopt"), QStringLiteral("ec_paramgen_curve:prime256v1"),
                           QStringLiteral("-nodes")};

// Returns an empty string on success and a message otherwise; merging the channels puts openssl's
// error output into that message.
QString runOpenssl(const QString &folder, const QStringList &arguments)
{
    QProcess process;
    process.setWorkingDirectory(folder);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QStringLiteral("openssl"), arguments);
    if (!process.waitForStarted(10000))
        return QStringLiteral("openssl did not start: %1").arg(process.errorString());
    if (!process.waitForFinished(30000)) {
        // A hung run is killed and briefly waited for, so no child is left running.
        process.kill();
        process.waitForFinished(5000);
        return QStringLiteral("openssl did not finish: %1").arg(arguments.join(QLatin1Char(' ')));
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        return QStringLiteral("openssl %1 failed: %2")
            .arg(arguments.join(QLatin1Char(' ')), QString::fromLocal8Bit(process.readAll()));
    }
    return QString();
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    // An unreadable file gives empty data, which make later sees as a null certificate or key.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

const TestCertificates &TestCertificates::instance()
{
    // A function-local static is made on first use, only once even when threads race, and every
    // caller shares it.
    static const TestCertificates certificates;
    return certificates;
}

TestCertificates::TestCertificates()
{
    // Lives until the process ends, so the PEM paths stay valid for every test.
    static QTemporaryDir folder(QDir::tempPath() + QStringLiteral("/corrimand-tls-XXXXXX"));
    if (!folder.isValid()) {
        m_error = QStringLiteral("cannot create a temporary folder: %1").arg(folder.errorString());
        return;
    }
    m_valid = make(folder.path());
}

bool TestCertificates::make(const QString &folder)
{
    const QString config = folder + QStringLiteral("/openssl.cnf");
    {
        QFile file(config);
        // sizeof counts the string's terminator, which is not written, hence the - 1.
        if (!file.open(QIODevice::WriteOnly) || file.write(OpensslConfig) != qint64(sizeof(OpensslConfig) - 1)) {
            m_error = QStringLiteral("cannot write %1").arg(config);
            return false;
        }
    }

    const QString days = QStringLiteral("30");
    // The shift clears the top bit, so the serial is positive and at most 63 bits:
    // 0xFFFFFFFFFFFFFFFF becomes 0x7fffffffffffffff.
    const QString serial = QStringLiteral("0x%1").arg(QRandomGenerator::global()->generate64() >> 1, 0, 16);
    // Order matters: the third step signs the second step's server.csr with the first step's
    // ca.pem and ca.key, while the fourth makes a self-signed certificate that chains to nothing
    // here. -subj replaces the configuration's CN.
    const QList<QStringList> steps = {
        QStringList{QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-config"), config,
                    QStringLiteral("-extensions"), QStringLiteral("ca_ext")} + EcKey
            + QStringList{QStringLiteral("-keyout"), QStringLiteral("ca.key"), QStringLiteral("-out"),
                          QStringLiteral("ca.pem"), QStringLiteral("-days"), days,
                          QStringLiteral("-subj"), QStringLiteral("/CN=Corrimand Test CA")},
        QStringList{QStringLiteral("req"), QStringLiteral("-new"), QStringLiteral("-config"), config} + EcKey
            + QStringList{QStringLiteral("-keyout"), QStringLiteral("server.key"), QStringLiteral("-out"),
                          QStringLiteral("server.csr"), QStringLiteral("-subj"), QStringLiteral("/CN=localhost")},
        QStringList{QStringLiteral("x509"), QStringLiteral("-req"), QStringLiteral("-in"), QStringLiteral("server.csr"),
                    QStringLiteral("-CA"), QStringLiteral("ca.pem"), QStringLiteral("-CAkey"), QStringLiteral("ca.key"),
                    QStringLiteral("-set_serial"), serial, QStringLiteral("-days"), days,
                    QStringLiteral("-extfile"), config, QStringLiteral("-extensions"), QStringLiteral("server_ext"),
                    QStringLiteral("-out"), QStringLiteral("server.pem")},
        QStringList{QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-config"), config,
                    QStringLiteral("-extensions"), QStringLiteral("self_signed_ext")} + EcKey
            + QStringList{QStringLiteral("-keyout"), QStringLiteral("untrusted.key"), QStringLiteral("-out"),
                          QStringLiteral("untrusted.pem"), QStringLiteral("-days"), days,
                          QStringLiteral("-subj"), QStringLiteral("/CN=localhost")},
    };
    // The loop stops at the first failing step and leaves its message in m_error; after a full run
    // m_error is empty again.
    for (const QStringList &step : steps) {
        m_error = runOpenssl(folder, step);
        if (!m_error.isEmpty())
            return false;
    }

    m_caFile = folder + QStringLiteral("/ca.pem");
    m_serverFile = folder + QStringLiteral("/server.pem");
    m_serverKeyFile = folder + QStringLiteral("/server.key");
    m_untrustedFile = folder + QStringLiteral("/untrusted.pem");
    m_ca = QSslCertificate(readFile(m_caFile), QSsl::Pem);
    m_server = QSslCertificate(readFile(m_serverFile), QSsl::Pem);
    m_serverKey = QSslKey(readFile(m_serverKeyFile), QSsl::Ec, QSsl::Pem);
    m_untrusted = QSslCertificate(readFile(m_untrustedFile), QSsl::Pem);
    m_untrustedKey = QSslKey(readFile(folder + QStringLiteral("/untrusted.key")), QSsl::Ec, QSsl::Pem);
    // A failed read or parse leaves a null object, so this one check also covers files that
    // openssl did not write as expected.
    if (m_ca.isNull() || m_server.isNull() || m_serverKey.isNull() || m_untrusted.isNull()
        || m_untrustedKey.isNull()) {
        m_error = QStringLiteral("the generated certificates or keys do not load");
        return false;
    }
    return true;
}

void TestCertificates::trustCaByDefault() const
{
    // Several tests of one process may ask; the default configuration is process-wide.
    static QMutex mutex;
    QMutexLocker locker(&mutex);
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    QList<QSslCertificate> authorities = configuration.caCertificates();
    // Checking first means repeated calls add the CA only once; the mutex stops two callers from
    // reading the same old list and overwriting each other's change.
    if (authorities.contains(m_ca))
        return;
    authorities.append(m_ca);
    configuration.setCaCertificates(authorities);
    QSslConfiguration::setDefaultConfiguration(configuration);
}
