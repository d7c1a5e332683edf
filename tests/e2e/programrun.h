// One simulated PC for the end-to-end runs of the real program: a fresh machine folder with
// the demo machine's facts, a fresh temporary folder (the session logs and the extracted
// payload land there) and a private runtime folder, and the demo program started on them
// with a given display. The machine's registry sends the maker's download server to a closed
// loopback port, so that no run reaches the network. Runs over the same object share the
// machine and the temporary folder, as two runs on one PC do. What the runs leave is read
// back from the files: the session logs, the registry hives, the installer's product
// database and the journal.
#pragma once

#include <QJsonObject>
#include <QMap>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>
#include <vector>

class ProgramRun
{
public:
    explicit ProgramRun(const QString &display);
    ~ProgramRun();
    ProgramRun(const ProgramRun &) = delete;
    ProgramRun &operator=(const ProgramRun &) = delete;

    bool isValid() const;
    static QString demoProgram();
    QString tempPath() const { return m_temp; }
    QString path(const QString &relative) const;

    // Top-level keys merged into the machine's machine.json.
    void setFacts(const QJsonObject &facts);
    bool writeFile(const QString &relativeToMachine, const QByteArray &contents);
    QByteArray readFile(const QString &relativeToMachine) const;
    // The demo program copied into a folder of its own (for files beside the program).
    QString copyProgram(const QString &folderName);
    // A folder of the run's own beside the machine (for programs and packages a test makes).
    QString folder(const QString &folderName) const;

    // Starts program (the demo program when empty) with arguments; prefix is a command that
    // runs it (for example a resource limit). The process belongs to this object.
    QProcess *start(const QStringList &arguments, const QString &program = QString(),
                    const QStringList &prefix = QStringList(),
                    const QMap<QString, QString> &environment = QMap<QString, QString>());
    // The process's exit status once it ended, -1 when it did not end in time or crashed.
    static int waitForExit(QProcess *process, int timeoutMs = 120000);

    // Session logs of the temporary folder, oldest first, and their texts.
    QStringList logs() const;
    QString logText(int index = -1) const;
    // The full code of the log's last "Exit code:" line; -1 when there is none.
    static int loggedExitCode(const QString &log);
    // The names of the log's sections in the order they start; problem names a section that
    // ends out of order or never ends.
    static QStringList sections(const QString &log, QString *problem);
    static QStringList linesWith(const QString &log, const QString &text);

    // Installed products by name (the installer's product database).
    QMap<QString, QJsonObject> registeredProducts() const;
    QString hive(const QString &name) const;   // "HKLM" or "HKCU": the hive file's text
    // A string value of a hive, as the registry export text writes it; empty when missing.
    QString registryString(const QString &hiveName, const QString &key, const QString &value) const;
    QString journal() const;
    // Writes a string value under HKEY_CURRENT_USER of the machine, through the registry
    // stand-in as any program of the machine would.
    bool setUserRegistryString(const QString &key, const QString &value, const QString &data);
    // A string list as a settings object in native format reads it ("Group/Value" under
    // path), through the registry stand-in.
    QStringList registryStringList(const QString &path, const QString &key) const;

private:
    QTemporaryDir m_root;
    QString m_machine;
    QString m_temp;
    QString m_runtime;
    QString m_home;
    QString m_display;
    bool m_downloadsClosed = false;
    std::vector<std::unique_ptr<QProcess>> m_processes;
};
