/*
 * Carries out the engine's public calls. Each call parses its command line, opens its package,
 * looks up its fault script, takes the execute lock and starts the undo journal, then hands an
 * action list to MsiSequenceRunner. Installs and removals go through execute, which binds the
 * execution's removal and laying work to named actions. Patches and repairs go through run, which
 * only commits product changes. Registry hive writes stay deferred from the journal's start until
 * commitWithHives writes them around the commit. endJournal then finishes the journal on success
 * or rolls everything back.
 */
#include "platform/msiengine/msiengine.h"
#include "platform/logescape.h"

#include "platform/msiengine/msiaction.h"
#include "platform/msicommandline.h"
#include "platform/msiengine/msiexecutelock.h"
#include "platform/msiengine/msiexecution.h"
#include "platform/msiengine/msiexternalui.h"
#include "platform/msiengine/msifaultscript.h"
#include "platform/msiengine/msifilesinuse.h"
#include "platform/msiengine/msiguid.h"
#include "platform/msiengine/msiinstallplan.h"
#include "platform/msiengine/msimessagesender.h"
#include "platform/msiengine/msipackage.h"
#include "platform/msiengine/msiproductchanges.h"
#include "platform/msiengine/msiproductregistry.h"
#include "platform/msiengine/msiproductversion.h"
#include "platform/msiengine/msirecovery.h"
#include "platform/msiengine/msiregistrychanges.h"
#include "platform/msiengine/msisequencerunner.h"
#include "platform/msiengine/msiundojournal.h"

#include <QDate>

#include <algorithm>
#include <climits>

namespace Platform {

namespace {

// Today's date as eight digits (year, month, day), the form the product and patch records store.
QString today()
{
    return QDate::currentDate().toString(QStringLiteral("yyyyMMdd"));
}

// Adds a trailing backslash unless the path is empty or already has one: "D:\Tools" becomes
// "D:\Tools\". An empty location stays empty rather than becoming "\".
QString asFolder(QString path)
{
    if (!path.isEmpty() && !path.endsWith(QLatin1Char('\\')))
        path += QLatin1Char('\\');
    return path;
}

// The two codes that ask for or start a restart count as success too, so endJournal keeps such a
// call's changes.
bool isSuccess(UINT code)
{
    return code == ERROR_SUCCESS || code == ERROR_SUCCESS_REBOOT_REQUIRED || code == ERROR_SUCCESS_REBOOT_INITIATED;
}

// The installed products other than the leaving ones, whose codes are passed to
// MsiProductRegistry::all; the execution keeps whatever these still hold.
QList<MsiProductRecord> othersThan(const QList<MsiProductRecord> &leaving)
{
    // The records of those leaving are not read again: a record may hold many thousand items.
    QStringList codes;
    for (const MsiProductRecord &gone : leaving)
        codes.append(gone.productCode);
    return MsiProductRegistry::all(codes);
}

// A parse failure is only logged, escaped; callers turn false into ERROR_INVALID_COMMAND_LINE
// before any lock or journal exists.
bool parseCommandLine(const QString &text, MsiCommandLine *commandLine)
{
    QString error;
    if (commandLine->parse(text, &error))
        return true;
    qWarning("Windows Installer stand-in: invalid command line: %s", qPrintable(LogEscape::escaped(error)));
    return false;
}

// The call's registry changes stay in memory (the journal has each key's state before its
// change) and reach the hives at the commit point: the values of the call before the
// product's record, the product's own keys with it. A hive that cannot be written fails the
// call, which then takes everything back.
UINT writeHives()
{
    QString error;
    if (MsiRegistryChanges::writeHives(&error))
        return ERROR_SUCCESS;
    // The text goes to the log and, as an error box, to the external UI handler registered for the
    // call.
    const QString text = QStringLiteral("Error 1406. %1.").arg(error);
    qWarning("Windows Installer stand-in: %s", qPrintable(LogEscape::escaped(text)));
    MsiMessageSender(MsiExternalUi::recordHandler()).message(INSTALLMESSAGE_ERROR | MB_OK | MB_ICONERROR, text);
    return ERROR_INSTALL_FAILURE;
}

// A folder the call worked in (on the drive, or one of the machine's state folders) that was
// moved away or replaced meanwhile: what the call wrote there would not be where its path
// leads, so the call fails and is taken back.
UINT foldersInPlace(MsiUndoJournal &journal, const MsiExecution *execution)
{
    QString moved;
    // Without an execution (patch, repair, the check after the commit), only the journal's state
    // folders are checked; && stops at the first check that fails, so `moved` holds that check's
    // message.
    if ((!execution || execution->foldersInPlace(&moved)) && journal.stateFolders().inPlace(&moved))
        return ERROR_SUCCESS;
    qWarning("Windows Installer stand-in: %s", qPrintable(LogEscape::escaped(moved)));
    MsiMessageSender(MsiExternalUi::recordHandler()).message(INSTALLMESSAGE_ERROR | MB_OK | MB_ICONERROR, moved);
    return ERROR_INSTALL_FAILURE;
}

// The folders are checked before the commit; the state folders again once the records and
// hives are written: one moved while they were written holds them where nobody looks.
UINT commitWithHives(const std::function<UINT()> &commit, MsiUndoJournal &journal, const MsiExecution *execution)
{
    // The first write puts the call's values on disk before the product's record is committed.
    if (const UINT written = writeHives(); written != ERROR_SUCCESS)
        return written;
    // Deferring again keeps what the commit itself changes in memory until the second write below.
    MsiRegistryChanges::deferHiveWrites();
    if (const UINT before = foldersInPlace(journal, execution); before != ERROR_SUCCESS)
        return before;
    if (const UINT committed = commit(); committed != ERROR_SUCCESS)
        return committed;
    if (const UINT written = writeHives(); written != ERROR_SUCCESS)
        return written;
    // After the commit only the state folders are checked again; the execution's folders were
    // checked before it.
    return foldersInPlace(journal, nullptr);
}

// The rollback writes the hives before the journal that lists its changes goes; a call
// whose journal ended already writes what it deferred (nothing that is not on disk).
// `held`: the folders the call worked in, when it walked any; its changes are taken back
// through them.
QStringList rollBackWithHives(MsiUndoJournal &journal, MsiHeldFolders *held = nullptr)
{
    // The rollback's list of failures goes back to the sequence runner; a hive write failure after
    // it is only logged.
    const QStringList failures = journal.rollback(held);
    QString error;
    if (!MsiRegistryChanges::writeHives(&error))
        qWarning("Windows Installer stand-in: %s", qPrintable(LogEscape::escaped(error)));
    return failures;
}

} // namespace

UINT MsiEngine::startJournal(MsiUndoJournal &journal)
{
    // Takes back what an interrupted call left, before this call's journal begins.
    MsiRecovery::recoverLocked();
    QString error;
    if (journal.begin(&error)) {
        // From here on, registry changes stay in memory until writeHives.
        MsiRegistryChanges::deferHiveWrites();
        return ERROR_SUCCESS;
    }
    // The message names the journal's reason; the call returns ERROR_INSTALL_FAILURE without
    // touching the machine.
    const QString text = QStringLiteral("The installation cannot start: %1").arg(error);
    qWarning("Windows Installer stand-in: %s", qPrintable(LogEscape::escaped(text)));
    MsiMessageSender(MsiExternalUi::recordHandler()).message(INSTALLMESSAGE_ERROR | MB_OK | MB_ICONERROR, text);
    return ERROR_INSTALL_FAILURE;
}

UINT MsiEngine::endJournal(MsiUndoJournal &journal, UINT code, MsiHeldFolders *held)
{
    // The hives were written at the commit point when the call got that far; the journal
    // stays until they hold what it would take back.
    if (isSuccess(code) && writeHives() == ERROR_SUCCESS) {
        journal.finish();
        return code;
    }
    rollBackWithHives(journal, held); // already run by the sequence when it got that far; nothing is left then
    // A success code whose hives could not be written becomes ERROR_INSTALL_FAILURE; a failure
    // code such as ERROR_PRODUCT_VERSION is returned as it came.
    return isSuccess(code) ? UINT(ERROR_INSTALL_FAILURE) : code;
}

UINT MsiEngine::run(const MsiFaultScript &script, const MsiRunSubject &subject, const QList<MsiAction> &actions,
                    MsiProductChanges &changes, MsiUndoJournal &journal)
{
    // Patches and repairs run no execution steps and find no files in use: the two empty
    // arguments. Their only change is changes.apply at the commit point.
    MsiSequenceRunner runner(MsiExternalUi::recordHandler(), script);
    const UINT code = runner.run(
        subject, actions,
        [&changes, &journal] { return commitWithHives([&changes] { return changes.apply(); }, journal, nullptr); },
        {}, {}, [&journal] { return rollBackWithHives(journal); });
    return endJournal(journal, code);
}

UINT MsiEngine::execute(const MsiFaultScript &script, const MsiRunSubject &subject, QList<MsiAction> actions,
                        MsiExecution &execution, MsiUndoJournal &journal, const std::function<UINT()> &commit,
                        const QString &planError)
{
    // The plan's byte count becomes InstallFiles' ticks, capped at INT_MAX / 2 so the int cannot
    // overflow. A plan of 5 GB gets INT_MAX / 2 ticks. With no plan, bytesToLay is 0 and the
    // action's ticks stay as the sequence set them.
    const qint64 bytes = execution.bytesToLay();
    if (bytes > 0)
        MsiActionSequence::setTicks(actions, QStringLiteral("InstallFiles"), int(qMin<qint64>(bytes, INT_MAX / 2)));

    using Progress = MsiSequenceRunner::Progress;
    QHash<QString, MsiSequenceRunner::Step> steps;
    // A plan that failed to build turns CostFinalize into a step that fails with the plan's
    // reason, so the call stops there and is rolled back.
    if (!planError.isEmpty()) {
        steps.insert(QStringLiteral("CostFinalize"), [planError](const Progress &, QString *error) {
            *error = planError;
            return UINT(ERROR_INSTALL_FAILURE);
        });
    }
    // Removing an older product runs registry values, then files, then folders, stopping at the
    // first failure. Folders come last because removeFolders only removes the empty ones.
    const auto removeAll = [&execution](const Progress &, QString *error) {
        UINT result = execution.removeRegistryValues(error);
        if (result == ERROR_SUCCESS)
            result = execution.removeFiles(error);
        if (result == ERROR_SUCCESS)
            result = execution.removeFolders(error);
        return result;
    };
    steps.insert(QStringLiteral("RemoveExistingProducts"), removeAll);
    steps.insert(QStringLiteral("RemoveRegistryValues"),
                 [&execution](const Progress &, QString *error) { return execution.removeRegistryValues(error); });
    steps.insert(QStringLiteral("RemoveFiles"),
                 [&execution](const Progress &, QString *error) { return execution.removeFiles(error); });
    steps.insert(QStringLiteral("RemoveFolders"),
                 [&execution](const Progress &, QString *error) { return execution.removeFolders(error); });
    // Only InstallFiles uses the runner's progress; its ticks were set above.
    steps.insert(QStringLiteral("InstallFiles"), [&execution](const Progress &progress, QString *error) {
        return execution.installFiles(progress, error);
    });
    steps.insert(QStringLiteral("CreateShortcuts"),
                 [&execution](const Progress &, QString *error) { return execution.createShortcuts(error); });
    steps.insert(QStringLiteral("WriteRegistryValues"),
                 [&execution](const Progress &, QString *error) { return execution.writeRegistryValues(error); });

    MsiSequenceRunner runner(MsiExternalUi::recordHandler(), script);
    // Before the commit point nothing of the call may stay: every change is taken back.
    const UINT code = runner.run(
        subject, actions,
        [&commit, &journal, &execution] { return commitWithHives(commit, journal, &execution); },
        steps,
        [&execution] {
            // The files-in-use check visits each file the call would remove (unless a kept product
            // holds it) and each file the plan lays.
            return MsiFilesInUse::find(
                [&execution](const MsiFilesInUse::FileVisitor &file) { execution.forEachFileReplacedOrRemoved(file); });
        },
        [&journal, &execution] { return rollBackWithHives(journal, execution.heldFolders()); });
    return endJournal(journal, code, execution.heldFolders());
}

MsiRunSubject MsiEngine::subjectOf(const MsiProductRecord &record)
{
    return MsiRunSubject{record.name, record.productCode, record.language};
}

QString MsiEngine::installLocation(const MsiPackage &package, const MsiCommandLine &commandLine)
{
    // ARPINSTALLLOCATION wins even when given empty, since only its presence is tested, and it is
    // taken verbatim. Otherwise the first non-empty INSTALLDIR or TARGETDIR of the command line is
    // used, then the package's INSTALLDIR property. Each of these gets a trailing backslash. Last
    // comes the Directory table, which yields empty for an unknown or looping folder.
    if (commandLine.contains(QStringLiteral("ARPINSTALLLOCATION")))
        return commandLine.value(QStringLiteral("ARPINSTALLLOCATION"));
    for (const QString &name : {QStringLiteral("INSTALLDIR"), QStringLiteral("TARGETDIR")}) {
        if (!commandLine.value(name).isEmpty())
            return asFolder(commandLine.value(name));
    }
    if (!package.property(QStringLiteral("INSTALLDIR")).isEmpty())
        return asFolder(package.property(QStringLiteral("INSTALLDIR")));
    return package.directories().resolve(QStringLiteral("INSTALLDIR"));
}

MsiProductRecord MsiEngine::newRecord(const MsiPackage &package, const MsiCommandLine &commandLine)
{
    MsiProductRecord record;
    // Product codes are normalized so lookups match however the package writes them; a non-numeric
    // ProductLanguage gives language 0.
    record.productCode = MsiGuid::normalized(package.property(QStringLiteral("ProductCode")));
    record.upgradeCode = package.property(QStringLiteral("UpgradeCode")).toUpper();
    record.version = package.property(QStringLiteral("ProductVersion"));
    record.name = package.property(QStringLiteral("ProductName"));
    record.publisher = package.property(QStringLiteral("Manufacturer"));
    record.language = package.property(QStringLiteral("ProductLanguage")).toInt();
    record.installLocation = installLocation(package, commandLine);
    record.installSource = package.sourceFolder();
    record.packageName = package.fileName();
    record.installDate = today();
    return record;
}

UINT MsiEngine::installProduct(const QString &packagePath, const QString &commandLineText)
{
    MsiCommandLine commandLine;
    if (!parseCommandLine(commandLineText, &commandLine))
        return ERROR_INVALID_COMMAND_LINE;
    MsiPackage package;
    // Any failure to open the package is returned unchanged, before the lock or a journal exists.
    if (const UINT opened = package.open(packagePath, MsiPackage::Kind::Product); opened != ERROR_SUCCESS)
        return opened;
    return install(package, commandLine);
}

UINT MsiEngine::install(const MsiPackage &package, const MsiCommandLine &commandLine)
{
    const MsiProductRecord incoming = newRecord(package, commandLine);
    const MsiFaultScript script =
        MsiFaultScript::find(MsiFaultScript::Operation::Install, package.fileName(), incoming.productCode);
    // The fault script can make the call report a running installation without the lock being
    // tried.
    if (script.result() == UINT(ERROR_INSTALL_ALREADY_RUNNING))
        return ERROR_INSTALL_ALREADY_RUNNING;
    // Waits up to MsiExecuteLock::waitMs for another installation; failure() says which code to
    // return.
    MsiExecuteLock lock;
    if (!lock.isHeld())
        return lock.failure();
    MsiUndoJournal journal;
    if (const UINT started = startJournal(journal); started != ERROR_SUCCESS)
        return started;

    MsiInstallPlan plan;
    QString planError;
    // A plan that fails to build is replaced by an empty one. The call still runs and fails in
    // CostFinalize with planError.
    if (!plan.build(package, incoming.installLocation, commandLine.properties(), &planError))
        plan = MsiInstallPlan();
    // The execution keeps a pointer to `plan`, so rebuilding `plan` below for a reinstall is what
    // it lays.
    MsiExecution execution(&package, &plan, &journal, &MsiRecovery::notice);

    MsiProductChanges changes(&journal, &MsiRecovery::notice);
    const std::optional<MsiProductRecord> installed = MsiProductRegistry::find(incoming.productCode);
    if (installed) {
        const bool reinstall = !commandLine.value(QStringLiteral("REINSTALL")).isEmpty();
        // Same product code with another version and no REINSTALL fails; equal versions go on as a
        // maintenance run. endJournal rolls back the journal, which holds nothing yet.
        if (!reinstall && installed->version != incoming.version) {
            MsiMessageSender(MsiExternalUi::recordHandler())
                .message(INSTALLMESSAGE_ERROR | MB_OK | MB_ICONERROR,
                         QStringLiteral("Another version of this product is already installed. Installation of this "
                                        "version cannot continue. To configure or remove the existing version of this "
                                        "product, use Add/Remove Programs on the Control Panel."));
            return endJournal(journal, ERROR_PRODUCT_VERSION);
        }
        // A reinstall takes what the package says about the product; the folder stays.
        MsiProductRecord updated = incoming;
        // The installed record's location, date, patches and laid items survive the reinstall;
        // everything else comes from the package.
        updated.installLocation = installed->installLocation;
        updated.installDate = installed->installDate;
        updated.patches = installed->patches;
        updated.laid = installed->laid;
        changes.createFolder(updated.installLocation);
        // The installed product's files become replaceable. Nothing is removed, and every other
        // product's items are kept.
        execution.setReinstalled(*installed);
        execution.setRemovals({}, othersThan({*installed}));
        // Files are planned again for where the product already is. A plan that already failed is
        // left alone, so its error still stops the call.
        if (updated.installLocation != incoming.installLocation && planError.isEmpty()) {
            // The files go where the product is.
            plan = MsiInstallPlan();
            if (!plan.build(package, updated.installLocation, commandLine.properties(), &planError))
                plan = MsiInstallPlan();
        }
        // Items laid by this run are merged into those the product already had, so its earlier
        // files still go when it is removed.
        const auto commit = [&] {
            MsiProductRecord saved = updated;
            saved.laid.merge(execution.laid());
            changes.save(saved);
            return changes.apply();
        };
        return execute(script, subjectOf(updated), MsiActionSequence::reinstall(), execution, journal, commit,
                       planError);
    }

    // A major upgrade removes the older members of the family its Upgrade table names.
    QList<MsiProductRecord> upgraded;
    const QList<MsiProductRecord> products = MsiProductRegistry::all();
    // Each product is removed at most once, by the first rule that matches it and removes its
    // matches.
    for (const MsiProductRecord &product : products) {
        for (const MsiUpgradeRule &rule : package.upgradeRules()) {
            if (rule.removesMatches() && rule.matches(product)) {
                changes.remove(product);
                upgraded.append(product);
                break;
            }
        }
    }
    // Products named for removal lose their items unless one of the remaining products holds them
    // too.
    execution.setRemovals(upgraded, othersThan(upgraded));
    changes.createFolder(incoming.installLocation);
    const auto commit = [&] {
        MsiProductRecord saved = incoming;
        saved.laid = execution.laid();
        changes.save(saved);
        return changes.apply();
    };
    // The package's Upgrade table decides which install sequence is run.
    return execute(script, subjectOf(incoming), MsiActionSequence::install(package.hasUpgradeTable()), execution,
                   journal, commit, planError);
}

UINT MsiEngine::applyPatch(const QString &patchPath, const QString &commandLineText)
{
    MsiCommandLine commandLine;
    if (!parseCommandLine(commandLineText, &commandLine))
        return ERROR_INVALID_COMMAND_LINE;
    MsiPackage patch;
    if (const UINT opened = patch.open(patchPath, MsiPackage::Kind::Patch); opened != ERROR_SUCCESS)
        return opened;
    // The patch's ProductCode names the product it targets; the fault script is looked up by that
    // code and the patch's file name.
    const QString target = MsiGuid::normalized(patch.property(QStringLiteral("ProductCode")));
    const MsiFaultScript script = MsiFaultScript::find(MsiFaultScript::Operation::Patch, patch.fileName(), target);
    if (script.result() == UINT(ERROR_INSTALL_ALREADY_RUNNING))
        return ERROR_INSTALL_ALREADY_RUNNING;
    MsiExecuteLock lock;
    if (!lock.isHeld())
        return lock.failure();
    MsiUndoJournal journal;
    if (const UINT started = startJournal(journal); started != ERROR_SUCCESS)
        return started;

    // Looked up only under the lock and journal, so the missing-target result still passes through
    // endJournal.
    std::optional<MsiProductRecord> product = MsiProductRegistry::find(target);
    if (!product)
        return endJournal(journal, ERROR_PATCH_TARGET_NOT_FOUND);

    const QString patchCode = MsiGuid::normalized(patch.property(QStringLiteral("PatchCode")));
    // Earlier entries with this patch code are removed back to front, so removeAt does not skip
    // one. The append then lists a reapplied patch once, as the latest.
    for (int i = product->patches.size() - 1; i >= 0; --i) {
        if (product->patches.at(i).patchCode == patchCode)
            product->patches.removeAt(i);
    }
    product->patches.append(MsiPatchRecord{patchCode, patch.windowsPath(), today()});
    const QString patchedVersion = patch.property(QStringLiteral("ProductVersion"));
    // The version only rises: product 1.2.0 with patch 1.3.0 becomes 1.3.0. A lower or invalid
    // patch version leaves 1.2.0.
    if (MsiProductVersion(patchedVersion).isValid()
        && MsiProductVersion(patchedVersion).compare(MsiProductVersion(product->version)) > 0) {
        product->version = patchedVersion;
    }

    MsiProductChanges changes(&journal, &MsiRecovery::notice);
    // The record is only staged here; changes.apply writes it at the commit point.
    changes.save(*product);
    return run(script, subjectOf(*product), MsiActionSequence::patch(), changes, journal);
}

UINT MsiEngine::reinstallProduct(const QString &productCode, DWORD reinstallMode)
{
    // The reinstall mode is only checked for being non-zero; the call then runs as a default
    // maintenance run with an empty command line.
    if (!MsiGuid::isValid(productCode) || reinstallMode == 0)
        return ERROR_INVALID_PARAMETER;
    return configureProduct(productCode, INSTALLLEVEL_DEFAULT, INSTALLSTATE_DEFAULT, QString());
}

UINT MsiEngine::configureProduct(const QString &productCode, int installLevel, INSTALLSTATE state,
                                 const QString &commandLineText)
{
    const bool removal = state == INSTALLSTATE_ABSENT;
    // Install levels outside 0 to INSTALLLEVEL_MAXIMUM and any state other than absent, default or
    // local are rejected before anything is read.
    if (!MsiGuid::isValid(productCode) || installLevel < 0 || installLevel > INSTALLLEVEL_MAXIMUM
        || !(removal || state == INSTALLSTATE_DEFAULT || state == INSTALLSTATE_LOCAL)) {
        return ERROR_INVALID_PARAMETER;
    }
    MsiCommandLine commandLine;
    if (!parseCommandLine(commandLineText, &commandLine))
        return ERROR_INVALID_COMMAND_LINE;

    // Recovery is run here, outside the lock, before the first lookup; startJournal runs its
    // locked recovery again once the lock is held.
    MsiRecovery::recoverIfIdle();
    std::optional<MsiProductRecord> product = MsiProductRegistry::find(productCode);
    if (!product)
        return ERROR_UNKNOWN_PRODUCT;
    // The fault script is found by the package name the product's record holds, since no package
    // is opened here.
    const MsiFaultScript script = MsiFaultScript::find(
        removal ? MsiFaultScript::Operation::Remove : MsiFaultScript::Operation::Reinstall, product->packageName,
        product->productCode);
    if (script.result() == UINT(ERROR_INSTALL_ALREADY_RUNNING))
        return ERROR_INSTALL_ALREADY_RUNNING;
    MsiExecuteLock lock;
    if (!lock.isHeld())
        return lock.failure();
    MsiUndoJournal journal;
    if (const UINT started = startJournal(journal); started != ERROR_SUCCESS)
        return started;
    // Another installation may have changed or removed it while this one waited.
    product = MsiProductRegistry::find(productCode);
    if (!product)
        return endJournal(journal, ERROR_UNKNOWN_PRODUCT);

    MsiProductChanges changes(&journal, &MsiRecovery::notice);
    if (removal) {
        changes.remove(*product);
        // With no package or plan, installFiles, createShortcuts and writeRegistryValues do
        // nothing, and no byte ticks are set; only the removals run.
        MsiExecution execution(nullptr, nullptr, &journal, &MsiRecovery::notice);
        execution.setRemovals({*product}, othersThan({*product}));
        return execute(script, subjectOf(*product), MsiActionSequence::remove(), execution, journal,
                       [&changes] { return changes.apply(); }, QString());
    }
    // A repair brings back the install folder when it went missing.
    changes.createFolder(product->installLocation);
    // A repair commits only the product changes; no file or registry step runs.
    return run(script, subjectOf(*product), MsiActionSequence::reinstall(), changes, journal);
}

} // namespace Platform
