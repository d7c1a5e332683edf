/*
 * Defines the payload marker and virtual-size key that the header declares.
 */
#include "install/payloadformat.h"

namespace PayloadFormat {

const QByteArray s_payloadMarker = QByteArrayLiteral("ZELTOKey");
const QString s_virtualSizeKey = QStringLiteral("42_ZELTO_Virtual_Size");

} // namespace PayloadFormat
