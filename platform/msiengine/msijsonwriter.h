// Writes JSON text item by item into one byte array, exactly as QJsonDocument writes the
// same document (indented, or compact), without building the document first: a product
// record of many thousand paths costs its text, not a tree of objects besides.
//
// Members stay in the order they are written: for QJsonDocument's bytes, write them in the
// order QJsonObject keeps them (by name).
#pragma once

#include <QByteArray>
#include <QString>

class QIODevice;

#include <vector>

namespace Platform {

class MsiJsonWriter
{
public:
    enum class Format { Indented, Compact };

    explicit MsiJsonWriter(QByteArray *out, Format format = Format::Indented);
    // Writes through to `device` a piece at a time, so that the text is never held whole.
    explicit MsiJsonWriter(QIODevice *device, Format format = Format::Indented);

    // Writes what is still held to the device; false when the device refused a write.
    bool finish();

    void beginObject();
    void endObject();
    void beginArray();
    void endArray();
    // The name of the next member of the open object: plain ASCII, nothing to escape.
    void name(const char *name);
    void value(const QString &text);
    void value(qint64 number);
    void value(int number) { value(qint64(number)); }
    void value(bool flag);

    // `text` as a JSON string, quotes included, escaped as QJsonDocument escapes it.
    static void appendString(QByteArray *out, const QString &text);

private:
    // The separator and indentation of the open container's next member or element.
    void nextItem();
    // Before a value: the separator and indentation its place needs (none after a name).
    void beginValue();
    void end(char close);
    void indent(int depth);
    // Hands a full piece to the device.
    void pass();

    struct Level
    {
        bool object;
        bool empty = true;
    };

    QByteArray m_piece;
    QIODevice *m_device = nullptr;
    bool m_failed = false;
    QByteArray *m_out;
    bool m_compact;
    bool m_afterName = false;
    std::vector<Level> m_levels;
};

} // namespace Platform
