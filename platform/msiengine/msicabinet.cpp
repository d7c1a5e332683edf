// libgcab (and GIO through it) comes before any Qt header: Qt's "signals" keyword would
// break GIO's headers.
#include <libgcab.h>

#include "platform/loader/glibguards.h"

#include "platform/msiengine/msicabinet.h"

#include "platform/loader/lazylibraries.h"
#include "platform/securefile.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <numeric>
#include <vector>


namespace Platform {

namespace {

const gsize ReadBufferBytes = 256 * 1024;

QString reasonOf(const GError *error)
{
    return error ? QString::fromUtf8(error->message) : QStringLiteral("unknown reason");
}

} // namespace

// The state of one decoding, reached from libgcab's per-entry callback.
struct MsiCabinet::Run
{
    MsiCabinet *cabinet = nullptr;
    GCancellable *cancellable = nullptr;
    std::vector<bool> seen; // by index of the wanted list
    int pendingEntry = -1;  // the entry being written
    GCabFile *pendingFile = nullptr;
    qint64 freeBytes = -1; // on the staging folder's disk when the decoding began; -1: unknown
    qint64 needed = 0;     // by the entries decoded so far, this one included

    // Hands over the entry whose bytes are complete; false when the decoding must stop.
    bool handOver()
    {
        if (pendingEntry < 0)
            return true;
        const int entry = pendingEntry;
        const QStringView entryName = cabinet->m_wanted.at(entry).name;
        pendingEntry = -1;
        // The library keeps each entry's name to write to until the cabinet goes: one per
        // entry of a cabinet of many thousand.
        gcab_file_set_extract_name(pendingFile, nullptr);
        pendingFile = nullptr;
        const SecureFolder::Details staged = cabinet->m_staging.details(stagedName(entry));
        if (staged.entry != SecureFolder::Entry::File)
            return cabinet->fail(Failure::WriteFailed, entry, QStringLiteral("the decoded %1 is not a regular file").arg(entryName));
        if (staged.size != cabinet->m_wanted.at(entry).size)
            return cabinet->fail(Failure::Damaged, entry, QStringLiteral("%1 is cut short").arg(entryName));
        // The handler moves the file away; whatever it leaves goes with the staging folder.
        if (!cabinet->m_handler(entry, staged))
            return cabinet->fail(Failure::Stopped, entry, QString());
        return true;
    }

    static gboolean nextEntry(GCabFile *file, gpointer data)
    {
        Run *run = static_cast<Run *>(data);
        if (!run->handOver()) {
            g_cancellable_cancel(run->cancellable);
            return FALSE;
        }
        const QString name = QString::fromUtf8(gcab_file_get_name(file));
        const int entry = run->cabinet->find(name);
        // An entry the package does not name, or a second entry of the same name, is not decoded.
        if (entry < 0 || run->seen[size_t(entry)])
            return FALSE;
        run->seen[size_t(entry)] = true;
        const qint64 size = qint64(gcab_file_get_size(file));
        const qint64 wanted = run->cabinet->m_wanted.at(entry).size;
        if (size != wanted) {
            run->cabinet->fail(Failure::WrongSize, entry,
                               QStringLiteral("%1 holds %2 bytes, the package names %3").arg(name).arg(size).arg(wanted));
            g_cancellable_cancel(run->cancellable);
            return FALSE;
        }
        run->needed += size;
        if (run->freeBytes >= 0 && run->needed > run->freeBytes) {
            run->cabinet->fail(Failure::NoSpace, entry,
                               QStringLiteral("There is not enough space on the disk (%1 bytes needed, %2 free)")
                                   .arg(run->needed)
                                   .arg(run->freeBytes));
            g_cancellable_cancel(run->cancellable);
            return FALSE;
        }
        // Written under a name of ours: the cabinet's own names never reach the file system.
        run->pendingEntry = entry;
        gcab_file_set_extract_name(file, stagedName(entry).toLatin1().constData());
        run->pendingFile = file;
        return TRUE;
    }
};

MsiCabinet::MsiCabinet(QVector<Wanted> wanted, const SecureFolder &staging, EntryHandler handler)
    : m_wanted(std::move(wanted))
    , m_staging(staging)
    , m_handler(std::move(handler))
{
    m_byName.resize(m_wanted.size());
    std::iota(m_byName.begin(), m_byName.end(), 0);
    std::stable_sort(m_byName.begin(), m_byName.end(),
                     [this](int left, int right) { return m_wanted.at(left).name < m_wanted.at(right).name; });
}

QString MsiCabinet::stagedName(int entry)
{
    return QStringLiteral("entry-%1").arg(entry + 1);
}

int MsiCabinet::find(const QString &name) const
{
    const auto found = std::lower_bound(m_byName.cbegin(), m_byName.cend(), name,
                                        [this](int index, const QString &key) { return m_wanted.at(index).name < key; });
    return found != m_byName.cend() && m_wanted.at(*found).name == name ? *found : -1;
}

bool MsiCabinet::fail(Failure failure, int entry, const QString &reason)
{
    if (m_failure == Failure::None) {
        m_failure = failure;
        m_failedEntry = entry;
        m_reason = reason;
    }
    return false;
}

bool MsiCabinet::extractStream(void *input)
{
    QString missing;
    if (!LazyLibraries::loadCabinet(&missing))
        return fail(Failure::Unreadable, -1, missing);
    return extract(input);
}

bool MsiCabinet::extractFile(const QString &localPath)
{
    QString missing;
    if (!LazyLibraries::loadCabinet(&missing))
        return fail(Failure::Unreadable, -1, missing);
    if (!QFileInfo::exists(localPath) && !QFileInfo(localPath).isSymLink())
        return fail(Failure::Unreadable, -1, QStringLiteral("the file is not there"));
    // Opened without blocking and checked first: a FIFO, a device or a folder in the
    // cabinet's place is refused at once. libgcab then reads that same open file.
    QFile file;
    QString reason;
    if (!SecureFile::openForReading(file, localPath, &reason))
        return fail(Failure::Unreadable, -1, reason);
    const QByteArray descriptorPath = "/proc/self/fd/" + QByteArray::number(file.handle());
    GObjectPtr<GFile> location(g_file_new_for_path(descriptorPath.constData())); // file-call(g_file_new_for_path): /proc/self/fd/N of a file held open, so the library reads what was checked
    GErrorSlot openError;
    GObjectPtr<GFileInputStream> input(g_file_read(location.get(), nullptr, openError.out()));
    if (!input)
        return fail(Failure::Unreadable, -1, reasonOf(openError.get()));
    return extract(input.get());
}

bool MsiCabinet::extract(void *stream)
{
    // The library reads each block's header and data apart: read through a buffer, a
    // cabinet of many small files costs a read per few hundred KiB, not two per block.
    GObjectPtr<GInputStream> input(
        g_buffered_input_stream_new_sized(static_cast<GInputStream *>(stream), ReadBufferBytes));
    GObjectPtr<GCabCabinet> cab(gcab_cabinet_new());
    GErrorSlot loadError;
    if (!gcab_cabinet_load(cab.get(), input.get(), nullptr, loadError.out()))
        return fail(Failure::Damaged, -1, reasonOf(loadError.get()));
    GObjectPtr<GCancellable> cancellable(g_cancellable_new());
    Run run;
    run.cabinet = this;
    run.seen.assign(size_t(m_wanted.size()), false);
    run.cancellable = cancellable.get();
    // Asked once per cabinet: the entries decoded so far are counted against it.
    run.freeBytes = m_staging.freeBytes();
    // The held folder, named by its descriptor: whatever stands at its path later is not it.
    GObjectPtr<GFile> folder(g_file_new_for_path(QFile::encodeName(m_staging.descriptorPath()).constData())); // file-call(g_file_new_for_path): /proc/self/fd/N of the held staging folder, so the library writes nowhere else
    GErrorSlot extractError;
    const bool extracted = gcab_cabinet_extract(cab.get(), folder.get(), &Run::nextEntry, nullptr, &run,
                                                cancellable.get(), extractError.out());
    if (m_failure != Failure::None)
        return false;
    if (!extracted) {
        const GError *error = extractError.get();
        // The cabinet is read from memory or a regular file: an I/O error while an entry is
        // open comes from writing it (a size limit, a full disk).
        if (error && error->domain == g_io_error_quark() && run.pendingEntry >= 0)
            return fail(error->code == G_IO_ERROR_NO_SPACE ? Failure::NoSpace : Failure::WriteFailed, run.pendingEntry,
                        reasonOf(error));
        return fail(Failure::Damaged, run.pendingEntry, reasonOf(error));
    }
    if (!run.handOver())
        return false;
    for (int entry = 0; entry < m_wanted.size(); ++entry) {
        if (!run.seen[size_t(entry)])
            return fail(Failure::Missing, entry, QStringLiteral("%1 is not in the cabinet").arg(m_wanted.at(entry).name.toString()));
    }
    return true;
}

} // namespace Platform
