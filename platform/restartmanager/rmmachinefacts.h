// machine.json "restartManager": what Restart Manager knows of the simulated applications
// beyond the process table, and the calls scripted to fail.
//
//     "restartManager": {
//       "applications": [{"pid": 9004200, "appName": "Lesson Viewer", "appType": 1,
//                         "restartable": true, "files": ["C:\\...\\viewer.dll"],
//                         "service": "ShortName"}],
//       "faults": {"start": 353, "register": 29, "getList": 1223, "shutdown": 351,
//                  "restart": 352, "end": 121}
//     }
#pragma once

#include "platform/windefs.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace Platform {

struct RmApplicationRow
{
    DWORD processId = 0;
    QString appName;      // empty: the process's file name
    int appType = -1;     // an RM_APP_TYPE; -1: RmService with a service, else RmMainWindow
    bool restartable = true;
    QStringList files;    // Windows paths the application has open
    QString service;      // the short name of the service it runs, if any
};

class RmMachineFacts
{
public:
    // Rows without a "pid" are passed over with a warning.
    static QList<RmApplicationRow> applications();
    // The code the call ("start", "register", "getList", "shutdown", "restart" or "end") is
    // scripted to fail with; ERROR_SUCCESS when it is not.
    static DWORD fault(const char *call);
};

} // namespace Platform
