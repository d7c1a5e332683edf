#include "common/md5sumfile.h"

#include "common/qtport.h"

#include <QCryptographicHash>
#include <QDebug>
#include <QFile>
#include <QTextStream>
#include <QThread>

namespace {

constexpr qint64 hashBufferSize = 1024 * 1024;
const QLatin1String SumSuffix(".md5sum.txt");

} // namespace

namespace Md5SumFile {

QString sumFilePath(const QString &filePath)
{
    return filePath + SumSuffix;
}

bool isSumFile(const QString &fileName)
{
    return fileName.endsWith(SumSuffix);
}

bool matchesSum(const QString &digest, const QString &sumLine)
{
    return digest.size() == 32 && sumLine.startsWith(digest, Qt::CaseSensitive);
}

bool readSumLine(const QString &filePath, QString *line)
{
    QFile sumFile(sumFilePath(filePath));
    if (!sumFile.open(QIODevice::ReadOnly | QIODevice::Text)) // file-call(QFile::open): read-only: a sum file; nothing is changed through its path
        return false;
    // A sum line is a digest and a file name. A downloaded sum file can be anything, so only
    // its head is read: a huge file without a line break never lands in memory whole.
    QByteArray head = sumFile.read(MaxSumLineBytes);
    QTextStream stream(&head, QIODevice::ReadOnly);
    *line = stream.readLine();
    return true;
}

QString computeMd5(const QString &filePath, const std::atomic<bool> *cancelled)
{
    QFile file(filePath);
    // Read straight into the hash buffer, without a copy through the file's own buffer.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) // file-call(QFile::open): read-only: the file whose sum is taken; nothing is changed through its path
        return QString();
    qDebug().noquote() << "Validating file: " + filePath;

    // Large packages are hashed off this thread; it keeps processing events meanwhile.
    QtPort::QThreadWithLoop<QByteArray> worker([&file, cancelled]() -> QByteArray {
        QCryptographicHash hash(QCryptographicHash::Md5);
        // One buffer for the whole file: a new one per block would cost an allocation (and,
        // at this size, a mapping of fresh pages) for every megabyte.
        QByteArray buffer(hashBufferSize, Qt::Uninitialized);
        for (;;) {
            if ((cancelled && cancelled->load(std::memory_order_acquire))
                || QThread::currentThread()->isInterruptionRequested())
                return QByteArray();
            const qint64 length = file.read(buffer.data(), buffer.size());
            if (length < 0)
                return QByteArray();
            if (length == 0)
                break;
            hash.addData(buffer.constData(), int(length));
        }
        return hash.result().toHex();
    });
    worker.start(QThread::InheritPriority);
    QtPort::WaitWithQtEvents([&worker] { return worker.isRunning(); }).Wait();
    return QString::fromLatin1(worker.result());
}

} // namespace Md5SumFile
