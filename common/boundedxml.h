// Reads XML documents that come from outside the program (an administrator's admin file, a
// downloaded version file) into a DOM only when they stay within fixed limits. The DOM
// parser recurses once per nesting level of elements and of DTD content models, so a deeply
// nested document of a few kilobytes would otherwise overflow the stack; nothing bounds its
// size either.
#pragma once

#include <QtGlobal>

class QDomDocument;
class QIODevice;
class QString;

namespace BoundedXml {

// The documents read this way are three or four levels deep and a few kilobytes long; the
// limits leave ample room and keep the parser's recursion far from any stack size.
constexpr int MaxDepth = 64;
constexpr qint64 MaxSize = 4 * 1024 * 1024;

// Reads device to its end and, when the document is well-formed XML of at most MaxSize bytes
// nested no deeper than MaxDepth, parses it into document as QDomDocument::setContent does
// without namespace processing. Otherwise, and when the DOM parser fails, document is left
// empty, false is returned and errorMessage (when given) says why.
bool setContent(QDomDocument *document, QIODevice *device, QString *errorMessage = nullptr);

} // namespace BoundedXml
