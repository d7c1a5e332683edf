// Small HTTP text helpers of TestHttpServer.
#pragma once

#include <QByteArray>
#include <QDateTime>

namespace TestHttpFormat {

// "Sun, 06 Nov 1994 08:49:37 GMT"
QByteArray httpDate(const QDateTime &time);
// Parses that form; invalid when it is not one.
QDateTime parseHttpDate(const QByteArray &text);
QByteArray reasonPhrase(int status);
// A gzip member (RFC 1952) holding data.
QByteArray gzip(const QByteArray &data);
// The decimal number text holds, or -1 when it is not a plain non-negative number.
qint64 parseDecimal(const QByteArray &text);

} // namespace TestHttpFormat
