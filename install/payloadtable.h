// Reads the payload's table: the header at the payload offset, then every entry's record,
// stepping over each entry's data. Counts and sizes are bounded by the file and by the
// format's limits, so a damaged table ends quickly with an error and no large allocation.
#pragma once

#include "install/payloadfileentry.h"

#include <QList>
#include <QString>

class QIODevice;

class PayloadTable
{
public:
    // Reads the table whose header lies at payloadOffset, appending each entry to table as
    // it is read; on failure the entries read so far stay and errorString() says why.
    bool read(QIODevice &file, qint64 payloadOffset, QList<PayloadFileEntry> &table);

    QString errorString() const { return m_errorString; }

private:
    bool fail(const QString &reason);

    QString m_errorString;
};
