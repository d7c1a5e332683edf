#include "common/boundedxml.h"

#include <QDomDocument>
#include <QIODevice>
#include <QRegularExpression>
#include <QString>
#include <QTextCodec>
#include <QXmlStreamReader>

namespace {

using BoundedXml::Error;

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

Error errorAt(const QXmlStreamReader &reader, const QString &reason)
{
    return Error{reason, int(reader.lineNumber()), int(reader.columnNumber())};
}

// The document's characters, decoded as the parsers decode them where it matters: the markup
// is ASCII, so any encoding that keeps ASCII as it is reads as Latin-1 here.
QString markupText(const QByteArray &data)
{
    if (QTextCodec *codec = QTextCodec::codecForUtfText(data, nullptr))
        return codec->toUnicode(data);
    if (data.size() >= 2 && data.at(0) == 0 && data.at(1) != 0)
        return QTextCodec::codecForName("UTF-16BE")->toUnicode(data);
    if (data.size() >= 2 && data.at(0) != 0 && data.at(1) == 0)
        return QTextCodec::codecForName("UTF-16LE")->toUnicode(data);
    static const QRegularExpression declaration(
        QStringLiteral("^\\s*<\\?xml[^>]*encoding\\s*=\\s*[\"']([A-Za-z0-9._:-]+)[\"']"));
    const QRegularExpressionMatch match = declaration.match(QString::fromLatin1(data.left(256)));
    if (match.hasMatch()) {
        if (QTextCodec *codec = QTextCodec::codecForName(match.captured(1).toLatin1()))
            return codec->toUnicode(data);
    }
    return QString::fromLatin1(data);
}

Error errorAtOffset(const QString &text, int offset, const QString &reason)
{
    const int lineStart = text.lastIndexOf(QLatin1Char('\n'), offset - 1) + 1;
    return Error{reason, int(text.leftRef(offset).count(QLatin1Char('\n'))) + 1, offset - lineStart + 1};
}

// Counts, in one pass over the text, the attributes of every tag and those that attribute-list
// declarations add, before any parser that compares them pairwise sees the document. Every
// attribute in a tag needs an "=" outside its quotes, and every declared one a default ("#..."
// or a literal), so the counts can only overstate. Markup inside comments, processing
// instructions and CDATA sections is passed over; a literal that holds markup is counted as
// markup, which again can only overstate.
Error checkAttributes(const QString &text)
{
    const QChar *chars = text.constData();
    const int size = text.size();
    int declared = 0;
    int at = 0;
    const auto skipTo = [&text](int from, const QLatin1String &end) {
        const int found = text.indexOf(end, from);
        return found < 0 ? text.size() : found + end.size();
    };
    while ((at = text.indexOf(QLatin1Char('<'), at)) >= 0) {
        const QStringRef rest = text.midRef(at);
        if (rest.startsWith(QLatin1String("<!--"))) {
            at = skipTo(at + 4, QLatin1String("-->"));
            continue;
        }
        if (rest.startsWith(QLatin1String("<![CDATA["))) {
            at = skipTo(at + 9, QLatin1String("]]>"));
            continue;
        }
        if (rest.startsWith(QLatin1String("<?"))) {
            at = skipTo(at + 2, QLatin1String("?>"));
            continue;
        }
        const bool attributeList = rest.startsWith(QLatin1String("<!ATTLIST"));
        if (!attributeList && rest.startsWith(QLatin1String("<!"))) {
            // A document type declaration: the declarations of its internal subset follow.
            at += 2;
            continue;
        }
        int count = 0;
        QChar quote;
        int end = at + 1;
        for (; end < size; ++end) {
            const QChar c = chars[end];
            if (!quote.isNull()) {
                if (c == quote)
                    quote = QChar();
            } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
                quote = c;
                if (attributeList)
                    ++count;
            } else if (c == QLatin1Char('>') || c == QLatin1Char('<')) {
                break;
            } else if (c == (attributeList ? QLatin1Char('#') : QLatin1Char('='))) {
                ++count;
            }
        }
        if (attributeList) {
            declared += count;
            if (declared > BoundedXml::MaxAttributes) {
                return errorAtOffset(text, at, QStringLiteral("the document type declares more than %1 attributes")
                                                   .arg(BoundedXml::MaxAttributes));
            }
        } else if (count > BoundedXml::MaxAttributes) {
            return errorAtOffset(text, at, QStringLiteral("an element has more than %1 attributes")
                                               .arg(BoundedXml::MaxAttributes));
        }
        at = end < size && chars[end] == QLatin1Char('>') ? end + 1 : end;
    }
    return Error();
}

// Why the document must not reach the DOM parser; an empty reason when it may. The stream
// reader keeps its own stack, so it walks any nesting safely. A document it refuses is
// refused as a whole: past its first error nothing is known about the nesting.
Error checkDocument(const QByteArray &data)
{
    Error attributes = checkAttributes(markupText(data));
    if (!attributes.reason.isEmpty())
        return attributes;

    QXmlStreamReader reader(data);
    // The DOM is built without namespace processing, so undeclared prefixes are no error.
    reader.setNamespaceProcessing(false);
    int depth = 0;
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement:
            if (++depth > BoundedXml::MaxDepth)
                return errorAt(reader, QStringLiteral("elements are nested deeper than %1 levels").arg(BoundedXml::MaxDepth));
            break;
        case QXmlStreamReader::EndElement:
            --depth;
            break;
        case QXmlStreamReader::DTD:
            if (groupDepth(reader.text()) > BoundedXml::MaxDepth) {
                return Error{QStringLiteral("the document type declaration is nested deeper than %1 levels")
                                 .arg(BoundedXml::MaxDepth),
                             0, 0};
            }
            break;
        default:
            break;
        }
    }
    if (reader.hasError())
        return errorAt(reader, QStringLiteral("not well-formed XML: %1").arg(reader.errorString()));
    return Error();
}

} // namespace

namespace BoundedXml {

bool setContent(QDomDocument *document, QIODevice *device, bool namespaceProcessing, Error *error)
{
    document->clear();
    Error found;
    // One byte more than allowed tells a document at the limit from a larger one.
    const QByteArray data = device->read(MaxSize + 1);
    if (data.size() > MaxSize) {
        found.reason = QStringLiteral("the document is larger than %1 bytes").arg(MaxSize);
    } else {
        found = checkDocument(data);
        if (found.reason.isEmpty()
            && !document->setContent(data, namespaceProcessing, &found.reason, &found.line, &found.column)) {
            // The parser may leave the part it read before the error.
            document->clear();
            found.reason = QStringLiteral("not well-formed XML: %1").arg(found.reason);
        }
    }
    if (found.reason.isEmpty())
        return true;
    if (error)
        *error = found;
    return false;
}

bool setContent(QDomDocument *document, QIODevice *device, QString *errorMessage)
{
    Error error;
    if (setContent(document, device, false, &error))
        return true;
    if (errorMessage) {
        // "not well-formed XML at line 3, column 7: ..." reads better with the place in the middle.
        QString reason = error.reason;
        QString place;
        if (error.line > 0)
            place = QStringLiteral(" at line %1, column %2").arg(error.line).arg(error.column);
        const int colon = reason.indexOf(QLatin1String(": "));
        if (reason.startsWith(QLatin1String("not well-formed XML")) && colon > 0)
            *errorMessage = reason.left(colon) + place + reason.mid(colon);
        else
            *errorMessage = reason + place;
    }
    return false;
}

} // namespace BoundedXml
