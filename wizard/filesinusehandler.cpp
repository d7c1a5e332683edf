/*
 * Turns one files-in-use request from Windows Installer into a single button. answer wraps decide
 * and writes the question and its answer to the log. decide collects the reported processes and
 * asks the user through FilesInUseDialog, unless the run has no UI or every process is
 * white-listed. It then hands the processes it could open to a new Restart Manager session, which
 * closes them. Each session stays in m_rmSessions, with its handle in m_handles, until finish
 * restarts the closed applications or ends the sessions without restarting them.
 */
#include "wizard/filesinusehandler.h"

#include "common/logtext.h"
#include "common/uilevel.h"
#include "platform/handleguard.h"
#include "platform/restartmanager.h"
#include "platform/windowsname.h"
#include "platform/winpower.h"
#include "platform/winprocess.h"
#include "platform/winsync.h"
#include "wizard/filesinusedialog.h"
#include "wizard/installerquestions.h"

#include <QDebug>
#include <QStringList>
#include <QWidget>

namespace {

// Helpers that end or come back by themselves: alone they are not worth a question.
const QStringList &whiteList()
{
    // Entries are compared by file name only. The last entry is also NotRestartable, so such a
    // process is counted as white-listed and also kept out of Restart Manager.
    static const QStringList names{QStringLiteral("ZeltoSystemMenu.exe"), QStringLiteral("crashreporter.exe"),
                                   QStringLiteral("crashpad_handler2.exe")};
    return names;
}

// A process with this image still counts toward the white list, but decide never registers it with
// Restart Manager.
const QString NotRestartable = QStringLiteral("crashpad_handler2.exe");

QString imageFileName(const QString &imagePath)
{
    // Takes whichever separator comes last, so mixed separators work; "C:\a/b\x.exe" gives
    // "x.exe". With no separator both searches give -1, and mid(0) returns the whole path.
    const int slash = qMax(imagePath.lastIndexOf(QLatin1Char('\\')), imagePath.lastIndexOf(QLatin1Char('/')));
    return imagePath.mid(slash + 1);
}

} // namespace

FilesInUseHandler::FilesInUseHandler(QWidget *dialogParent, int uiLevel, QObject *parent)
    : QObject(parent)
    , m_dialogParent(dialogParent)
    , m_iUILevel(uiLevel)
{
}

bool FilesInUseHandler::isWhiteListed(const QString &imagePath)
{
    return Platform::WindowsName::contains(whiteList(), imageFileName(imagePath));
}

QMessageBox::StandardButtons FilesInUseHandler::answer(const Files &files, const QString &shutdownMode)
{
    // Like every installer question, this one and its answer stay in the log.
    bool askedUser = false;
    // decide reports through askedUser whether the dialog was shown, so the log line can say who
    // answered.
    const QMessageBox::StandardButtons given = decide(files, shutdownMode, &askedUser);
    QStringList names;
    for (const auto &file : files)
        names << LogText::escaped(QString::fromStdWString(file.second));
    qDebug().noquote() << QStringLiteral("Installer question: files in use by \"%1\" - answered %2: %3")
                              .arg(names.join(QStringLiteral("\", \"")),
                                   askedUser ? QStringLiteral("by the user") : QStringLiteral("automatically"),
                                   InstallerQuestions::buttonNames(given));
    return given;
}

QMessageBox::StandardButtons FilesInUseHandler::decide(const Files &files, const QString &shutdownMode,
                                                       bool *askedUser)
{
    // names receives every reported process, for the dialog; processes receives only those that
    // could be opened and are registered.
    QStringList names;
    std::vector<RM_UNIQUE_PROCESS> processes;
    size_t whitelisted = 0;
    for (const auto &file : files) {
        const QString name = QString::fromStdWString(file.second);
        qDebug().noquote() << "RestartManager: Found process" << file.first << name;
        names.append(name);
        // A process that cannot be opened stays in names and still counts in files.size(). It is
        // never checked against the white list, so it keeps the question asked, and it is not
        // registered.
        const Platform::HandleGuard process(OpenProcess(PROCESS_QUERY_INFORMATION, FALSE, DWORD(file.first)));
        if (!process) {
            qWarning().noquote() << "RestartManager: Failed to find PID" << file.first << ", ignoring it. Error"
                                 << GetLastError();
            continue;
        }
        // Restart Manager identifies a process by its id together with its start time, so a reused
        // id cannot name another process. The other three times are not needed.
        RM_UNIQUE_PROCESS unique{};
        unique.dwProcessId = DWORD(file.first);
        FILETIME unused{};
        GetProcessTimes(process.get(), &unique.ProcessStartTime, &unused, &unused, &unused);
        bool registerProcess = true;
        // size enters as the buffer length in characters and, on success, comes back as the length
        // written, which bounds the conversion below.
        WCHAR image[1000] = {};
        DWORD size = 1000;
        if (QueryFullProcessImageNameW(process.get(), 0, image, &size)) {
            const QString fileName = imageFileName(QString::fromUtf16(image, int(size)));
            // With distinct entries a process adds at most one, so whitelisted reaches
            // files.size() only when every opened process is on the list.
            for (const QString &entry : whiteList()) {
                if (Platform::WindowsName::same(fileName, entry)) {
                    qDebug().noquote() << "Found" << entry << "; won't notify user about it if it's the only thing";
                    ++whitelisted;
                }
            }
            // When the image name cannot be read, the process is registered as usual.
            if (Platform::WindowsName::same(fileName, NotRestartable)) {
                qDebug().noquote() << "Not registering " << NotRestartable
                                   << " with Restart Manager because it's not restartable and ends nicely when its "
                                      "parent exits anyway";
                registerProcess = false;
            }
        }
        if (registerProcess)
            processes.push_back(unique);
    }
    if (whitelisted == files.size())
        qDebug() << "All programs to restart are on whitelist; not notifying user";

    // Example: three files, two of them white-listed, gives 2 < 3, so the dialog lists all three
    // names. With no UI the question is skipped and the processes are closed without asking.
    if (UiLevel::base(m_iUILevel) != UiLevel::None && whitelisted < files.size()) {
        *askedUser = true;
        FilesInUseDialog dialog(names, m_dialogParent);
        if (m_dialogParent)
            dialog.resize(int(m_dialogParent->width() * 0.85), int(m_dialogParent->height() * 0.95));
        // ES_CONTINUOUS alone clears any keep-awake requirement of this thread while the dialog
        // waits; the earlier state is put back as soon as it closes.
        const EXECUTION_STATE previous = SetThreadExecutionState(ES_CONTINUOUS);
        dialog.exec();
        SetThreadExecutionState(previous);
        const QMessageBox::StandardButtons result = dialog.answer();
        // Cancel, Retry or Ignore goes straight back to the installer and nothing is closed. Ok,
        // or no question at all, falls through to Restart Manager.
        if (result != QMessageBox::Ok) {
            qDebug() << "User did not select ok, sending result back to msi." << result;
            return result;
        }
    }

    Platform::RestartManagerSession session;
    const DWORD started = session.start();
    // Without a session, Ok leaves the closing to the installer's own handling.
    if (started != ERROR_SUCCESS) {
        qWarning().noquote() << "RestartManager: Failed to start RestartManager Session. Error" << started;
        return QMessageBox::Ok;
    }
    // The handle is read before the session is moved into m_rmSessions, where it stays open until
    // finish.
    const DWORD handle = session.handle();
    m_handles.push_back(handle);
    m_rmSessions.push_back(std::move(session));

    // Passes null instead of a pointer into an empty vector when every process was skipped.
    const DWORD registered = RmRegisterResources(handle, 0, nullptr, UINT(processes.size()),
                                                 processes.empty() ? nullptr : processes.data(), 0, nullptr);
    if (registered != ERROR_SUCCESS) {
        qWarning().noquote() << "RestartManager: Failed to register resources; falling back to MSI handling.  Error"
                             << registered;
        return QMessageBox::Ok;
    }
    // A failed shutdown is only logged, with the applications it concerned; the answer is still
    // Ignore.
    const DWORD shutdown = RmShutdown(handle, shutdownFlags(shutdownMode), nullptr);
    if (shutdown != ERROR_SUCCESS) {
        qWarning().noquote() << "RestartManager: Error" << shutdown << "shutting down apps";
        logAffectedApplications(handle);
    }
    return QMessageBox::Ignore;
}

DWORD FilesInUseHandler::shutdownFlags(const QString &shutdownMode)
{
    bool ok = false;
    // Only the integers 1 and 2 choose a flag. For example, "2" gives RmShutdownOnlyRegistered,
    // while an empty string, "3" or "x" gives 0, the default shutdown.
    const int mode = shutdownMode.toInt(&ok);
    if (ok && mode == 1)
        return RmForceShutdown;
    if (ok && mode == 2)
        return RmShutdownOnlyRegistered;
    return 0;
}

void FilesInUseHandler::logAffectedApplications(DWORD session) const
{
    // At most 100 entries are read. When more applications are affected, RmGetList does not
    // succeed and nothing is logged.
    std::vector<RM_PROCESS_INFO> apps(100);
    UINT needed = 0;
    UINT count = UINT(apps.size());
    DWORD reasons = 0;
    if (RmGetList(session, &needed, &count, apps.data(), &reasons) != ERROR_SUCCESS)
        return;
    // RmGetList sets count to the number of entries it filled.
    for (UINT i = 0; i < count; ++i) {
        const RM_PROCESS_INFO &app = apps[i];
        qWarning().noquote() << "process" << QString::fromUtf16(app.strAppName) << ", apptype:" << app.ApplicationType
                             << ", appstatus:" << app.AppStatus << ", restartable:" << app.bRestartable;
    }
}

void FilesInUseHandler::finish(bool restart, const QString &reason)
{
    for (Platform::RestartManagerSession &session : m_rmSessions) {
        // Sessions that are not open are skipped.
        if (!session.isOpen())
            continue;
        if (restart) {
            qDebug().noquote() << "RestartManager: Restarting apps -" << session.handle();
            const DWORD result = RmRestart(session.handle(), 0, nullptr);
            // A failed restart is only logged; the session is still ended below.
            if (result != ERROR_SUCCESS)
                qWarning().noquote() << "RestartManager: Error" << result << "restarting apps";
        } else {
            qDebug().noquote() << "RestartManager: not restarting apps" << session.handle() << reason;
        }
        session.end();
    }
}

std::vector<DWORD> FilesInUseHandler::sessionHandles() const
{
    return m_handles;
}
