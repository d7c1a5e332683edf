/*
 * Queues one engine call's product changes: at most one install folder, plus save and remove steps
 * in the order they were requested. Nothing is carried out until apply. apply first makes the
 * folder, then writes or erases each product's Uninstall entry and registry record in queue order,
 * and finally removes the install folders of removed products when they are empty and no other
 * product, nor this call, uses them. Registry and product writes go through the undo journal given
 * at construction.
 */
#include "platform/msiengine/msiproductchanges.h"
#include "platform/windowsname.h"
#include "platform/logescape.h"

#include "platform/msi.h"
#include "platform/msiengine/msiproductregistry.h"
#include "platform/msiengine/msiuninstallentry.h"

namespace Platform {

namespace {

bool isAbsoluteWindowsPath(const QString &path)
{
    // "C:\App" and "d:/x" pass; relative paths and "\\server\share" do not.
    return path.size() >= 3 && path.at(0).isLetter() && path.at(1) == QLatin1Char(':')
           && (path.at(2) == QLatin1Char('\\') || path.at(2) == QLatin1Char('/'));
}

bool sameFolder(const QString &left, const QString &right)
{
    // "C:/App/" and "C:\App" compare as the same folder once cleaned; "C:\" cleans to "C:".
    const auto clean = [](QString path) {
        path.replace(QLatin1Char('/'), QLatin1Char('\\'));
        while (path.endsWith(QLatin1Char('\\')))
            path.chop(1);
        return path;
    };
    return WindowsName::same(clean(left), clean(right));
}

MsiRegistryItem uninstallKey(const QString &productCode)
{
    // The product's Uninstall key under HKLM in the 32-bit view (view64 false), with an empty
    // value name.
    return MsiRegistryItem{QStringLiteral("HKLM"), false,
                           QString::fromUtf16(MsiUninstallEntry::keyPath) + QLatin1Char('\\') + productCode, QString()};
}

} // namespace

MsiProductChanges::MsiProductChanges(MsiUndoJournal *journal, const MsiFileChanges::Warn &warn)
    : m_journal(journal)
    , m_warn(warn)
    , m_files(journal, warn)
    , m_registry(journal)
{
}

void MsiProductChanges::createFolder(const QString &windowsPath)
{
    // Only one folder is kept: a later call replaces the earlier one.
    m_folder = windowsPath;
}

void MsiProductChanges::save(const MsiProductRecord &record)
{
    // Only queued; apply carries it out.
    m_steps.append(Step{record, false});
}

void MsiProductChanges::remove(const MsiProductRecord &record)
{
    m_steps.append(Step{record, true});
}

bool MsiProductChanges::store(const MsiProductRecord &record, QString *error)
{
    // The key is prepared through the registry changes, which hold the journal, before the entry
    // is written; if preparing fails, nothing is written.
    if (!m_registry.prepare(uninstallKey(record.productCode), nullptr, error))
        return false;
    const LONG status = MsiUninstallEntry::write(record);
    if (status != ERROR_SUCCESS) {
        *error = QStringLiteral("the Uninstall entry of %1 cannot be written (error %2)").arg(record.productCode).arg(status);
        return false;
    }
    // The product record is saved only after its Uninstall entry is written.
    return MsiProductRegistry::save(record, m_journal, error);
}

bool MsiProductChanges::erase(const MsiProductRecord &record, QString *error)
{
    if (!m_registry.prepare(uninstallKey(record.productCode), nullptr, error))
        return false;
    const LONG status = MsiUninstallEntry::remove(record.productCode);
    if (status != ERROR_SUCCESS) {
        *error = QStringLiteral("the Uninstall entry of %1 cannot be removed (error %2)").arg(record.productCode).arg(status);
        return false;
    }
    return MsiProductRegistry::remove(record.productCode, m_journal, error);
}

bool MsiProductChanges::makeFolder(QString *error)
{
    if (m_folder.isEmpty())
        return true;
    // Relative paths, or ones that map to no local path, are refused before anything on the drive
    // changes.
    if (!isAbsoluteWindowsPath(m_folder) || MsiFileChanges::localPath(m_folder).isEmpty()) {
        *error = QStringLiteral("the install folder \"%1\" is not a folder of this machine").arg(m_folder);
        return false;
    }
    QStringList made;
    QString reason;
    switch (m_files.makeFolder(m_folder, &made, &reason)) {
    case MsiFileChanges::Outcome::Done:
        return true;
    // A folder left unmade is a warning, not a failure: the installation goes on.
    case MsiFileChanges::Outcome::Left:
        m_warn(QStringLiteral("The install folder \"%1\" was not made: %2.").arg(m_folder, reason));
        return true;
    case MsiFileChanges::Outcome::Failed:
    case MsiFileChanges::Outcome::Occupied:
        break;
    }
    *error = QStringLiteral("the install folder \"%1\" cannot be created: %2").arg(m_folder, reason);
    return false;
}

UINT MsiProductChanges::apply()
{
    QString error;
    if (!makeFolder(&error)) {
        qWarning("Windows Installer stand-in: %s", qPrintable(LogEscape::escaped(error)));
        return ERROR_INSTALL_FAILURE;
    }
    // Stops at the first failing step; the steps after it are not tried.
    for (const Step &step : qAsConst(m_steps)) {
        const bool ok = step.removal ? erase(step.record, &error) : store(step.record, &error);
        if (!ok) {
            // The call's rollback takes back what was done, this half-made step included.
            qWarning("Windows Installer stand-in: %s; the changes of this installation are undone",
                     qPrintable(LogEscape::escaped(error)));
            return ERROR_INSTALL_FAILURE;
        }
    }
    // Runs after every registry step, so MsiProductRegistry::all in isStillUsed no longer lists
    // the removed products, and their own locations no longer count as used. Only a Failed outcome
    // fails the call.
    for (const Step &step : qAsConst(m_steps)) {
        // Only the folder itself, and only when nothing is left in it: files someone put
        // there are never removed.
        if (step.removal && isAbsoluteWindowsPath(step.record.installLocation)
            && !isStillUsed(step.record.installLocation)
            && m_files.removeFolderIfEmpty(step.record.installLocation, &error) == MsiFileChanges::Outcome::Failed) {
            qWarning("Windows Installer stand-in: %s", qPrintable(LogEscape::escaped(error)));
            return ERROR_INSTALL_FAILURE;
        }
    }
    return ERROR_SUCCESS;
}

bool MsiProductChanges::isStillUsed(const QString &windowsPath) const
{
    // The folder this call creates counts as used, so reinstalling into the same folder keeps it.
    if (sameFolder(windowsPath, m_folder))
        return true;
    // Reads all installed products again each time it is called.
    const QList<MsiProductRecord> installed = MsiProductRegistry::all();
    for (const MsiProductRecord &product : installed) {
        if (sameFolder(windowsPath, product.installLocation))
            return true;
    }
    return false;
}

} // namespace Platform
