/*
 * Keeps each open session in one process-wide map from handle to RmSession, guarded by one mutex
 * that every call holds for its whole body. start() hands out the first free handle from
 * nextHandle on; get() copies a session out, addResources() and recordHandled() change it in
 * place, and end() drops it.
 */
#include "platform/restartmanager/rmsessiontable.h"

#include <QMap>
#include <QMutex>
#include <QMutexLocker>
#include <QUuid>

namespace Platform {

namespace {

struct Sessions
{
    QMutex lock;
    QMap<DWORD, RmSession> open;
    DWORD nextHandle = 0;
};

Sessions &sessions()
{
    static Sessions table;
    return table;
}

} // namespace

DWORD RmSessionTable::start(DWORD *handle, QString *key)
{
    Sessions &table = sessions();
    QMutexLocker locker(&table.lock);
    if (DWORD(table.open.size()) >= RM_MAX_SESSIONS)
        return ERROR_MAX_SESSIONS_REACHED;
    // The size check above leaves a free handle, so this ends; nextHandle wraps to 0 past the
    // largest DWORD.
    while (table.open.contains(table.nextHandle))
        ++table.nextHandle;
    RmSession session;
    // The key is 32 hex digits, without braces or dashes.
    session.key = QUuid::createUuid().toString(QUuid::Id128);
    *handle = table.nextHandle++;
    *key = session.key;
    table.open.insert(*handle, session);
    return ERROR_SUCCESS;
}

bool RmSessionTable::get(DWORD handle, RmSession *session)
{
    Sessions &table = sessions();
    QMutexLocker locker(&table.lock);
    const auto found = table.open.constFind(handle);
    if (found == table.open.cend())
        return false;
    *session = found.value();
    return true;
}

bool RmSessionTable::addResources(DWORD handle, const RmResources &resources)
{
    Sessions &table = sessions();
    QMutexLocker locker(&table.lock);
    const auto found = table.open.find(handle);
    if (found == table.open.end())
        return false;
    // Nothing is deduplicated: a file registered twice is listed twice.
    found->resources.files += resources.files;
    found->resources.processes += resources.processes;
    found->resources.services += resources.services;
    return true;
}

bool RmSessionTable::recordHandled(DWORD handle, const QList<RmApplication> &applications, bool shutDown)
{
    Sessions &table = sessions();
    QMutexLocker locker(&table.lock);
    const auto found = table.open.find(handle);
    if (found == table.open.end())
        return false;
    for (const RmApplication &application : applications) {
        bool known = false;
        for (RmApplication &handled : found->handled) {
            // Matched by id and creation time, so a process's later status replaces its earlier
            // one, while a reused pid gets a row of its own.
            if (handled.key == application.key) {
                handled = application;
                known = true;
                break;
            }
        }
        if (!known)
            found->handled.append(application);
    }
    // Once set, shutDown stays true for the life of the session.
    found->shutDown = found->shutDown || shutDown;
    return true;
}

bool RmSessionTable::end(DWORD handle)
{
    Sessions &table = sessions();
    QMutexLocker locker(&table.lock);
    return table.open.remove(handle) > 0;
}

} // namespace Platform
