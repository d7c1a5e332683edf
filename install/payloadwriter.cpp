#include "install/payloadwriter.h"

#include "install/packageproperties.h"
#include "install/payloadformat.h"
#include "install/payloadrecord.h"
#include "platform/securefile.h"
#include "platform/windowspath.h"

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

PayloadWriter::PayloadWriter(const QString &programPath)
    : m_programPath(programPath)
{
}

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
        QFile::remove(outputPath);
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
        if (!output.open(QIODevice::WriteOnly | QIODevice::Append))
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
    if (!program.open(QIODevice::ReadOnly))
        return false;
    // The copy is a program too: it keeps the program's mode, execute bits included.
    if (!output.setPermissions(program.permissions()))
        return false;
    QByteArray buffer(int(ChunkSize), Qt::Uninitialized);
    for (;;) {
        const qint64 read = program.read(buffer.data(), buffer.size());
        if (read < 0)
            return false;
        if (read == 0)
            return true;
        if (output.write(buffer.constData(), read) != read)
            return false;
    }
}

bool PayloadWriter::appendPayload(QFile &output, qint64 start, const QList<PayloadSource> &sources,
                                  const QList<PayloadSource> &virtualSources)
{
    QByteArray buffer(int(ChunkSize), Qt::Uninitialized);
    if (!writeBytes(output, s_payloadMarker.constData(), s_payloadMarker.size()))
        return false;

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
    if (!writeBytes(output, counts.constData(), counts.size()))
        return false;

    for (PendingEntry &pending : entries) {
        if (!writeEntry(output, pending, buffer))
            return false;
        qDebug() << "Done" << pending.source.filePath();
    }

    const QByteArray trailer = s_payloadMarker + bigEndian<qint64>(start) + s_payloadMarker;
    if (!writeBytes(output, trailer.constData(), trailer.size()))
        return false;
    if (!output.flush())
        return fail(QStringLiteral("Failed to write to \"%1\"").arg(m_targetPath));
    return true;
}

void PayloadWriter::discardPartialOutput(QFile &output, qint64 originalSize, bool isCopy)
{
    if (isCopy) {
        // The copy was made by this write: without its payload it is of no use, and a
        // half-written one would pass for an installer.
        output.close();
        if (QFile::remove(m_targetPath))
            qWarning().noquote() << QStringLiteral("Removed the partial output \"%1\"").arg(m_targetPath);
        else
            qWarning().noquote() << QStringLiteral("Could not remove the partial output \"%1\"").arg(m_targetPath);
        return;
    }
    // Appending to the program itself: cut off what was appended, so the program is as it was.
    if (!output.resize(originalSize))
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

bool PayloadWriter::writeEntry(QFile &output, PendingEntry &pending, QByteArray &buffer)
{
    PayloadFileEntry &entry = pending.entry;
    const QString sourcePath = pending.source.filePath();
    if (entry.isVirtual) {
        qDebug() << "VirtualFile:" << sourcePath;
        if (!PayloadRecord::write(output, entry))
            return fail(QStringLiteral("Failed to write to \"%1\"").arg(m_targetPath));
        return true;
    }

    pending.source.refresh();
    qDebug() << "Writing file:" << sourcePath;
    qDebug() << "File size:" << pending.source.size();
    qDebug() << "File Offset:" << output.pos();
    QFile input(sourcePath);
    if (!input.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("Failed to open \"%1\" for reading").arg(sourcePath));

    if (storesCompressed(pending.source, entry.size)) {
        const QByteArray contents = input.readAll();
        if (contents.size() != entry.size)
            return fail(QStringLiteral("Failed to read contents of \"%1\"").arg(sourcePath));
        const QByteArray block = qCompress(contents);
        // The reader restores a block only when it fits into one chunk; a file that does
        // not compress well enough is stored as it is.
        if (block.size() <= ChunkSize) {
            entry.compressed = true;
            entry.storedSize = block.size();
            if (!PayloadRecord::write(output, entry) || !writeBytes(output, block.constData(), block.size()))
                return fail(QStringLiteral("Failed to write to \"%1\"").arg(m_targetPath));
            qDebug() << "Compressed size:" << block.size();
            return true;
        }
        entry.compressed = false;
        entry.storedSize = entry.size;
        if (!PayloadRecord::write(output, entry) || !writeBytes(output, contents.constData(), contents.size()))
            return fail(QStringLiteral("Failed to write to \"%1\"").arg(m_targetPath));
        return true;
    }

    entry.compressed = false;
    entry.storedSize = entry.size;
    if (!PayloadRecord::write(output, entry))
        return fail(QStringLiteral("Failed to write to \"%1\"").arg(m_targetPath));
    qint64 copied = 0;
    while (copied < entry.size) {
        const qint64 read = input.read(buffer.data(), qMin(ChunkSize, entry.size - copied));
        if (read < 0)
            return fail(QStringLiteral("Failed to read contents of \"%1\"").arg(sourcePath));
        if (read == 0)
            break;
        if (!writeBytes(output, buffer.constData(), read))
            return false;
        copied += read;
    }
    // A file that shrank since its size was taken would leave the record lying.
    if (copied != entry.size)
        return fail(QStringLiteral("Failed to read contents of \"%1\"").arg(sourcePath));
    return true;
}

bool PayloadWriter::writeBytes(QFile &output, const char *data, qint64 count)
{
    if (output.write(data, count) != count)
        return fail(QStringLiteral("Failed to write to \"%1\"").arg(m_targetPath));
    return true;
}

bool PayloadWriter::fail(const QString &error)
{
    m_lastError = error;
    qWarning().noquote() << error;
    return false;
}
