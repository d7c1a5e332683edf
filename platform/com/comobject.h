// Reference counting for the stand-in's own COM objects: the object deletes itself
// when its last reference is released. It starts with one reference, the creator's.
// The concrete class answers QueryInterface for the interfaces it implements, through
// answerQuery.
#pragma once

#include "platform/wincom.h"

#include <atomic>
#include <functional>
#include <initializer_list>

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

// Hands out the interface `iid` of an object just made, then drops the creator's reference,
// so that an object whose interface is refused goes at once.
template <typename Object>
HRESULT queryNew(Object *object, REFIID iid, void **out)
{
    const HRESULT result = object->QueryInterface(iid, out);
    object->Release();
    return result;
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

    // One interface QueryInterface hands out: its id and this object as that interface.
    // refusal, when set, is asked first; a failure it returns is the answer instead.
    struct InterfaceOffer
    {
        const IID &iid;
        IUnknown *interface;
        std::function<HRESULT()> refusal = {};
    };

    // The whole of a QueryInterface: a missing out pointer is refused and the caller's
    // pointer cleared; IID_IUnknown gets the first offer, any other id its own offer, an id
    // not offered E_NOINTERFACE. Every interface offered derives from IUnknown alone, so
    // its IUnknown is the interface itself.
    HRESULT answerQuery(REFIID iid, void **object, std::initializer_list<InterfaceOffer> offers)
    {
        if (const HRESULT refused = clearOut(object))
            return refused;
        for (const InterfaceOffer &offer : offers) {
            const bool asked = IsEqualGUID(iid, offer.iid)
                               || (&offer == offers.begin() && IsEqualGUID(iid, IID_IUnknown));
            if (!asked)
                continue;
            if (offer.refusal) {
                if (const HRESULT refused = offer.refusal())
                    return refused;
            }
            return handOut(offer.interface, object);
        }
        return E_NOINTERFACE;
    }

private:
    std::atomic<ULONG> m_references{1};
};

} // namespace Platform
