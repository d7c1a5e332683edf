#include "install/selfextract.h"

#include "install/blockinflater.h"
#include "install/compressedblock.h"
#include "install/payloadfolder.h"
#include "install/payloadformat.h"
#include "install/payloadlocator.h"
#include "install/payloadtable.h"
#include "install/payloadwriter.h"
#include "common/logtext.h"
#include "platform/filecopy.h"
#include "platform/positionedfile.h"
#include "platform/program.h"
#include "platform/securefile.h"
#include "platform/temporaryfolder.h"
#include "platform/windefs.h"
#include "platform/windowspath.h"

#include <QDebug>
#include <QFile>
#include <QMutexLocker>
#include <QtEndian>

#include <cerrno>

using namespace PayloadFormat;

namespace {

const char ExtractFailedText[] = QT_TRANSLATE_NOOP(
    "CSelfExtract", "The wizard is unable to extract required files. Start the installation again.");

// Entry names are relative to the destination; an absolute name, a drive letter or a ".."
// component would reach outside it. The last component names the file itself: an empty
// one or "." would resolve to the folder that holds it, the destination itself when the
// path is dropped.
bool staysInsideDestination(const QString &relativeName)
{
    // The system would cut the name at a NUL and write another file than the one named,
    // or reach the parent folder through "..\0"; the file-name encoding would drop an
    // unpaired surrogate, making "..\xDC2F" "..".
    if (relativeName.startsWith(QLatin1Char('/')) || relativeName.contains(QChar(0))
        || QFile::decodeName(QFile::encodeName(relativeName)) != relativeName)
        return false;
    if (relativeName.size() >= 2 && relativeName.at(1) == QLatin1Char(':') && relativeName.at(0).isLetter())
        return false;
    const QStringList parts = relativeName.split(QLatin1Char('/'));
    if (parts.contains(QStringLiteral("..")))
        return false;
    const QString fileName = parts.last();
    return !fileName.isEmpty() && fileName != QLatin1String(".");
}

// The entry's name ends with the wanted name at a folder boundary: "b.pdf" names
// "docs/b.pdf", never "docs/Grab.pdf".
bool endsWithWholeName(const QString &entryName, const QString &wanted)
{
    if (wanted.isEmpty() || !entryName.endsWith(wanted))
        return false;
    const int start = entryName.size() - wanted.size();
    return start == 0 || wanted.startsWith(QLatin1Char('/')) || entryName.at(start - 1) == QLatin1Char('/');
}

// The reader restores a compressed entry as one block of at most one chunk, and the
// block's own length field must agree with the entry, so a lying block cannot make it
// allocate more than a chunk. A block too short for its length field restores nothing.
bool isRestorableBlock(const PayloadFileEntry &entry)
{
    return entry.compressed && entry.storedSize >= qint64(sizeof(quint32)) && entry.storedSize <= ChunkSize
        && entry.size <= MaxCompressedFileSize;
}

// The path of name below folder, in the form QDir::filePath gives. A name that begins with
// ":" is still a file there: QDir and QFileInfo would take it for one of Qt's resources.
QString pathBelow(const QDir &folder, const QString &name)
{
    if (name.startsWith(QLatin1Char(':')))
        return folder.path() + QLatin1Char('/') + name;
    return folder.filePath(name);
}

} // namespace

CSelfExtract *CSelfExtract::s_instance = nullptr;

struct CSelfExtract::ExtractionRun
{
    // Opened at the first entry, so an empty table never opens the program file.
    QFile program;
    Platform::FileCopier copier;
    BlockInflater inflater;
    // The folder the last file went into, kept open for the next file of the same folder.
    Platform::SecureFile::Folder folder;
    QString folderName;
    // The next table index whose block may be read ahead.
    int readAheadFrom = 0;
    // The destination folder is made and walked once per call, not once per entry, and held
    // open: every folder and file below it is reached from it, never through its path again.
    PayloadFolder destination;
    QString destinationPath;
};

CSelfExtract *CSelfExtract::createInstance(const QString &programPath, QObject *parent)
{
    destroyInstance();
    s_instance = new CSelfExtract(programPath, parent);
    return s_instance;
}

CSelfExtract *CSelfExtract::instance()
{
    return s_instance;
}

void CSelfExtract::destroyInstance()
{
    delete s_instance;
    s_instance = nullptr;
}

CSelfExtract::CSelfExtract(const QString &programPath, QObject *parent)
    : QThread(parent)
    , m_programPath(programPath)
{
}

CSelfExtract::~CSelfExtract()
{
    cancelExtraction();
    wait();
    // A parent may delete the instance before destroyInstance is called.
    if (s_instance == this)
        s_instance = nullptr;
}

bool CSelfExtract::readFileList(QList<FileEntry> &files)
{
    QMutexLocker locker(&m_lock);
    if (m_tableRead) {
        files = m_table;
        return true;
    }

    qDebug() << "List of Files included in the wrapper:";
    // A failed first read is never repeated.
    m_tableRead = true;

    // A FIFO or a device named as the program file would block the reader or never end.
    QString notAFile;
    if (!Platform::SecureFile::isRegularFile(m_programPath, &notAFile)) {
        qCritical().noquote() << QStringLiteral("Cannot read the payload: %1").arg(LogText::escaped(notAFile));
        m_tableUnusable = true;
        return false;
    }
    QFile program(m_programPath);
    if (!program.open(QIODevice::ReadOnly)) { // file-call(QFile::open): read-only: the running program's own file
        qCritical() << "Cannot open" << m_programPath << "to read its payload:" << program.errorString();
        // Whatever the file carries is out of reach, so extracting it cannot succeed.
        m_tableUnusable = true;
        return false;
    }
    // The table is read by position: stepping over each entry's data costs no seek.
    Platform::PositionedFile tableReader(program.handle(), program.size());
    const qint64 payloadOffset = PayloadLocator::locate(tableReader);
    if (payloadOffset == -1) {
        qDebug() << "The Wrapper is empty - iOffset=-1";
        return true;
    }

    PayloadTable table;
    if (!table.read(tableReader, payloadOffset, m_table)) {
        qCritical().noquote() << QStringLiteral("The payload of %1 is damaged: %2").arg(m_programPath, table.errorString());
        m_tableUnusable = true;
        return false;
    }
    files = m_table;
    return true;
}

bool CSelfExtract::readTable()
{
    QList<FileEntry> ignored;
    return readFileList(ignored);
}

bool CSelfExtract::extractAll(const QDir &destination)
{
    QMutexLocker locker(&m_lock);
    if (!m_tableRead)
        readTable();
    if (m_tableUnusable) {
        qCritical() << "The payload is damaged or unreadable; nothing is extracted.";
        return false;
    }
    ExtractionRun run;
    for (int index = 0; index < m_table.size(); ++index) {
        const FileEntry &entry = m_table.at(index);
        if (entry.isVirtual)
            continue;
        readAhead(run, index);
        if (!extractFile(run, entry, destination, true, index))
            return false;
    }
    return true;
}

bool CSelfExtract::extractFileByName(const QString &name, const QDir &destination, bool keepPath)
{
    QMutexLocker locker(&m_lock);
    if (!m_tableRead)
        readTable();
    if (m_tableUnusable) {
        qCritical() << "The payload is damaged or unreadable; nothing is extracted.";
        return false;
    }
    const QString wanted = Platform::WindowsPath::toSlashes(name);
    for (int index = 0; index < m_table.size(); ++index) {
        const FileEntry entry = m_table.at(index);
        if (entry.isVirtual || !endsWithWholeName(Platform::WindowsPath::toSlashes(entry.name), wanted))
            continue;
        ExtractionRun run;
        const bool extracted = extractFile(run, entry, destination, keepPath);
        if (extracted)
            m_table.removeAt(index);
        return extracted;
    }
    qWarning() << "No file of the payload ends with" << name;
    return false;
}

void CSelfExtract::startExtraction(const QDir &destination)
{
    if (isRunning() && QThread::currentThread() != this)
        wait();
    QMutexLocker locker(&m_lock);
    m_compressMode = false;
    m_destination = destination;
    m_cancelRequested.store(false, std::memory_order_release);
    start();
}

void CSelfExtract::startCompression(const QList<PayloadSource> &sources, const QString &outputPath)
{
    if (isRunning() && QThread::currentThread() != this)
        wait();
    QMutexLocker locker(&m_lock);
    m_compressMode = true;
    m_compressSources = sources;
    m_compressOutput = outputPath;
    start();
}

QStringList CSelfExtract::getFileList() const
{
    QMutexLocker locker(&m_extractedFilesLock);
    return m_extractedFiles;
}

bool CSelfExtract::compress(const QList<PayloadSource> &sources, const QString &outputPath)
{
    QMutexLocker locker(&m_lock);
    return writePayload(sources, QList<PayloadSource>(), outputPath);
}

bool CSelfExtract::writePayload(const QList<PayloadSource> &sources, const QList<PayloadSource> &virtualSources,
                                const QString &outputPath)
{
    QMutexLocker locker(&m_lock);
    PayloadWriter writer(m_programPath);
    const bool written = writer.write(sources, virtualSources, outputPath);
    m_lastError = writer.lastError();
    return written;
}

QString CSelfExtract::lastError() const
{
    QMutexLocker locker(&m_lock);
    return m_lastError;
}

void CSelfExtract::cancelExtraction()
{
    m_cancelRequested.store(true, std::memory_order_release);
}

void CSelfExtract::run()
{
    QMutexLocker locker(&m_lock);
    if (m_compressMode) {
        if (compress(m_compressSources, m_compressOutput))
            emit compressSucceeded();
        else
            emit compressFailed();
        return;
    }

    const bool extracted = extractAll(m_destination);
    if (!extracted && isCancelled())
        emit extractCancelled();
    else if (extracted)
        emit extractSucceeded();
    else
        emit extractFailed(tr(ExtractFailedText), QString::fromLatin1(ExtractFailedText));
}

QString CSelfExtract::relativeEntryPath(const QString &entryName)
{
    const QString relativeName = Platform::WindowsPath::toSlashes(entryName);
    return staysInsideDestination(relativeName) ? relativeName : QString();
}

bool CSelfExtract::isCancelled() const
{
    // Cancelling concerns the extraction on this object's own thread only.
    return QThread::currentThread() == this && m_cancelRequested.load(std::memory_order_acquire);
}

bool CSelfExtract::extractFile(ExtractionRun &run, const FileEntry &entry, const QDir &destination, bool keepPath,
                               int key)
{
    m_lastWriteError.clear();
    const QString relativeName = relativeEntryPath(entry.name);
    if (relativeName.isEmpty()) {
        qCritical() << "CSelfExtract::extractFile refused; the name leaves the destination folder:" << entry.name;
        return false;
    }
    if (entry.compressed && !isRestorableBlock(entry)) {
        qCritical() << "CSelfExtract::extractFile fail 7; the compressed block cannot be restored:" << entry.name;
        return false;
    }
    // Uncompressed data is the file itself: any other length would write a file of the
    // wrong size and call it extracted.
    if (!entry.compressed && entry.storedSize != entry.size) {
        qCritical() << "CSelfExtract::extractFile fail 9; the stored size" << entry.storedSize
                    << "differs from the file size" << entry.size << ":" << entry.name;
        return false;
    }

    if (isCancelled()) {
        qWarning() << "CSelfExtract::extractFile cancelled:" << entry.name;
        return false;
    }
    QFile &program = run.program;
    if (!program.isOpen()) {
        program.setFileName(m_programPath);
        if (!program.open(QIODevice::ReadOnly)) { // file-call(QFile::open): read-only: the running program's own file
            qCritical() << "CSelfExtract::extractFile fail 1; GetLastError:" << GetLastError() << entry.name
                        << fileErrorText(program.error()) << program.errorString();
            return false;
        }
    }

    const QString targetName = keepPath ? relativeName : relativeName.section(QLatin1Char('/'), -1);
    {
        QMutexLocker locker(&m_extractedFilesLock);
        m_extractedFiles.append(pathBelow(destination, targetName));
    }
    if (run.destinationPath.isEmpty())
        run.destinationPath = destination.absolutePath();
    const QString &destinationPath = run.destinationPath;
    const QString targetPath = QDir::cleanPath(destinationPath + QLatin1Char('/') + targetName);
    emit extractFileStarted(targetPath, entry.size);

    // The destination is the caller's; inside the temporary folder it is walked from there,
    // and below it no folder or file is reached through a link that stands there already.
    if (!run.destination.isOpen()) {
        QString makeError;
        if (run.destination.open(destinationPath, Platform::TemporaryFolder::path(), true, &makeError)
            != PayloadFolder::Walk::Opened) {
            const int number = errno;
            m_lastWriteError = QStringLiteral("the folder \"%1\" cannot be created: %2")
                                   .arg(QDir::toNativeSeparators(destinationPath), makeError);
            qCritical().noquote() << QStringLiteral("CSelfExtract::extractFile fail 3; GetLastError: %1 %2; cannot create the folder \"%3\": %4")
                                         .arg(number)
                                         .arg(LogText::escaped(entry.name), LogText::escaped(QDir::toNativeSeparators(destinationPath)),
                                              LogText::escaped(makeError));
            return false;
        }
    }
    const QString folderName = keepPath ? relativeName.section(QLatin1Char('/'), 0, -2) : QString();
    const QString fileName = relativeName.section(QLatin1Char('/'), -1);
    QFile output;
    QString openError;
    if (!run.folder.isOpen() || run.folderName != folderName) {
        run.folderName = folderName;
        run.folder.open(run.destination.folder().descriptorPath(), folderName, &openError);
    }
    // The file is written beside its place and renamed over it once complete: another run
    // that has the old file open or mapped (an installation from the same folder) keeps it
    // whole, and a failed write leaves the old file as it was. Its name follows from the
    // file's: what a run killed while writing left there is replaced, and the clean-up at the
    // end of a run finds it through the table.
    const QString partName = PayloadFolder::partName(fileName);
    bool opened = false;
    if (run.folder.isOpen()) {
        run.folder.remove(partName);
        opened = run.folder.openForWriting(output, partName, Platform::SecureFile::WriteMode::New, &openError);
    }
    if (!opened) {
        const int number = errno;
        openError.replace(run.destination.folder().descriptorPath(), QDir::toNativeSeparators(destinationPath));
        m_lastWriteError = openError;
        qCritical().noquote() << QStringLiteral("CSelfExtract::extractFile fail 4; GetLastError: %1 %2; %3")
                                     .arg(number)
                                     .arg(LogText::escaped(entry.name), LogText::escaped(openError));
        return false;
    }

    bool written = entry.compressed ? extractCompressed(run, entry, output, targetPath, key)
                                    : extractStored(run, entry, output, targetPath);
    // Windows runs any extracted ".exe"; here a program needs the execute bit to start.
    if (written && Platform::Program::isProgramName(relativeName))
        Platform::Program::allowToRun(output);
    output.close();
    QString renameError;
    if (written && !run.folder.rename(partName, fileName, &renameError)) {
        m_lastWriteError = renameError;
        qCritical().noquote() << QStringLiteral("CSelfExtract::extractFile fail 8; GetLastError: %1 %2 %3")
                                     .arg(GetLastError())
                                     .arg(LogText::escaped(entry.name), LogText::escaped(renameError));
        written = false;
    }
    if (!written)
        run.folder.remove(partName);
    return written;
}

bool CSelfExtract::extractStored(ExtractionRun &run, const FileEntry &entry, QFile &output, const QString &targetPath)
{
    // The file's bytes go from the payload to the target inside the kernel, chunk by chunk.
    qint64 done = 0;
    while (done < entry.storedSize) {
        if (isCancelled()) {
            qWarning() << "CSelfExtract::extractFile cancelled:" << entry.name;
            return false;
        }
        const qint64 chunk = qMin(entry.storedSize - done, ChunkSize);
        qint64 copied = 0;
        if (!run.copier.copy(run.program.handle(), entry.offset + done, output.handle(), chunk, &copied)) {
            switch (run.copier.failure()) {
            case Platform::FileCopier::Failure::EarlyEnd:
                qCritical() << "CSelfExtract::extractFile fail 6; the payload ends inside" << entry.name;
                break;
            case Platform::FileCopier::Failure::Write:
                m_lastWriteError = QStringLiteral("\"%1\" cannot be written: %2")
                                       .arg(QDir::toNativeSeparators(targetPath), run.copier.errorString());
                qCritical().noquote() << QStringLiteral("CSelfExtract::extractFile fail 8; GetLastError: %1 %2 %3")
                                             .arg(GetLastError())
                                             .arg(LogText::escaped(entry.name), run.copier.errorString());
                break;
            default:
                qCritical().noquote() << QStringLiteral("CSelfExtract::extractFile fail 5; GetLastError: %1 %2 %3")
                                             .arg(GetLastError())
                                             .arg(LogText::escaped(entry.name), run.copier.errorString());
                break;
            }
            return false;
        }
        emit ammountExtracted(copied);
        done += copied;
        emit extractFileFinished(targetPath);
    }
    return true;
}

void CSelfExtract::readAhead(ExtractionRun &run, int index)
{
    QFile &program = run.program;
    run.readAheadFrom = qMax(run.readAheadFrom, index);
    while (run.readAheadFrom < m_table.size() && !run.inflater.full()) {
        const FileEntry &entry = m_table.at(run.readAheadFrom);
        if (!entry.isVirtual && isRestorableBlock(entry)) {
            if (!program.isOpen())
                return; // extractFile opens it and reports when it cannot
            // A block that cannot be read here is read again, and its failure reported,
            // when its turn comes.
            QByteArray block(int(entry.storedSize), Qt::Uninitialized);
            if (!program.seek(entry.offset) || program.read(block.data(), entry.storedSize) != entry.storedSize)
                return;
            run.inflater.submit(run.readAheadFrom, std::move(block), entry.size);
        }
        ++run.readAheadFrom;
    }
}

bool CSelfExtract::extractCompressed(ExtractionRun &run, const FileEntry &entry, QFile &output,
                                     const QString &targetPath, int key)
{
    // The block was read ahead and is being inflated, unless this is a single entry or
    // reading ahead stopped at it: then it is read now and inflated by a worker too.
    BlockInflater::Result result;
    if (key < 0 || run.inflater.oldestKey() != key) {
        // Whatever else was read ahead is dropped; those entries read their blocks in turn.
        run.inflater.clear();
        QFile &program = run.program;
        if (!program.seek(entry.offset)) {
            qCritical() << "CSelfExtract::extractFile fail 2; GetLastError:" << GetLastError() << entry.name
                        << program.errorString();
            return false;
        }
        QByteArray block(int(entry.storedSize), Qt::Uninitialized);
        const qint64 read = program.read(block.data(), entry.storedSize);
        if (read < 0) {
            qCritical() << "CSelfExtract::extractFile fail 5; GetLastError:" << GetLastError() << entry.name
                        << program.errorString();
            return false;
        }
        if (read != entry.storedSize) {
            qCritical() << "CSelfExtract::extractFile fail 6; the payload ends inside" << entry.name;
            return false;
        }
        run.inflater.submit(key, std::move(block), entry.size);
    }
    run.inflater.takeOldest(result);
    emit ammountExtracted(entry.storedSize);
    if (!result.ok) {
        qCritical().noquote() << QStringLiteral("CSelfExtract::extractFile fail 7; the compressed block cannot be restored: %1: %2")
                                     .arg(LogText::escaped(entry.name), result.reason);
        return false;
    }
    // A full disk takes part of a write without an error: the rest is written on, so that
    // the next attempt meets the system's reason. Flushed here: a failure when the file
    // closes would go unnoticed.
    qint64 done = 0;
    while (done < result.data.size()) {
        const qint64 step = output.write(result.data.constData() + done, result.data.size() - done);
        if (step <= 0)
            break;
        done += step;
    }
    const bool written = done == result.data.size() && output.flush();
    if (!written) {
        const QFileDevice::FileError error = output.error() == QFileDevice::NoError ? QFileDevice::WriteError : output.error();
        const QString reason = output.errorString().isEmpty() || output.error() == QFileDevice::NoError
                                   ? QStringLiteral("the file could not grow to %1 bytes").arg(result.data.size())
                                   : output.errorString();
        m_lastWriteError = QStringLiteral("\"%1\" cannot be written: %2").arg(QDir::toNativeSeparators(targetPath), reason);
        qCritical().noquote() << QStringLiteral("CSelfExtract::extractFile fail 8; GetLastError: %1 %2 %3 %4")
                                     .arg(GetLastError())
                                     .arg(LogText::escaped(entry.name), fileErrorText(error), reason);
        return false;
    }
    emit extractFileFinished(targetPath);
    return true;
}

QString CSelfExtract::lastWriteError() const
{
    QMutexLocker locker(&m_lock);
    return m_lastWriteError;
}

QString CSelfExtract::fileErrorText(int code)
{
    static const char *const texts[] = {
        "QFile::NoError|No error occurred.",
        "QFile::ReadError|An error occurred when reading from the file.",
        "QFile::WriteError|An error occurred when writing to the file.",
        "QFile::FatalError|A fatal error occurred.",
        "QFile::ResourceError|Out of resources (e.g., too many open files, out of memory, etc.)",
        "QFile::OpenError|The file could not be opened.",
        "QFile::AbortError|The operation was aborted.",
        "QFile::TimeOutError|A timeout occurred.",
        "QFile::UnspecifiedError|An unspecified error occurred.",
        "QFile::RemoveError|The file could not be removed.",
        "QFile::RenameError|The file could not be renamed.",
        "QFile::PositionError|The position in the file could not be changed.",
        "QFile::ResizeError|The file could not be resized.",
        "QFile::PermissionsError|The file could not be accessed.",
        "QFile::CopyError|The file could not be copied.",
    };
    const int count = int(sizeof(texts) / sizeof(texts[0]));
    const QString text = code >= 0 && code < count ? QLatin1String(texts[code]) : QStringLiteral("Unknown error");
    return QStringLiteral("|%1|%2|").arg(code).arg(text);
}
