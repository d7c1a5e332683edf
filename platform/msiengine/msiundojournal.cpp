#include "platform/msiengine/msiundojournal.h"

#include "platform/msiengine/msirollback.h"
#include "platform/statefolder.h"
#include "platform/securefile.h"

#include <QDateTime>
#include <QJsonDocument>

#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

namespace Platform {

namespace {

const char JournalName[] = "journal";
const char OwnerName[] = "owner";
const QString SavedName = QStringLiteral("saved");

} // namespace

QString MsiUndoJournal::folderPath()
{
    return QStringLiteral("installer/rollback");
}

MsiUndoJournal::~MsiUndoJournal()
{
    // A call that leaves without ending its journal has changed nothing that may stay.
    if (m_fd >= 0)
        rollback();
}

void MsiUndoJournal::close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

bool MsiUndoJournal::begin(QString *error)
{
    if (!StateFolder::open(folderPath(), &m_folder, error))
        return false;
    // An interrupted call's journal is recovered before this; one still here belongs to a
    // call of this process that is running (a call from inside its message handler).
    if (m_folder.entry(QLatin1String(JournalName)) != SecureFolder::Entry::Missing) {
        if (error)
            *error = QStringLiteral("Another installation of this program is running.");
        return false;
    }
    clearContents(m_folder); // whatever a finished call could not remove
    if (!m_folder.makeFolder(SavedName, error)
        || m_saved.open(m_folder.path(), SavedName, error) != SecureFolder::Walk::Opened) {
        return false;
    }
    m_fd = ::openat(m_folder.descriptor(), JournalName, O_WRONLY | O_CREAT | O_EXCL | O_APPEND | O_NOFOLLOW | O_CLOEXEC,
                    0600);
    if (m_fd < 0) {
        if (error)
            *error = QStringLiteral("Cannot start the installer's undo journal: %1.").arg(SecureFile::errorText(errno));
        return false;
    }
    // The owner's process id: a query made inside this process's own call (from its
    // message handler) must not take the running call for an interrupted one.
    m_folder.writeNewFile(QLatin1String(OwnerName), QByteArray::number(qint64(::getpid())), 0, nullptr);
    m_steps.clear();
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
    for (const MsiUndoStep &step : steps)
        lines += QJsonDocument(step.toJson()).toJson(QJsonDocument::Compact) + '\n';
    const ssize_t written = ::write(m_fd, lines.constData(), size_t(lines.size()));
    if (written != ssize_t(lines.size())) {
        const int reason = written < 0 ? errno : ENOSPC;
        // Part of the steps written down would be taken back for changes never made, and
        // a torn line would make the next step unreadable.
        if (written > 0)
            ::ftruncate(m_fd, ::lseek(m_fd, 0, SEEK_CUR) - written);
        if (error)
            *error = QStringLiteral("Cannot write the installer's undo journal: %1.").arg(SecureFile::errorText(reason));
        return false;
    }
    m_steps.append(steps);
    return true;
}

QString MsiUndoJournal::newSavedName()
{
    return QString::number(++m_nextSaved);
}

void MsiUndoJournal::finish()
{
    if (m_fd < 0)
        return;
    close();
    ::unlinkat(m_folder.descriptor(), JournalName, 0);
    clear(m_folder);
    m_steps.clear();
}

QStringList MsiUndoJournal::rollback()
{
    if (m_fd < 0)
        return {};
    QStringList failures = MsiRollback(m_saved).run(m_steps);
    if (failures.isEmpty()) {
        finish();
        return failures;
    }
    close();
    m_steps.clear();
    keepAside(m_folder, &failures);
    return failures;
}

void MsiUndoJournal::keepAside(const SecureFolder &folder, QStringList *failures)
{
    // What could not be put back stays where someone can find it; the next call starts afresh.
    SecureFolder installer;
    const QString name = QStringLiteral("rollback-failed-") + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddhhmmsszzz"));
    QString error;
    if (StateFolder::openExisting(QStringLiteral("installer"), &installer)
        && installer.moveEntry(QStringLiteral("rollback"), installer, name, &error)) {
        failures->append(QStringLiteral("what was set aside is kept in installer/%1").arg(name));
        return;
    }
    failures->append(QStringLiteral("what was set aside cannot be kept: %1").arg(error));
    clear(folder);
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

void MsiUndoJournal::clear(const SecureFolder &folder)
{
    clearContents(folder);
    // The folder itself goes too: a machine without a call running has none.
    SecureFolder installer;
    const QString path = folderPath();
    if (StateFolder::openExisting(path.section(QLatin1Char('/'), 0, -2), &installer))
        installer.removeFolder(path.section(QLatin1Char('/'), -1), nullptr);
}

void MsiUndoJournal::clearContents(const SecureFolder &folder)
{
    folder.removeEntry(QLatin1String(JournalName), nullptr);
    folder.removeEntry(QLatin1String(OwnerName), nullptr);
    SecureFolder saved;
    if (saved.open(folder.path(), SavedName, nullptr) == SecureFolder::Walk::Opened) {
        const QStringList names = saved.entries();
        for (const QString &name : names) {
            if (!saved.removeEntry(name, nullptr))
                saved.removeFolder(name, nullptr);
        }
    }
    folder.removeFolder(SavedName, nullptr);
}

bool MsiUndoJournal::recoverInterrupted(int *changes, QStringList *failures)
{
    SecureFolder folder;
    if (!StateFolder::openExisting(folderPath(), &folder))
        return false;
    QByteArray owner;
    if (folder.readFile(QLatin1String(OwnerName), &owner, nullptr) && owner.toLongLong() == qint64(::getpid()))
        return false; // this process's own call, running
    if (folder.entry(QLatin1String(JournalName)) == SecureFolder::Entry::Missing) {
        clear(folder); // a call killed while it finished: it stands
        return false;
    }
    const QList<MsiUndoStep> steps = read(folder);
    SecureFolder saved;
    saved.open(folder.path(), SavedName, nullptr);
    *failures = MsiRollback(saved).run(steps);
    *changes = steps.size();
    if (failures->isEmpty())
        clear(folder);
    else
        keepAside(folder, failures);
    return true;
}

} // namespace Platform
