// The undo journal of one engine call, on disk in the machine folder
// (installer/rollback/): every change to the drive, the hives and the product records is
// written down before it is made, and the entries a change replaces or removes are set
// aside there by rename (never read into memory), so that taking a change back needs no
// space. A call that ends normally removes the journal; a journal found by the next call
// belongs to a call that was killed, and is rolled back before anything else.
#pragma once

#include "platform/msiengine/msistatefolders.h"
#include "platform/msiengine/msiundostep.h"
#include "platform/securefolder.h"

#include <QList>
#include <QStringList>

namespace Platform {

class MsiHeldFolders;
class MsiRollback;

class MsiUndoJournal
{
public:
    MsiUndoJournal() = default;
    ~MsiUndoJournal();
    MsiUndoJournal(const MsiUndoJournal &) = delete;
    MsiUndoJournal &operator=(const MsiUndoJournal &) = delete;

    // Starts this call's journal, holding the machine's state folders for the call. An
    // interrupted call's journal must have been recovered.
    bool begin(QString *error);
    // The machine's state folders, held from begin() until this journal goes.
    MsiStateFolders &stateFolders() { return m_state; }
    // Writes the step down; the change may be made only when this succeeds.
    bool note(const MsiUndoStep &step, QString *error);
    // Writes the steps down together, all or none; the changes may be made only when this
    // succeeds.
    bool note(const QList<MsiUndoStep> &steps, QString *error);
    // A new name in the folder of entries set aside.
    QString newSavedName();
    // The name of a copy of the entry `name` written beside it and then renamed over it,
    // ".<name>.new-<random>": its step goes to the journal before the copy is made, so that
    // a call killed meanwhile has exactly it removed by the next.
    static QString copyNameBeside(const QString &name);
    const SecureFolder &savedFolder() const { return m_saved; }

    // The call ended normally: the journal file goes first (from then on the call stands,
    // even if this process is killed), then what was set aside.
    void finish();
    // Takes every change back, last first, and ends the journal; `held`, when given, are
    // the folders the call worked in (see MsiRollback). The registry changes are taken back
    // in memory and the hives written once, before the journal goes: a hive goes back to
    // what it was, and one that was not there is not made. What could not be taken back,
    // each with its reason.
    QStringList rollback(MsiHeldFolders *held = nullptr);

    // When an interrupted call left its journal, takes its changes back and removes it;
    // true then, with the number of changes in `changes`. It is taken back as rollback()
    // does, through the machine's state folders walked once. Only a caller holding the
    // installer's execution mutex may call it. A journal of a call of this process that
    // is running (asked from inside its message handler) is left alone.
    static bool recoverInterrupted(int *changes, QStringList *failures);

    static QString folderPath(); // below the machine folder

private:
    static QList<MsiUndoStep> read(const SecureFolder &folder);
    static void clear(const SecureFolder &installer, const SecureFolder &folder);
    static void clearContents(const SecureFolder &folder);
    static QStringList takeBack(const MsiRollback &rollback, const QList<MsiUndoStep> &steps);
    static void keepAside(const SecureFolder &installer, const SecureFolder &folder, QStringList *failures);
    void close();

    // Walked once when the call begins and used through their descriptors until it ends,
    // never again by their paths.
    MsiStateFolders m_state;
    SecureFolder m_saved;
    int m_fd = -1;
    int m_nextSaved = 0;
};

} // namespace Platform
