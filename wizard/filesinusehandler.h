// Answers Windows Installer's files-in-use requests: asks the user (unless only white-listed
// helpers are concerned or the run is unattended), then has Restart Manager close the
// applications concerned. The sessions stay open until the whole installation has ended, so
// that the closed applications are restarted once, after the last product.
#pragma once

#include "platform/restartmanagersession.h"

#include <QMessageBox>
#include <QObject>
#include <QString>

#include <string>
#include <utility>
#include <vector>

class QWidget;

class FilesInUseHandler : public QObject
{
    Q_OBJECT

public:
    using Files = std::vector<std::pair<int, std::wstring> >;

    // dialogParent hosts the question; uiLevel is the wizard's.
    FilesInUseHandler(QWidget *dialogParent, int uiLevel, QObject *parent = nullptr);

    // Whether the process image path names one of the helpers the user is not asked about.
    // Compares the file name of the image, so "Xcrashreporter.exe" is not "crashreporter.exe".
    static bool isWhiteListed(const QString &imagePath);

    // The one answer to a request: the user's choice when the question was declined, Ok when
    // Restart Manager could not take the processes, otherwise Ignore once it was asked to
    // close them. shutdownMode is the MSIRMSHUTDOWN value (1 forced, 2 only registered).
    QMessageBox::StandardButtons answer(const Files &files, const QString &shutdownMode);

    // Restarts (when restart) the applications of every session, then ends the sessions.
    // reason names why nothing is restarted otherwise.
    void finish(bool restart, const QString &reason);

    // The session handles in the order opened; ended sessions stay listed.
    std::vector<DWORD> sessionHandles() const;

private:
    // answer without its log line; askedUser tells whether the dialog was shown.
    QMessageBox::StandardButtons decide(const Files &files, const QString &shutdownMode, bool *askedUser);

    static DWORD shutdownFlags(const QString &shutdownMode);
    void logAffectedApplications(DWORD session) const;

    QWidget *m_dialogParent;
    int m_iUILevel;
    std::vector<Platform::RestartManagerSession> m_rmSessions;
    std::vector<DWORD> m_handles;
};
