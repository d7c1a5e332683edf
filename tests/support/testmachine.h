// A fresh stand-in machine for one test: a temporary machine folder that
// $CORRIMAND_MACHINE points at while the object lives.
#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QTemporaryDir>

// Points $CORRIMAND_MACHINE (this process's machine stand-in) at a machine folder while it
// lives, and puts the variable back afterwards unless a later scope has taken it over.
class MachineVariable
{
public:
    explicit MachineVariable(const QString &machineRoot);
    ~MachineVariable();
    MachineVariable(const MachineVariable &) = delete;
    MachineVariable &operator=(const MachineVariable &) = delete;

private:
    QByteArray m_machine;
    QByteArray m_previous;
    bool m_hadPrevious = false;
};

// The files of the machine folder at `root`, for TestMachine and for tests that run the
// program on a machine folder of their own.
namespace MachineFiles {
// Writes a file inside the folder, creating its folders. False when it cannot be written.
bool write(const QString &root, const QString &relativePath, const QByteArray &contents);
// A file's contents; empty when it cannot be read.
QByteArray read(const QString &root, const QString &relativePath);
// Merges the given keys into machine.json (top-level keys replace the ones there).
bool mergeFacts(const QString &root, const QJsonObject &facts);
} // namespace MachineFiles

class TestMachine
{
public:
    TestMachine();
    ~TestMachine();
    TestMachine(const TestMachine &) = delete;
    TestMachine &operator=(const TestMachine &) = delete;

    QString root() const;
    QString filePath(const QString &relativePath) const;

    // Merges the given keys into machine.json (top-level keys replace the defaults).
    void setFacts(const QJsonObject &facts);
    // Writes a file inside the machine folder, creating its folders.
    void writeFile(const QString &relativePath, const QByteArray &contents);
    QByteArray readFile(const QString &relativePath) const;

    // Where a path of drive C: ("C:\a\b") lies in the current machine folder, its names
    // taken as written (no lookup of differently cased names on the disk).
    static QString localPath(const QString &windowsPath);
    // Writes a program file at a Windows path of the machine, creating its folders; with
    // executable, allowed to run.
    static bool writeProgram(const QString &windowsPath, const QByteArray &content = "#!/bin/sh\nexit 0\n",
                             bool executable = true);
    // The "osVersion" fact of a plain workstation of that version (build 19045 on 10,
    // 7601 otherwise).
    static QJsonObject osVersion(int major, int minor);
    // One row of the "processes" fact.
    static QJsonObject processRow(int pid, int parentPid, const QString &exeFile, bool startedThisProgram = false);

private:
    QTemporaryDir m_dir;
    MachineVariable m_variable;
};
