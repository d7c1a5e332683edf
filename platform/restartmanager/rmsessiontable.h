// The Restart Manager sessions this program holds, by handle. Calls on one session may come
// from any thread; the table hands out copies and takes changes back under its lock.
#pragma once

#include "platform/restartmanager/rmapplication.h"

namespace Platform {

struct RmSession
{
    QString key;
    RmResources resources;
    // Applications this session closed or tried to close, with their status since.
    QList<RmApplication> handled;
    bool shutDown = false;
};

class RmSessionTable
{
public:
    // ERROR_MAX_SESSIONS_REACHED when RM_MAX_SESSIONS sessions are open.
    static DWORD start(DWORD *handle, QString *key);
    // False for a handle that names no open session.
    static bool get(DWORD handle, RmSession *session);
    static bool addResources(DWORD handle, const RmResources &resources);
    // Takes over the applications' statuses (by process key) and whether the session has
    // been through a shutdown.
    static bool recordHandled(DWORD handle, const QList<RmApplication> &applications, bool shutDown);
    static bool end(DWORD handle);
};

} // namespace Platform
