// The two log lines of every payload entry, "File: \"name\" Size: 10 / 4 bytes" while the
// table is read and "0 - \"name\" : 10 bytes" in the listing, written exactly as the debug
// stream writes them (the name quoted and escaped, the numbers in decimal, one blank
// between items), but into one reused buffer: a payload of many thousand entries spends
// no stream object and no allocation per line.
#pragma once

#include "install/payloadfileentry.h"

#include <QString>

class PayloadLogLine
{
public:
    PayloadLogLine();

    // The line of an entry read from the table; logs it at debug level.
    void logTableEntry(const PayloadFileEntry &entry);
    // The listing's line of the entry at index; logs it at debug level.
    void logListed(int index, const PayloadFileEntry &entry);

    // The texts of those lines, for callers that write them elsewhere.
    const QString &tableEntryText(const PayloadFileEntry &entry);
    const QString &listedText(int index, const PayloadFileEntry &entry);

private:
    void appendQuoted(const QString &text);
    void appendNumber(qint64 number);
    void emitLine() const;

    QString m_line;
};
