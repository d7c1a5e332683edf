// The files of a package's cabinet, decoded entry by entry straight to disk: each entry the
// package names is written into a private staging folder and handed over as soon as it is
// complete, so memory stays the same for any cabinet size. Entries the package does not
// name are skipped; an entry whose size differs from the package's, or that does not fit on
// the disk, stops the decoding before a byte of it is written. The only place cabinets are
// decoded; callers see Qt types only.
#pragma once

#include "platform/securefolder.h"

#include <QString>
#include <QStringView>
#include <QVector>

#include <functional>

namespace Platform {

class MsiCabinet
{
public:
    enum class Failure {
        None,
        Unreadable,  // the cabinet (or the library that reads it) cannot be opened
        Damaged,     // the cabinet's contents are broken or cut short
        Missing,     // an entry the package needs is not in the cabinet
        WrongSize,   // an entry's size is not the size the package gives
        NoSpace,     // an entry does not fit on the disk
        WriteFailed, // writing an entry failed (a size limit, a disk error)
        Stopped      // the entry handler said stop
    };

    // An entry to decode: its name in the cabinet (the caller's text, which must outlive
    // the decoding) and the size it must have.
    struct Wanted
    {
        QStringView name;
        qint64 size = 0;
    };

    // Called with each wanted entry (its index in the wanted list) once its bytes are
    // complete in the regular file stagedName(entry) of the staging folder (`staged` says
    // what it is); the handler takes the file away (or leaves it to be removed). False stops
    // the decoding.
    using EntryHandler = std::function<bool(int entry, const SecureFolder::Details &staged)>;
    // The name in the staging folder of the wanted entry of that index: each is decoded once.
    static QString stagedName(int entry);

    // The entries are decoded into the held `staging` folder, reached only through its
    // descriptor; it must outlive this object. A cabinet may hold many thousand entries:
    // they are found by a sorted index, a few bytes each.
    MsiCabinet(QVector<Wanted> wanted, const SecureFolder &staging, EntryHandler handler);

    // A cabinet read from a seekable GInputStream (a stream of the package, passed as void *).
    bool extractStream(void *input);
    // A cabinet file; it must be a regular file, opened without blocking.
    bool extractFile(const QString &localPath);

    Failure failure() const { return m_failure; }
    // The entry the failure concerns (its index in the wanted list); -1 when none.
    int failedEntry() const { return m_failedEntry; }
    QString reason() const { return m_reason; }

private:
    struct Run;
    bool extract(void *input);
    bool fail(Failure failure, int entry, const QString &reason);
    // The index of the wanted entry of that name; -1 when none is.
    int find(const QString &name) const;

    QVector<Wanted> m_wanted;
    QVector<int> m_byName; // indexes of m_wanted, sorted by name
    const SecureFolder &m_staging;
    EntryHandler m_handler;
    Failure m_failure = Failure::None;
    int m_failedEntry = -1;
    QString m_reason;
};

} // namespace Platform
