// The installer's product database in the machine folder: installer/products/<code>.json,
// one file per installed product, each replaced atomically. Changes are made only by
// engine calls, which hold "Global\_MSIExecute", so writers never race; readers always
// see a whole file. The folder is walked from the machine folder without following a
// link: a link at its place is never read through, and a writer replaces it by a folder.
#pragma once

#include "platform/msiengine/msiproductrecord.h"
#include "platform/securefolder.h"

#include <QList>
#include <QStringList>
#include <QString>

#include <optional>

namespace Platform {

class MsiUndoJournal;

class MsiProductRegistry
{
public:
    // The installed product with this code (any case). A damaged file is reported and
    // counts as not installed; it is left for someone to look at.
    static std::optional<MsiProductRecord> find(const QString &productCode);
    // Every installed product but those of the codes `except`, ordered by product code.
    static QList<MsiProductRecord> all(const QStringList &except = {});
    // The installed members of an upgrade family, ordered by product code.
    static QList<MsiProductRecord> related(const QString &upgradeCode);

    // False, with the reason, when the file cannot be written. With a journal, the file it
    // replaces is set aside there first, so that the call can take the change back.
    static bool save(const MsiProductRecord &record, MsiUndoJournal *journal, QString *error);
    // False, with the reason, when an existing file cannot be removed.
    static bool remove(const QString &productCode, MsiUndoJournal *journal, QString *error);

    static QString folder();

private:
    static QString fileName(const QString &productCode);
    // Writes the record to a new file at `name`; a file that breaks off is removed.
    static bool writeRecord(const SecureFolder &folder, const QString &name, const MsiProductRecord &record,
                            QString *error);
    static std::optional<MsiProductRecord> read(const SecureFolder &folder, const QString &name);
    // Sets the file at `name` aside in the journal, or notes that the call made it.
    static bool noteChange(const SecureFolder &folder, const QString &name, MsiUndoJournal *journal, QString *error);
};

} // namespace Platform
