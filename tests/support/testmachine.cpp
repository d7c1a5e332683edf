/*
 * Gives each test its own temporary machine folder and points $CORRIMAND_MACHINE at it while the
 * object lives. TestMachine builds a QTemporaryDir and then a MachineVariable on its machine
 * subfolder. This member order makes the folder exist before the variable names it, and restores
 * the variable before the folder is removed. MachineFiles reads, writes and merges files under any
 * root. The static helpers map Windows paths into the current folder and build JSON facts.
 */
#include "tests/support/testmachine.h"

#include "platform/machinefacts.h"
#include "platform/machinefolder.h"
#include "platform/program.h"
#include "platform/windowspath.h"
#include "tests/support/testfiles.h"

#include <QFile>
#include <QJsonDocument>
#include <QtTest>

MachineVariable::MachineVariable(const QString &machineRoot)
    : m_machine(QFile::encodeName(machineRoot))
    , m_previous(qgetenv("CORRIMAND_MACHINE"))
    , m_hadPrevious(qEnvironmentVariableIsSet("CORRIMAND_MACHINE"))
{
    // The variable is set in the constructor, so anything run while the object lives sees this
    // folder.
    qputenv("CORRIMAND_MACHINE", m_machine);
}

MachineVariable::~MachineVariable()
{
    // A machine made later (a test replacing its machine with reset(new ...)) has taken
    // over the variable: it is not ours to restore.
    if (qgetenv("CORRIMAND_MACHINE") != m_machine)
        return;
    if (m_hadPrevious)
        qputenv("CORRIMAND_MACHINE", m_previous);
    else
        qunsetenv("CORRIMAND_MACHINE");
}

bool MachineFiles::write(const QString &root, const QString &relativePath, const QByteArray &contents)
{
    return writeTestFile(root + QLatin1Char('/') + relativePath, contents);
}

QByteArray MachineFiles::read(const QString &root, const QString &relativePath)
{
    QFile file(root + QLatin1Char('/') + relativePath);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

bool MachineFiles::mergeFacts(const QString &root, const QJsonObject &facts)
{
    const QString name = QStringLiteral("machine.json");
    // A missing or unparsable machine.json yields an empty object, so the facts become the whole
    // file. A nested object given in facts replaces the stored one as a whole, with no deep merge.
    QJsonObject merged = QJsonDocument::fromJson(read(root, name)).object();
    for (auto it = facts.begin(); it != facts.end(); ++it)
        merged.insert(it.key(), it.value());
    return write(root, name, QJsonDocument(merged).toJson());
}

TestMachine::TestMachine()
    : m_variable(root())
{
    // On failure, QVERIFY2 records the failure and returns from the constructor, so the default
    // layout is not created.
    QVERIFY2(m_dir.isValid(), "cannot create a temporary machine folder");
    Platform::MachineFolder::root(); // lays out the defaults
}

TestMachine::~TestMachine() = default;

QString TestMachine::root() const
{
    return m_dir.path() + QStringLiteral("/machine");
}

QString TestMachine::filePath(const QString &relativePath) const
{
    return root() + QLatin1Char('/') + relativePath;
}

void TestMachine::setFacts(const QJsonObject &facts)
{
    // The failure message names the full path of machine.json.
    QVERIFY2(MachineFiles::mergeFacts(root(), facts), qPrintable(filePath(QStringLiteral("machine.json"))));
}

void TestMachine::writeFile(const QString &relativePath, const QByteArray &contents)
{
    QVERIFY2(MachineFiles::write(root(), relativePath, contents), qPrintable(filePath(relativePath)));
}

QByteArray TestMachine::readFile(const QString &relativePath) const
{
    return MachineFiles::read(root(), relativePath);
}

QString TestMachine::localPath(const QString &windowsPath)
{
    // mid(3) drops the first three characters without checking them. "C:\a\b" becomes "a/b", which
    // resolves under drive/ in whichever folder $CORRIMAND_MACHINE names now, not necessarily this
    // object's.
    QString relative = windowsPath.mid(3);
    relative.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return Platform::MachineFolder::filePath(QStringLiteral("drive/") + relative);
}

bool TestMachine::writeProgram(const QString &windowsPath, const QByteArray &content, bool executable)
{
    const QString local = Platform::WindowsPath::toLocal(windowsPath);
    // allowToRun is reached only when the write succeeded and executable is set. A failed write
    // returns false without it.
    return writeTestFile(local, content) && (!executable || Platform::Program::allowToRun(local));
}

QJsonObject TestMachine::osVersion(int major, int minor)
{
    return QJsonObject{{QStringLiteral("major"), major},
                       {QStringLiteral("minor"), minor},
                       {QStringLiteral("build"), major == 10 ? 19045 : 7601},
                       {QStringLiteral("servicePackMajor"), 0},
                       {QStringLiteral("servicePackMinor"), 0},
                       {QStringLiteral("productType"), 1},
                       {QStringLiteral("caption"), QStringLiteral("Windows")}};
}

QJsonObject TestMachine::processRow(int pid, int parentPid, const QString &exeFile, bool startedThisProgram)
{
    QJsonObject row{{QStringLiteral("pid"), pid},
                    {QStringLiteral("parentPid"), parentPid},
                    {QStringLiteral("exeFile"), exeFile}};
    // The key is added only when true, so other rows carry no such key at all.
    if (startedThisProgram)
        row.insert(QStringLiteral("startedThisProgram"), true);
    return row;
}
