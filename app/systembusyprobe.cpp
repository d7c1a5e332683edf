/*
 * Probes for other installations. Windows Installer is probed by waiting on its global execution
 * mutex, and Windows Update by asking its COM installer object. Each probe acquires and releases
 * everything it uses within the call, and the probes share no state.
 */
#include "app/systembusyprobe.h"

#include "platform/formatmessage.h"
#include "platform/handleguard.h"
#include "platform/msi.h"
#include "platform/wincom.h"
#include "platform/winsync.h"
#include "platform/wuapi.h"

#include <QDebug>
#include <QCursor>
#include <QGuiApplication>

#include <vector>

QString SystemBusyProbe::systemErrorText(unsigned errorCode)
{
    std::vector<WCHAR> buffer(1024);
    const DWORD length = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, errorCode,
                                        MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), buffer.data(), DWORD(buffer.size()),
                                        nullptr);
    // FormatMessageW returns the number of characters written; zero means the system has no text
    // for the code, so a numbered text is used instead.
    if (length == 0)
        return QStringLiteral("Error %1").arg(errorCode);
    return QString::fromUtf16(buffer.data(), int(length)).trimmed();
}

bool SystemBusyProbe::isMSILocked(QString &message)
{
    // If the mutex cannot be opened, no installation holds it, so the answer is no without
    // waiting.
    const Platform::HandleGuard mutex(OpenMutexW(SYNCHRONIZE, FALSE, u"Global\\_MSIExecute"));
    if (!mutex) {
        qDebug() << "isMSILocked()" << "no";
        return false;
    }

    qDebug() << "isMSILocked()";
    QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    // Acquiring the mutex within the wait means it was free, so it is released at once to avoid
    // keeping Windows Installer out.
    const bool locked = WaitForSingleObject(mutex.get(), DWORD(InstallerProbeMs)) != WAIT_OBJECT_0;
    if (locked)
        message = systemErrorText(ERROR_INSTALL_ALREADY_RUNNING);
    else
        ReleaseMutex(mutex.get());
    QGuiApplication::restoreOverrideCursor();

    qDebug() << "isMSILocked()" << (locked ? "yes" : "no");
    return locked;
}

bool SystemBusyProbe::isWindowsUpdateBusy()
{
    // If COM cannot be initialised on this thread, the agent cannot be asked, so Windows Update
    // counts as not busy.
    if (FAILED(CoInitialize(nullptr)))
        return false;
    bool busy = false;
    IUpdateInstaller *installer = nullptr;
    if (SUCCEEDED(CoCreateInstance(CLSID_UpdateInstaller, nullptr, CLSCTX_INPROC_SERVER, IID_IUpdateInstaller,
                                   reinterpret_cast<void **>(&installer)))
        && installer) {
        VARIANT_BOOL isBusy = VARIANT_FALSE;
        busy = SUCCEEDED(installer->get_IsBusy(&isBusy)) && isBusy != VARIANT_FALSE;
        installer->Release();
    }
    CoUninitialize();
    return busy;
}
