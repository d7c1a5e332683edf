// A fresh stand-in machine for one test: a temporary machine folder that
// $CORRIMAND_MACHINE points at while the object lives.
#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QTemporaryDir>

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
    QByteArray m_previous;
    bool m_hadPrevious = false;
};
