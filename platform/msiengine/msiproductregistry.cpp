/*
 * Keeps one JSON record per installed product under installer/products, named by the normalized
 * product code. Reading goes through find(), which opens the folder, checks that the file is
 * there, parses it with read() and rejects a record whose code does not match its file name; all()
 * and related() build their lists from find(), so every listed record passed the same checks.
 * save() writes to a temporary name beside the target and then moves it over the target. With an
 * undo journal, save() first notes the temporary, then noteChange() sets the old file aside (or
 * notes that none existed) before the move. remove() with a journal only sets the file aside
 * through noteChange().
 */
#include "platform/msiengine/msiproductregistry.h"
#include "platform/logescape.h"

#include "platform/machinefolder.h"
#include "platform/msiengine/msiguid.h"
#include "platform/statefolder.h"
#include "platform/msiengine/msiundojournal.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>

namespace Platform {

namespace {

const QString ProductsFolder = QStringLiteral("installer/products");

} // namespace

// Inside this file it only names a file in a warning; files are reached through SecureFolder
// handles opened from the relative ProductsFolder.
QString MsiProductRegistry::folder()
{
    return MachineFolder::filePath(ProductsFolder);
}

// Normalizing makes every spelling of one code map to one file name, so lookups in any case find
// the same record.
QString MsiProductRegistry::fileName(const QString &productCode)
{
    return MsiGuid::normalized(productCode) + QStringLiteral(".json");
}

// Each failure here is reported and yields nothing: an unreadable file, text that is not a JSON
// object, an object fromJson() rejects, or a product code MsiGuid does not accept.
std::optional<MsiProductRecord> MsiProductRegistry::read(const SecureFolder &folder, const QString &name)
{
    QByteArray text;
    QString error;
    if (!folder.readFile(name, &text, &error)) {
        qWarning("Windows Installer stand-in: %s; the product counts as not installed",
                 qPrintable(LogEscape::escaped(error)));
        return std::nullopt;
    }
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(text, &parseError);
    std::optional<MsiProductRecord> record;
    if (document.isObject())
        record = MsiProductRecord::fromJson(document.object());
    // The parser's message is used when parsing failed; otherwise the text was valid JSON, so the
    // missing or invalid code is named instead.
    if (!record || !MsiGuid::isValid(record->productCode)) {
        qWarning("Windows Installer stand-in: the product file %s is damaged (%s); the product counts as not installed",
                 qPrintable(LogEscape::escaped(folder.path() + QLatin1Char('/') + name)),
                 qPrintable(parseError.error != QJsonParseError::NoError ? parseError.errorString()
                                                                          : QStringLiteral("no valid productCode")));
        return std::nullopt;
    }
    return record;
}

std::optional<MsiProductRecord> MsiProductRegistry::find(const QString &productCode)
{
    // The code is checked before it becomes a file name, so an invalid code never reaches the
    // folder.
    if (!MsiGuid::isValid(productCode))
        return std::nullopt;
    SecureFolder products;
    // A missing products folder means no product is installed, just like a missing file.
    if (!StateFolder::openExisting(ProductsFolder, &products))
        return std::nullopt;
    const QString name = fileName(productCode);
    if (products.entry(name) == SecureFolder::Entry::Missing)
        return std::nullopt;
    std::optional<MsiProductRecord> record = read(products, name);
    // Name and content must agree after normalizing; a file copied under another code's name would
    // otherwise answer for the wrong product.
    if (record && MsiGuid::normalized(record->productCode) != MsiGuid::normalized(productCode)) {
        qWarning("Windows Installer stand-in: the product file %s holds another product code (%s)",
                 qPrintable(LogEscape::escaped(folder() + QLatin1Char('/') + name)),
                 qPrintable(LogEscape::escaped(record->productCode)));
        return std::nullopt;
    }
    return record;
}

// Each candidate goes back through find(), which reopens the folder and checks the record again,
// so a damaged or mismatched file is skipped with its warning instead of ending the list.
QList<MsiProductRecord> MsiProductRegistry::all(const QStringList &except)
{
    QList<MsiProductRecord> records;
    SecureFolder products;
    if (!StateFolder::openExisting(ProductsFolder, &products))
        return records;
    QStringList names = products.entries();
    // Ordered by name; the names are the upper-case codes.
    names.sort();
    for (const QString &name : qAsConst(names)) {
        if (!name.endsWith(QLatin1String(".json")) || name.startsWith(QLatin1Char('.')))
            continue;
        // Drops the five characters of ".json", leaving only the code.
        const QString code = name.chopped(5);
        // The except list is compared without case, matching find(), which accepts codes in any
        // case.
        if (!MsiGuid::isValid(code) || except.contains(code, Qt::CaseInsensitive))
            continue;
        if (std::optional<MsiProductRecord> record = find(code))
            records.append(*record);
    }
    return records;
}

// Keeps the product-code order of all(). An empty upgrade code matches records whose upgradeCode
// is empty.
QList<MsiProductRecord> MsiProductRegistry::related(const QString &upgradeCode)
{
    QList<MsiProductRecord> members;
    const QList<MsiProductRecord> records = all();
    for (const MsiProductRecord &record : records) {
        if (record.upgradeCode.compare(upgradeCode, Qt::CaseInsensitive) == 0)
            members.append(record);
    }
    return members;
}

bool MsiProductRegistry::noteChange(const SecureFolder &folder, const QString &name, MsiUndoJournal *journal,
                                    QString *error)
{
    // Without a journal nothing is recorded, and the caller's move or removal is final.
    if (!journal)
        return true;
    MsiUndoStep step;
    step.path = ProductsFolder + QLatin1Char('/') + name;
    // No file yet: the journal records that this call creates it, so taking the call back deletes
    // it.
    if (folder.entry(name) == SecureFolder::Entry::Missing) {
        step.kind = MsiUndoStep::Kind::RemoveEntry;
        return journal->note(step, error);
    }
    step.kind = MsiUndoStep::Kind::PutBack;
    step.saved = journal->newSavedName();
    // The step is noted before the file moves into the journal's saved folder. The move happens
    // only if noting succeeded, and it frees the name for the new file.
    return journal->note(step, error) && folder.moveEntry(name, journal->savedFolder(), step.saved, error);
}

bool MsiProductRegistry::writeRecord(const SecureFolder &folder, const QString &name, const MsiProductRecord &record,
                                     QString *error)
{
    QFile file;
    if (!folder.openNewFile(file, name, error))
        return false;
    bool written = record.writeJson(&file);
    // Closing flushes buffered data, so a write refused at that point still shows in error()
    // before the result is decided.
    file.close();
    written = written && file.error() == QFileDevice::NoError;
    if (!written) {
        *error = QStringLiteral("Cannot write \"%1\": %2.")
                     .arg(QDir::toNativeSeparators(folder.path() + QLatin1Char('/') + name), file.errorString());
        // The broken file is removed, and a failure of that removal is ignored; the reason
        // reported stays the write error.
        folder.removeEntry(name, nullptr);
    }
    return written;
}

bool MsiProductRegistry::save(const MsiProductRecord &record, MsiUndoJournal *journal, QString *error)
{
    // A call writes in the folder it holds; nothing else walks it afresh.
    SecureFolder walked;
    // Points at the locally opened folder unless the journal hands out the folder it already
    // holds.
    const SecureFolder *products = &walked;
    if (journal ? !journal->stateFolders().products(journal, &products, error)
                : !StateFolder::open(ProductsFolder, &walked, error)) {
        return false;
    }
    const QString name = fileName(record.productCode);
    // Written beside and renamed over: readers see the old or the new file, never a part.
    // The copy is in the journal before it exists.
    const QString temporary = MsiUndoJournal::copyNameBeside(name);
    if (journal) {
        MsiUndoStep copy;
        copy.kind = MsiUndoStep::Kind::RemoveEntry;
        copy.path = ProductsFolder + QLatin1Char('/') + temporary;
        // Noted before the temporary exists, so a call cut off while writing it leaves a step that
        // deletes it.
        if (!journal->note(copy, error))
            return false;
    }
    // A failed write leaves the existing record untouched.
    if (!writeRecord(*products, temporary, record, error))
        return false;
    // Without a journal, noteChange() does nothing and the temporary is moved straight over the
    // old file.
    if (!noteChange(*products, name, journal, error) || !products->moveEntry(temporary, *products, name, error)) {
        // Clean-up only; its own failure is ignored so the earlier error is the one returned.
        products->removeEntry(temporary, nullptr);
        return false;
    }
    return true;
}

bool MsiProductRegistry::remove(const QString &productCode, MsiUndoJournal *journal, QString *error)
{
    SecureFolder walked;
    const SecureFolder *products = journal ? journal->stateFolders().heldProducts() : &walked;
    // With a journal, a folder it does not hold means no records exist; without one, the folder is
    // opened only if it exists.
    if (!products || (!journal && !StateFolder::openExisting(ProductsFolder, &walked)))
        return true; // no records at all
    const QString name = fileName(productCode);
    // Removing a product that has no file is not an error.
    if (products->entry(name) == SecureFolder::Entry::Missing)
        return true;
    if (journal)
        return noteChange(*products, name, journal, error);
    return products->removeEntry(name, error);
}

} // namespace Platform
