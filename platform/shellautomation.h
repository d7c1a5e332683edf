// Shell automation stand-in: the shell windows collection that Explorer registers, the
// desktop window's browser and folder view, and the shell's automation object whose
// ShellExecute starts a program as the logged-on user (not elevated).
//
// ShellExecute writes a journal line for every program it is asked to start. A program it
// can run here (an executable file on this machine: a script with a shebang or an ELF
// file, with the execute bit) is started detached; anything else is only recorded.
//
// machine.json's "shellFaults" object makes steps fail: {"createInstance", "findWindow",
// "queryService", "queryActiveShellView", "getItemObject", "queryFolderView",
// "getApplication", "queryShellDispatch", "shellExecute"}, each an HRESULT as a number or a
// "0x..." text. "findWindow" also takes 1 (S_FALSE: no desktop window, no object).
#pragma once

#include "platform/wincom.h"
#include "platform/winshell.h"

using REFGUID = const GUID &;
using LONG_PTR = std::intptr_t;

// FindWindowSW window classes and options.
constexpr int SWC_EXPLORER = 0x0;
constexpr int SWC_BROWSER = 0x1;
constexpr int SWC_3RDPARTY = 0x2;
constexpr int SWC_CALLBACK = 0x4;
constexpr int SWC_DESKTOP = 0x8;
constexpr int SWFO_NEEDDISPATCH = 0x1;
constexpr int SWFO_INCLUDEPENDING = 0x2;
constexpr int SWFO_COOKIEPASSED = 0x4;

// IShellView::GetItemObject items.
constexpr unsigned SVGIO_BACKGROUND = 0x0;
constexpr unsigned SVGIO_SELECTION = 0x1;
constexpr unsigned SVGIO_ALLVIEW = 0x2;


// An automation object; the stand-in's callers only pass it on and query it.
class IDispatch : public IUnknown
{
protected:
    ~IDispatch() = default;
};

class IServiceProvider : public IUnknown
{
public:
    virtual HRESULT QueryService(REFGUID service, REFIID iid, void **object) = 0;

protected:
    ~IServiceProvider() = default;
};

class IShellView : public IUnknown
{
public:
    virtual HRESULT GetItemObject(unsigned item, REFIID iid, void **object) = 0;

protected:
    ~IShellView() = default;
};

class IShellBrowser : public IUnknown
{
public:
    virtual HRESULT QueryActiveShellView(IShellView **view) = 0;

protected:
    ~IShellBrowser() = default;
};

class IShellWindows : public IDispatch
{
public:
    // Finds the window showing location (a VT_I4 CSIDL); S_FALSE and no object when none.
    virtual HRESULT FindWindowSW(VARIANT *location, VARIANT *locationRoot, int windowClass,
                                 LONG *window, int options, IDispatch **dispatch) = 0;

protected:
    ~IShellWindows() = default;
};

class IShellFolderViewDual : public IDispatch
{
public:
    virtual HRESULT get_Application(IDispatch **application) = 0;

protected:
    ~IShellFolderViewDual() = default;
};

class IShellDispatch2 : public IDispatch
{
public:
    // arguments, directory and operation are VT_BSTR (or VT_EMPTY), show a VT_I4 SW_ value.
    virtual HRESULT ShellExecute(BSTR file, VARIANT arguments, VARIANT directory,
                                 VARIANT operation, VARIANT show) = 0;

protected:
    ~IShellDispatch2() = default;
};

inline constexpr CLSID CLSID_ShellWindows = {0x9BA05972, 0xF6A8, 0x11CF,
                                             {0xA4, 0x42, 0x00, 0xA0, 0xC9, 0x0A, 0x8F, 0x39}};
inline constexpr GUID SID_STopLevelBrowser = {0x4C96BE40, 0x915C, 0x11CF,
                                              {0x99, 0xD3, 0x00, 0xAA, 0x00, 0x4A, 0xE8, 0x37}};
inline constexpr IID IID_IDispatch = {0x00020400, 0x0000, 0x0000,
                                      {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
inline constexpr IID IID_IServiceProvider = {0x6D5140C1, 0x7436, 0x11CE,
                                             {0x80, 0x34, 0x00, 0xAA, 0x00, 0x60, 0x09, 0xFA}};
inline constexpr IID IID_IShellWindows = {0x85CB6900, 0x4D95, 0x11CF,
                                          {0x96, 0x0C, 0x00, 0x80, 0xC7, 0xF4, 0xEE, 0x85}};
inline constexpr IID IID_IShellBrowser = {0x000214E2, 0x0000, 0x0000,
                                          {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
inline constexpr IID IID_IShellView = {0x000214E3, 0x0000, 0x0000,
                                       {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
inline constexpr IID IID_IShellFolderViewDual = {0xE7A1AF80, 0x4D96, 0x11CF,
                                                 {0x96, 0x0C, 0x00, 0x80, 0xC7, 0xF4, 0xEE, 0x85}};
inline constexpr IID IID_IShellDispatch2 = {0xA4C6892C, 0x3BA9, 0x11D2,
                                            {0x9D, 0xEA, 0x00, 0xC0, 0x4F, 0xB1, 0x61, 0x62}};

namespace Platform {

// The class factory of CLSID_ShellWindows, for CoCreateInstance.
HRESULT createShellWindows(REFIID iid, void **object);

} // namespace Platform
