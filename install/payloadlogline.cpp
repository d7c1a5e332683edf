#include "install/payloadlogline.h"

#include <QDebug>
#include <QMessageLogContext>

PayloadLogLine::PayloadLogLine()
{
    m_line.reserve(256);
}

const QString &PayloadLogLine::tableEntryText(const PayloadFileEntry &entry)
{
    m_line.resize(0);
    m_line.append(QLatin1String("File: "));
    appendQuoted(entry.name);
    m_line.append(QLatin1String(" Size: "));
    appendNumber(entry.size);
    m_line.append(QLatin1String(" / "));
    appendNumber(entry.storedSize);
    m_line.append(QLatin1String(" bytes"));
    return m_line;
}

const QString &PayloadLogLine::listedText(int index, const PayloadFileEntry &entry)
{
    m_line.resize(0);
    appendNumber(index);
    m_line.append(QLatin1String(" - "));
    appendQuoted(entry.name);
    m_line.append(QLatin1String(" : "));
    appendNumber(entry.size);
    m_line.append(QLatin1String(" bytes"));
    return m_line;
}

void PayloadLogLine::logTableEntry(const PayloadFileEntry &entry)
{
    tableEntryText(entry);
    emitLine();
}

void PayloadLogLine::logListed(int index, const PayloadFileEntry &entry)
{
    listedText(index, entry);
    emitLine();
}

void PayloadLogLine::emitLine() const
{
    // What a debug stream hands over when it ends, without the stream.
    qt_message_output(QtDebugMsg, QMessageLogContext(), m_line);
}

void PayloadLogLine::appendQuoted(const QString &text)
{
    // Printable ASCII but the quote and the backslash stands as it is; anything else is
    // escaped by the debug stream itself, so that both agree to the character.
    for (const QChar c : text) {
        const ushort unit = c.unicode();
        if (unit < 0x20 || unit > 0x7e || unit == '"' || unit == '\\') {
            QString escaped;
            QDebug(&escaped).nospace() << text;
            m_line.append(escaped);
            return;
        }
    }
    m_line.append(QLatin1Char('"'));
    m_line.append(text);
    m_line.append(QLatin1Char('"'));
}

void PayloadLogLine::appendNumber(qint64 number)
{
    char digits[24];
    int start = int(sizeof digits);
    // The magnitude as unsigned, so that the lowest number has one too.
    quint64 magnitude = number < 0 ? 0 - quint64(number) : quint64(number);
    do {
        digits[--start] = char('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (number < 0)
        digits[--start] = '-';
    m_line.append(QLatin1String(digits + start, int(sizeof digits) - start));
}
