// One hive file of the machine folder (registry/HKLM.reg or registry/HKCU.reg) shared by
// every process that uses the machine.
//
// Reads bring the tree up to date when the file changed since it was last read. Writes hold
// the lock file "<hive>.lock", re-read the file, apply and save atomically, so that two
// processes never lose each other's changes. A damaged file is reported once, copied aside
// as "<hive>.damaged-<yyyyMMddhhmmss>" and never overwritten: calls fail with ERROR_BADDB
// until someone repairs or removes it. A missing file is created with the defaults.
//
// Not thread-safe: the registry calls serialise their use of it.
#pragma once

#include "platform/lockfile.h"
#include "platform/machine/filestamp.h"
#include "platform/registry/registryhive.h"

namespace Platform {

class RegistryFile
{
public:
    enum class Hive { Machine, User };

    RegistryFile(const QString &filePath, Hive hive);
    RegistryFile(const RegistryFile &) = delete;
    RegistryFile &operator=(const RegistryFile &) = delete;

    QString filePath() const { return m_path; }
    Hive hive() const { return m_hiveKind; }

    // ERROR_SUCCESS when root() is the tree of the current file; ERROR_BADDB while the file
    // is damaged; another error when the file cannot be read or created.
    LONG refresh();
    RegistryKey &root() { return m_hive.root(); }

    // A change of the hive: holds the lock file while it lives. Change root() only when
    // status() is ERROR_SUCCESS, then commit(); without commit() nothing is written.
    class Transaction
    {
    public:
        explicit Transaction(RegistryFile &file);
        ~Transaction();
        Transaction(const Transaction &) = delete;
        Transaction &operator=(const Transaction &) = delete;

        LONG status() const { return m_status; }
        RegistryKey &root() { return m_file.root(); }
        LONG commit();

    private:
        RegistryFile &m_file;
        LockFile m_lock;
        LONG m_status;
    };

private:
    // Makes the hive's folder, walked from the machine folder without following a link.
    bool makeFolder() const;
    bool lock(LockFile &lockFile);
    // Why the hive's lock file could not be taken, in words.
    QString lockFailure(const LockFile &lockFile, const QString &folder) const;
    LONG load(const FileStamp &stamp);
    LONG createDefaults();
    LONG save();
    void forgetContents();
    void reportDamage(const QByteArray &contents, const RegistryHive::ParseError &error);
    // A copy of the hive kept earlier with exactly these contents; empty when there is none.
    QString existingCopyOf(const QByteArray &contents) const;
    void remember(const QByteArray &contents, const FileStamp &stamp);

    QString m_path;
    Hive m_hiveKind;
    RegistryHive m_hive;
    // What the file held when it was last read or written.
    FileStamp m_stamp;
    QByteArray m_contents;
    bool m_haveContents = false;
    // The stamp cannot tell a change in the same clock tick apart: compare the contents.
    bool m_stampRacy = false;
    bool m_damaged = false;
    bool m_locked = false;
};

} // namespace Platform
