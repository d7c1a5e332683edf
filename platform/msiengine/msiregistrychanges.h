// Registry values and keys an engine call writes or removes, each key's state written to
// the call's undo journal before its first change so that a failed, cancelled or killed
// call puts it back as it was: its values, in their order, or no key at all when the call
// made it.
#pragma once

#include "platform/msiengine/msiinstallplan.h"
#include "platform/msiengine/msiundostep.h"

#include <QList>

namespace Platform {

class MsiUndoJournal;

class MsiRegistryChanges
{
public:
    explicit MsiRegistryChanges(MsiUndoJournal *journal);

    // Notes the key and the keys above it before the call changes them; appends those
    // that do not exist yet, outermost first, to `madeKeys` (may be null).
    bool prepare(const MsiRegistryItem &key, QList<MsiRegistryItem> *madeKeys, QString *error);
    // Writes the value (or makes the key of a key-only row); appends the keys it made,
    // outermost first, to `madeKeys`.
    bool write(const MsiPlannedValue &value, QList<MsiRegistryItem> *madeKeys, QString *error);
    // Removes the value; a missing value or key is no error.
    bool removeValue(const MsiRegistryItem &item, QString *error);
    // Removes the key when it holds neither values nor subkeys.
    bool removeKeyIfEmpty(const MsiRegistryItem &key, QString *error);

    // From here on the registry changes of this process stay in memory (the journal has
    // taken each key before its change) until writeHives(); nothing more when they do.
    static void deferHiveWrites();
    // Writes each hive the call changed, once; false, with the reason, when one cannot be
    // written (that hive is read again from its file by the next change).
    static bool writeHives(QString *error);
    // Clears what a call killed while it wrote a hive left beside it (see
    // RegistryWriteBatch::clearLeftovers()).
    static void clearHiveLeftovers();

    // Puts a key back as the state says; false, with the reason, when it cannot.
    static bool restore(const MsiKeyState &state, QString *error);

private:
    bool noteKey(const MsiRegistryItem &key, QString *error);
    static bool readKey(const MsiRegistryItem &key, QList<MsiRegistryValueState> *values);

    MsiUndoJournal *m_journal;
    QList<MsiRegistryItem> m_noted;
};

} // namespace Platform
