// Reads XML documents that come from outside the program (an administrator's admin file, a
// downloaded version file) into a DOM only when they stay within fixed limits. The DOM
// parser recurses once per nesting level of elements and of DTD content models, so a deeply
// nested document of a few kilobytes would otherwise overflow the stack; nothing bounds its
// size either.
#pragma once

#include <QString>
#include <QtGlobal>

class QDomDocument;
class QIODevice;

namespace BoundedXml {

// The documents read this way are three or four levels deep and a few kilobytes long; the
// limits leave ample room and keep the parser's recursion far from any stack size.
constexpr int MaxDepth = 64;
constexpr qint64 MaxSize = 4 * 1024 * 1024;
// Both Qt parsers compare each attribute of an element with every other one, and with every
// attribute declared in the document type: an element of a few hundred thousand attributes
// would take minutes. The documents read here carry about ten per element.
constexpr int MaxAttributes = 64;

// Reads device to its end and, when the document is well-formed XML of at most MaxSize bytes
// nested no deeper than MaxDepth, with no more than MaxAttributes attributes on an element
// and declared in its document type, parses it into document as QDomDocument::setContent
// does without namespace processing. Otherwise, and when the DOM parser fails, document is
// left empty, false is returned and errorMessage (when given) says why.
bool setContent(QDomDocument *document, QIODevice *device, QString *errorMessage = nullptr);

// Why a document was refused: the reason, and where it was found (line and column from 1;
// 0 when the reason concerns the document as a whole).
struct Error
{
    QString reason;
    int line = 0;
    int column = 0;
};

// The same, with namespace processing as asked, and the reason apart from its position.
bool setContent(QDomDocument *document, QIODevice *device, bool namespaceProcessing, Error *error);

} // namespace BoundedXml
