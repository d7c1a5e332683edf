// Waits, before a package is installed or removed, until no other installation runs
// Windows Installer. At UI level none it probes again for as long as it takes; at the
// other levels the user chooses between Retry and Cancel.
#pragma once

#include <QString>

class QWidget;

class InstallerMutexWait
{
public:
    // Questions are asked with dialogParent as parent and its window's title; the question
    // box carries boxName as its object name.
    InstallerMutexWait(QWidget *dialogParent, int uiLevel,
                       const QString &boxName = QStringLiteral("CInstallerPage::MessageBox::InstallerBusy"));

    // True once Windows Installer is free. False when the user cancelled the wait;
    // message then holds the system's text for error 1618.
    bool waitUntilFree(QString &message) const;

private:
    bool askRetry(const QString &message) const;

    QWidget *m_dialogParent;
    int m_uiLevel;
    QString m_boxName;
};
