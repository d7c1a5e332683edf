// Removal of the extracted payload at the end of a run: each entry's file, its ".st"
// download state and the part file an extraction killed while writing it left, the entries'
// folders once empty, and the payload folder itself once empty. The folders are walked
// without following links and acted on through their held descriptors: a link met on the
// way is left as it is and named in a warning. Never changes the current directory.
#pragma once

#include "install/payloadfileentry.h"

#include <QList>
#include <QString>
#include <QStringList>

struct PayloadCleanupFlags
{
    bool resume = false;      // the run continues an installation after a restart
    bool outdirGiven = false; // the payload folder was named on the command line
};

// entryNames are the payload table's names, relative to payloadFolder. A name that is
// absolute, starts with a drive or has a ".." part is passed over. The payload folder's
// parents are removed when they become empty only up to, not including, tempFolder, and
// only for a default or resumed payload folder inside it; any other folder loses only its
// entries, its emptied subfolders and itself when empty.
void removeExtractedPayload(const QStringList &entryNames, const QString &payloadFolder, const QString &tempFolder,
                            PayloadCleanupFlags flags);

// Where a run's payload goes.
struct PayloadRun
{
    QList<PayloadFileEntry> entries; // the payload table
    QString payloadFolder;           // the folder the run was given
    QString extractionFolder;        // where the packages went; empty before any extraction
    bool layoutMode = false;         // the payload folder is the administrator's layout
};

// Removes the table's entries (extracted or downloaded) from the payload folder, then the
// folders that became empty. A layout keeps its packages. When the packages went to a
// fallback folder because the given one could not be written, only the fallback is
// cleaned: it is the installer's own under the temporary folder and goes with its emptied
// parents, while the given folder is left as it is.
void removeRunPayload(const PayloadRun &run, const QString &tempFolder, PayloadCleanupFlags flags);
