#include "tests/support/testmachine.h"

#include "platform/machinefacts.h"
#include "platform/machinefolder.h"
#include "platform/program.h"
#include "platform/windowspath.h"
#include "tests/support/testfiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QtTest>

TestMachine::TestMachine()
    : m_previous(qgetenv("CORRIMAND_MACHINE"))
    , m_hadPrevious(qEnvironmentVariableIsSet("CORRIMAND_MACHINE"))
{
    QVERIFY2(m_dir.isValid(), "cannot create a temporary machine folder");
    qputenv("CORRIMAND_MACHINE", QFile::encodeName(root()));
    Platform::MachineFolder::root(); // lays out the defaults
}

TestMachine::~TestMachine()
{
    // A machine made later (a test replacing its machine with reset(new ...)) has taken
    // over the variable: it is not ours to restore.
    if (qgetenv("CORRIMAND_MACHINE") != QFile::encodeName(root()))
        return;
    if (m_hadPrevious)
        qputenv("CORRIMAND_MACHINE", m_previous);
    else
        qunsetenv("CORRIMAND_MACHINE");
}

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
    QJsonObject merged = QJsonDocument::fromJson(readFile(QStringLiteral("machine.json"))).object();
    for (auto it = facts.begin(); it != facts.end(); ++it)
        merged.insert(it.key(), it.value());
    writeFile(QStringLiteral("machine.json"), QJsonDocument(merged).toJson());
}

void TestMachine::writeFile(const QString &relativePath, const QByteArray &contents)
{
    const QString path = filePath(relativePath);
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly | QIODevice::Truncate), qPrintable(path));
    file.write(contents);
}

QByteArray TestMachine::readFile(const QString &relativePath) const
{
    QFile file(filePath(relativePath));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

bool TestMachine::writeProgram(const QString &windowsPath, const QByteArray &content, bool executable)
{
    const QString local = Platform::WindowsPath::toLocal(windowsPath);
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
    if (startedThisProgram)
        row.insert(QStringLiteral("startedThisProgram"), true);
    return row;
}
