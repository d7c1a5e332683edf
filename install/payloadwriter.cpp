#include "install/payloadwriter.h"

#include "install/packageproperties.h"
#include "install/payloadcompressor.h"
#include "install/payloadformat.h"
#include "install/payloadrecord.h"
#include "platform/filecopy.h"
#include "platform/securefile.h"
#include "platform/windowspath.h"

#include <QBuffer>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QtEndian>

using namespace PayloadFormat;

namespace {

QString joinPayloadPath(const QString &folder, const QString &name)
{
    const QString slashed = Platform::WindowsPath::toSlashes(folder);
    if (slashed.isEmpty())
        return name;
    return slashed.endsWith(QLatin1Char('/')) ? slashed + name : slashed + QLatin1Char('/') + name;
}

// The path a file has or would have once created, with links and "." or ".." resolved as
// far as the file system allows.
QString resolvedPath(const QString &path)
{
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    if (!canonical.isEmpty())
        return canonical;
    const QString folder = info.absoluteDir().canonicalPath();
    if (folder.isEmpty())
        return QDir::cleanPath(info.absoluteFilePath());
    return QDir(folder).filePath(info.fileName());
}

bool isSameOrInside(const QString &path, const QString &source, bool sourceIsFolder)
{
    if (path == source)
        return true;
    if (!sourceIsFolder)
        return false;
    const QString prefix = source.endsWith(QLatin1Char('/')) ? source : source + QLatin1Char('/');
    return path.startsWith(prefix);
}

bool storesCompressed(const QFileInfo &file, qint64 size)
{
    static const QStringList uncompressedSuffixes = {
        QStringLiteral("msi"), QStringLiteral("msp"), QStringLiteral("exe")};
    return size <= MaxCompressedFileSize && !uncompressedSuffixes.contains(file.suffix().toLower());
}

template <typename T>
QByteArray bigEndian(T value)
{
    QByteArray bytes(sizeof(T), Qt::Uninitialized);
    qToBigEndian(value, bytes.data());
    return bytes;
}

} // namespace

// Pending records and blocks are written once they reach this size.
constexpr int PendingLimit = 1048576;

PayloadWriter::PayloadWriter(const QString &programPath)
    : m_programPath(programPath)
    , m_copier(std::make_unique<Platform::FileCopier>())
{
}

PayloadWriter::~PayloadWriter() = default;

bool PayloadWriter::write(const QList<PayloadSource> &sources, const QList<PayloadSource> &virtualSources,
                          const QString &outputPath)
{
    m_lastError.clear();

    m_targetPath = m_programPath;
    const bool writesCopy = !outputPath.isEmpty();
    QFile output;
    if (writesCopy) {
        // Replacing the output deletes it first: it must not be the program or a source.
        if (isOwnInput(outputPath, sources, virtualSources))
            return fail(QStringLiteral("The output \"%1\" is one of the files the payload is written from")
                            .arg(outputPath));
        QFile::remove(outputPath); // file-call(QFile::remove): the output file the payload writer's user names, a host path
        m_targetPath = outputPath;
        // The copy is a new file: never written through a link standing at its name.
        QString error;
        if (!Platform::SecureFile::openForWriting(output, outputPath, Platform::SecureFile::WriteMode::Truncate, &error)
            || !copyProgramInto(output)) {
            if (!error.isEmpty())
                qWarning().noquote() << error;
            fail(QStringLiteral("Failed to copy \"%1\" to \"%2\"").arg(m_programPath, outputPath));
            if (output.isOpen())
                discardPartialOutput(output, 0, true);
            return false;
        }
    } else {
        // The program itself, as its maker named it, gets the payload appended.
        output.setFileName(m_programPath);
        if (!output.open(QIODevice::WriteOnly | QIODevice::Append)) // file-call(QFile::open): the output file the payload writer's user names, a host path
            return fail(QStringLiteral("Failed to open \"%1\"").arg(m_programPath));
    }
    const qint64 start = output.size();
    if (appendPayload(output, start, sources, virtualSources))
        return true;
    discardPartialOutput(output, start, writesCopy);
    return false;
}

bool PayloadWriter::copyProgramInto(QFile &output)
{
    QFile program(m_programPath);
    if (!program.open(QIODevice::ReadOnly)) // file-call(QFile::open): read-only: the program file the payload writer's user names, a host path
        return false;
    // The copy is a program too: it keeps the program's mode, execute bits included.
    if (!output.setPermissions(program.permissions())) // file-call(QFile::setPermissions): the output file the payload writer's user names, a host path
        return false;
    // Copied inside the kernel; the length is taken once, so a program that grows while
    // it is copied gives a copy of what it was.
    return m_copier->copy(program.handle(), 0, output.handle(), program.size());
}

bool PayloadWriter::appendPayload(QFile &output, qint64 start, const QList<PayloadSource> &sources,
                                  const QList<PayloadSource> &virtualSources)
{
    m_pending.clear();
    m_pending.reserve(PendingLimit);
    m_written = start;
    m_nextToQueue = 0;
    append(s_payloadMarker.constData(), s_payloadMarker.size());

    QList<PendingEntry> entries;
    for (const PayloadSource &source : sources)
        collectEntries(source.source, source.folder, false, entries);
    for (const PayloadSource &source : virtualSources)
        collectEntries(source.source, source.folder, true, entries);

    qint64 total = 0;
    for (const PendingEntry &pending : qAsConst(entries))
        total += pending.entry.size;
    qDebug() << "Writing to file" << m_targetPath;
    qDebug() << "Appending at offset" << start;
    qDebug() << "Writing" << entries.size() << "files";
    qDebug() << "Total bytes to write:" << total;

    // A payload the reader would refuse is no payload: refuse it here instead.
    if (entries.size() > MaxEntryCount)
        return fail(QStringLiteral("%1 files are more than the %2 a payload can hold")
                        .arg(entries.size())
                        .arg(MaxEntryCount));
    for (const PendingEntry &pending : qAsConst(entries)) {
        QString reason;
        if (!PayloadRecord::fitsLimits(pending.entry, &reason))
            return fail(QStringLiteral("Cannot store \"%1\": %2").arg(pending.source.filePath(), reason));
    }

    const QByteArray counts = bigEndian<qint32>(qint32(entries.size())) + bigEndian<qint64>(total);
    append(counts.constData(), counts.size());

    // Small files are read and compressed ahead on the other cores while this thread
    // writes the entries in their order.
    PayloadCompressor compressor;
    for (int index = 0; index < entries.size(); ++index) {
        queueCompressible(entries, compressor);
        if (!writeEntry(output, entries[index], index, compressor))
            return false;
        qDebug() << "Done" << entries.at(index).source.filePath();
        if (m_pending.size() >= PendingLimit && !flushPending(output))
            return false;
    }

    const QByteArray trailer = s_payloadMarker + bigEndian<qint64>(start) + s_payloadMarker;
    append(trailer.constData(), trailer.size());
    if (!flushPending(output) || !output.flush())
        return fail(QStringLiteral("Failed to write to \"%1\"").arg(m_targetPath));
    return true;
}

void PayloadWriter::queueCompressible(QList<PendingEntry> &entries, PayloadCompressor &compressor)
{
    while (m_nextToQueue < entries.size() && !compressor.full()) {
        PendingEntry &pending = entries[m_nextToQueue];
        if (!pending.entry.isVirtual && storesCompressed(pending.source, pending.entry.size))
            compressor.submit(m_nextToQueue, pending.source.filePath(), pending.entry.size);
        ++m_nextToQueue;
    }
}

void PayloadWriter::append(const char *data, qint64 count)
{
    m_pending.append(data, int(count));
    m_written += count;
}

bool PayloadWriter::appendRecord(const PayloadFileEntry &entry)
{
    QByteArray record;
    QBuffer buffer(&record);
    buffer.open(QIODevice::WriteOnly);
    if (!PayloadRecord::write(buffer, entry))
        return fail(QStringLiteral("Failed to write to \"%1\"").arg(m_targetPath));
    append(record.constData(), record.size());
    return true;
}

bool PayloadWriter::flushPending(QFile &output)
{
    if (m_pending.isEmpty())
        return true;
    // Through the file object, then out of its buffer: the copier writes to the file's
    // descriptor next, behind these bytes.
    if (output.write(m_pending) != m_pending.size() || !output.flush())
        return fail(QStringLiteral("Failed to write to \"%1\"").arg(m_targetPath));
    m_pending.clear();
    return true;
}

void PayloadWriter::discardPartialOutput(QFile &output, qint64 originalSize, bool isCopy)
{
    if (isCopy) {
        // The copy was made by this write: without its payload it is of no use, and a
        // half-written one would pass for an installer.
        output.close();
        if (QFile::remove(m_targetPath)) // file-call(QFile::remove): the output file the payload writer's user names, a host path
            qWarning().noquote() << QStringLiteral("Removed the partial output \"%1\"").arg(m_targetPath);
        else
            qWarning().noquote() << QStringLiteral("Could not remove the partial output \"%1\"").arg(m_targetPath);
        return;
    }
    // Appending to the program itself: cut off what was appended, so the program is as it was.
    if (!output.resize(originalSize)) // file-call(QFile::resize): the program file the payload writer's user names, a host path
        qWarning().noquote() << QStringLiteral("Could not cut \"%1\" back to %2 bytes: %3")
                                    .arg(m_targetPath)
                                    .arg(originalSize)
                                    .arg(output.errorString());
}

bool PayloadWriter::isOwnInput(const QString &outputPath, const QList<PayloadSource> &sources,
                               const QList<PayloadSource> &virtualSources) const
{
    const QString output = resolvedPath(outputPath);
    if (output == resolvedPath(m_programPath))
        return true;
    for (const QList<PayloadSource> *list : {&sources, &virtualSources}) {
        for (const PayloadSource &source : *list) {
            if (isSameOrInside(output, resolvedPath(source.source.absoluteFilePath()), source.source.isDir()))
                return true;
        }
    }
    return false;
}

void PayloadWriter::collectEntries(const QFileInfo &source, const QString &folder, bool isVirtual,
                                   QList<PendingEntry> &entries) const
{
    if (!source.isDir()) {
        addFile(source, folder, isVirtual, entries);
        return;
    }

    const QDir dir(source.absoluteFilePath());
    const QDir::SortFlags order = QDir::Name | QDir::IgnoreCase;
    const QFileInfoList files = dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System, order);
    for (const QFileInfo &file : files)
        addFile(file, folder, isVirtual, entries);

    const QFileInfoList folders =
        dir.entryInfoList(QDir::Dirs | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, order);
    for (const QFileInfo &subfolder : folders) {
        if (subfolder.fileName() == QLatin1String(".svn") || subfolder.fileName() == QLatin1String(".hg")) {
            qDebug() << "Ignoring directory:" << subfolder.absoluteFilePath();
            continue;
        }
        const QString joined = joinPayloadPath(folder, subfolder.fileName());
        qDebug() << "D:" << subfolder.absoluteFilePath() << "-->" << joined;
        collectEntries(subfolder, joined, isVirtual, entries);
    }
}

void PayloadWriter::addFile(const QFileInfo &file, const QString &folder, bool isVirtual,
                            QList<PendingEntry> &entries) const
{
    const QString name = joinPayloadPath(folder, file.fileName());
    qDebug() << "F:" << file.absoluteFilePath() << "-->" << name;
    entries.append({file, makeEntry(file, name, isVirtual)});
}

PayloadFileEntry PayloadWriter::makeEntry(const QFileInfo &file, const QString &name, bool isVirtual) const
{
    PayloadFileEntry entry;
    entry.name = name;
    entry.isVirtual = isVirtual;
    entry.size = isVirtual ? 0 : file.size();
    entry.storedSize = entry.size;

    const QString path = file.absoluteFilePath();
    if (PackageProperties::isInstallerPackage(path)) {
        if (!PackageProperties::readPropertyTable(path, entry.properties)) {
            if (name.endsWith(QLatin1String(".msi")) || name.endsWith(QLatin1String(".msp")))
                qDebug() << "Failed to load MSI information for" << file.fileName();
            entry.properties.clear();
            return entry;
        }
    } else {
        const QString version = PackageProperties::fileVersion(path);
        if (!version.isEmpty())
            entry.properties.insert(QStringLiteral("ProductVersion"), version);
    }
    if (isVirtual)
        entry.properties.insert(s_virtualSizeKey, QString::number(file.size()));
    return entry;
}

bool PayloadWriter::writeEntry(QFile &output, PendingEntry &pending, int index, PayloadCompressor &compressor)
{
    PayloadFileEntry &entry = pending.entry;
    const QString sourcePath = pending.source.filePath();
    if (entry.isVirtual) {
        qDebug() << "VirtualFile:" << sourcePath;
        return appendRecord(entry);
    }

    pending.source.refresh();
    qDebug() << "Writing file:" << sourcePath;
    qDebug() << "File size:" << pending.source.size();
    qDebug() << "File Offset:" << m_written;
    if (storesCompressed(pending.source, entry.size))
        return writeCompressible(pending, index, compressor);
    return copyStored(output, pending);
}

bool PayloadWriter::writeCompressible(PendingEntry &pending, int index, PayloadCompressor &compressor)
{
    PayloadFileEntry &entry = pending.entry;
    const QString sourcePath = pending.source.filePath();
    PayloadCompressor::Result result;
    if (compressor.oldestKey() != index) {
        // Not queued ahead (cannot happen while entries are queued in order); done now.
        compressor.clear();
        compressor.submit(index, sourcePath, entry.size);
    }
    compressor.takeOldest(result);
    if (result.status == PayloadCompressor::Status::OpenFailed)
        return fail(QStringLiteral("Failed to open \"%1\" for reading").arg(sourcePath));
    if (result.status != PayloadCompressor::Status::Ok)
        return fail(QStringLiteral("Failed to read contents of \"%1\"").arg(sourcePath));

    // A block is kept only when it is smaller than the file; the reader restores a block
    // only when it fits into one chunk. Anything else is stored as it is.
    if (result.block.size() < result.contents.size() && result.block.size() <= ChunkSize) {
        entry.compressed = true;
        entry.storedSize = result.block.size();
        if (!appendRecord(entry))
            return false;
        append(result.block.constData(), result.block.size());
        qDebug() << "Compressed size:" << result.block.size();
        return true;
    }
    entry.compressed = false;
    entry.storedSize = entry.size;
    if (!appendRecord(entry))
        return false;
    append(result.contents.constData(), result.contents.size());
    return true;
}

bool PayloadWriter::copyStored(QFile &output, PendingEntry &pending)
{
    PayloadFileEntry &entry = pending.entry;
    const QString sourcePath = pending.source.filePath();
    QFile input(sourcePath);
    if (!input.open(QIODevice::ReadOnly)) // file-call(QFile::open): read-only: an input file the payload writer's user names, a host path
        return fail(QStringLiteral("Failed to open \"%1\" for reading").arg(sourcePath));
    entry.compressed = false;
    entry.storedSize = entry.size;
    if (!appendRecord(entry) || !flushPending(output))
        return false;
    // The file's bytes go from the source to the output inside the kernel. A file that
    // shrank since its size was taken would leave the record lying.
    if (!m_copier->copy(input.handle(), 0, output.handle(), entry.size)) {
        if (m_copier->failure() == Platform::FileCopier::Failure::Write)
            return fail(QStringLiteral("Failed to write to \"%1\"").arg(m_targetPath));
        return fail(QStringLiteral("Failed to read contents of \"%1\"").arg(sourcePath));
    }
    m_written += entry.size;
    return true;
}

bool PayloadWriter::fail(const QString &error)
{
    m_lastError = error;
    qWarning().noquote() << error;
    return false;
}
