// The requirement checks of the requirement dialog, on a thread of their own with its own
// multithreaded COM apartment: for each requirement that applies to this system, whether
// the Windows update it names, or one that supersedes it, is installed. Results leave the
// thread only through the signals.
#pragma once

#include "wizard/hotfixlookup.h"

#include <QMap>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QThread>

#include <string>

class ReqCheckerThread : public QThread
{
    Q_OBJECT

public:
    // check id -> (message shown when the check fails, ids of superseding updates).
    using Requirements = QMap<int, QPair<QString, QStringList>>;

    // The lesson-authoring product's update and the display drivers' update.
    enum CheckId { LessonAuthoringUpdateCheck = 0, DriverUpdateCheck = 1 };

    ReqCheckerThread(const Requirements &requirements, QObject *parent);

    // The checks apply to Windows 7 only (6.1 up to, not including, 6.2).
    static bool isWindows7();

signals:
    void warning(const QString &text);
    void error(const QString &text);
    void done();

protected:
    void run() override;

private:
    // The check of one update: passes when it or a successor is installed, else emits error.
    void checkUpdate(const std::wstring &kb, const QPair<QString, QStringList> &requirement);

    const Requirements m_requirements;
    CHotfixLookup m_lookup;
    // The fallback search through the Windows Update Agent; off in this installer.
    const bool m_useWua = false;
};
