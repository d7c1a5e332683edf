// Runs of the demo program as an administrator would start them, on a machine folder of the
// test's own that holds the demo machine's facts, each run a child process that the object
// ends (if still running) when it goes.
#pragma once

#include "tests/support/testmachine.h"

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>
#include <vector>

class DemoRuns
{
public:
    // `demoFolder` holds the demo program, its machine facts and the earlier installation.
    explicit DemoRuns(const QString &demoFolder);
    DemoRuns(const DemoRuns &) = delete;
    DemoRuns &operator=(const DemoRuns &) = delete;

    // False when the demo machine's facts could not be read or the temporary folder made.
    bool isValid() const { return m_valid; }
    TestMachine &machine() { return m_machine; }
    QTemporaryDir &temp() { return m_temp; }

    // Starts the demo program (or `program`) with the arguments, its temporary folder
    // `temporaryFolder` (this object's when empty).
    QProcess *start(const QStringList &arguments, const QString &program = QString(),
                    const QString &temporaryFolder = QString());
    // Starts it and waits up to two minutes: its exit status, -1 when it crashed or hung.
    int run(const QStringList &arguments, const QString &program = QString());
    // The newest session log's text in the temporary folder (this object's when empty).
    QString logText(const QString &temporaryFolder = QString()) const;
    // Lays the demo machine's earlier driver and ink installation through the installer.
    bool layEarlierInstallation();

private:
    QString m_demoFolder;
    TestMachine m_machine;
    QTemporaryDir m_temp;
    std::vector<std::unique_ptr<QProcess>> m_processes;
    bool m_valid = false;
};
