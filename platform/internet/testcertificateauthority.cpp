#include "platform/testcertificateauthority.h"

#include <QSslCertificate>
#include <QSslConfiguration>

namespace Platform {

bool trustTestCertificateAuthority()
{
    const QString path = qEnvironmentVariable(TestCaFileVariable);
    if (path.isEmpty())
        return true;
    const QList<QSslCertificate> certificates = QSslCertificate::fromPath(path, QSsl::Pem);
    if (certificates.isEmpty())
        return false;
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    // The system's CAs first, so that they stay trusted beside the test CA.
    QList<QSslCertificate> authorities = configuration.caCertificates();
    authorities += certificates;
    configuration.setCaCertificates(authorities);
    QSslConfiguration::setDefaultConfiguration(configuration);
    return true;
}

} // namespace Platform
