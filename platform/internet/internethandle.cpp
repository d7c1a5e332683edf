/*
 * Stores number and text options on each handle and resolves a lookup by walking from the handle
 * up through its parents. Numbers that no handle sets fall back to a process-wide default table.
 * Each handle's maps are guarded by that handle's own mutex, and the default table has a separate
 * one.
 */
#include "platform/internet/internethandle.h"

#include "platform/wininet.h"

#include <QMutexLocker>

namespace Platform {

namespace {

// The process-wide fallback for number(). It is built on first use by defaults() and shared by all
// threads under its own mutex.
struct Defaults
{
    QMutex mutex;
    // The system's own defaults.
    std::map<DWORD, DWORD> numbers{{INTERNET_OPTION_CONNECT_TIMEOUT, 60000},
                                   {INTERNET_OPTION_SEND_TIMEOUT, 30000},
                                   {INTERNET_OPTION_RECEIVE_TIMEOUT, 30000}};
};

Defaults &defaults()
{
    static Defaults instance;
    return instance;
}

} // namespace

InternetHandle::InternetHandle(Kind kind, std::shared_ptr<InternetHandle> parent)
    : m_kind(kind)
    , m_parent(std::move(parent))
{
}

InternetHandle::~InternetHandle() = default;

void InternetHandle::setNumber(DWORD option, DWORD value)
{
    QMutexLocker locker(&m_mutex);
    m_numbers[option] = value;
}

DWORD InternetHandle::number(DWORD option) const
{
    // The nearest set value wins. A request that sets no receive time-out takes its connection's
    // value, then its session's, then the default of 30000.
    for (const InternetHandle *handle = this; handle; handle = handle->m_parent.get()) {
        DWORD value = 0;
        if (handle->ownNumber(option, &value))
            return value;
    }
    return defaultNumber(option);
}

void InternetHandle::setText(DWORD option, const QString &value)
{
    QMutexLocker locker(&m_mutex);
    m_texts[option] = value;
}

QString InternetHandle::text(DWORD option) const
{
    for (const InternetHandle *handle = this; handle; handle = handle->m_parent.get()) {
        QString value;
        if (handle->ownText(option, &value))
            return value;
    }
    // Texts have no process default, so an unset user name reads as empty.
    return QString();
}

void InternetHandle::setDefaultNumber(DWORD option, DWORD value)
{
    QMutexLocker locker(&defaults().mutex);
    defaults().numbers[option] = value;
}

DWORD InternetHandle::defaultNumber(DWORD option)
{
    QMutexLocker locker(&defaults().mutex);
    const auto found = defaults().numbers.find(option);
    // An option with no entry here yields 0.
    return found == defaults().numbers.end() ? 0 : found->second;
}

bool InternetHandle::ownNumber(DWORD option, DWORD *value) const
{
    // Only this handle's lock is held, so the walk in number() or text() never holds two handle
    // locks at once.
    QMutexLocker locker(&m_mutex);
    const auto found = m_numbers.find(option);
    if (found == m_numbers.end())
        return false;
    *value = found->second;
    return true;
}

bool InternetHandle::ownText(DWORD option, QString *value) const
{
    QMutexLocker locker(&m_mutex);
    const auto found = m_texts.find(option);
    if (found == m_texts.end())
        return false;
    *value = found->second;
    return true;
}

} // namespace Platform
