/*
 * Gives System Restore begin and end calls that keep restore points in memory instead of taking
 * snapshots. Each call reads the settings afresh from the machine facts, which can slow begins or
 * make every call fail. Open points and the next sequence number are kept per machine folder in
 * one map under a mutex. An end must name a sequence that a begin of the same nesting kind handed
 * out and that is still open. Both begins and ends are written to the journal.
 */
#include "platform/srclient.h"

#include "platform/journal.h"
#include "platform/machinefacts.h"
#include "platform/machinefolder.h"

#include <QHash>
#include <QJsonObject>
#include <QMutex>
#include <QMutexLocker>
#include <QSet>
#include <QThread>

namespace {

// The machine's System Restore settings from machine.json.
struct RestoreSettings
{
    // Defaults apply for each key the facts lack: present, success, first sequence 1, no delay.
    bool present = true;
    DWORD status = ERROR_SUCCESS;
    INT64 firstSequence = 1;
    int delayMs = 0;
};

// Read on every call, so a change to the facts affects the next call.
RestoreSettings readSettings()
{
    const QJsonObject facts = Platform::MachineFacts::value(QStringLiteral("systemRestore")).toObject();
    RestoreSettings settings;
    settings.present = facts.value(QLatin1String("present")).toBool(true);
    settings.status = DWORD(facts.value(QLatin1String("status")).toDouble(ERROR_SUCCESS));
    settings.firstSequence = INT64(facts.value(QLatin1String("sequence")).toDouble(1));
    // A negative delay counts as none.
    settings.delayMs = qMax(0, facts.value(QLatin1String("delayMs")).toInt(0));
    return settings;
}

// Restore points begun and not yet ended, per machine folder (tests switch machines within
// one process), with the next sequence number each machine hands out.
struct OpenRestorePoints
{
    // Starts at 0 and is raised to the configured first sequence on the first begin; it only ever
    // moves forward.
    INT64 nextSequence = 0;
    // Outer and nested points are kept apart, so an END_SYSTEM_CHANGE cannot close a nested point,
    // nor the reverse.
    QSet<INT64> outer;
    QSet<INT64> nested;
};

// Guards openByMachine and every OpenRestorePoints in it.
QMutex stateLock;
QHash<QString, OpenRestorePoints> openByMachine;

// Only a NUL within the MAX_DESC_W characters makes the description valid; the text stops at that
// NUL.
QString descriptionOf(const RESTOREPOINTINFOW &info, bool *terminated)
{
    for (int length = 0; length < MAX_DESC_W; ++length) {
        if (info.szDescription[length] == 0) {
            *terminated = true;
            return QString::fromUtf16(info.szDescription, length);
        }
    }
    *terminated = false;
    return QString();
}

// Sets both the status and the last error to the code, and clears the sequence number.
BOOL fail(PSTATEMGRSTATUS status, DWORD code)
{
    status->nStatus = code;
    status->llSequenceNumber = 0;
    SetLastError(code);
    return FALSE;
}

void journal(const char *what, const RESTOREPOINTINFOW &info, INT64 sequence, const QString &description)
{
    Platform::Journal::append(QStringLiteral("System restore point %1: event=%2 type=%3 sequence=%4 description=\"%5\"")
                                  .arg(QLatin1String(what))
                                  .arg(info.dwEventType)
                                  .arg(info.dwRestorePtType)
                                  .arg(sequence)
                                  .arg(description));
}

} // namespace

// Checks run in a fixed order: arguments, description, event type, then the configured status. A
// failing description or event type leaves no trace in the state.
BOOL SRSetRestorePointW(PRESTOREPOINTINFOW restorePointInfo, PSTATEMGRSTATUS status)
{
    if (!restorePointInfo || !status) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    bool terminated = false;
    const QString description = descriptionOf(*restorePointInfo, &terminated);
    if (!terminated)
        return fail(status, ERROR_INVALID_PARAMETER);

    const DWORD eventType = restorePointInfo->dwEventType;
    const bool begins = eventType == BEGIN_SYSTEM_CHANGE || eventType == BEGIN_NESTED_SYSTEM_CHANGE;
    const bool ends = eventType == END_SYSTEM_CHANGE || eventType == END_NESTED_SYSTEM_CHANGE;
    if (!begins && !ends)
        return fail(status, ERROR_INVALID_PARAMETER);

    const RestoreSettings settings = readSettings();
    // Taking the snapshot is what makes a real begin slow.
    if (begins && settings.delayMs > 0)
        QThread::msleep(ulong(settings.delayMs));
    // A configured error fails both begins and ends.
    if (settings.status != ERROR_SUCCESS)
        return fail(status, settings.status);

    QMutexLocker locker(&stateLock);
    // operator[] creates an empty entry the first time a machine folder is seen.
    OpenRestorePoints &open = openByMachine[Platform::MachineFolder::root()];
    const bool nested = eventType == BEGIN_NESTED_SYSTEM_CHANGE || eventType == END_NESTED_SYSTEM_CHANGE;
    QSet<INT64> &points = nested ? open.nested : open.outer;

    if (begins) {
        // Example: with firstSequence 100, the first begin returns 100 and the next 101. Raising
        // firstSequence to 500 later jumps the next begin to 500.
        if (open.nextSequence < settings.firstSequence)
            open.nextSequence = settings.firstSequence;
        const INT64 sequence = open.nextSequence++;
        points.insert(sequence);
        journal("begun", *restorePointInfo, sequence, description);
        status->nStatus = ERROR_SUCCESS;
        status->llSequenceNumber = sequence;
        return TRUE;
    }

    const INT64 sequence = restorePointInfo->llSequenceNumber;
    // An unknown sequence, one already ended, or one begun with the other nesting kind all fail
    // here.
    if (!points.remove(sequence))
        return fail(status, ERROR_INVALID_DATA);
    journal("ended", *restorePointInfo, sequence, description);
    status->nStatus = ERROR_SUCCESS;
    status->llSequenceNumber = sequence;
    return TRUE;
}

namespace Platform {

// Reads the setting afresh on each call; it is true when the facts do not say.
bool isSystemRestorePresent()
{
    return readSettings().present;
}

} // namespace Platform
