// Windows Update Agent stand-in: the update installer object, whose IsBusy tells whether
// Windows Update is installing updates now. The machine fact "windowsUpdateBusy" answers it,
// read at the time of each call.
//
// The update session and its searcher list the installed software updates: the titles in
// machine.json's "installedUpdates" (an array of texts). Searches understand the criteria
// "IsInstalled=1" or "IsInstalled=0", optionally joined by " AND " with "Type='Software'";
// other criteria give WU_E_INVALID_CRITERIA. machine.json's "wuaFaults" object makes a step
// fail: {"createSession"|"createSearcher"|"search": hresult}, each HRESULT a number or a
// "0x..." text.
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

constexpr HRESULT WU_E_INVALID_CRITERIA = static_cast<HRESULT>(0x80240032u);

class IUpdate : public IUnknown
{
public:
    // The caller frees the text with SysFreeString.
    virtual HRESULT get_Title(BSTR *retval) = 0;

protected:
    ~IUpdate() = default;
};

class IUpdateCollection : public IUnknown
{
public:
    virtual HRESULT get_Count(LONG *retval) = 0;
    // E_INVALIDARG for an index outside 0 .. Count - 1.
    virtual HRESULT get_Item(LONG index, IUpdate **retval) = 0;

protected:
    ~IUpdateCollection() = default;
};

class ISearchResult : public IUnknown
{
public:
    virtual HRESULT get_Updates(IUpdateCollection **retval) = 0;

protected:
    ~ISearchResult() = default;
};

class IUpdateSearcher : public IUnknown
{
public:
    // Whether the search asks the update service (here it never does: the list is local).
    virtual HRESULT put_Online(VARIANT_BOOL value) = 0;
    virtual HRESULT put_IncludePotentiallySupersededUpdates(VARIANT_BOOL value) = 0;
    virtual HRESULT Search(BSTR criteria, ISearchResult **retval) = 0;

protected:
    ~IUpdateSearcher() = default;
};

class IUpdateSession : public IUnknown
{
public:
    virtual HRESULT CreateUpdateSearcher(IUpdateSearcher **retval) = 0;

protected:
    ~IUpdateSession() = default;
};

// The update session, an in-process server (CLSCTX_INPROC_SERVER).
inline constexpr CLSID CLSID_UpdateSession = {0x4CB43D7F, 0x7EEE, 0x4906,
                                              {0x86, 0x98, 0x60, 0xDA, 0x1C, 0x38, 0xF2, 0xFE}};
// Interface ids of this stand-in.
inline constexpr IID IID_IUpdateSession = {0x5A0C4E21, 0x31D2, 0x4F1B,
                                           {0x9E, 0x47, 0x2B, 0x6A, 0x10, 0xC8, 0x7D, 0x01}};
inline constexpr IID IID_IUpdateSearcher = {0x5A0C4E21, 0x31D2, 0x4F1B,
                                            {0x9E, 0x47, 0x2B, 0x6A, 0x10, 0xC8, 0x7D, 0x02}};
inline constexpr IID IID_ISearchResult = {0x5A0C4E21, 0x31D2, 0x4F1B,
                                          {0x9E, 0x47, 0x2B, 0x6A, 0x10, 0xC8, 0x7D, 0x03}};
inline constexpr IID IID_IUpdateCollection = {0x5A0C4E21, 0x31D2, 0x4F1B,
                                              {0x9E, 0x47, 0x2B, 0x6A, 0x10, 0xC8, 0x7D, 0x04}};
inline constexpr IID IID_IUpdate = {0x5A0C4E21, 0x31D2, 0x4F1B,
                                    {0x9E, 0x47, 0x2B, 0x6A, 0x10, 0xC8, 0x7D, 0x05}};

namespace Platform {
// The class factory behind CoCreateInstance(CLSID_UpdateInstaller, ...).
HRESULT createUpdateInstaller(REFIID iid, void **object);
// The class factory behind CoCreateInstance(CLSID_UpdateSession, ...).
HRESULT createUpdateSession(REFIID iid, void **object);
} // namespace Platform
