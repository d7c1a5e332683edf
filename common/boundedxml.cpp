#include "common/boundedxml.h"

#include <QDomDocument>
#include <QIODevice>
#include <QString>
#include <QXmlStreamReader>

namespace {

// The deepest nesting of parentheses in a document type declaration: content models are
// parsed recursively as well. Parentheses inside literals count too, which can only
// overstate the nesting.
int groupDepth(const QStringRef &declaration)
{
    int depth = 0;
    int deepest = 0;
    for (const QChar c : declaration) {
        if (c == QLatin1Char('('))
            deepest = qMax(deepest, ++depth);
        else if (c == QLatin1Char(')') && depth > 0)
            --depth;
    }
    return deepest;
}

QString positionOf(const QXmlStreamReader &reader)
{
    return QStringLiteral("line %1, column %2").arg(reader.lineNumber()).arg(reader.columnNumber());
}

// Why the document must not reach the DOM parser; empty when it may. The stream reader keeps
// its own stack, so it walks any nesting safely. A document it refuses is refused as a whole:
// past its first error nothing is known about the nesting.
QString checkDocument(const QByteArray &data)
{
    QXmlStreamReader reader(data);
    // The DOM is built without namespace processing, so undeclared prefixes are no error.
    reader.setNamespaceProcessing(false);
    int depth = 0;
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement:
            if (++depth > BoundedXml::MaxDepth) {
                return QStringLiteral("elements are nested deeper than %1 levels at %2")
                    .arg(BoundedXml::MaxDepth)
                    .arg(positionOf(reader));
            }
            break;
        case QXmlStreamReader::EndElement:
            --depth;
            break;
        case QXmlStreamReader::DTD:
            if (groupDepth(reader.text()) > BoundedXml::MaxDepth) {
                return QStringLiteral("the document type declaration is nested deeper than %1 levels")
                    .arg(BoundedXml::MaxDepth);
            }
            break;
        default:
            break;
        }
    }
    if (reader.hasError())
        return QStringLiteral("not well-formed XML at %1: %2").arg(positionOf(reader), reader.errorString());
    return QString();
}

} // namespace

namespace BoundedXml {

bool setContent(QDomDocument *document, QIODevice *device, QString *errorMessage)
{
    document->clear();
    QString error;
    // One byte more than allowed tells a document at the limit from a larger one.
    const QByteArray data = device->read(MaxSize + 1);
    if (data.size() > MaxSize) {
        error = QStringLiteral("the document is larger than %1 bytes").arg(MaxSize);
    } else {
        error = checkDocument(data);
        int line = 0;
        int column = 0;
        if (error.isEmpty() && !document->setContent(data, &error, &line, &column)) {
            // The parser may leave the part it read before the error.
            document->clear();
            error = QStringLiteral("not well-formed XML at line %1, column %2: %3").arg(line).arg(column).arg(error);
        }
    }
    if (error.isEmpty())
        return true;
    if (errorMessage)
        *errorMessage = error;
    return false;
}

} // namespace BoundedXml
