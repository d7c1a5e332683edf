// The ".md5sum.txt" companion of a file: "a.msi" is guarded by "a.msi.md5sum.txt" in the same
// folder, whose first line begins with the file's MD5 digest in 32 lower-case hexadecimal
// digits. Whatever follows on that line, and every further line, is ignored.
#pragma once

#include <QString>
#include <QtGlobal>

#include <atomic>

namespace Md5SumFile {

// The companion's path or address: filePath with ".md5sum.txt" appended.
QString sumFilePath(const QString &filePath);
// True when the name is a companion's own.
bool isSumFile(const QString &fileName);
// The digest must be complete, and the sum line must begin with it exactly.
bool matchesSum(const QString &digest, const QString &sumLine);
// The most of a sum file that is read: far more than a digest and a file name need.
constexpr qint64 MaxSumLineBytes = 64 * 1024;

// The first line of the file's sum file (of its first MaxSumLineBytes bytes); false when it
// cannot be read.
bool readSumLine(const QString &filePath, QString *line);
// The file's digest, computed on a short-lived worker thread while the calling thread keeps
// processing events. Empty when the file cannot be read or cancelled was set meanwhile.
QString computeMd5(const QString &filePath, const std::atomic<bool> *cancelled = nullptr);

} // namespace Md5SumFile
