// Runs of the demo program as an administrator would start them, on a machine folder of the
// test's own that holds the demo machine's facts, each run a child process that the object
// ends (if still running) when it goes, with every program the runs started.
#pragma once

#include "tests/support/testmachine.h"

#include <QProcess>
#include <QString>
#include <QList>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>
#include <vector>

class DemoRuns
{
public:
    // `demoFolder` holds the demo program, its machine facts and the earlier installation.
    explicit DemoRuns(const QString &demoFolder);
    // Ends every run still going, and every program a run started that still runs (a
    // program started detached, or a child of a killed run), before the folders go.
    ~DemoRuns();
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

    // The processes of this user that run on the machine at `machineRoot` (their environment
    // names it), whoever started them.
    static QList<qint64> processesOn(const QString &machineRoot);

private:
    // Kills and reaps this process's children that run on this object's machine, until none
    // is left: a killed program's own children come to this process in their turn.
    void endLeftPrograms();

    QString m_demoFolder;
    TestMachine m_machine;
    QTemporaryDir m_temp;
    std::vector<std::unique_ptr<QProcess>> m_processes;
    bool m_valid = false;
};
