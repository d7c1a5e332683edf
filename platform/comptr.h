// A COM interface pointer that owns one reference: released when the holder is reset,
// reassigned or destroyed, so that no early return leaks an object.
#pragma once

#include "platform/wincom.h"

#include <cstddef>
#include <utility>

namespace Platform {

template <typename T>
class ComPtr
{
public:
    ComPtr() = default;
    ComPtr(std::nullptr_t) {}
    // Takes a reference of its own; the caller keeps the one it has.
    explicit ComPtr(T *object)
        : m_object(object)
    {
        if (m_object)
            m_object->AddRef();
    }
    ComPtr(const ComPtr &other)
        : ComPtr(other.m_object)
    {
    }
    ComPtr(ComPtr &&other) noexcept
        : m_object(std::exchange(other.m_object, nullptr))
    {
    }
    ~ComPtr() { reset(); }

    ComPtr &operator=(ComPtr other) noexcept
    {
        std::swap(m_object, other.m_object);
        return *this;
    }

    T *get() const { return m_object; }
    T *operator->() const { return m_object; }
    explicit operator bool() const { return m_object != nullptr; }

    void reset()
    {
        if (T *object = std::exchange(m_object, nullptr))
            object->Release();
    }

    // Adopts a reference the caller owns (from a call that handed one out).
    void attach(T *object)
    {
        reset();
        m_object = object;
    }

    // Gives up the reference without releasing it.
    T *detach() { return std::exchange(m_object, nullptr); }

    // For out parameters: releases the current object and lets the call store a new one.
    T **put()
    {
        reset();
        return &m_object;
    }
    void **putVoid() { return reinterpret_cast<void **>(put()); }

private:
    T *m_object = nullptr;
};

} // namespace Platform
