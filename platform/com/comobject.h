// Reference counting for the stand-in's own COM objects: the object deletes itself
// when its last reference is released. It starts with one reference, the creator's.
// The concrete class answers QueryInterface for the interfaces it implements.
#pragma once

#include "platform/wincom.h"

#include <atomic>

namespace Platform {

// The start of every call that hands out an interface: a missing out pointer is refused,
// and the caller's pointer is cleared so that a failure never leaves it dangling.
template <typename T>
HRESULT clearOut(T **out)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    return S_OK;
}

template <typename... Interfaces>
class ComObject : public Interfaces...
{
public:
    ComObject() = default;
    ComObject(const ComObject &) = delete;
    ComObject &operator=(const ComObject &) = delete;

    ULONG AddRef() override { return ++m_references; }

    ULONG Release() override
    {
        const ULONG left = --m_references;
        if (left == 0)
            delete this;
        return left;
    }

protected:
    virtual ~ComObject() = default;

    // Hands out the interface with a reference of its own.
    template <typename Interface>
    HRESULT handOut(Interface *interface, void **object)
    {
        interface->AddRef();
        *object = interface;
        return S_OK;
    }

private:
    std::atomic<ULONG> m_references{1};
};

} // namespace Platform
