/*
 * Runs the requirement checks on the thread: run opens the lookup's COM connection, checks each
 * requirement's named update on Windows 7 only, emits done and closes the connection. checkUpdate
 * searches for the update or its superseding ids and reports the requirement's message through
 * error when nothing is found.
 */
#include "wizard/reqcheckerthread.h"

#include "common/logtext.h"
#include "platform/winsysinfo.h"

#include <QDebug>

ReqCheckerThread::ReqCheckerThread(const Requirements &requirements, QObject *parent)
    : QThread(parent)
    , m_requirements(requirements)
{
}

bool ReqCheckerThread::isWindows7()
{
    // Version 6.1 or later but below 6.2.
    return IsWindowsVersionOrGreater(6, 1, 0) && !IsWindowsVersionOrGreater(6, 2, 0);
}

void ReqCheckerThread::run()
{
    m_lookup.ConnectEx(COINIT_MULTITHREADED);
    for (auto it = m_requirements.cbegin(); it != m_requirements.cend(); ++it) {
        // On other systems every requirement is skipped and run only emits done.
        if (!isWindows7())
            continue;
        switch (it.key()) {
        case LessonAuthoringUpdateCheck:
            checkUpdate(L"KB2670838", it.value());
            break;
        case DriverUpdateCheck:
            checkUpdate(L"KB3033929", it.value());
            break;
        default:
            break;
        }
    }
    emit done();
    m_lookup.Disconnect();
}

void ReqCheckerThread::checkUpdate(const std::wstring &kb, const QPair<QString, QStringList> &requirement)
{
    const QString name = QString::fromStdWString(kb);
    std::wstring url;
    // The superseding ids are passed along, so a successor update also counts as found.
    if (m_lookup.findHotfix(kb, requirement.second, url)) {
        qDebug().noquote() << QStringLiteral("For %1, got URL").arg(name) << LogText::address(QString::fromStdWString(url));
        return;
    }
    qDebug().noquote() << QStringLiteral("Didn't find update %1 via WMI").arg(name);
    // With the WUA search off, a miss emits the requirement's message at once.
    if (!m_useWua) {
        qDebug().noquote() << "Checking via WUA is turned off, emitting error";
        emit error(requirement.first);
        return;
    }
    if (m_lookup.findViaWua(kb, url)) {
        qDebug().noquote() << QStringLiteral("Found %1 via WUA").arg(name);
        return;
    }
    qDebug().noquote() << QStringLiteral("Failed to find %1 via WUA").arg(name);
    emit error(requirement.first);
}
