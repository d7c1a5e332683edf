// An optional decoder of a content coding, offered the body of an in-memory download.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

namespace QtDownloader {

class ContentDecoder
{
public:
    virtual ~ContentDecoder();
    // The content-coding names handled, used for the "Accept-Encoding" request header.
    virtual QStringList Encodings() const = 0;
    virtual bool Decode(const QString &encoding, const QByteArray &input, QByteArray &output) = 0;
    virtual bool Accepts(const QByteArray &encoding) const = 0;
};

using ContentDecoderPtr = std::shared_ptr<ContentDecoder>;
using ContentDecoderList = QList<ContentDecoderPtr>;

} // namespace QtDownloader
