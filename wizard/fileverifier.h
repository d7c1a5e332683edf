// Checks installable files against their ".md5sum.txt" companions: a file "a.msi" is
// guarded by "a.msi.md5sum.txt" in the same folder, whose first line begins with the
// file's MD5 digest in 32 lower-case hexadecimal digits. The digest of each file is
// computed on a short-lived worker thread while the calling thread keeps processing events.
#pragma once

#include <QDir>
#include <QSet>
#include <QString>
#include <QStringList>

#include <atomic>

class FileVerifier
{
public:
    // True for ".dll", ".exe", ".msi" and ".mst", in any letter case.
    static bool isVerifiedName(const QString &fileName);
    static QString sumFilePath(const QString &filePath);
    // Empty when the file cannot be read or the work was cancelled.
    QString computeMd5(const QString &filePath);
    // The digest must be complete, and the sum line must begin with it exactly.
    static bool matchesSum(const QString &digest, const QString &sumLine);

    // Files that must have a sum file: a downloaded package without one is refused.
    void setRequiredSumFiles(const QStringList &filePaths);
    // Checks the required files that the walks did not reach (they lie outside the walked
    // folders), and refuses each one without a sum file; false when one fails.
    bool checkRequiredSumFiles();

    // Counts the sum files below folder, for the log.
    int countSumFiles(const QDir &folder, int count) const;
    // Checks every verified file below folder; every bad file is logged before it returns.
    bool verifyFiles(const QDir &folder);

    // The files that failed a check so far, as absolute paths, in the order they failed.
    QStringList failedFiles() const { return m_failed; }

    // Stops a running verification; it then reports failure. Any thread may call it.
    void cancel();

private:
    // Records a file that fails.
    bool verifyFile(const QString &filePath);
    bool checkFile(const QString &filePath);

    QSet<QString> m_required;
    QSet<QString> m_checked;
    QStringList m_failed;
    std::atomic<bool> m_cancelled{false};
};
