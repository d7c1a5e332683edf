// Windows Update Agent stand-in: the update installer object, whose IsBusy tells whether
// Windows Update is installing updates now. The machine fact "windowsUpdateBusy" answers it,
// read at the time of each call.
#pragma once

#include "platform/wincom.h"

class IUpdateInstaller : public IUnknown
{
public:
    // VARIANT_TRUE while Windows Update installs or removes updates.
    virtual HRESULT get_IsBusy(VARIANT_BOOL *retval) = 0;

protected:
    ~IUpdateInstaller() = default;
};

// The update installer, an in-process server (CLSCTX_INPROC_SERVER).
inline constexpr CLSID CLSID_UpdateInstaller = {0xD2E0FE7F, 0xD23E, 0x48E1,
                                                {0x93, 0xC0, 0x6F, 0xA8, 0xCC, 0x34, 0x64, 0x74}};
inline constexpr IID IID_IUpdateInstaller = {0x7B929C68, 0xCCDC, 0x4226,
                                             {0x96, 0xB1, 0x87, 0x24, 0x60, 0x0B, 0x54, 0xC2}};

namespace Platform {
// The class factory behind CoCreateInstance(CLSID_UpdateInstaller, ...).
HRESULT createUpdateInstaller(REFIID iid, void **object);
} // namespace Platform
