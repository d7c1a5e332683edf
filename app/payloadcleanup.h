// Removal of the extracted payload at the end of a run: each entry's file and its ".st"
// download state, the entries' folders once empty, and the payload folder itself once
// empty. Works on absolute paths only and never changes the current directory.
#pragma once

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
