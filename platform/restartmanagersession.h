// Owns one Restart Manager session and ends it when it goes away, unless it was handed
// over with release().
#pragma once

#include "platform/windefs.h"

#include <QString>

namespace Platform {

class RestartManagerSession
{
public:
    RestartManagerSession() = default;
    ~RestartManagerSession();
    RestartManagerSession(RestartManagerSession &&other) noexcept;
    RestartManagerSession &operator=(RestartManagerSession &&other) noexcept;
    RestartManagerSession(const RestartManagerSession &) = delete;
    RestartManagerSession &operator=(const RestartManagerSession &) = delete;

    // RmStartSession's result; a session held before is ended first.
    DWORD start();
    bool isOpen() const { return m_open; }
    DWORD handle() const { return m_handle; }
    QString key() const { return m_key; }

    // RmEndSession's result. The session is no longer held afterwards, even when the end
    // failed: its handle stays valid for the caller to try again.
    DWORD end();
    // Gives up ownership and returns the handle; the caller ends the session.
    DWORD release();

private:
    DWORD m_handle = 0;
    QString m_key;
    bool m_open = false;
};

} // namespace Platform
