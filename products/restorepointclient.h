// The System Restore client: loads the system's restore-point library and begins and ends
// restore points through it. Every failure is logged and answered with false, so that the
// installation goes on without a restore point.
#pragma once

#include "platform/srclient.h"
#include "platform/libraryguard.h"

#include <QString>

#include <deque>

class RestorePointClient
{
public:
    RestorePointClient();
    // Releases what initialize took.
    ~RestorePointClient();
    RestorePointClient(const RestorePointClient &) = delete;
    RestorePointClient &operator=(const RestorePointClient &) = delete;

    // Enters COM on the calling thread, sets the process's COM security so that System
    // Restore may call back, and loads the library. False when any step fails; the client
    // then makes no calls.
    bool initialize();
    // Unloads the library and leaves COM; call it on the thread that ran initialize.
    void release();
    bool isReady() const;

    bool beginSystemRestorePoint(const QString &description, DWORD restoreType);
    // Ends the restore point that beginSystemRestorePoint began. Without one nothing is sent.
    bool endSystemRestorePoint(const QString &description, DWORD restoreType);
    // One call of the library; descriptions of 64 characters or more are cut to 63.
    bool setRestorePoint(const QString &description, DWORD eventType, DWORD restoreType);

    // The sequence number of the restore point begun last; 0 until one is begun.
    INT64 sequence() const;

private:
    bool initializeComSecurity();

    Platform::LibraryGuard m_library;
    SRSetRestorePointWFunction m_setRestorePoint = nullptr;
    std::deque<INT64> m_nestedSequences;
    INT64 m_sequence = 0;
    // A begun outer restore point waits for its end.
    bool m_changeOpen = false;
    bool m_comInitialized = false;
    bool m_ready = false;
};
