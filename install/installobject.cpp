/*
 * Runs one package on the calling thread, choosing how by the suffix of its file name, and turns
 * the result code into signals. Zero gives installSuccess, and the two reboot codes give
 * rebootRequired and then installSuccess. Any other code gives installFail with that code, and
 * install and uninstall then emit doneInstall. The setters only store the inputs that the next run
 * reads.
 */
#include "install/installobject.h"

#include "common/logtext.h"
#include "install/msiinstaller.h"
#include "platform/msi.h"
#include "platform/processexitcode.h"
#include "platform/program.h"

#include <QtDebug>

#include <algorithm>

namespace {

// The text after the last dot of the file name, in lower case. The path may use "\".
QString packageSuffix(const QString &path)
{
    // Taking the later of the two separators handles mixed styles: "C:\pkg/setup.EXE" gives
    // "setup.EXE". With no separator, -1 + 1 starts the name at 0.
    const int separator = std::max(path.lastIndexOf(QLatin1Char('\\')), path.lastIndexOf(QLatin1Char('/')));
    const QString fileName = path.mid(separator + 1);
    const int dot = fileName.lastIndexOf(QLatin1Char('.'));
    // The search runs on the file name alone, so a dot in a folder name does not count. "setup"
    // gives an empty suffix, which install treats as unknown.
    return dot < 0 ? QString() : fileName.mid(dot + 1).toLower();
}

bool needsRestart(int code)
{
    // Both codes mean the package succeeded and the machine must restart.
    return code == ERROR_SUCCESS_REBOOT_REQUIRED || code == ERROR_SUCCESS_REBOOT_INITIATED;
}

// The failure code of a package that is neither an executable nor an installer package.
constexpr int UnknownPackageType = ERROR_CALL_NOT_IMPLEMENTED;

} // namespace

CInstallObject::CInstallObject(QObject *parent)
    : QObject(parent)
{
}

CInstallObject::~CInstallObject() = default;

QString CInstallObject::packagePath() const
{
    return m_packagePath;
}

void CInstallObject::setPackagePath(const QString &path)
{
    m_packagePath = path;
}

QString CInstallObject::productCode() const
{
    return m_productCode;
}

void CInstallObject::setProductCode(const QString &code)
{
    m_productCode = code;
}

MsiPropertyMap CInstallObject::properties() const
{
    return m_properties;
}

void CInstallObject::setProperties(const MsiPropertyMap &properties)
{
    m_properties = properties;
}

QString CInstallObject::arguments() const
{
    return m_arguments;
}

void CInstallObject::setArguments(const QString &arguments)
{
    m_arguments = arguments;
}

InstallerListenerBase *CInstallObject::listener() const
{
    return m_listener;
}

void CInstallObject::setListener(InstallerListenerBase *listener)
{
    m_listener = listener;
}

void CInstallObject::install(int uiLevel)
{
    Q_UNUSED(uiLevel)
    const QString suffix = packageSuffix(m_packagePath);
    if (suffix == QLatin1String("exe")) {
        runExecutable();
    } else if (suffix == QLatin1String("msi") || suffix == QLatin1String("msp")) {
        runSession(false);
    } else {
        qDebug().noquote() << "Unknown suffix" << suffix;
        // An unknown suffix still reaches the doneInstall below, as every path does.
        emit installFail(UnknownPackageType);
    }
    emit doneInstall();
}

void CInstallObject::uninstall(int uiLevel)
{
    Q_UNUSED(uiLevel)
    runSession(true);
    emit doneInstall();
}

void CInstallObject::runExecutable()
{
    // -2 when the process cannot be started, -1 when it crashed.
    const int status = Platform::Program::execute(m_packagePath, m_arguments);
    const int code = Platform::windowsExitCode(status);
    // The exit code reaches the log with the step's result; why there is none does not.
    if (code == -2)
        qDebug().noquote() << "Could not start" << LogText::escaped(m_packagePath) << "- exit code:" << code;
    else if (code == -1)
        qDebug().noquote() << LogText::escaped(m_packagePath) << "crashed - exit code:" << code;
    // The reboot codes emit rebootRequired before installSuccess, so a receiver learns of the
    // restart before it sees success.
    if (code == ERROR_SUCCESS) {
        emit installSuccess();
    } else if (needsRestart(code)) {
        emit rebootRequired();
        emit installSuccess();
    } else {
        emit installFail(code);
    }
}

void CInstallObject::runSession(bool removal)
{
    unsigned result = ERROR_SUCCESS;
    {
        // The block ends the installer's lifetime, so its destructor runs before any signal is
        // emitted.
        MSIInstaller installer;
        installer.SetListener(m_listener);
        // Removal uses only the product code and install uses only the package path.
        result = removal ? installer.Uninstall(m_productCode.toStdWString(), m_properties)
                         : installer.Install(m_packagePath.toStdWString(), m_properties);
    }

    // The unsigned result is read as int to compare with the same codes used for an executable's
    // exit code.
    const int code = static_cast<int>(result);
    if (code == ERROR_SUCCESS) {
        emit installSuccess();
    } else if (needsRestart(code)) {
        qDebug() << "Will emit rebootRequired()";
        emit rebootRequired();
        emit installSuccess();
    } else {
        qDebug().noquote() << QStringLiteral("Will emit installFailed(%1)").arg(code);
        emit installFail(code);
    }
}
