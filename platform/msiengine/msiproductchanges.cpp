#include "platform/msiengine/msiproductchanges.h"
#include "platform/logescape.h"

#include "platform/msi.h"
#include "platform/msiengine/msiproductregistry.h"
#include "platform/msiengine/msiuninstallentry.h"
#include "platform/windowspath.h"

#include <QDir>
#include <QFileInfo>

namespace Platform {

namespace {

bool isAbsoluteWindowsPath(const QString &path)
{
    return path.size() >= 3 && path.at(0).isLetter() && path.at(1) == QLatin1Char(':')
           && (path.at(2) == QLatin1Char('\\') || path.at(2) == QLatin1Char('/'));
}

bool sameFolder(const QString &left, const QString &right)
{
    const auto clean = [](QString path) {
        path.replace(QLatin1Char('/'), QLatin1Char('\\'));
        while (path.endsWith(QLatin1Char('\\')))
            path.chop(1);
        return path;
    };
    return clean(left).compare(clean(right), Qt::CaseInsensitive) == 0;
}

} // namespace

void MsiProductChanges::createFolder(const QString &windowsPath)
{
    m_folder = windowsPath;
}

void MsiProductChanges::save(const MsiProductRecord &record)
{
    m_steps.append(Step{record, false, std::nullopt});
}

void MsiProductChanges::remove(const MsiProductRecord &record)
{
    m_steps.append(Step{record, true, std::nullopt});
}

bool MsiProductChanges::store(const MsiProductRecord &record, QString *error)
{
    const LONG status = MsiUninstallEntry::write(record);
    if (status != ERROR_SUCCESS) {
        *error = QStringLiteral("the Uninstall entry of %1 cannot be written (error %2)").arg(record.productCode).arg(status);
        return false;
    }
    return MsiProductRegistry::save(record, error);
}

bool MsiProductChanges::erase(const MsiProductRecord &record, QString *error)
{
    const LONG status = MsiUninstallEntry::remove(record.productCode);
    if (status != ERROR_SUCCESS) {
        *error = QStringLiteral("the Uninstall entry of %1 cannot be removed (error %2)").arg(record.productCode).arg(status);
        return false;
    }
    return MsiProductRegistry::remove(record.productCode, error);
}

bool MsiProductChanges::makeFolder(QString *error)
{
    if (m_folder.isEmpty())
        return true;
    const QString local = isAbsoluteWindowsPath(m_folder) ? WindowsPath::toLocal(m_folder) : QString();
    if (local.isEmpty()) {
        *error = QStringLiteral("the install folder \"%1\" is not a folder of this machine").arg(m_folder);
        return false;
    }
    // Remember the folders this call creates, deepest first, to take them away on undo.
    m_createdFolders.clear();
    for (QString folder = local; !QFileInfo::exists(folder);) {
        m_createdFolders.append(folder);
        // Qt 5 hands very long paths back unchanged: stop unless the climb got shorter.
        const QString parent = QFileInfo(folder).absolutePath();
        if (parent.size() >= folder.size())
            break;
        folder = parent;
    }
    if (!QDir().mkpath(local) || !QFileInfo(local).isDir()) {
        *error = QStringLiteral("the install folder \"%1\" cannot be created").arg(m_folder);
        return false;
    }
    return true;
}

UINT MsiProductChanges::apply()
{
    QString error;
    if (!makeFolder(&error)) {
        qWarning("Windows Installer stand-in: %s", qPrintable(LogEscape::escaped(error)));
        return ERROR_INSTALL_FAILURE;
    }

    QList<Step> done;
    for (Step step : qAsConst(m_steps)) {
        step.before = MsiProductRegistry::find(step.record.productCode);
        const bool ok = step.removal ? erase(step.record, &error) : store(step.record, &error);
        if (!ok) {
            qWarning("Windows Installer stand-in: %s; the changes of this installation are undone", qPrintable(LogEscape::escaped(error)));
            done.append(step); // a half-made step is undone too
            undo(done);
            for (const QString &folder : qAsConst(m_createdFolders))
                QDir().rmdir(folder);
            return ERROR_INSTALL_FAILURE;
        }
        done.append(step);
    }

    for (const Step &step : qAsConst(m_steps)) {
        if (step.removal && !isStillUsed(step.record.installLocation))
            removeFolderIfEmpty(step.record.installLocation);
    }
    return ERROR_SUCCESS;
}

void MsiProductChanges::undo(const QList<Step> &done)
{
    QString ignored;
    for (auto step = done.crbegin(); step != done.crend(); ++step) {
        if (step->before)
            store(*step->before, &ignored);
        else
            erase(step->record, &ignored);
    }
}

bool MsiProductChanges::isStillUsed(const QString &windowsPath) const
{
    if (sameFolder(windowsPath, m_folder))
        return true;
    const QList<MsiProductRecord> installed = MsiProductRegistry::all();
    for (const MsiProductRecord &product : installed) {
        if (sameFolder(windowsPath, product.installLocation))
            return true;
    }
    return false;
}

void MsiProductChanges::removeFolderIfEmpty(const QString &windowsPath)
{
    // Only the folder itself, and only when nothing is left in it: files someone put
    // there are never removed.
    if (!isAbsoluteWindowsPath(windowsPath))
        return;
    const QString local = WindowsPath::toLocal(windowsPath);
    if (!local.isEmpty() && QFileInfo(local).isDir())
        QDir().rmdir(local);
}

} // namespace Platform
