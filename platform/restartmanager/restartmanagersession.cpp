/*
 * Owns one Restart Manager session. start() ends any open session and opens a new one, keeping its
 * key. end() ends the session at most once, and the destructor calls it. A move hands the session
 * to the new object and leaves the old one closed. release() gives up ownership and returns the
 * handle without ending the session.
 */
#include "platform/restartmanagersession.h"

#include "platform/restartmanager.h"

#include <utility>

namespace Platform {

RestartManagerSession::~RestartManagerSession()
{
    end();
}

RestartManagerSession::RestartManagerSession(RestartManagerSession &&other) noexcept
    : m_handle(other.m_handle)
    , m_key(std::move(other.m_key))
    , m_open(std::exchange(other.m_open, false))
{
}

RestartManagerSession &RestartManagerSession::operator=(RestartManagerSession &&other) noexcept
{
    if (this != &other) {
        // The session held here is ended before the other's is taken over, so none is left open
        // and unowned.
        end();
        m_handle = other.m_handle;
        m_key = std::move(other.m_key);
        m_open = std::exchange(other.m_open, false);
    }
    return *this;
}

DWORD RestartManagerSession::start()
{
    end();
    WCHAR key[CCH_RM_SESSION_KEY + 1] = {};
    const DWORD result = RmStartSession(&m_handle, 0, key);
    if (result == ERROR_SUCCESS) {
        m_key = toQString(key);
        m_open = true;
    }
    return result;
}

DWORD RestartManagerSession::end()
{
    if (!m_open)
        return ERROR_SUCCESS;
    // m_open is cleared before RmEndSession, so a failed end is not tried again by the destructor.
    m_open = false;
    m_key.clear();
    return RmEndSession(m_handle);
}

DWORD RestartManagerSession::release()
{
    // The session stays open in the table, and whoever takes the handle has to end it.
    m_open = false;
    m_key.clear();
    return m_handle;
}

} // namespace Platform
