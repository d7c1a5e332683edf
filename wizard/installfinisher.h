// The clean-up and the records of a finished installation run that do not concern the
// page's view: the downloaded files, the stored usage-statistics choice and when the wizard
// ends by itself.
#pragma once

#include "download/downloadtarget.h"

#include <QList>

class InstallFinisher
{
public:
    // Deletes the downloaded packages, transforms and sum files with the transfer's state
    // files beside them, from the folders that were walked when they were queued; a file
    // that cannot be deleted stays.
    static void removeDownloadedFiles(const QList<QtDownloader::DownloadTarget> &files);

    // Stores the usage-statistics choice as the machine's "Participate" value; a failed
    // write is ignored.
    static void storeParticipation(bool participate);

    // Whether the wizard ends by itself once the run is over (quiet levels without the
    // end dialog), and whether Finish's work runs first (UI level none).
    static bool finishesByItself(int uiLevel);
    static bool validatesByItself(int uiLevel);
};
