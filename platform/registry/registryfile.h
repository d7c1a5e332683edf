// One hive file of the machine folder (registry/HKLM.reg or registry/HKCU.reg) shared by
// every process that uses the machine.
//
// The hives' folder is walked from the machine folder without following a link, and each
// read or change uses the folder it walked for everything it does there: the hive, its lock
// file "<hive>.lock" and its replacement "<hive>.new". Reads bring the tree up to date when
// the file changed since it was last read. Writes hold the lock, re-read the file, apply and
// save atomically, so that two processes never lose each other's changes. A damaged file is
// reported once, copied aside as "<hive>.damaged-<yyyyMMddhhmmss>" and never overwritten:
// calls fail with ERROR_BADDB until someone repairs or removes it. A missing file is created
// with the defaults.
//
// Deferred changes (while the Windows Installer stand-in runs a call) keep the lock and the
// walked folder from the first change on, and stay in memory until writeDeferred() writes
// the hive once. While a call holds the hives' folder (holdFolder()), every read and write
// goes through that folder, and a missing hive is not made on disk until a change to it is
// written: a call that takes its changes back leaves no hive it did not find.
//
// Not thread-safe: the registry calls serialise their use of it.
#pragma once

#include "platform/lockfile.h"
#include "platform/machine/filestamp.h"
#include "platform/registry/registryhive.h"
#include "platform/securefolder.h"

#include <memory>

namespace Platform {

class RegistryFile
{
public:
    enum class Hive { Machine, User };

    // `filePath` lies in the machine folder.
    RegistryFile(const QString &filePath, Hive hive);
    RegistryFile(const RegistryFile &) = delete;
    RegistryFile &operator=(const RegistryFile &) = delete;

    QString filePath() const { return m_path; }
    Hive hive() const { return m_hiveKind; }

    // ERROR_SUCCESS when root() is the tree of the current file; ERROR_BADDB while the file
    // is damaged; another error when the file cannot be read or created.
    LONG refresh();
    RegistryKey &root() { return m_hive.root(); }

    // A change of the hive: holds the lock file while it lives (or, deferred, until
    // writeDeferred()). Change root() only when status() is ERROR_SUCCESS, then commit();
    // without commit() nothing is written.
    class Transaction
    {
    public:
        Transaction(RegistryFile &file, bool deferred);
        ~Transaction();
        Transaction(const Transaction &) = delete;
        Transaction &operator=(const Transaction &) = delete;

        LONG status() const { return m_status; }
        RegistryKey &root() { return m_file.root(); }
        LONG commit();

    private:
        RegistryFile &m_file;
        bool m_deferred;
        bool m_ownsLock = false;
        LONG m_status;
    };

    // Writes the deferred changes, if any, once, and lets go of the lock kept for them.
    LONG writeDeferred();

    // The hives' folder walked by the call that holds it, or nullptr: the folder is walked
    // afresh at each use again. `folder` must outlive its use here.
    void holdFolder(const SecureFolder *folder) { m_heldFolder = folder; }
    // Takes the hive's lock and lets go of it, unless this process holds it: a replacement
    // and lock file left by a writer that was killed while it held the lock go with it.
    void clearLeftovers();

private:
    // Walks to the hive's folder (making it; a link there gives way to a folder).
    bool openFolder(SecureFolder *folder, QString *error) const;
    // Takes the hive's lock in m_folder, which is open; clears away a replacement that a
    // killed writer left.
    bool lock();
    void unlock();
    // Why the hive's lock file could not be taken, in words.
    QString lockFailure(const QString &walkError) const;
    LONG refreshIn(const SecureFolder &folder);
    LONG load(const SecureFolder &folder, const FileStamp &stamp);
    void fillDefaults();
    LONG createDefaults(const SecureFolder &folder);
    // The defaults as the tree of a hive file that is missing, in memory only.
    LONG useDefaults();
    // `digest`: digestOf(contents) when the caller has it already.
    LONG save(const SecureFolder &folder, const QByteArray &contents, const QByteArray &digest = QByteArray());
    void forgetContents();
    void reportDamage(const SecureFolder &folder, const QByteArray &contents, const RegistryHive::ParseError &error);
    // A copy of the hive kept earlier with exactly these contents; empty when there is none.
    QString existingCopyOf(const SecureFolder &folder, const QByteArray &contents) const;
    // What stands for the contents in memory: a large hive is not kept twice.
    static QByteArray digestOf(const QByteArray &contents);
    void remember(const QByteArray &digest, const FileStamp &stamp);
    QString replacementName() const { return m_fileName + QStringLiteral(".new"); }

    QString m_path;
    QString m_fileName;
    Hive m_hiveKind;
    RegistryHive m_hive;
    // The hive's folder and lock while a change (or a deferral) holds them.
    SecureFolder m_folder;
    const SecureFolder *m_heldFolder = nullptr;
    std::unique_ptr<LockFile> m_lock;
    bool m_deferring = false;
    bool m_deferredChanges = false;
    // What the file held when it was last read or written.
    FileStamp m_stamp;
    QByteArray m_digest; // digestOf() the contents
    bool m_haveContents = false;
    // The stamp cannot tell a change in the same clock tick apart: compare the contents.
    bool m_stampRacy = false;
    bool m_damaged = false;
};

} // namespace Platform
