// One handle of the internet client stand-in: a session, a connection below a session,
// or a request below a connection. Options set on a handle apply to it and to every
// handle below it, unless one below sets its own.
#pragma once

#include "platform/windefs.h"

#include <QMutex>
#include <QString>

#include <map>
#include <memory>

namespace Platform {

class InternetHandle
{
public:
    enum class Kind { Session, Connection, Request };

    virtual ~InternetHandle();
    InternetHandle(const InternetHandle &) = delete;
    InternetHandle &operator=(const InternetHandle &) = delete;

    Kind kind() const { return m_kind; }
    const std::shared_ptr<InternetHandle> &parent() const { return m_parent; }

    void setNumber(DWORD option, DWORD value);
    // The value set on this handle or the nearest one above it, else the process default.
    DWORD number(DWORD option) const;
    void setText(DWORD option, const QString &value);
    // The value set on this handle or the nearest one above it; empty when none is.
    QString text(DWORD option) const;

    // The process defaults that apply where no handle sets a value (time-outs).
    static void setDefaultNumber(DWORD option, DWORD value);
    static DWORD defaultNumber(DWORD option);

    // Called once when the handle, or one above it, is closed. A call blocked on the
    // handle in another thread must end.
    virtual void close() {}

protected:
    InternetHandle(Kind kind, std::shared_ptr<InternetHandle> parent);

private:
    bool ownNumber(DWORD option, DWORD *value) const;
    bool ownText(DWORD option, QString *value) const;

    const Kind m_kind;
    const std::shared_ptr<InternetHandle> m_parent;
    mutable QMutex m_mutex;
    std::map<DWORD, DWORD> m_numbers;
    std::map<DWORD, QString> m_texts;
};

} // namespace Platform
