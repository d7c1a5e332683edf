/*
 * Answers the shell automation calls that lead from the shell windows collection to starting a
 * program. FindWindowSW yields the desktop's DesktopBrowser, and its top-level browser service
 * gives the active DesktopView. That view's background item is a FolderView, whose Application is
 * a ShellApplication, and ShellExecute there starts the program detached and records it in the
 * journal. Each object counts its own references through ComObject, and every object handed out
 * carries one reference for the caller. Most steps can be made to fail by the fault that
 * machine.json's "shellFaults" sets for the step's name.
 */
#include "platform/shellautomation.h"

#include "platform/com/comobject.h"
#include "platform/comstring.h"
#include "platform/journal.h"
#include "platform/machinefacts.h"
#include "platform/program.h"
#include "platform/windowspath.h"
#include "platform/winshell.h"

namespace Platform {

namespace {

// The result machine.json's "shellFaults" sets for a step, failure or not; S_OK when none.
HRESULT injectedFault(const char *step)
{
    // The scripted code is cast as it stands, so a non-failure code such as S_FALSE reaches the
    // caller too.
    return static_cast<HRESULT>(MachineFacts::faultCode(QStringLiteral("shellFaults"), step));
}

HRESULT failureOf(const char *step)
{
    return MachineFacts::faultResult(QStringLiteral("shellFaults"), step);
}

// clearOut, then the fault machine.json scripts for the step.
template <typename T>
HRESULT beginCall(T **out, const char *step)
{
    if (const HRESULT refused = clearOut(out))
        return refused;
    // The out pointer is cleared before the fault is consulted, so a scripted failure still leaves
    // the caller holding null; callers go on only when this returns S_OK.
    return failureOf(step);
}

QString variantText(const VARIANT &value)
{
    // An argument or folder passed as anything other than a BSTR, or left empty, reads as an empty
    // string.
    return value.vt == VT_BSTR ? stringText(value.bstrVal) : QString();
}

// The shell's automation object: starts programs as the logged-on user.
class ShellApplication final : public ComObject<IShellDispatch2>
{
public:
    HRESULT QueryInterface(REFIID iid, void **object) override
    {
        // IDispatch is the first offer, so an IUnknown query is answered with it and cannot be
        // failed. Only the IShellDispatch2 query passes through the "queryShellDispatch" fault.
        return answerQuery(iid, object,
                           {{IID_IDispatch, static_cast<IDispatch *>(this)},
                            {IID_IShellDispatch2, static_cast<IShellDispatch2 *>(this),
                             [] { return failureOf("queryShellDispatch"); }}});
    }

    HRESULT ShellExecute(BSTR file, VARIANT arguments, VARIANT directory, VARIANT operation,
                         VARIANT show) override
    {
        // The operation and show values are ignored; every call starts the program the same way.
        Q_UNUSED(operation)
        Q_UNUSED(show)
        if (!file || SysStringLen(file) == 0)
            return E_INVALIDARG;
        // An empty file name is refused before the fault is consulted, so a scripted fault never
        // hides E_INVALIDARG.
        if (const HRESULT fault = failureOf("shellExecute"))
            return fault;

        const QString program = stringText(file);
        const QString argumentText = variantText(arguments);
        QString folder = variantText(directory);
        // With no folder given, the program starts in the user's profile folder.
        if (folder.isEmpty())
            folder = specialFolderPath(SpecialFolder::UserProfile);

        const Program::Start start = Program::startDetached(program, argumentText, folder);
        // The start's outcome is journalled whether it worked or not.
        Journal::append(QStringLiteral("Shell started non-elevated: \"%1\" %2 (%3)")
                            .arg(program, argumentText, Program::startText(start)));
        // Explorer reports a program that does not start to the user, not to the caller.
        return S_OK;
    }
};

// The desktop's folder view.
class FolderView final : public ComObject<IShellFolderViewDual>
{
public:
    HRESULT QueryInterface(REFIID iid, void **object) override
    {
        return answerQuery(iid, object,
                           {{IID_IDispatch, static_cast<IDispatch *>(this)},
                            {IID_IShellFolderViewDual, static_cast<IShellFolderViewDual *>(this),
                             [] { return failureOf("queryFolderView"); }}});
    }

    HRESULT get_Application(IDispatch **application) override
    {
        if (const HRESULT refused = beginCall(application, "getApplication"))
            return refused;
        *application = new ShellApplication;
        return S_OK;
    }
};

class DesktopView final : public ComObject<IShellView>
{
public:
    HRESULT QueryInterface(REFIID iid, void **object) override
    {
        return answerQuery(iid, object,
                           {{IID_IShellView, static_cast<IShellView *>(this)}});
    }

    HRESULT GetItemObject(unsigned item, REFIID iid, void **object) override
    {
        if (const HRESULT refused = beginCall(object, "getItemObject"))
            return refused;
        if (item != SVGIO_BACKGROUND)
            return E_INVALIDARG;
        // queryNew drops the creator's reference, so when iid is not offered the FolderView is
        // deleted at once and the caller gets null.
        return queryNew(new FolderView, iid, object);
    }
};

// The desktop window as the shell windows collection hands it out: its dispatch object,
// which is also the top-level browser of the desktop.
class DesktopBrowser final : public ComObject<IDispatch, IServiceProvider, IShellBrowser>
{
public:
    HRESULT QueryInterface(REFIID iid, void **object) override
    {
        // IShellBrowser is not offered here; it is reachable only through QueryService with the
        // top-level browser service.
        return answerQuery(iid, object,
                           {{IID_IDispatch, static_cast<IDispatch *>(this)},
                            {IID_IServiceProvider, static_cast<IServiceProvider *>(this)}});
    }

    HRESULT QueryService(REFGUID service, REFIID iid, void **object) override
    {
        if (const HRESULT refused = beginCall(object, "queryService"))
            return refused;
        if (!IsEqualGUID(service, SID_STopLevelBrowser))
            return E_NOINTERFACE;
        // handOut adds the caller's reference. Any other interface id falls back to
        // QueryInterface, so IID_IDispatch still works through this service.
        if (IsEqualGUID(iid, IID_IShellBrowser))
            return handOut(static_cast<IShellBrowser *>(this), object);
        return QueryInterface(iid, object);
    }

    HRESULT QueryActiveShellView(IShellView **view) override
    {
        if (const HRESULT refused = beginCall(view, "queryActiveShellView"))
            return refused;
        *view = new DesktopView;
        return S_OK;
    }
};

class ShellWindows final : public ComObject<IShellWindows>
{
public:
    HRESULT QueryInterface(REFIID iid, void **object) override
    {
        return answerQuery(iid, object,
                           {{IID_IDispatch, static_cast<IDispatch *>(this)},
                            {IID_IShellWindows, static_cast<IShellWindows *>(this)}});
    }

    HRESULT FindWindowSW(VARIANT *location, VARIANT *locationRoot, int windowClass, LONG *window,
                         int options, IDispatch **dispatch) override
    {
        Q_UNUSED(locationRoot)
        if (!location || !window)
            return E_INVALIDARG;
        if (dispatch)
            *dispatch = nullptr;
        *window = 0;
        // Any code other than S_OK is returned, success codes included, after the outputs have
        // been cleared.
        const HRESULT fault = injectedFault("findWindow");
        if (fault != S_OK)
            return fault;
        // The only window this machine shows is the desktop.
        const bool desktop = location->vt == VT_I4 && location->lVal == CSIDL_DESKTOP
                             && (windowClass & SWC_DESKTOP);
        if (!desktop)
            return S_FALSE;
        *window = 0x10010;
        if (options & SWFO_NEEDDISPATCH) {
            if (!dispatch)
                return E_POINTER;
            *dispatch = static_cast<IDispatch *>(new DesktopBrowser);
        }
        return S_OK;
    }
};

} // namespace

HRESULT createShellWindows(REFIID iid, void **object)
{
    // The fault is checked before any object exists, so a scripted failure creates nothing.
    if (const HRESULT fault = failureOf("createInstance"))
        return fault;
    return queryNew(new ShellWindows, iid, object);
}

} // namespace Platform
