#include "app/adminfile.h"
#include "common/logtext.h"
#include "platform/securefile.h"

#include "common/boundedxml.h"
#include "common/propertymask.h"

#include <QDebug>
#include <QDomDocument>
#include <QDomElement>
#include <QDomNode>
#include <QFile>
#include <QFileInfo>

namespace {

const QLatin1String publishedMarker("$AI_SELVADRA_PUBLISHED");
const QLatin1Char markerPrefix('$');

QString propertyName(const QDomElement &element)
{
    // An unnamed element is a marker that marks nothing.
    return element.attribute(QStringLiteral("name"), QString(markerPrefix));
}

QString propertyValue(const QDomElement &element)
{
    const QDomNode first = element.firstChild();
    // nodeValue, since a CDATA section does not convert to character data.
    if (first.isText() || first.isCDATASection())
        return first.nodeValue();
    return QString();
}

} // namespace

bool loadAdminFile(const QString &path, QMap<QString, QString> &propertyMap)
{
    const int sizeBefore = propertyMap.size();
    const QString absolutePath = QFileInfo(path).absoluteFilePath();

    QFile file(path);
    if (!file.exists()) {
        qCritical() << "Admin File" << path << "does not exist at path:" << absolutePath;
        return false;
    }

    // A file that cannot be read or parsed, or that is too large or too deeply nested to
    // parse safely, leaves the document empty, and so unpublished.
    QDomDocument document;
    QString parseError;
    // A FIFO or a device would block the reader or never end: only a regular file is
    // opened. A file that cannot be opened says so and why before the publishing hint.
    QString readError;
    if (!Platform::SecureFile::isRegularFile(path, &readError))
        parseError = readError;
    else if (!file.open(QIODevice::ReadOnly)) // file-call(QFile::open): read-only: the admin file named on the command line or beside the program, a host path
        parseError = file.errorString();
    else
        BoundedXml::setContent(&document, &file, &parseError);

    qDebug() << "Loading configuration admin file:" << absolutePath;
    if (!parseError.isEmpty())
        qWarning().noquote() << QStringLiteral("Admin File \"%1\" cannot be read: %2")
                                    .arg(LogText::escaped(path), LogText::escaped(parseError));

    bool published = false;
    const QDomNode container = document.documentElement().firstChild();
    for (QDomNode node = container.firstChild(); !node.isNull(); node = node.nextSibling()) {
        const QDomElement element = node.toElement();
        if (element.isNull())
            continue;
        const QString name = propertyName(element);
        if (name == publishedMarker)
            published = true;
        if (name.startsWith(markerPrefix))
            continue;
        const QString value = propertyValue(element);
        propertyMap.insert(name, value);
        qDebug().noquote() << "Admin XML FIELD:" << LogText::quoted(name) << ":"
                           << LogText::quoted(maskedPropertyValue(name, value));
    }

    if (!published) {
        qCritical() << "Invalid Admin File:" << path << "Ensure that 'Publish' is used in Selvadra";
        return false;
    }
    if (propertyMap.size() <= sizeBefore) {
        qCritical() << "Invalid Admin File:" << path << "Could not retrieve any Admin properties";
        return false;
    }
    return true;
}
