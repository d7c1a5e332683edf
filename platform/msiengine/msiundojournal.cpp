#include "platform/msiengine/msiundojournal.h"
#include "platform/logescape.h"

#include "platform/msiengine/msiregistrychanges.h"
#include "platform/msiengine/msirollback.h"
#include "platform/statefolder.h"
#include "platform/securefile.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QLatin1String>
#include <QRandomGenerator>

#include <atomic>

#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

namespace Platform {

namespace {

const char JournalName[] = "journal";
// Earlier versions wrote the owner's process id there; a journal left by one may hold it.
const char OwnerName[] = "owner";
const QString InstallerName = QStringLiteral("installer");
const QString RollbackName = QStringLiteral("rollback");
const QString SavedName = QStringLiteral("saved");

// The journals of this process's calls that have begun and not ended. Whether a call of
// this process runs is known here, not from the disk: a journal found while none runs
// belongs to a call that was killed, whatever process id that call had.
std::atomic<int> &openJournals()
{
    static std::atomic<int> count{0};
    return count;
}

} // namespace

QString MsiUndoJournal::folderPath()
{
    return InstallerName + QLatin1Char('/') + RollbackName;
}

MsiUndoJournal::~MsiUndoJournal()
{
    // A call that leaves without ending its journal has changed nothing that may stay.
    if (m_fd >= 0)
        rollback();
}

void MsiUndoJournal::close()
{
    if (m_fd < 0)
        return;
    ::close(m_fd);
    m_fd = -1;
    openJournals().fetch_sub(1, std::memory_order_acq_rel);
}

bool MsiUndoJournal::begin(QString *error)
{
    // A call made from inside a running call's message handler.
    if (openJournals().load(std::memory_order_acquire) > 0) {
        if (error)
            *error = QStringLiteral("Another installation of this program is running.");
        return false;
    }
    if (!m_state.open(error))
        return false;
    const SecureFolder &folder = m_state.rollback();
    // An interrupted call's journal is recovered before this; one still here could not be.
    if (folder.entry(QLatin1String(JournalName)) != SecureFolder::Entry::Missing) {
        if (error)
            *error = QStringLiteral("The undo journal of an interrupted installation could not be rolled back.");
        return false;
    }
    clearContents(folder); // whatever a finished call could not remove
    if (!MsiStateFolders::openOwn(folder, SavedName, &m_saved, error))
        return false;
    m_fd = ::openat(folder.descriptor(), JournalName, O_WRONLY | O_CREAT | O_EXCL | O_APPEND | O_NOFOLLOW | O_CLOEXEC,
                    0600);
    if (m_fd < 0) {
        if (error)
            *error = QStringLiteral("Cannot start the installer's undo journal: %1.").arg(SecureFile::errorText(errno));
        return false;
    }
    openJournals().fetch_add(1, std::memory_order_acq_rel);
    m_nextSaved = 0;
    return true;
}

bool MsiUndoJournal::note(const MsiUndoStep &step, QString *error)
{
    return note(QList<MsiUndoStep>{step}, error);
}

bool MsiUndoJournal::note(const QList<MsiUndoStep> &steps, QString *error)
{
    if (m_fd < 0) {
        if (error)
            *error = QStringLiteral("The installer's undo journal is not open.");
        return false;
    }
    if (steps.isEmpty())
        return true;
    // One line per step, all of them in one write. A kill leaves what was written in the
    // page cache, so no sync is needed for the next call to read it; a torn last line is
    // passed over.
    QByteArray lines;
    lines.reserve(steps.size() * 128);
    for (const MsiUndoStep &step : steps)
        lines += step.toLine();
    ssize_t written = ::write(m_fd, lines.constData(), size_t(lines.size()));
    int reason = written < 0 ? errno : ENOSPC;
    if (written >= 0 && written < ssize_t(lines.size())) {
        // A short write: the next one says why (a full disk, a file-size limit).
        const ssize_t more = ::write(m_fd, lines.constData() + written, size_t(lines.size() - written));
        if (more < 0)
            reason = errno;
        else
            written += more;
    }
    if (written != ssize_t(lines.size())) {
        // Part of the steps written down would be taken back for changes never made, and
        // a torn line would make the next step unreadable.
        if (written > 0)
            ::ftruncate(m_fd, ::lseek(m_fd, 0, SEEK_CUR) - written);
        if (error)
            *error = QStringLiteral("Cannot write the installer's undo journal: %1.").arg(SecureFile::errorText(reason));
        return false;
    }
    return true;
}

QString MsiUndoJournal::newSavedName()
{
    return QString::number(++m_nextSaved);
}

QString MsiUndoJournal::copyNameBeside(const QString &name)
{
    return QLatin1Char('.') + name + QStringLiteral(".new-") + QString::number(QRandomGenerator::global()->generate(), 16);
}

void MsiUndoJournal::finish()
{
    if (m_fd < 0)
        return;
    close();
    ::unlinkat(m_state.rollback().descriptor(), JournalName, 0);
    clear(m_state.installer(), m_state.rollback());
}

QStringList MsiUndoJournal::takeBack(const MsiRollback &rollback, const QList<MsiUndoStep> &steps)
{
    MsiRegistryChanges::deferHiveWrites();
    QStringList failures = rollback.run(steps);
    QString error;
    if (!MsiRegistryChanges::writeHives(&error))
        failures.append(error);
    return failures;
}

QStringList MsiUndoJournal::rollback(MsiHeldFolders *held)
{
    if (m_fd < 0)
        return {};
    // The steps are read back from the journal: a call of many files does not keep them all
    // in memory meanwhile, and the file holds exactly the steps whose writes succeeded.
    QStringList failures = takeBack(MsiRollback(m_saved, QString(), held, &m_state), read(m_state.rollback()));
    if (failures.isEmpty()) {
        finish();
        return failures;
    }
    close();
    keepAside(m_state.installer(), m_state.rollback(), &failures);
    return failures;
}

void MsiUndoJournal::keepAside(const SecureFolder &installer, const SecureFolder &folder, QStringList *failures)
{
    // What could not be put back stays where someone can find it; the next call starts
    // afresh. The journal and what was set aside move from the held folder, wherever it
    // is now, into a new folder beside it.
    const QString name = QStringLiteral("rollback-failed-")
                         + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddhhmmsszzz"));
    QString error;
    SecureFolder kept;
    if (installer.entry(name) != SecureFolder::Entry::Missing) {
        error = QStringLiteral("\"%1\" is taken").arg(name);
    } else if (installer.makeFolder(name, &error) && kept.openIn(installer, name, &error) == SecureFolder::Walk::Opened) {
        // The journal last: a folder left without it would be taken for a finished call's
        // and emptied by the next one.
        QStringList entries = folder.entries();
        entries.removeAll(QLatin1String(JournalName));
        entries.append(QLatin1String(JournalName));
        for (const QString &entry : qAsConst(entries)) {
            if (!folder.moveEntry(entry, kept, entry, &error)) {
                failures->append(QStringLiteral("what was set aside is kept in installer/%1 and installer/%2: %3")
                                     .arg(name, RollbackName, error));
                return;
            }
        }
        installer.removeFolder(RollbackName, nullptr);
        failures->append(QStringLiteral("what was set aside is kept in installer/%1").arg(name));
        return;
    }
    // Left where it is, it is rolled back again by the next call.
    failures->append(QStringLiteral("what was set aside cannot be kept in installer/%1 and stays in installer/%2: %3")
                         .arg(name, RollbackName, error));
}

QList<MsiUndoStep> MsiUndoJournal::read(const SecureFolder &folder)
{
    QList<MsiUndoStep> steps;
    QByteArray text;
    QString ignored;
    if (!folder.readFile(QLatin1String(JournalName), &text, &ignored))
        return steps;
    for (const QByteArray &line : text.split('\n')) {
        const QJsonDocument document = QJsonDocument::fromJson(line);
        if (!document.isObject())
            continue;
        if (const std::optional<MsiUndoStep> step = MsiUndoStep::fromJson(document.object()))
            steps.append(*step);
    }
    return steps;
}

void MsiUndoJournal::clear(const SecureFolder &installer, const SecureFolder &folder)
{
    clearContents(folder);
    // The folder itself goes too: a machine without a call running has none. Only an empty
    // folder is removed, so whatever stands at its place now loses nothing.
    installer.removeFolder(RollbackName, nullptr);
}

void MsiUndoJournal::clearContents(const SecureFolder &folder)
{
    folder.removeEntry(QLatin1String(JournalName), nullptr);
    folder.removeEntry(QLatin1String(OwnerName), nullptr);
    SecureFolder saved;
    if (saved.openIn(folder, SavedName, nullptr) == SecureFolder::Walk::Opened) {
        const QStringList names = saved.entries();
        for (const QString &name : names) {
            if (!saved.removeEntry(name, nullptr))
                saved.removeFolder(name, nullptr);
        }
    }
    if (!folder.removeFolder(SavedName, nullptr))
        folder.removeEntry(SavedName, nullptr); // a link at its place: the link itself
}

bool MsiUndoJournal::recoverInterrupted(int *changes, QStringList *failures)
{
    if (openJournals().load(std::memory_order_acquire) > 0)
        return false; // this process's own call, running
    SecureFolder installer;
    SecureFolder folder;
    if (!StateFolder::openExisting(InstallerName, &installer)
        || folder.openIn(installer, RollbackName, nullptr) != SecureFolder::Walk::Opened) {
        return false;
    }
    if (folder.entry(QLatin1String(JournalName)) == SecureFolder::Entry::Missing) {
        clear(installer, folder); // a call killed while it finished: it stands
        return false;
    }
    const QList<MsiUndoStep> steps = read(folder);
    SecureFolder saved;
    QString savedError;
    saved.openIn(folder, SavedName, &savedError);
    // Taken back through the state folders walked once, as a call's own rollback is; when
    // they cannot be walked, each step walks its own path.
    MsiStateFolders state;
    QString stateError;
    if (!state.open(&stateError))
        qWarning("Windows Installer stand-in: %s", qPrintable(LogEscape::escaped(stateError)));
    *failures = takeBack(MsiRollback(saved, savedError, nullptr, &state), steps);
    *changes = steps.size();
    if (failures->isEmpty())
        clear(installer, folder);
    else
        keepAside(installer, folder, failures);
    return true;
}

} // namespace Platform
