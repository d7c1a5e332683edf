/*
 * Checks installable files against their MD5 sum files through Md5SumFile, in two passes that
 * share state. verifyFiles walks folders and checks each verified file that has a sum file,
 * recording each checked path in m_checked. checkRequiredSumFiles, called after the walks, covers
 * the required files they did not reach and refuses any without a sum file. Failures collect in
 * m_failed. m_cancelled, set by cancel, makes the passes return false and keeps a file cut short
 * by the cancel out of m_failed.
 */
#include "wizard/fileverifier.h"

#include "common/logtext.h"
#include "common/md5sumfile.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFile>
#include <QFileInfo>

namespace {

QFileInfoList entriesOf(const QDir &folder)
{
    // Hidden and system entries are listed too, so they are checked as well. "." and ".." are left
    // out, which keeps the recursion from looping.
    return folder.entryInfoList(QDir::Dirs | QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                QDir::Unsorted);
}

} // namespace

bool FileVerifier::isVerifiedName(const QString &fileName)
{
    // Only these endings are checked; a sum file such as "a.msi.md5sum.txt" ends in ".txt" and is
    // never verified itself.
    for (const char *suffix : {".dll", ".exe", ".msi", ".mst"}) {
        if (fileName.endsWith(QLatin1String(suffix), Qt::CaseInsensitive))
            return true;
    }
    return false;
}

QString FileVerifier::sumFilePath(const QString &filePath)
{
    return Md5SumFile::sumFilePath(filePath);
}

bool FileVerifier::matchesSum(const QString &digest, const QString &sumLine)
{
    return Md5SumFile::matchesSum(digest, sumLine);
}

void FileVerifier::setRequiredSumFiles(const QStringList &filePaths)
{
    m_required.clear();
    for (const QString &path : filePaths) {
        // Paths are stored absolute so they match the absolute paths that the walks record in
        // m_checked; paths with other endings are dropped.
        if (isVerifiedName(QFileInfo(path).fileName()))
            m_required.insert(QFileInfo(path).absoluteFilePath());
    }
}

bool FileVerifier::checkRequiredSumFiles()
{
    bool ok = true;
    for (const QString &path : qAsConst(m_required)) {
        // A cancel returns at once, leaving the remaining required files unchecked.
        if (m_cancelled.load(std::memory_order_acquire))
            return false;
        if (!QFileInfo(sumFilePath(path)).isFile()) {
            qWarning().noquote() << "No checksum file for the downloaded file:" << path;
            m_failed.append(path);
            ok = false;
        } else if (!m_checked.contains(path) && !verifyFile(path)) {
            ok = false;
        }
    }
    return ok;
}

int FileVerifier::countSumFiles(const QDir &folder, int count) const
{
    for (const QFileInfo &entry : entriesOf(folder)) {
        if (entry.isDir())
            count = countSumFiles(QDir(entry.absoluteFilePath()), count);
        else if (Md5SumFile::isSumFile(entry.fileName()))
            ++count;
    }
    return count;
}

bool FileVerifier::verifyFiles(const QDir &folder)
{
    bool ok = true;
    for (const QFileInfo &entry : entriesOf(folder)) {
        // The window keeps repainting while large trees are checked.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        // Checked after the events are processed, so a cancel delivered by them stops the walk
        // before the next entry.
        if (m_cancelled.load(std::memory_order_acquire))
            return false;
        if (entry.isDir()) {
            // A failing subfolder does not stop the walk; the remaining entries are still checked,
            // so every bad file gets logged.
            if (!verifyFiles(QDir(entry.absoluteFilePath())))
                ok = false;
            continue;
        }
        const QString path = entry.absoluteFilePath();
        // A verified file without a sum file is passed over here; only checkRequiredSumFiles
        // refuses such a file.
        if (isVerifiedName(entry.fileName()) && QFileInfo::exists(sumFilePath(path)) && !verifyFile(path))
            ok = false;
    }
    return ok;
}

bool FileVerifier::verifyFile(const QString &filePath)
{
    // The path is recorded before the check, so a failing or cancelled file also counts as reached
    // and is not hashed again by checkRequiredSumFiles.
    m_checked.insert(filePath);
    const bool good = checkFile(filePath);
    if (!good && !m_cancelled.load(std::memory_order_acquire))
        m_failed.append(filePath);
    return good;
}

bool FileVerifier::checkFile(const QString &filePath)
{
    const QString digest = computeMd5(filePath);
    // An empty digest means either a cancel or a read failure; the cancel flag tells the two
    // apart.
    if (digest.isEmpty() && m_cancelled.load(std::memory_order_acquire)) {
        // Nothing is wrong with the file: the user stopped the check.
        qDebug().noquote() << "The verification was cancelled while checking the file: " + filePath;
        return false;
    }
    if (digest.isEmpty()) {
        qDebug().noquote() << "Failed to read the file: " + filePath
                                  + ". The file could have been corrupted during extraction or download and therefore "
                                    "installation will fail. Retrying the installation may help.";
        return false;
    }

    QString expected;
    if (!Md5SumFile::readSumLine(filePath, &expected)) {
        qDebug().noquote() << "Failed to read the file: " + sumFilePath(filePath)
                                  + ", therefore can not validate the file: " + filePath
                                  + ". Retrying the installation may help.";
        return false;
    }
    // The sum file is downloaded: its line reaches the log escaped.
    qDebug().noquote() << "Computed" << digest << "; comparing to:" << LogText::escaped(expected);
    if (matchesSum(digest, expected))
        return true;
    qDebug().noquote() << "Checksum failed; got " + digest + " but expected to get: " + LogText::escaped(expected);
    qWarning().noquote() << "Checksum failed for file: " + filePath;
    return false;
}

QString FileVerifier::computeMd5(const QString &filePath)
{
    return Md5SumFile::computeMd5(filePath, &m_cancelled);
}

void FileVerifier::cancel()
{
    m_cancelled.store(true, std::memory_order_release);
}
