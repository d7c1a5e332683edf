// The operations of the Windows Installer engine stand-in. Each holds
// "Global\_MSIExecute" while it runs, reports its progress to the external UI handler
// registered at its start, follows the fault script of machine.json for its package or
// product, and changes the machine only when it succeeds.
#pragma once

#include "platform/msi.h"

#include <QString>

#include <functional>

namespace Platform {

class MsiCommandLine;
class MsiPackage;
class MsiProductChanges;
class MsiFaultScript;
class MsiExecution;
class MsiHeldFolders;
class MsiUndoJournal;
struct MsiProductRecord;
struct MsiRunSubject;
struct MsiAction;

class MsiEngine
{
public:
    // A new product (removing the older members of its family its Upgrade table names),
    // a maintenance run of the installed version, or, with REINSTALL, a reinstall that
    // takes the package's version. ERROR_PRODUCT_VERSION when another version of the
    // product is installed and REINSTALL is not given.
    static UINT installProduct(const QString &packagePath, const QString &commandLine);
    static UINT applyPatch(const QString &patchPath, const QString &commandLine);
    static UINT reinstallProduct(const QString &productCode, DWORD reinstallMode);
    // INSTALLSTATE_ABSENT removes the product; INSTALLSTATE_DEFAULT and
    // INSTALLSTATE_LOCAL run it in maintenance.
    static UINT configureProduct(const QString &productCode, int installLevel, INSTALLSTATE state,
                                 const QString &commandLine);

private:
    static UINT install(const MsiPackage &package, const MsiCommandLine &commandLine);
    static UINT run(const MsiFaultScript &script, const MsiRunSubject &subject, const QList<MsiAction> &actions,
                    MsiProductChanges &changes, MsiUndoJournal &journal);
    // Rolls back what an interrupted call left and starts this call's undo journal.
    static UINT startJournal(MsiUndoJournal &journal);
    // Ends the journal: it goes when the call succeeded (its rollback has run otherwise).
    static UINT endJournal(MsiUndoJournal &journal, UINT code, MsiHeldFolders *held = nullptr);
    // Runs the actions with the execution's work in them; takes every change of the
    // execution back unless the call succeeds. A plan error fails the call in CostFinalize.
    static UINT execute(const MsiFaultScript &script, const MsiRunSubject &subject, QList<MsiAction> actions,
                        MsiExecution &execution, MsiUndoJournal &journal, const std::function<UINT()> &commit,
                        const QString &planError);
    static MsiProductRecord newRecord(const MsiPackage &package, const MsiCommandLine &commandLine);
    static QString installLocation(const MsiPackage &package, const MsiCommandLine &commandLine);
    static MsiRunSubject subjectOf(const MsiProductRecord &record);
};

} // namespace Platform
