// Owners for what the libraries built on GLib hand out: objects to unreference and errors to
// free. Include it only after those libraries' own headers and before any Qt header: Qt's
// "signals" keyword would break GIO's headers.
#pragma once

#include <glib-object.h>

#include <QString>

#include <memory>

namespace Platform {

struct GObjectUnref
{
    void operator()(gpointer object) const
    {
        if (object)
            g_object_unref(object);
    }
};
template <typename T>
using GObjectPtr = std::unique_ptr<T, GObjectUnref>;

// The GError a call may fill through out(), freed with the slot.
class GErrorSlot
{
public:
    GErrorSlot() = default;
    GErrorSlot(const GErrorSlot &) = delete;
    GErrorSlot &operator=(const GErrorSlot &) = delete;
    ~GErrorSlot()
    {
        if (m_error)
            g_error_free(m_error);
    }
    GError **out() { return &m_error; }
    const GError *get() const { return m_error; }
    QString message() const { return m_error ? QString::fromUtf8(m_error->message) : QString(); }

private:
    GError *m_error = nullptr;
};

} // namespace Platform
