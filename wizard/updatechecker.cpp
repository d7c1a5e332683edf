#include "wizard/updatechecker.h"

#include "common/boundedxml.h"
#include "common/httpsaddress.h"
#include "common/makerhosts.h"
#include "download/downloader.h"

#include <QBuffer>
#include <QDebug>
#include <QDomDocument>
#include <QUrl>
#include <QXmlStreamWriter>

namespace {

const std::wstring ServicePath = L"/ZRV/zrv.asmx/ProcessRequest";

// Parses text as an outside XML document; an empty document when it is malformed or
// beyond the bounds.
QDomDocument parseAnswer(const QString &text, const char *which)
{
    QDomDocument document;
    QByteArray bytes = text.toUtf8();
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QString error;
    if (!text.isEmpty() && !BoundedXml::setContent(&document, &buffer, &error))
        qDebug().noquote() << "The update service's" << which << "cannot be read:" << error;
    return document;
}

} // namespace

UpdateService UpdateService::maker()
{
    return UpdateService{MakerHosts::webServicesHost(), 443};
}

QString queryUpdateUrl(const QString &productId, const QString &platform, const QString &version,
                       const UpdateService &service)
{
    QString element;
    {
        QXmlStreamWriter writer(&element);
        writer.writeEmptyElement(QStringLiteral("Version"));
        writer.writeAttribute(QStringLiteral("Platform"), platform);
        writer.writeAttribute(QStringLiteral("ProductId"), productId);
        writer.writeAttribute(QStringLiteral("Version"), version);
        writer.writeCharacters(QString()); // closes the empty element ("/>")
    }
    const QString formData = QStringLiteral("prStr=") + element;

    // The question names the product and its version, and the answer is an address the user
    // may be sent to: only a verified peer may give it.
    CDownloader downloader;
    const QString reply = QString::fromStdWString(downloader.Post(
        true, service.host.toStdWString(), service.port, ServicePath, formData.toStdWString()));

    const QDomDocument outer = parseAnswer(reply, "reply");
    if (!outer.hasChildNodes())
        return QString();
    // The service wraps its answer, escaped, as the text of an element.
    const QDomDocument inner = parseAnswer(outer.firstChildElement().text(), "answer");
    if (!inner.hasChildNodes())
        return QString();
    return inner.firstChildElement().attribute(QStringLiteral("WebUrl"));
}

bool isOfferableUpdateUrl(const QString &url)
{
    return HttpsAddress::isAbsoluteHttps(QUrl(url, QUrl::TolerantMode));
}

UpdateChecker::UpdateChecker(const QString &productId, const QString &version, const UpdateService &service)
    : m_productId(productId)
    , m_version(version)
    , m_service(service)
{
}

void UpdateChecker::checkForUpdates()
{
    const QString url = queryUpdateUrl(m_productId, QStringLiteral("Windows"), m_version, m_service);
    if (url.isEmpty()) {
        emit noUpdate();
        return;
    }
    if (!isOfferableUpdateUrl(url)) {
        qDebug().noquote() << "The update service offered an address that is not an https address with a host;"
                           << "no update:" << url;
        emit noUpdate();
        return;
    }
    emit foundUpdate(url);
}
