/*
 * Tests the self-extracting payload from end to end. FixtureEntry, payload and trailer build the
 * format by hand; CSelfExtract writes it and reads it back; each test then checks bytes, entry
 * tables, signals, log lines and the files left on disk. A program file is a program image, then
 * the payload (a 20-byte header, then each entry's record followed by its data), then a 24-byte
 * trailer that holds the payload's absolute start. init gives every test function a fresh
 * TestMachine and temporary folder, and path() resolves names inside that folder. QtTest runs
 * slots in the order they are declared, which is why the peak-memory test comes first.
 */
#include "app/payloadcleanup.h"
#include "install/obsoleteupgradecodes.h"
#include "install/payloadformat.h"
#include "install/payloadlocator.h"
#include "install/payloadlogline.h"
#include "install/selfextract.h"
#include "platform/filecopy.h"
#include "tests/support/filesizelimit.h"
#include "tests/support/logcapture.h"
#include "tests/support/peakmemory.h"
#include "tests/support/pefixture.h"
#include "tests/support/programprocess.h"
#include "tests/support/testmachine.h"

#include <QBuffer>
#include <QDirIterator>
#include <QProcess>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

#include <zlib.h>


namespace {

// Opens the payload header and both ends of each trailer. The locator searches the file for it, so
// random fixture data must never contain it.
const QByteArray Marker = QByteArrayLiteral("ZELTOKey");
// 2^20 bytes; chunk sizes and reported amounts are compared in these units.
constexpr qint64 MiB = 1048576;
// Copies of the format limits, so that rows built from them stay in step with whatever values the
// reader enforces.
constexpr qint64 ChunkSize = PayloadFormat::ChunkSize;
constexpr qint64 MaxCompressedFileSize = PayloadFormat::MaxCompressedFileSize;

// Writes value big-endian into exactly sizeof(T) bytes. For example, be<quint32>(5) gives 00 00 00
// 05. Every integer in the format is encoded through this.
template <typename T>
QByteArray be(T value)
{
    QByteArray bytes(sizeof(T), Qt::Uninitialized);
    qToBigEndian(value, bytes.data());
    return bytes;
}

// A string as the payload stores it: byte count, then UTF-16 big-endian.
QByteArray encoded(const QString &text)
{
    // A null string is written as the length 0xFFFFFFFF with no characters, which keeps it
    // distinct from an empty string (length 0). This is the same layout QDataStream uses for
    // QString. tableReadsHandWrittenEntries expects a null name to come back as null.
    if (text.isNull())
        return be<quint32>(0xFFFFFFFFu);
    // The length counts bytes, two per UTF-16 unit: "a.txt" gives 10, so its whole encoding takes
    // 4 + 10 = 14 bytes.
    QByteArray bytes = be<quint32>(quint32(text.size() * 2));
    for (const QChar c : text)
        bytes += be<quint16>(c.unicode());
    return bytes;
}

// One entry record plus its data, encoded by hand so that tests check the format itself.
struct FixtureEntry
{
    QString name;
    // The length of the file once restored. Together with compressed it decides what the reader
    // expects to find in data.
    qint64 size = 0;
    bool compressed = false;
    // How many bytes of data the record announces. Damaged rows set it on purpose to differ from
    // data.size().
    qint64 storedSize = 0;
    // Written in vector order, duplicates included, so tests can feed the reader orders and
    // repeats that the writer never produces.
    QVector<QPair<QString, QString>> properties;
    // Written verbatim after the record: the raw file for stored entries, or the whole qCompress
    // block for compressed ones.
    QByteArray data;

    // A stored entry: both size and storedSize equal the contents' length.
    static FixtureEntry file(const QString &name, const QByteArray &contents)
    {
        return {name, contents.size(), false, contents.size(), {}, contents};
    }
    // qCompress puts the uncompressed length in front of the zlib stream as 4 big-endian bytes,
    // and storedSize counts that prefix too. The 2-byte zlib header follows the prefix, so byte 6
    // is where the deflate data begins; the damaged rows overwrite bytes from there.
    static FixtureEntry packed(const QString &name, const QByteArray &contents)
    {
        const QByteArray block = qCompress(contents);
        return {name, contents.size(), true, block.size(), {}, block};
    }

    // Record layout: name, size (8 bytes), flag (1), stored size (8), property count (4), then
    // name/value pairs and the data. For "b.txt" with no properties, the fixed part is 14 + 8 + 1
    // + 8 + 4 = 35 bytes.
    QByteArray bytes() const
    {
        QByteArray record = encoded(name) + be<qint64>(size) + QByteArray(1, compressed ? '\1' : '\0')
            + be<qint64>(storedSize) + be<quint32>(quint32(properties.size()));
        for (const auto &pair : properties)
            record += encoded(pair.first) + encoded(pair.second);
        return record + data;
    }
};

// Draws from the process-wide generator, so the contents change from run to run. Only length and
// the absence of the marker are guaranteed.
QByteArray randomBytes(int count)
{
    QByteArray bytes(count, Qt::Uninitialized);
    for (int i = 0; i < count; ++i)
        bytes[i] = char(QRandomGenerator::global()->bounded(256));
    // Random data never holds the marker by accident here.
    return bytes.replace(Marker, QByteArray(Marker.size(), 'x'));
}

// A stand-in program image: random bytes with the marker section the real image carries
// (marker, 0x6E and zeros, 110 bytes), which must never be taken for a trailer.
QByteArray programImage()
{
    // The section is 8 marker bytes, 1 byte 0x6E and 101 zeros, 110 bytes in all. The whole image
    // is 3000 + 110 + 2000 = 5110 bytes.
    const QByteArray section = Marker + QByteArray(1, '\x6E') + QByteArray(110 - 9, '\0');
    return randomBytes(3000) + section + randomBytes(2000);
}

// The header is 20 bytes: marker (8), entry count (4) and total (8). A count of -1 uses the real
// number of entries; any other value lets damaged rows declare more entries than follow.
QByteArray payload(const QVector<FixtureEntry> &entries, qint32 count = -1)
{
    QByteArray bytes = Marker + be<qint32>(count < 0 ? qint32(entries.size()) : count);
    // The total sums the declared file sizes, not the stored sizes. A virtual entry adds 0.
    qint64 total = 0;
    QByteArray records;
    for (const FixtureEntry &entry : entries) {
        total += entry.size;
        records += entry.bytes();
    }
    return bytes + be<qint64>(total) + records;
}

// 8 + 8 + 8 = 24 bytes. payloadOffset is the absolute file position of the payload's marker, not a
// distance from the trailer.
QByteArray trailer(qint64 payloadOffset)
{
    return Marker + be<qint64>(payloadOffset) + Marker;
}

// Program image, payload of the given entries and its trailer.
QByteArray programWith(const QVector<FixtureEntry> &entries)
{
    // The offset is the image's length (5110), which is exactly where the payload marker lands.
    const QByteArray image = programImage();
    return image + payload(entries) + trailer(image.size());
}

void writeFile(const QString &path, const QByteArray &contents)
{
    // Creates missing parent folders, so nested names such as "packages/support/x.dll" can be
    // written in one call.
    QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(file.errorString()));
    // A short write fails the running test. The checks are inside a void helper, so the caller
    // itself carries on.
    QCOMPARE(file.write(contents), qint64(contents.size()));
}

// Adds bytes after an existing trailer, the way a code signature's certificate table follows a
// signed program.
void appendFile(const QString &path, const QByteArray &contents)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::Append));
    QCOMPARE(file.write(contents), qint64(contents.size()));
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    // An unreadable or missing file gives an empty array, the same result as an empty file. Tests
    // that need to tell the two apart check existence separately.
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

// Every file below a folder, relative and "/" separated.
QStringList filesBelow(const QString &folder)
{
    QStringList files;
    // Hidden makes dot-named files (".svn" entries, look-alike part files) count. Files alone
    // leaves out folders, so an empty folder never shows up here; tests check folders with
    // QFileInfo::exists.
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        files.append(QDir(folder).relativeFilePath(it.next()));
    // Sorted, so comparisons do not depend on the order in which the file system lists entries.
    files.sort();
    return files;
}

QStringList namesOf(const QList<CSelfExtract::FileEntry> &entries)
{
    QStringList names;
    for (const CSelfExtract::FileEntry &entry : entries)
        names.append(entry.name);
    return names;
}

// The pointer points into entries and stays valid only while that list is not modified. It is null
// when no name matches exactly.
const CSelfExtract::FileEntry *findEntry(const QList<CSelfExtract::FileEntry> &entries, const QString &name)
{
    for (const CSelfExtract::FileEntry &entry : entries) {
        if (entry.name == name)
            return &entry;
    }
    return nullptr;
}

// Relative file name to contents.
using FileSet = QMap<QString, QByteArray>;

} // namespace

// Registers FixtureEntry with the meta-type system, so it can be a QTest data column and travel
// through QVariant.
Q_DECLARE_METATYPE(FixtureEntry)

class PayloadTest : public QObject
{
    Q_OBJECT

private slots:
    // QtTest calls init before every test function, so no test sees another test's files or
    // machine.
    void init();

    // First, so that no earlier test has raised the process's peak memory.
    void compressedBlocksInflateWithinTheirDeclaredLength_data();
    void compressedBlocksInflateWithinTheirDeclaredLength();

    // Writer output, whole-payload extraction, and the file copier used while extracting.
    void writerEncodesTheFormatByteForByte();
    void roundTripThroughTheWriter();
    void writerStoresLargeOrIncompressibleFilesUncompressed();
    void extractionIsByteExact_data();
    void extractionIsByteExact();
    void copierFallsBackWhereTheKernelRefuses_data();
    void copierFallsBackWhereTheKernelRefuses();
    void writerDescribesInstallerPackagesByTheirProperties();
    void programWithoutPayloadIsEmpty();

    // Finding the trailer by searching back from the end of the file.
    void locatorFindsTheTrailer_data();
    void locatorFindsTheTrailer();
    void straddlingTrailerIsFoundInAProgram();

    // Reading the entry table, and rejecting damaged tables or damaged entry data.
    void tableReadsHandWrittenEntries();
    void entryLogLinesReadAsTheDebugStreamWritesThem_data();
    void entryLogLinesReadAsTheDebugStreamWritesThem();
    void damagedTableFailsFast_data();
    void damagedTableFailsFast();
    void tableLimitsHoldInAHugeFile_data();
    void tableLimitsHoldInAHugeFile();
    void badEntryDataFailsExtraction_data();
    void badEntryDataFailsExtraction();
    void damagedBlockAmongManyFailsOnlyItsEntry_data();
    void damagedBlockAmongManyFailsOnlyItsEntry();
    void fullDiskSaysWhy();
    void namesLeavingTheDestinationAreRefused_data();
    void namesLeavingTheDestinationAreRefused();

    // Extracting single entries, and how existing files and links at the destination are treated.
    void extractFileByNameKeepsOrDropsThePath();
    void extractFileByNameSkipsVirtualEntries();
    void killedExtractionLeavesNothingAfterTheNextRun();
    void plantedLinksAreNeverWrittenThrough_data();
    void plantedLinksAreNeverWrittenThrough();
    void extractionNeverRewritesAFileInPlace_data();
    void extractionNeverRewritesAFileInPlace();

    // Extraction on the object's own thread, and the process-wide instance.
    void threadSignalsSuccess();
    void namesBeginningWithAColonAreFilesBelowTheDestination();
    void threadSignalsFailure();
    void threadCanBeCancelled();
    void destroyingARunningExtractorJoinsItsThread();
    void singletonLifecycle();

    // Writing payloads: which inputs and outputs are refused, failure cleanup, the writer thread
    // and the command-line tool.
    void writerNeverDeletesItsInputs();
    void writerNeverWritesThroughALinkAtItsOutput();
    void failedWriteLeavesNoPartialOutput_data();
    void failedWriteLeavesNoPartialOutput();
    void compressionThreadSignalsItsResult();
    void writerToolAppendsAPayload();
    void writerToolRefusesToOverwriteItsProgram();

    void obsoleteUpgradeCodeListsHoldRegistryGuids();

private:
    // Absolute path inside the current test's temporary folder. It changes with every init.
    QString path(const QString &relative) const { return m_dir->filePath(relative); }

    // Rebuilt by init for each test function.
    std::unique_ptr<TestMachine> m_machine;
    // Everything a test writes lives below this folder. It is deleted when init replaces it, and
    // after the last test.
    std::unique_ptr<QTemporaryDir> m_dir;
};

void PayloadTest::init()
{
    // Resetting first destroys the previous machine before the next one is constructed, so two
    // never exist at once.
    m_machine.reset();
    m_machine = std::make_unique<TestMachine>();
    // Replacing the old QTemporaryDir removes its folder, and with it every file the previous test
    // left behind.
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

// A zlib stream of `size` zero bytes, made in steps: far smaller than what it inflates to.
QByteArray deflatedZeros(qint64 size)
{
    // Zero-initialised, so zalloc, zfree and opaque are null and zlib uses its default allocator.
    z_stream stream{};
    if (deflateInit(&stream, Z_BEST_COMPRESSION) != Z_OK)
        return QByteArray();
    // One MiB of zeros is reused as input for every step, so this function's memory stays the same
    // whatever size is asked for. 64 MiB takes 64 steps.
    const QByteArray zeros(1 << 20, '\0');
    QByteArray out;
    QByteArray piece(1 << 16, Qt::Uninitialized);
    qint64 left = size;
    // A size of 0 takes a single pass with Z_FINISH, which still produces a complete, empty zlib
    // stream.
    int flush = Z_NO_FLUSH;
    do {
        const qint64 step = qMin<qint64>(left, zeros.size());
        left -= step;
        flush = left == 0 ? Z_FINISH : Z_NO_FLUSH;
        stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(zeros.constData()));
        stream.avail_in = uInt(step);
        // deflate may hold back output when the 64 KiB piece fills completely. The loop repeats
        // until a piece comes back partly empty, which means the step's input has been fully
        // consumed.
        do {
            stream.next_out = reinterpret_cast<Bytef *>(piece.data());
            stream.avail_out = uInt(piece.size());
            deflate(&stream, flush);
            out.append(piece.constData(), piece.size() - int(stream.avail_out));
        } while (stream.avail_out == 0);
    } while (flush != Z_FINISH);
    // Frees zlib's state. The result is a bare zlib stream; callers add the 4-byte length prefix
    // the format expects.
    deflateEnd(&stream);
    return out;
}

void PayloadTest::compressedBlocksInflateWithinTheirDeclaredLength_data()
{
    QTest::addColumn<FixtureEntry>("entry");

    // Zeros deflate about 1000 to 1: blocks within every size check of the table. Each
    // row inflates to more than the one before, so that a fault shows in the peak memory
    // even after an earlier row has raised it.
    const QByteArray small = deflatedZeros(64 * MiB);
    // The block must fit in one read chunk. That way only the inflated length, not the stored
    // size, can stop it.
    QVERIFY(small.size() < ChunkSize);
    // The prefix declares 1000 bytes to match the entry's size. storedSize counts the stream plus
    // those 4 prefix bytes.
    QTest::newRow("1000 bytes declared, 64 MiB inflated")
        << FixtureEntry{"a.txt", 1000, true, small.size() + 4, {}, be<quint32>(1000) + small};
    const QByteArray large = deflatedZeros(512 * MiB);
    QVERIFY(large.size() < ChunkSize);
    // Declares the largest length the table accepts for a compressed file, so every table check
    // passes while the data inflates to 512 MiB.
    QTest::newRow("the largest compressed file declared, 512 MiB inflated")
        << FixtureEntry{"a.txt", MaxCompressedFileSize, true, large.size() + 4, {},
                        be<quint32>(quint32(MaxCompressedFileSize)) + large};
}

void PayloadTest::compressedBlocksInflateWithinTheirDeclaredLength()
{
    QFETCH(FixtureEntry, entry);
    writeFile(path("program"), programWith({entry}));

    LogCapture log;
    // Measured just before the reader is created, so only growth during extraction counts.
    const qint64 before = peakResidentKiB();
    CSelfExtract reader(path("program"));
    // The entry must fail, because its block restores to more than the declared length.
    QVERIFY(!reader.extractAll(QDir(path("extracted"))));
    const qint64 grownKiB = peakResidentKiB() - before;
    // A chunk of input and a piece of output: far below what the block inflates to.
    QVERIFY2(grownKiB < 8 * 1024, qPrintable(QStringLiteral("peak memory grew by %1 KiB").arg(grownKiB)));
    // Exactly one failure line, with code 7: the same code the damaged-block tests expect for a
    // block that cannot be restored.
    QCOMPARE(LogCapture::count(QStringLiteral("CSelfExtract::extractFile fail 7")), 1);
    // A partial file may be left, but never one longer than the declared 1000 bytes or the
    // declared maximum.
    QVERIFY(QFileInfo(path("extracted/a.txt")).size() <= entry.size);
}

void PayloadTest::writerEncodesTheFormatByteForByte()
{
    const QByteArray image = programImage();
    writeFile(path("program"), image);
    writeFile(path("packages/setup.exe"), "hello");
    const QByteArray dll = PeFixture::withVersion({1, 2, 3, 4}, {5, 6, 7, 8});
    writeFile(path("virtual/sub/codec.dll"), dll);

    // The writer takes its program image from "program" and, given an output path, leaves that
    // file as it was.
    CSelfExtract writer(path("program"));
    QVERIFY2(writer.writePayload({CSelfExtract::PayloadSource(QFileInfo(path("packages")))},
                                 {CSelfExtract::PayloadSource(QFileInfo(path("virtual")), QStringLiteral("web"))},
                                 path("out")),
             qPrintable(writer.lastError()));

    // The trailer must point at the first payload byte, which is the image length: 5110.
    const qint64 start = image.size();
    // "hello" is 5 bytes and is stored, so it adds 5 to the header's total.
    FixtureEntry exe = FixtureEntry::file(QStringLiteral("setup.exe"), "hello");
    // Properties go out in descending key order.
    FixtureEntry virtualDll{QStringLiteral("web/sub/codec.dll"), 0, false, 0,
                            {{QStringLiteral("ProductVersion"), QStringLiteral("1.2.3.4")},
                             {QStringLiteral("42_ZELTO_Virtual_Size"), QString::number(dll.size())}},
                            QByteArray()};
    // Header: count 2 and total 5 (5 + 0 for the virtual entry). In the virtual record,
    // "ProductVersion" comes before "42_ZELTO_Virtual_Size" because 'P' (0x50) sorts above '4'
    // (0x34), and the size value is the file's length as decimal text.
    const QByteArray expected = image + Marker + be<qint32>(2) + be<qint64>(5) + exe.bytes() + virtualDll.bytes()
        + trailer(start);
    QCOMPARE(readFile(path("out")), expected);
    QCOMPARE(readFile(path("program")), image);
}

void PayloadTest::roundTripThroughTheWriter()
{
    const QByteArray dll = PeFixture::withVersion({1, 2, 3, 4}, {1, 2, 3, 4});
    // 13-byte text repeated 200 times, 2600 bytes, which compresses well.
    const QByteArray text = QByteArray("licence text ").repeated(200);
    // Random bytes do not compress, so this file must be stored as it is.
    const QByteArray exe = randomBytes(5000);
    const QByteArray notAPackage = "not an installer database";
    writeFile(path("program"), programImage());
    writeFile(path("packages/readme.txt"), text);
    writeFile(path("packages/setup.exe"), exe);
    writeFile(path("packages/empty.txt"), QByteArray());
    writeFile(path("packages/support/customerExperience.dll"), dll);
    writeFile(path("packages/support/tscc/tscc.msi"), notAPackage);
    // A file inside a ".svn" folder: the expected name list below leaves it out.
    writeFile(path("packages/.svn/entries"), "ignored");
    writeFile(path("web/Drivers/driver.bin"), randomBytes(5000));

    CSelfExtract writer(path("program"));
    // The virtual source has no prefix, so its entry is named "Drivers/driver.bin" with no folder
    // in front.
    QVERIFY2(writer.writePayload({CSelfExtract::PayloadSource(QFileInfo(path("packages")))},
                                 {CSelfExtract::PayloadSource(QFileInfo(path("web")))}, path("out")),
             qPrintable(writer.lastError()));
    // A code signature's certificate table appended after the payload.
    appendFile(path("out"), randomBytes(4000));

    CSelfExtract reader(path("out"));
    QList<CSelfExtract::FileEntry> entries;
    QVERIFY(reader.readFileList(entries));
    // Carried files come first, ordered by relative path; the virtual ones follow.
    QCOMPARE(namesOf(entries),
             QStringList({"empty.txt", "readme.txt", "setup.exe", "support/customerExperience.dll",
                          "support/tscc/tscc.msi", "Drivers/driver.bin"}));

    const CSelfExtract::FileEntry *readme = findEntry(entries, "readme.txt");
    QVERIFY(readme->compressed);
    QCOMPARE(readme->size, qint64(text.size()));
    // A compressed block is kept only when it is smaller than the file.
    QVERIFY(readme->storedSize < readme->size);
    QVERIFY(!readme->isVirtual);
    QVERIFY(readme->properties.isEmpty());

    const CSelfExtract::FileEntry *setup = findEntry(entries, "setup.exe");
    QVERIFY(!setup->compressed);
    QCOMPARE(setup->storedSize, qint64(exe.size()));

    const CSelfExtract::FileEntry *library = findEntry(entries, "support/customerExperience.dll");
    QVERIFY(library->compressed);
    QCOMPARE(library->properties.value("ProductVersion"), QStringLiteral("1.2.3.4"));

    const CSelfExtract::FileEntry *package = findEntry(entries, "support/tscc/tscc.msi");
    // The ".msi" file is not a real package: the test expects it stored uncompressed with no
    // properties read from it.
    QVERIFY(!package->compressed);
    QVERIFY(package->properties.isEmpty());

    // A file of length 0 reads back as a virtual entry.
    QVERIFY(findEntry(entries, "empty.txt")->isVirtual);

    const CSelfExtract::FileEntry *driver = findEntry(entries, "Drivers/driver.bin");
    QVERIFY(driver->isVirtual);
    QCOMPARE(driver->size, qint64(0));
    QCOMPARE(driver->storedSize, qint64(0));
    QCOMPARE(driver->virtualSize, qint64(5000));
    // The reader moves the virtual size out of the properties into virtualSize, so the raw key
    // never reaches callers.
    QVERIFY(!driver->properties.contains(PayloadFormat::s_virtualSizeKey));

    const QDir destination(path("extracted"));
    // Virtual entries are never written, so neither empty.txt nor the driver appears below the
    // destination.
    QVERIFY(reader.extractAll(destination));
    QCOMPARE(filesBelow(destination.path()),
             QStringList({"readme.txt", "setup.exe", "support/customerExperience.dll", "support/tscc/tscc.msi"}));
    QCOMPARE(readFile(destination.filePath("readme.txt")), text);
    QCOMPARE(readFile(destination.filePath("setup.exe")), exe);
    QCOMPARE(readFile(destination.filePath("support/customerExperience.dll")), dll);
    QCOMPARE(readFile(destination.filePath("support/tscc/tscc.msi")), notAPackage);
    // getFileList gives the destination paths of the files actually written, in payload order.
    QCOMPARE(reader.getFileList(),
             QStringList({destination.filePath("readme.txt"), destination.filePath("setup.exe"),
                          destination.filePath("support/customerExperience.dll"),
                          destination.filePath("support/tscc/tscc.msi")}));
}

void PayloadTest::writerStoresLargeOrIncompressibleFilesUncompressed()
{
    const QByteArray incompressible = randomBytes(int(MiB));
    const QByteArray zeros(int(MiB), '\0');
    // One byte longer than the zeros file. It is stored uncompressed although zeros compress well,
    // so here size alone decides.
    const QByteArray overLimit(int(MiB) + 1, '\0');
    writeFile(path("program"), programImage());
    writeFile(path("packages/a-random.bin"), incompressible);
    writeFile(path("packages/b-zeros.bin"), zeros);
    writeFile(path("packages/c-over.bin"), overLimit);
    // A 5-byte file grows under qCompress, so it is stored.
    writeFile(path("packages/d-small.MSP"), "patch");

    CSelfExtract writer(path("program"));
    QVERIFY2(writer.compress({CSelfExtract::PayloadSource(QFileInfo(path("packages")))}, path("out")),
             qPrintable(writer.lastError()));

    CSelfExtract reader(path("out"));
    QList<CSelfExtract::FileEntry> entries;
    QVERIFY(reader.readFileList(entries));
    // Four entries, in the order of their "a-" to "d-" names.
    QCOMPARE(entries.size(), 4);
    // Its compressed block would be longer than one chunk, which the reader cannot restore.
    QVERIFY(!entries.at(0).compressed);
    QCOMPARE(entries.at(0).storedSize, MiB);
    QVERIFY(entries.at(1).compressed);
    QVERIFY(!entries.at(2).compressed);
    QVERIFY(!entries.at(3).compressed);

    // Both spies are connected before extraction starts, so they see every report.
    QSignalSpy amounts(&reader, &CSelfExtract::ammountExtracted);
    QSignalSpy finished(&reader, &CSelfExtract::extractFileFinished);
    QVERIFY(reader.extractAll(QDir(path("extracted"))));
    QCOMPARE(readFile(path("extracted/a-random.bin")), incompressible);
    QCOMPARE(readFile(path("extracted/b-zeros.bin")), zeros);
    QCOMPARE(readFile(path("extracted/c-over.bin")), overLimit);
    QCOMPARE(readFile(path("extracted/d-small.MSP")), QByteArray("patch"));

    // One signal per chunk: the compressed entry reports its block, the large one two chunks.
    QList<qint64> amountValues;
    for (const QList<QVariant> &arguments : qAsConst(amounts))
        amountValues.append(arguments.at(0).toLongLong());
    // Worked through: a-random is one 1 MiB chunk; b-zeros reports its block; c-over (1 MiB + 1)
    // reports 1 MiB and then 1; d-small reports 5. That makes five reports.
    QCOMPARE(amountValues, QList<qint64>({MiB, entries.at(1).storedSize, MiB, 1, 5}));
    // extractFileFinished fires once per chunk, just like the amounts, so there are five, and the
    // fourth belongs to c-over's second chunk.
    QCOMPARE(finished.count(), 5);
    QCOMPARE(finished.at(3).at(0).toString(), QFileInfo(path("extracted/c-over.bin")).absoluteFilePath());
}

void PayloadTest::extractionIsByteExact_data()
{
    QTest::addColumn<bool>("forceFallback");
    QTest::addColumn<FileSet>("files");

    // A fixed seed gives the same bytes on every run, so a failing row can be reproduced.
    QRandomGenerator generator(24);
    const auto random = [&generator](int size) {
        QByteArray bytes(size, Qt::Uninitialized);
        for (char &byte : bytes)
            byte = char(generator.bounded(256));
        return bytes;
    };
    QMap<QString, QByteArray> mixed;
    // Stored entries larger than one copy chunk, of exactly one, and an uncompressed suffix.
    mixed.insert(QStringLiteral("big/stored.bin"), random(int(MiB) * 2 + 12345));
    // Exactly one chunk, to test the boundary at which a second copy step would begin.
    mixed.insert(QStringLiteral("big/exact.msi"), random(int(MiB)));
    mixed.insert(QStringLiteral("big/setup.exe"), random(70000));
    // Small files that compress, and one that does not and is stored as it is.
    mixed.insert(QStringLiteral("small/readme.txt"), QByteArray("lesson board ink ").repeated(3000));
    mixed.insert(QStringLiteral("small/one.txt"), QByteArray("x"));
    mixed.insert(QStringLiteral("small/noise.dat"), random(50000));
    // An empty file is described by a virtual entry and never written.
    mixed.insert(QStringLiteral("small/empty.txt"), QByteArray());
    // More compressed entries than the workers read ahead, between stored ones.
    QMap<QString, QByteArray> many;
    for (int i = 0; i < 40; ++i) {
        // The width-2, zero-padded number keeps map order equal to numeric order (c05 before c10).
        // Text lengths grow by 37 repetitions per entry.
        many.insert(QStringLiteral("many/c%1.txt").arg(i, 2, 10, QLatin1Char('0')),
                    QByteArray("entry ").repeated(100 + i * 37) + QByteArray::number(i));
        // Random ".msi" files at i = 0, 10, 20 and 30 are stored entries between the compressed
        // texts: 44 entries in all.
        if (i % 10 == 0)
            many.insert(QStringLiteral("many/c%1.msi").arg(i, 2, 10, QLatin1Char('0')), random(3000 + i));
    }

    // Each file set runs once with in-kernel copying and once with the read-and-write fallback,
    // giving four rows.
    for (const bool fallback : {false, true}) {
        const char *copying = fallback ? "read and write" : "in-kernel copy";
        QTest::newRow(qPrintable(QStringLiteral("stored, compressed and empty, %1").arg(QLatin1String(copying))))
            << fallback << mixed;
        QTest::newRow(qPrintable(QStringLiteral("many compressed in a row, %1").arg(QLatin1String(copying))))
            << fallback << many;
    }
}

void PayloadTest::extractionIsByteExact()
{
    QFETCH(bool, forceFallback);
    QFETCH(FileSet, files);

    writeFile(path("program"), programImage());
    for (auto it = files.constBegin(); it != files.constEnd(); ++it)
        writeFile(path("packages/" + it.key()), it.value());
    CSelfExtract writer(path("program"));
    QVERIFY2(writer.compress({CSelfExtract::PayloadSource(QFileInfo(path("packages")))}, path("out")),
             qPrintable(writer.lastError()));

    // A longer file of an earlier run is replaced, not overwritten in part.
    writeFile(path("extracted/" + files.lastKey()), QByteArray(5 * int(MiB), 'z'));

    if (forceFallback)
        qputenv(Platform::FileCopier::ForceFallbackVariable, "1");
    CSelfExtract reader(path("out"));
    QList<CSelfExtract::FileEntry> entries;
    QVERIFY(reader.readFileList(entries));
    QSignalSpy started(&reader, &CSelfExtract::extractFileStarted);
    QSignalSpy finished(&reader, &CSelfExtract::extractFileFinished);
    QSignalSpy amounts(&reader, &CSelfExtract::ammountExtracted);
    const bool extracted = reader.extractAll(QDir(path("extracted")));
    // Unset before the check, because a failing QVERIFY returns at once and would leave the
    // variable set for later tests.
    qunsetenv(Platform::FileCopier::ForceFallbackVariable);
    QVERIFY(extracted);

    QStringList expectedNames;
    qint64 storedTotal = 0;
    for (const CSelfExtract::FileEntry &entry : qAsConst(entries)) {
        const QByteArray contents = files.value(entry.name);
        // Only the empty file has empty contents here; it must be a virtual entry and has no file
        // to compare.
        if (contents.isEmpty()) {
            QVERIFY(entry.isVirtual);
            continue;
        }
        // A block is kept only when it is smaller than the file.
        if (entry.compressed)
            QVERIFY(entry.storedSize < entry.size);
        else
            QCOMPARE(entry.storedSize, entry.size);
        expectedNames.append(entry.name);
        storedTotal += entry.storedSize;
        QVERIFY2(readFile(path("extracted/" + entry.name)) == contents, qPrintable(entry.name));
    }
    QVERIFY(!QFileInfo::exists(path("extracted/small/empty.txt")));
    // The number of files on disk equals the entries written, so no part file or stray file
    // remains.
    QCOMPARE(filesBelow(path("extracted")).size(), expectedNames.size());

    // Each file starts in payload order, and each chunk is reported after its file started.
    QStringList startedNames;
    for (const QList<QVariant> &arguments : qAsConst(started))
        startedNames.append(QDir(path("extracted")).relativeFilePath(arguments.at(0).toString()));
    QCOMPARE(startedNames, expectedNames);
    QStringList finishedOnce;
    // finished fires once per chunk. Collapsing consecutive repeats leaves one name per file, in
    // the order extraction finished them.
    for (const QList<QVariant> &arguments : qAsConst(finished)) {
        const QString name = QDir(path("extracted")).relativeFilePath(arguments.at(0).toString());
        if (finishedOnce.isEmpty() || finishedOnce.last() != name)
            finishedOnce.append(name);
    }
    QCOMPARE(finishedOnce, expectedNames);
    qint64 amountTotal = 0;
    for (const QList<QVariant> &arguments : qAsConst(amounts)) {
        // No report exceeds one chunk, and their sum equals the stored bytes: a compressed entry
        // reports its block, not its inflated length.
        QVERIFY(arguments.at(0).toLongLong() <= MiB);
        amountTotal += arguments.at(0).toLongLong();
    }
    QCOMPARE(amountTotal, storedTotal);
}

void PayloadTest::copierFallsBackWhereTheKernelRefuses_data()
{
    QTest::addColumn<bool>("forceFallback");
    QTest::addColumn<bool>("appendingTarget");

    QTest::newRow("forced by the environment") << true << false;
    // The kernel refuses to copy into a file opened for appending.
    QTest::newRow("target opened for appending") << false << true;
}

void PayloadTest::copierFallsBackWhereTheKernelRefuses()
{
    QFETCH(bool, forceFallback);
    QFETCH(bool, appendingTarget);

    // 3 MiB + 7 bytes: several copy steps plus an odd tail.
    const QByteArray source = randomBytes(int(MiB) * 3 + 7);
    writeFile(path("source"), source);
    writeFile(path("target"), "head");
    QFile from(path("source"));
    QVERIFY(from.open(QIODevice::ReadOnly));
    QFile to(path("target"));
    // Unbuffered read-write lets seek(4) move the descriptor the copier writes through, right
    // after "head". The append row relies on the kernel refusing such a target.
    QVERIFY(to.open(appendingTarget ? QIODevice::Append : QIODevice::ReadWrite | QIODevice::Unbuffered));
    if (!appendingTarget)
        QVERIFY(to.seek(4));

    if (forceFallback)
        qputenv(Platform::FileCopier::ForceFallbackVariable, "1");
    Platform::FileCopier copier;
    // Unset right after construction. usesFallback stays true below, because the copier fixed its
    // choice when it was built.
    qunsetenv(Platform::FileCopier::ForceFallbackVariable);
    qint64 copied = 0;
    // Copies from source offset 5 to the end: 3145728 + 7 - 5 = 3145730 bytes.
    QVERIFY2(copier.copy(from.handle(), 5, to.handle(), source.size() - 5, &copied), qPrintable(copier.errorString()));
    QCOMPARE(copied, qint64(source.size() - 5));
    QVERIFY(copier.usesFallback());
    to.close();
    // "head" is kept and followed by the source from its sixth byte on.
    QCOMPARE(readFile(path("target")), QByteArray("head") + source.mid(5));

    // A source that ends early fails and says how far it came, on either path.
    QFile again(path("target"));
    QVERIFY(again.open(QIODevice::Append));
    // Asks for 20 bytes starting 10 before the source's end, so only 10 exist.
    QVERIFY(!copier.copy(from.handle(), source.size() - 10, again.handle(), 20, &copied));
    QCOMPARE(copier.failure(), Platform::FileCopier::Failure::EarlyEnd);
    QCOMPARE(copied, qint64(10));
}

void PayloadTest::writerDescribesInstallerPackagesByTheirProperties()
{
    // A minimal package source. It gives the product code, upgrade code, version and one custom
    // property that the checks below expect back as properties.
    writeFile(path("package.wxs"), R"(<?xml version="1.0" encoding="utf-8"?>
<Wix xmlns="http://schemas.microsoft.com/wix/2006/wi">
  <Product Id="{0C6E1E57-4B0C-4D2A-9E8B-2B1B6B5C7A01}" Name="Payload Probe" Language="1033"
           Version="2.5.7" Manufacturer="Quorvane" UpgradeCode="{5E2D8C33-7A41-4F6B-8C1D-3A9B0E4F2D11}">
    <Package InstallerVersion="200" Compressed="yes" />
    <Property Id="ZELTO_CHANNEL" Value="stable" />
    <Directory Id="TARGETDIR" Name="SourceDir">
      <Directory Id="ProgramFilesFolder">
        <Directory Id="INSTALLDIR" Name="PayloadProbe">
          <Component Id="Folder" Guid="{7B1C2D3E-4F50-4A6B-8C7D-9E0F1A2B3C4D}"><CreateFolder /></Component>
        </Directory>
      </Directory>
    </Directory>
    <Feature Id="Main" Level="1"><ComponentRef Id="Folder" /></Feature>
  </Product>
</Wix>
)");
    // wixl cannot create folders and still ends with 0 when it fails to write.
    QVERIFY(QDir().mkpath(path("packages/tscc")));
    QProcess wixl;
    // Builds a real installer database, so the writer has a package it can open and read
    // properties from.
    wixl.start(QStringLiteral("wixl"), {"-o", path("packages/tscc/tscc.msi"), path("package.wxs")});
    QVERIFY2(wixl.waitForFinished(60000) && wixl.exitCode() == 0, wixl.readAllStandardError().constData());
    QVERIFY2(QFileInfo(path("packages/tscc/tscc.msi")).size() > 0, wixl.readAllStandardError().constData());
    // The same bytes again, as a virtual source, to compare virtual properties with carried ones.
    writeFile(path("web/ink.msi"), readFile(path("packages/tscc/tscc.msi")));
    writeFile(path("web/broken.msi"), "not a database");
    writeFile(path("program"), programImage());

    CSelfExtract writer(path("program"));
    QVERIFY2(writer.writePayload({CSelfExtract::PayloadSource(QFileInfo(path("packages")))},
                                 {CSelfExtract::PayloadSource(QFileInfo(path("web")), QStringLiteral("web"))},
                                 path("out")),
             qPrintable(writer.lastError()));

    CSelfExtract reader(path("out"));
    QList<CSelfExtract::FileEntry> entries;
    QVERIFY(reader.readFileList(entries));
    // The carried package, then the virtual entries under the "web" prefix in name order.
    QCOMPARE(namesOf(entries), QStringList({"tscc/tscc.msi", "web/broken.msi", "web/ink.msi"}));

    const CSelfExtract::FileEntry &carried = entries.at(0);
    // A package is carried uncompressed, with its properties read from the database.
    QVERIFY(!carried.compressed);
    QCOMPARE(carried.properties.value("ProductCode"), QStringLiteral("{0C6E1E57-4B0C-4D2A-9E8B-2B1B6B5C7A01}"));
    QCOMPARE(carried.properties.value("UpgradeCode"), QStringLiteral("{5E2D8C33-7A41-4F6B-8C1D-3A9B0E4F2D11}"));
    QCOMPARE(carried.properties.value("ProductVersion"), QStringLiteral("2.5.7"));
    QCOMPARE(carried.properties.value("ZELTO_CHANNEL"), QStringLiteral("stable"));

    // A package that cannot be opened gets no properties, not even its virtual size.
    QVERIFY(entries.at(1).isVirtual);
    QVERIFY(entries.at(1).properties.isEmpty());
    QCOMPARE(entries.at(1).virtualSize, qint64(0));

    const CSelfExtract::FileEntry &described = entries.at(2);
    QVERIFY(described.isVirtual);
    // A virtual entry that can be opened gets its file length as virtualSize and the same
    // properties as the carried copy.
    QCOMPARE(described.virtualSize, QFileInfo(path("web/ink.msi")).size());
    QCOMPARE(described.properties, carried.properties);

    QVERIFY(reader.extractAll(QDir(path("extracted"))));
    // Only the carried package is written; virtual entries never are.
    QCOMPARE(filesBelow(path("extracted")), QStringList({"tscc/tscc.msi"}));
    QCOMPARE(readFile(path("extracted/tscc/tscc.msi")), readFile(path("packages/tscc/tscc.msi")));
}

void PayloadTest::programWithoutPayloadIsEmpty()
{
    writeFile(path("program"), programImage());
    CSelfExtract reader(path("program"));
    // A prefilled entry shows whether readFileList touches the caller's list when there is no
    // trailer.
    CSelfExtract::FileEntry untouched;
    untouched.name = QStringLiteral("kept");
    QList<CSelfExtract::FileEntry> entries{untouched};
    // A program without a trailer is not an error: the call succeeds and the caller's list keeps
    // its contents.
    QVERIFY(reader.readFileList(entries));
    QCOMPARE(namesOf(entries), QStringList({"kept"}));
    QVERIFY(reader.extractAll(QDir(path("extracted"))));
    // Nothing to extract creates no destination folder.
    QVERIFY(!QFileInfo::exists(path("extracted")));
    QVERIFY(reader.getFileList().isEmpty());

    // A zero-length file behaves the same way.
    writeFile(path("empty"), QByteArray());
    CSelfExtract emptyReader(path("empty"));
    QVERIFY(emptyReader.readFileList(entries));
    QVERIFY(emptyReader.extractAll(QDir(path("extracted"))));
}

void PayloadTest::locatorFindsTheTrailer_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<qint64>("expected");

    const QByteArray prefix = randomBytes(30000);
    const qint64 window = PayloadFormat::SearchWindowSize;
    // The trailer starts tail + 24 bytes before the end and claims offset 1234. The window
    // boundaries named below lie window and 2 × window bytes before the end.
    const auto withTail = [&](qint64 tail) { return prefix + trailer(1234) + randomBytes(int(tail)); };

    QTest::newRow("at the end") << withTail(0) << qint64(1234);
    QTest::newRow("before a certificate table") << withTail(4000) << qint64(1234);
    // Starts window + 1 before the end: 1 byte before the boundary, 23 after it.
    QTest::newRow("last byte in the next window") << withTail(window - 23) << qint64(1234);
    // Starts window + 12 before the end: 12 bytes on each side of the boundary.
    QTest::newRow("straddling by half") << withTail(window - 12) << qint64(1234);
    // Starts window + 23 before the end: 23 bytes before the boundary, 1 after it.
    QTest::newRow("straddling by one byte") << withTail(window - 1) << qint64(1234);
    // Starts window + 24 before the end, so it lies wholly before the boundary.
    QTest::newRow("wholly in the second window") << withTail(window) << qint64(1234);
    // Starts 2 × window + 17 before the end: 17 bytes before the second boundary, 7 after it.
    QTest::newRow("straddling the second boundary") << withTail(2 * window - 7) << qint64(1234);
    // The file is window + 524 bytes long and the trailer is at byte 0, so the earliest window is
    // shorter than a full one.
    QTest::newRow("in the clamped first window") << trailer(77) + randomBytes(int(window) + 500) << qint64(77);
    QTest::newRow("nearest the end wins")
        << prefix + trailer(1) + randomBytes(100) + trailer(2) + randomBytes(100) << qint64(1);
    // Trailers in different windows: the one in the window at the end of the file is reported.
    QTest::newRow("window nearest the end wins")
        << trailer(1) + randomBytes(int(window) * 2) + trailer(2) << qint64(2);
    // The image's marker is followed by 0x6E and zeros, not by a second marker, so it is no
    // trailer.
    QTest::newRow("marker section only") << programImage() << qint64(-1);
    // These markers start 8 bytes apart, but a trailer's two markers start 16 apart.
    QTest::newRow("marker pair 8 bytes apart") << prefix + Marker + Marker + randomBytes(30) << qint64(-1);
    QTest::newRow("lone marker at the end") << prefix + Marker << qint64(-1);
    // -1 is the locator's answer whenever no trailer is found.
    QTest::newRow("empty file") << QByteArray() << qint64(-1);
    QTest::newRow("no trailer") << prefix << qint64(-1);
}

void PayloadTest::locatorFindsTheTrailer()
{
    QFETCH(QByteArray, file);
    QFETCH(qint64, expected);
    // The locator takes any QIODevice, so an in-memory buffer stands in for a file.
    QBuffer device(&file);
    QVERIFY(device.open(QIODevice::ReadOnly));
    QCOMPARE(PayloadLocator::locate(device), expected);
}

void PayloadTest::straddlingTrailerIsFoundInAProgram()
{
    const QByteArray contents = randomBytes(300);
    const QByteArray image = programImage();
    // The 24 trailer bytes start 10 bytes before the boundary of the last search window.
    const QByteArray file = image + payload({FixtureEntry::file("a.bin", contents)}) + trailer(image.size())
        + randomBytes(int(PayloadFormat::SearchWindowSize) - 14);
    writeFile(path("program"), file);

    // The full reader must follow the same trailer to the table and then read the entry's data.
    CSelfExtract reader(path("program"));
    QList<CSelfExtract::FileEntry> entries;
    QVERIFY(reader.readFileList(entries));
    QCOMPARE(namesOf(entries), QStringList({"a.bin"}));
    QVERIFY(reader.extractAll(QDir(path("extracted"))));
    QCOMPARE(readFile(path("extracted/a.bin")), contents);
}

void PayloadTest::tableReadsHandWrittenEntries()
{
    FixtureEntry ascending = FixtureEntry::file("b.txt", "b");
    // Properties in ascending key order.
    ascending.properties = {{"A", "1"}, {"B", "2"}, {"C", "3"}};
    FixtureEntry mixed = FixtureEntry::packed("c.txt", "ccc");
    // Unordered, with the key "A" written twice.
    mixed.properties = {{"B", "2"}, {"C", "3"}, {"A", "1"}, {"A", "again"}};
    // A virtual size that is not a number, next to an ordinary property.
    FixtureEntry badVirtual{"virtual.msi", 0, false, 0, {{"42_ZELTO_Virtual_Size", "12kB"}, {"ProductCode", "{X}"}}, {}};
    // A null name, encoded with the 0xFFFFFFFF length.
    FixtureEntry nullName{QString(), 1, false, 1, {}, "n"};
    writeFile(path("program"), programWith({ascending, mixed, badVirtual, nullName}));

    CSelfExtract reader(path("program"));
    QList<CSelfExtract::FileEntry> entries;
    QVERIFY(reader.readFileList(entries));
    QCOMPARE(entries.size(), 4);
    QCOMPARE(entries.at(0).properties.value("B"), QStringLiteral("2"));
    QCOMPARE(entries.at(0).properties.size(), 3);
    const QMultiMap<QString, QString> duplicates(entries.at(1).properties);
    // QMultiMap::values lists the most recently inserted value first. Getting "again" then "1"
    // shows that both duplicates are kept, in file order.
    QCOMPARE(duplicates.values("A"), QStringList({"again", "1"}));
    QCOMPARE(entries.at(1).properties.value("C"), QStringLiteral("3"));
    QVERIFY(entries.at(1).compressed);
    QVERIFY(entries.at(2).isVirtual);
    // The unreadable size text yields 0, and its key is dropped rather than kept as an ordinary
    // property.
    QCOMPARE(entries.at(2).virtualSize, qint64(0));
    QCOMPARE(entries.at(2).properties.keys(), QStringList({"ProductCode"}));
    QVERIFY(entries.at(3).name.isNull());

    const qint64 imageSize = programImage().size();
    // Worked through: the "b.txt" record is 35 fixed bytes plus three pairs of 12 bytes, 71 in
    // all. Data therefore starts at 5110 + 20 + 71 = 5201.
    QCOMPARE(entries.at(0).offset, imageSize + 20 + (ascending.bytes().size() - 1));
}

void PayloadTest::damagedTableFailsFast_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<int>("entriesBeforeDamage");

    const QByteArray image = programImage();
    const qint64 p = image.size();
    const FixtureEntry good = FixtureEntry::file("good.txt", "good");
    // Each row keeps a valid image and a trailer that points at the damaged payload.
    const auto program = [&](const QByteArray &payloadBytes) { return image + payloadBytes + trailer(p); };

    QByteArray badMarker = payload({good});
    // Only the marker's last byte differs.
    badMarker.replace(0, 8, "ZELTOKex");
    QTest::newRow("bad marker") << program(badMarker) << 0;
    // The count 0x7FFFFFFF is refused before any entry is read.
    QTest::newRow("huge count") << program(payload({good}, 0x7FFFFFFF)) << 0;
    // Declares two entries, but one follows, so the first one is read.
    QTest::newRow("count above entries") << program(payload({good}, 2)) << 1;
    QTest::newRow("negative size") << program(payload({good, {"bad", -5, false, 0, {}, {}}})) << 1;
    QTest::newRow("negative stored size") << program(payload({{"bad", 5, false, -1, {}, {}}, good})) << 0;
    // Declares 500 stored bytes, but only 5 and the trailer follow.
    QTest::newRow("truncated data") << program(payload({good, {"bad", 500, false, 500, {}, "short"}})) << 1;
    // A stored size close to the qint64 maximum, so offset plus size cannot be represented.
    QTest::newRow("stored size beyond any file")
        << program(payload({good, {"bad", 5, false, Q_INT64_C(0x7FFFFFFFFFFFFFF0), {}, {}}})) << 1;

    QByteArray hugeName = payload({good});
    // Byte 20 is the first entry's name length; 0xFFFFFFF0 asks for almost 4 GiB.
    hugeName.replace(20, 4, be<quint32>(0xFFFFFFF0u));
    QTest::newRow("huge name") << program(hugeName) << 0;
    QByteArray oddName = payload({good});
    // Seven bytes cannot hold whole UTF-16 units.
    oddName.replace(20, 4, be<quint32>(7));
    QTest::newRow("odd name length") << program(oddName) << 0;

    QByteArray hugeProperties = payload({good});
    // Worked through: 20 header bytes + 20 for the encoded "good.txt" + 8 + 1 + 8 = 57, the first
    // entry's property count.
    const int countOffset = 20 + encoded("good.txt").size() + 8 + 1 + 8;
    hugeProperties.replace(countOffset, 4, be<quint32>(0xFFFFFFFFu));
    QTest::newRow("huge property count") << program(hugeProperties) << 0;

    // An offset past the file's end, one that is negative, and one inside the image where there is
    // no marker.
    QTest::newRow("offset past the end") << image + payload({good}) + trailer(p + 1000000) << 0;
    QTest::newRow("negative offset") << image + payload({good}) + trailer(-5) << 0;
    QTest::newRow("offset inside the image") << image + payload({good}) + trailer(10) << 0;
}

void PayloadTest::damagedTableFailsFast()
{
    QFETCH(QByteArray, file);
    QFETCH(int, entriesBeforeDamage);
    writeFile(path("program"), file);

    CSelfExtract reader(path("program"));
    QList<CSelfExtract::FileEntry> entries;
    QElapsedTimer timer;
    timer.start();
    QVERIFY(!reader.readFileList(entries));
    // The limits must reject these tables before any long loop or large allocation, so the read
    // ends quickly.
    QVERIFY(timer.elapsed() < 5000);
    // A later read hands back what the first one got before the damage.
    QVERIFY(reader.readFileList(entries));
    QCOMPARE(entries.size(), entriesBeforeDamage);

    // A reader whose table failed extracts nothing and creates no destination folder.
    QVERIFY(!reader.extractAll(QDir(path("extracted"))));
    QVERIFY(!reader.extractFileByName("good.txt", QDir(path("extracted")), true));
    QVERIFY(!QFileInfo::exists(path("extracted")));
}

void PayloadTest::tableLimitsHoldInAHugeFile_data()
{
    QTest::addColumn<QByteArray>("table");
    QTest::addColumn<bool>("accepted");

    using namespace PayloadFormat;
    // A payload header whose total is 0.
    const auto header = [](qint32 count) { return Marker + be<qint32>(count) + be<qint64>(0); };
    // Name, size, compressed flag and stored size of a virtual entry named "a.txt".
    const QByteArray virtualEntry = encoded("a.txt") + be<qint64>(0) + QByteArray(1, '\0') + be<qint64>(0);
    // Lengths of 2 GiB and more do not fit into a signed 32-bit size.
    const quint32 beyondInt = 0x80000000u;

    QTest::newRow("name beyond 2 GiB") << header(1) + be<quint32>(beyondInt) << false;
    // The limit + 2 keeps the length even, so the odd-length check cannot be what rejects it.
    QTest::newRow("name over the limit") << header(1) + be<quint32>(MaxNameBytes + 2) << false;
    // A name exactly at the limit is accepted. Its bytes come from the zeros that follow the
    // table.
    QTest::newRow("name at the limit") << header(1) + be<quint32>(MaxNameBytes) << true;
    QTest::newRow("property name beyond 2 GiB")
        << header(1) + virtualEntry + be<quint32>(1) + be<quint32>(beyondInt) << false;
    QTest::newRow("property name over the limit")
        << header(1) + virtualEntry + be<quint32>(1) + be<quint32>(MaxPropertyTextBytes + 2) << false;
    QTest::newRow("property value beyond 2 GiB")
        << header(1) + virtualEntry + be<quint32>(1) + encoded("Key") + be<quint32>(beyondInt) << false;
    QTest::newRow("property value over the limit")
        << header(1) + virtualEntry + be<quint32>(1) + encoded("Key") + be<quint32>(MaxPropertyTextBytes + 2)
        << false;
    QTest::newRow("property value at the limit")
        << header(1) + virtualEntry + be<quint32>(1) + encoded("Key") + be<quint32>(MaxPropertyTextBytes) << true;
    QTest::newRow("property count over the limit")
        << header(1) + virtualEntry + be<quint32>(MaxPropertyCount + 1) << false;
    QTest::newRow("property count at the limit") << header(1) + virtualEntry + be<quint32>(MaxPropertyCount) << true;
    QTest::newRow("entry count over the limit") << header(MaxEntryCount + 1) << false;
    // At the limit, every entry is read from zeros: 25 zero bytes make one empty-named, 0-byte
    // entry with no properties.
    QTest::newRow("entry count at the limit") << header(MaxEntryCount) << true;
}

void PayloadTest::tableLimitsHoldInAHugeFile()
{
    QFETCH(QByteArray, table);
    QFETCH(bool, accepted);
    // Zeros after the table's start, then the trailer: a sparse file of over 2 GiB, so
    // that the rest of the file never stops a length on its own.
    const QByteArray image = programImage();
    // 0x80100000 is 2 GiB + 1 MiB = 2148532224 bytes.
    const qint64 length = Q_INT64_C(0x80100000);
    {
        QFile file(path("program"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(image + table), qint64(image.size() + table.size()));
        // resize fills the gap with zeros without writing them, so the large file costs little
        // disk space on common file systems.
        QVERIFY2(file.resize(length), qPrintable(file.errorString()));
        QVERIFY(file.seek(length));
        // The trailer follows the zeros and points at the end of the image.
        QCOMPARE(file.write(trailer(image.size())), qint64(PayloadFormat::TrailerSize));
    }

    LogCapture log;
    CSelfExtract reader(path("program"));
    QList<CSelfExtract::FileEntry> entries;
    QElapsedTimer timer;
    timer.start();
    // The call's result must match the row: true for values at a limit, false for values beyond
    // it.
    QCOMPARE(reader.readFileList(entries), accepted);
    QVERIFY(timer.elapsed() < 10000);
    // A rejected table must be logged as damaged, with the limit it broke.
    const QString critical = LogCapture::lines(QtCriticalMsg).join(QLatin1Char('\n'));
    if (accepted) {
        QVERIFY(!entries.isEmpty());
        QVERIFY(critical.isEmpty());
    } else {
        QVERIFY2(critical.contains(QStringLiteral("is damaged")) && critical.contains(QStringLiteral("the limit of")),
                 qPrintable(critical));
        // A rejected table blocks extraction and creates no destination folder.
        QVERIFY(!reader.extractAll(QDir(path("extracted"))));
        QVERIFY(!QFileInfo::exists(path("extracted")));
    }
}

void PayloadTest::badEntryDataFailsExtraction_data()
{
    QTest::addColumn<FixtureEntry>("entry");

    FixtureEntry garbage = FixtureEntry::packed("a.txt", "some text that compresses");
    // Overwrites deflate data right after the 4-byte prefix and the 2-byte zlib header.
    garbage.data.replace(6, 8, "garbage!");
    QTest::newRow("damaged zlib stream") << garbage;

    FixtureEntry wrongLength = FixtureEntry::packed("a.txt", "some text");
    // The block restores to 9 bytes, but the entry declares 4.
    wrongLength.size = 4;
    QTest::newRow("length differs from the entry") << wrongLength;

    FixtureEntry huge = FixtureEntry::packed("a.txt", "x");
    huge.size = 2000000000;
    // The entry and its prefix both claim 2,000,000,000 bytes, while the block holds one.
    huge.data.replace(0, 4, be<quint32>(2000000000u));
    QTest::newRow("claims two gigabytes") << huge;

    // Two bytes, too few even for the 4-byte length prefix.
    FixtureEntry tooShort{"a.txt", 10, true, 2, {}, "ab"};
    QTest::newRow("shorter than its length field") << tooShort;

    // A compressed entry of 5 bytes with no block at all.
    FixtureEntry emptyBlock{"a.txt", 5, true, 0, {}, {}};
    QTest::newRow("empty compressed block") << emptyBlock;

    // Uncompressed data is the file itself: its length must be the file's.
    FixtureEntry storedShorter{"a.txt", 100, false, 3, {}, "abc"};
    QTest::newRow("stored shorter than the file") << storedShorter;
    FixtureEntry storedLonger{"a.txt", 3, false, 5, {}, "abcde"};
    QTest::newRow("stored longer than the file") << storedLonger;
}

void PayloadTest::badEntryDataFailsExtraction()
{
    QFETCH(FixtureEntry, entry);
    // b.txt follows the bad entry, to show whether extraction goes on after a failure.
    writeFile(path("program"), programWith({entry, FixtureEntry::file("b.txt", "b")}));

    LogCapture log;
    CSelfExtract reader(path("program"));
    QList<CSelfExtract::FileEntry> entries;
    // The table itself is valid; only the entry data is wrong.
    QVERIFY(reader.readFileList(entries));
    QVERIFY(!reader.extractAll(QDir(path("extracted"))));
    // The first failure ends the extraction, so b.txt is never written.
    QVERIFY(!QFileInfo::exists(path("extracted/b.txt")));
    QVERIFY(!reader.extractFileByName("a.txt", QDir(path("single")), true));
    // One failure line per call: one from extractAll and one from extractFileByName.
    QCOMPARE(LogCapture::count(QStringLiteral("CSelfExtract::extractFile fail")), 2);
}

// Many small compressed entries are inflated together: a damaged block among them fails
// its own entry with its own reason; the entries before it are written whole, and those
// after it can still be extracted on their own.
void PayloadTest::damagedBlockAmongManyFailsOnlyItsEntry_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("damaged");

    QTest::newRow("first of 20") << 20 << 0;
    QTest::newRow("middle of 20") << 20 << 10;
    QTest::newRow("last of 20") << 20 << 19;
    // More entries, and more bytes, than one batch of the inflater takes.
    QTest::newRow("70th of 150") << 150 << 70;
}

void PayloadTest::damagedBlockAmongManyFailsOnlyItsEntry()
{
    QFETCH(int, count);
    QFETCH(int, damaged);

    QVector<FixtureEntry> entries;
    QVector<QByteArray> contents;
    for (int i = 0; i < count; ++i) {
        // Text of a different length for each entry, some of it random so blocks differ.
        QByteArray text = QByteArray::number(i).repeated(1000 + 97 * i) + randomBytes(2000 + 13 * i).toHex();
        contents.append(text);
        entries.append(FixtureEntry::packed(QStringLiteral("d%1/f%2.txt").arg(i % 3).arg(i), text));
    }
    // Garbles the deflate data of one block only.
    entries[damaged].data.replace(6, 8, "garbage!");
    writeFile(path("program"), programWith(entries));

    LogCapture log;
    CSelfExtract reader(path("program"));
    QVERIFY(!reader.extractAll(QDir(path("extracted"))));
    // Exactly one failure line, whatever the batch size, and it names the damaged entry.
    const QStringList failures = LogCapture::linesStartingWith(QStringLiteral("CSelfExtract::extractFile fail"));
    QCOMPARE(failures.size(), 1);
    const QString damagedName = QStringLiteral("d%1/f%2.txt").arg(damaged % 3).arg(damaged);
    // Only the prefix is checked; the text after "the compressed data " is the decompression
    // error, which is not fixed here.
    QVERIFY2(failures.first().startsWith(QStringLiteral("CSelfExtract::extractFile fail 7; the compressed block cannot be restored: %1: the compressed data ")
                                             .arg(damagedName)),
             qPrintable(failures.first()));
    for (int i = 0; i < damaged; ++i)
        QCOMPARE(readFile(path("extracted/") + entries.at(i).name), contents.at(i));
    // The first failure ends the extraction: nothing after it is written.
    for (int i = damaged + 1; i < count; ++i)
        QVERIFY(!QFileInfo::exists(path("extracted/") + entries.at(i).name));

    // Every seventh entry after the damaged one is extracted by name from the same reader, so the
    // earlier failure does not block the table.
    for (int i = damaged + 1; i < count; i += 7) {
        QVERIFY(reader.extractFileByName(entries.at(i).name, QDir(path("single")), true));
        QCOMPARE(readFile(path("single/") + entries.at(i).name), contents.at(i));
    }
}

// A disk that fills up while a compressed entry is written: the log says what the system
// said, not that no error occurred.
void PayloadTest::fullDiskSaysWhy()
{
    QByteArray text;
    // About 300000 bytes of numbered lines, which compress well.
    for (int i = 0; text.size() < 300000; ++i)
        text += "line " + QByteArray::number(i) + "\n";
    const FixtureEntry entry = FixtureEntry::packed("big.txt", text);
    QVERIFY(entry.storedSize < 100000);
    writeFile(path("program"), programWith({entry}));

    LogCapture log;
    CSelfExtract reader(path("program"));
    QList<CSelfExtract::FileEntry> entries;
    QVERIFY(reader.readFileList(entries));
    bool extracted = false;
    {
        // The limit is in effect only within this block. It ends before the checks, so later
        // writes by the test are not cut short.
        const FileSizeLimit fullDisk(50000);
        QVERIFY(fullDisk.isSet());
        extracted = reader.extractFileByName(QStringLiteral("big.txt"), QDir(path("out")), true);
    }

    QVERIFY(!extracted);
    // Code 8, the write failure, and not code 7, the block failure.
    const QStringList failures = LogCapture::linesStartingWith(QStringLiteral("CSelfExtract::extractFile fail 8;"));
    QCOMPARE(failures.size(), 1);
    // The message must carry the system's reason, here "File too large", and the entry's name.
    QVERIFY2(!failures.first().contains(QStringLiteral("No error occurred")), qPrintable(failures.first()));
    QVERIFY2(failures.first().contains(QStringLiteral("File too large")), qPrintable(failures.first()));
    QVERIFY2(failures.first().contains(QStringLiteral("big.txt")), qPrintable(failures.first()));
}

void PayloadTest::namesLeavingTheDestinationAreRefused_data()
{
    QTest::addColumn<QString>("name");

    QTest::newRow("parent") << "../evil.txt";
    QTest::newRow("parent in the middle") << "sub/../../evil.txt";
    QTest::newRow("windows parent") << "..\\evil.txt";
    QTest::newRow("windows parents") << "sub\\..\\..\\deep\\evil.txt";
    // "%1" and "%2" are replaced in the test function with this test's folder, written with
    // slashes and with backslashes.
    QTest::newRow("absolute") << "%1/evil.txt";
    QTest::newRow("windows absolute") << "%2\\evil.txt";
    QTest::newRow("drive") << "C:\\evil.txt";
    QTest::newRow("drive relative") << "c:evil.txt";
    // The system ends a name at its first NUL: these would reach the parent folder or
    // write another file than the one named.
    QTest::newRow("parent hidden by a NUL") << QString::fromLatin1("..\0/evil.txt", 12);
    // 8 + 1 + 4 = 13 characters, NUL included.
    QTest::newRow("name cut by a NUL") << QString::fromLatin1("evil.txt\0.pdf", 13);
    // File names are encoded without an unpaired surrogate: "..\xDC2F" would become "..".
    QTest::newRow("parent hidden by a lone surrogate") << QStringLiteral("..") + QChar(0xDC2F) + QStringLiteral("/evil.txt");
    QTest::newRow("name changed by a lone surrogate") << QStringLiteral("evil.txt") + QChar(0xD800);
    // These name no file: they resolve to the folder that holds it, the destination itself
    // when the path is dropped.
    QTest::newRow("null") << QString();
    QTest::newRow("empty") << "";
    QTest::newRow("dot") << ".";
    QTest::newRow("trailing slash") << "x/";
    QTest::newRow("trailing backslash") << "x\\";
    QTest::newRow("trailing dot") << "x/.";
}

void PayloadTest::namesLeavingTheDestinationAreRefused()
{
    QFETCH(QString, name);
    // Absolute names point into this test's own folder, never elsewhere.
    if (!name.isNull()) {
        name.replace("%1", m_dir->path());
        name.replace("%2", QString(m_dir->path()).replace('/', '\\'));
    }
    // The bad name sits between two good entries, to show where extraction stops.
    writeFile(path("program"),
              programWith({FixtureEntry::file("first.txt", "first"), FixtureEntry::file(name, "evil"),
                           FixtureEntry::file("last.txt", "last")}));

    // Two levels deep, so that "../" and "../../" still land inside this test's folder, where
    // filesBelow would see them.
    const QDir destination(path("a/b/extracted"));
    CSelfExtract reader(path("program"));
    QVERIFY(!reader.extractAll(destination));
    QVERIFY(!reader.extractFileByName("evil.txt", destination, false));
    QVERIFY(!reader.extractFileByName("evil.txt", destination, true));

    // Only first.txt is written. The bad name ends extraction, so last.txt never is.
    QCOMPARE(filesBelow(m_dir->path()), QStringList({"a/b/extracted/first.txt", "program"}));
    QCOMPARE(reader.getFileList(), QStringList({destination.filePath("first.txt")}));

    // Alone, and into destinations that do not exist yet, so that no earlier entry has
    // made them folders. A name matches itself, the empty one every entry.
    writeFile(path("alone"), programWith({FixtureEntry::file(name, "evil")}));
    CSelfExtract alone(path("alone"));
    QVERIFY(!alone.extractAll(QDir(path("all"))));
    QVERIFY(!alone.extractFileByName(name, QDir(path("kept")), true));
    QVERIFY(!alone.extractFileByName(name, QDir(path("flat")), false));
    // No destination folder is created for a refused name.
    for (const char *folder : {"all", "kept", "flat"})
        QVERIFY2(!QFileInfo::exists(path(folder)), folder);
    QCOMPARE(filesBelow(m_dir->path()), QStringList({"a/b/extracted/first.txt", "alone", "program"}));
    QVERIFY(alone.getFileList().isEmpty());
}

void PayloadTest::extractFileByNameKeepsOrDropsThePath()
{
    const QByteArray dll = "library";
    writeFile(path("program"),
              programWith({FixtureEntry::file("support/customerExperience.dll", dll),
                           FixtureEntry::packed("support/tscc/tscc.msi", "package")}));

    CSelfExtract reader(path("program"));
    // A bare file name matches the entry whose last path component it is; keeping the path writes
    // "support/".
    QVERIFY(reader.extractFileByName("customerExperience.dll", QDir(path("kept")), true));
    QCOMPARE(readFile(path("kept/support/customerExperience.dll")), dll);

    // An extracted entry leaves the table, so it is neither found nor extracted again.
    QList<CSelfExtract::FileEntry> entries;
    QVERIFY(reader.readFileList(entries));
    QCOMPARE(namesOf(entries), QStringList({"support/tscc/tscc.msi"}));
    // The extracted entry has left the table, so the name now matches nothing.
    QVERIFY(!reader.extractFileByName("customerExperience.dll", QDir(path("again")), true));

    // Backslashes count as separators. Dropping the path writes only the last component.
    QVERIFY(reader.extractFileByName("support\\tscc\\tscc.msi", QDir(path("flat")), false));
    QCOMPARE(filesBelow(path("flat")), QStringList({"tscc.msi"}));
    QCOMPARE(readFile(path("flat/tscc.msi")), QByteArray("package"));
    // With the table empty, extractAll succeeds and creates nothing.
    QVERIFY(reader.extractAll(QDir(path("all"))));
    QVERIFY(!QFileInfo::exists(path("all")));

    CSelfExtract caseSensitive(path("program"));
    // A fresh reader on the same program: the match is case-sensitive.
    QVERIFY(!caseSensitive.extractFileByName("CustomerExperience.dll", QDir(path("case")), true));

    // A name matches whole file names only, never the tail of another one.
    CSelfExtract partial(path("program"));
    QVERIFY(!partial.extractFileByName("Experience.dll", QDir(path("partial")), true));
    QVERIFY(!partial.extractFileByName("cc.msi", QDir(path("partial")), true));
    QVERIFY(!QFileInfo::exists(path("partial")));
    QVERIFY(partial.extractFileByName("tscc/tscc.msi", QDir(path("partial")), true));
}

void PayloadTest::plantedLinksAreNeverWrittenThrough_data()
{
    QTest::addColumn<QString>("entryName");
    QTest::addColumn<QString>("linkAt");      // relative to the destination
    QTest::addColumn<bool>("linkToFolder");   // else to the outside file
    QTest::addColumn<bool>("keepPath");

    QTest::newRow("link at the file") << "a.txt" << "a.txt" << false << true;
    // The link sits where the dropped-path file lands, not at the entry's full path.
    QTest::newRow("link at the file, path dropped") << "sub/a.txt" << "a.txt" << false << false;
    // A link in place of a folder on the way: following it would write into "outside".
    QTest::newRow("link at a folder on the way") << "sub/a.txt" << "sub" << true << true;
    QTest::newRow("link at a deeper folder") << "sub/deep/a.txt" << "sub/deep" << true << true;
    // A link to a file that does not exist yet; following it would create that file.
    QTest::newRow("dangling link at the file") << "a.txt" << "a.txt" << false << true;
}

void PayloadTest::plantedLinksAreNeverWrittenThrough()
{
    QFETCH(QString, entryName);
    QFETCH(QString, linkAt);
    QFETCH(bool, linkToFolder);
    QFETCH(bool, keepPath);

    const QByteArray outsideContents = "belongs to someone else";
    writeFile(path("outside/a.txt"), outsideContents);
    writeFile(path("outside/deep/a.txt"), outsideContents);
    const QString destination = path("destination");
    // Creates the folder that holds the link, and with it the destination.
    QVERIFY(QDir().mkpath(QFileInfo(destination + "/" + linkAt).absolutePath()));
    // The data tag tells the dangling row apart, because its other columns match the first row.
    const QString linkTarget = QString::fromLatin1(QTest::currentDataTag()).startsWith("dangling")
        ? path("outside/new.txt")
        : (linkToFolder ? path("outside") : path("outside/a.txt"));
    QVERIFY(QFile::link(linkTarget, destination + "/" + linkAt));

    const QByteArray contents = "extracted contents";
    writeFile(path("program"), programWith({FixtureEntry::packed(entryName, contents)}));
    CSelfExtract reader(path("program"));
    // Extraction succeeds: the link is replaced, not refused.
    QVERIFY(reader.extractFileByName(entryName, QDir(destination), keepPath));

    // With the path dropped, the file lands under its last component.
    const QString extracted = destination + "/" + (keepPath ? entryName : entryName.section('/', -1));
    QFileInfo written(extracted);
    QVERIFY(written.isFile());
    // A regular file now stands where the link was.
    QVERIFY(!written.isSymLink());
    QCOMPARE(readFile(extracted), contents);
    // Files outside stay as they were, and no new file or folder appears there.
    QCOMPARE(readFile(path("outside/a.txt")), outsideContents);
    QCOMPARE(readFile(path("outside/deep/a.txt")), outsideContents);
    QVERIFY(!QFileInfo::exists(path("outside/new.txt")));
    QVERIFY(!QFileInfo::exists(path("outside/sub")));
}

// The package a second extraction brings.
QByteArray newPackage()
{
    // 12 bytes repeated 2000 times, 24000 bytes.
    return QByteArray("new package ").repeated(2000);
}

void PayloadTest::extractionNeverRewritesAFileInPlace_data()
{
    QTest::addColumn<FixtureEntry>("entry");
    QTest::addColumn<bool>("whole");
    QTest::addColumn<bool>("succeeds");

    const QByteArray contents = newPackage();
    QTest::newRow("stored, whole payload") << FixtureEntry::file("pkg/a.msi", contents) << true << true;
    QTest::newRow("compressed, whole payload") << FixtureEntry::packed("pkg/a.msi", contents) << true << true;
    QTest::newRow("stored, by name") << FixtureEntry::file("pkg/a.msi", contents) << false << true;
    QTest::newRow("compressed, by name") << FixtureEntry::packed("pkg/a.msi", contents) << false << true;
    // The damaged block fails, so the old file must survive it.
    FixtureEntry damaged = FixtureEntry::packed("pkg/a.msi", contents);
    damaged.data.replace(6, 8, "garbage!");
    QTest::newRow("damaged block") << damaged << true << false;
}

// Another run may have the package open or mapped while this one extracts the payload into
// the same folder again: the old file stays whole for it, the new one takes its name.
void PayloadTest::extractionNeverRewritesAFileInPlace()
{
    QFETCH(FixtureEntry, entry);
    QFETCH(bool, whole);
    QFETCH(bool, succeeds);

    // 36000 bytes. That is longer than the new package, so a rewrite in place would show in the
    // length too.
    const QByteArray old = QByteArray("old package ").repeated(3000);
    const QString destination = path("destination");
    writeFile(destination + "/pkg/a.msi", old);
    QFile held(destination + "/pkg/a.msi");
    QVERIFY(held.open(QIODevice::ReadOnly));
    // Keeps the old file mapped and open, the way another run would hold it.
    const uchar *mapped = held.map(0, old.size());
    QVERIFY(mapped);

    writeFile(path("program"), programWith({entry}));
    CSelfExtract reader(path("program"));
    // Whole-payload or by-name extraction, depending on the row.
    QCOMPARE(whole ? reader.extractAll(QDir(destination)) : reader.extractFileByName("pkg/a.msi", QDir(destination), true),
             succeeds);

    // The mapping and the open descriptor still see the old bytes, so the old file was never
    // written to.
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(mapped), old.size()), old);
    QVERIFY(held.seek(0));
    QCOMPARE(held.readAll(), old);
    // A failed entry leaves the file it would have replaced as it was.
    QCOMPARE(readFile(destination + "/pkg/a.msi"), succeeds ? newPackage() : old);
    // Only the package's own name remains; no temporary file is left behind.
    QCOMPARE(filesBelow(destination), QStringList({"pkg/a.msi"}));
}

void PayloadTest::extractFileByNameSkipsVirtualEntries()
{
    // A virtual entry with a valid size; it must never be extracted.
    FixtureEntry described{"web/package.msi", 0, false, 0, {{"42_ZELTO_Virtual_Size", "123"}}, {}};
    writeFile(path("program"), programWith({described, FixtureEntry::file("other/package.msi", "real")}));

    CSelfExtract reader(path("program"));
    // An exact match on a virtual entry fails.
    QVERIFY(!reader.extractFileByName("web/package.msi", QDir(path("out")), true));
    // The bare name skips the virtual entry and matches the real one.
    QVERIFY(reader.extractFileByName("package.msi", QDir(path("out")), true));
    QCOMPARE(filesBelow(path("out")), QStringList({"other/package.msi"}));
}

void PayloadTest::threadSignalsSuccess()
{
    const QByteArray text = QByteArray("text ").repeated(100);
    writeFile(path("program"),
              programWith({FixtureEntry::file("a/one.bin", "one"), FixtureEntry::packed("two.txt", text),
                           {"three.msi", 0, false, 0, {}, {}}}));

    CSelfExtract reader(path("program"));
    // QSignalSpy records signals emitted on any thread, so the counts hold without running an
    // event loop.
    QSignalSpy started(&reader, &CSelfExtract::extractFileStarted);
    QSignalSpy finished(&reader, &CSelfExtract::extractFileFinished);
    QSignalSpy succeeded(&reader, &CSelfExtract::extractSucceeded);
    QSignalSpy failed(&reader, &CSelfExtract::extractFailed);
    // Returns at once; wait blocks until the thread ends or 10 s pass.
    reader.startExtraction(QDir(path("out")));
    QVERIFY(reader.wait(10000));

    QCOMPARE(succeeded.count(), 1);
    QCOMPARE(failed.count(), 0);
    QCOMPARE(started.count(), 2);
    QCOMPARE(started.at(0).at(0).toString(), QFileInfo(path("out/a/one.bin")).absoluteFilePath());
    // The second argument is the file's size; "one" is 3 bytes.
    QCOMPARE(started.at(0).at(1).toLongLong(), qint64(3));
    QCOMPARE(started.at(1).at(1).toLongLong(), qint64(text.size()));
    QCOMPARE(finished.count(), 2);
    QCOMPARE(readFile(path("out/two.txt")), text);
    QCOMPARE(reader.getFileList(), QStringList({QDir(path("out")).filePath("a/one.bin"), QDir(path("out")).filePath("two.txt")}));
}

// A name that begins with ":" is a file below the destination like any other, and the list
// of extracted files and the start signal name that file.
void PayloadTest::namesBeginningWithAColonAreFilesBelowTheDestination()
{
    writeFile(path("program"), programWith({FixtureEntry::file(":one.bin", "one"), FixtureEntry::file("sub/:two.bin", "two")}));

    CSelfExtract reader(path("program"));
    QSignalSpy started(&reader, &CSelfExtract::extractFileStarted);
    const QDir destination(path("out"));
    QVERIFY(reader.extractAll(destination));
    QVERIFY(reader.extractFileByName(":two.bin", QDir(path("flat")), false));

    // Built by plain concatenation, so the expected paths keep the leading colon exactly.
    const QStringList written{path("out") + "/:one.bin", path("out") + "/sub/:two.bin", path("flat") + "/:two.bin"};
    QCOMPARE(reader.getFileList(), written);
    // Two starts come from extractAll and one from the by-name call.
    QCOMPARE(started.count(), 3);
    for (int i = 0; i < written.size(); ++i) {
        QVERIFY2(QFileInfo(written.at(i)).isFile(), qPrintable(written.at(i)));
        QCOMPARE(started.at(i).at(0).toString(), written.at(i));
    }
    QCOMPARE(readFile(written.at(1)), QByteArray("two"));
}

void PayloadTest::threadSignalsFailure()
{
    writeFile(path("program"), programWith({FixtureEntry::file("one.bin", "one")}));
    // A folder below a regular file can never be created.
    writeFile(path("blocker"), "file");

    CSelfExtract reader(path("program"));
    QSignalSpy succeeded(&reader, &CSelfExtract::extractSucceeded);
    QSignalSpy failed(&reader, &CSelfExtract::extractFailed);
    // The destination lies below a regular file, so creating it fails.
    reader.startExtraction(QDir(path("blocker/out")));
    QVERIFY(reader.wait(10000));
    QCOMPARE(succeeded.count(), 0);
    QCOMPARE(failed.count(), 1);
    // The first argument is a detail, the second the fixed message for the user.
    QCOMPARE(failed.at(0).at(1).toString(),
             QStringLiteral("The wizard is unable to extract required files. Start the installation again."));
    QVERIFY(!failed.at(0).at(0).toString().isEmpty());
}

void PayloadTest::threadCanBeCancelled()
{
    writeFile(path("program"),
              programWith({FixtureEntry::file("one.bin", "one"), FixtureEntry::file("two.bin", "two")}));

    CSelfExtract reader(path("program"));
    // Cancelling from the extraction thread itself, as soon as the first file starts,
    // makes the stop point deterministic.
    connect(&reader, &CSelfExtract::extractFileStarted, &reader, &CSelfExtract::cancelExtraction,
            Qt::DirectConnection);
    QSignalSpy cancelled(&reader, &CSelfExtract::extractCancelled);
    QSignalSpy succeeded(&reader, &CSelfExtract::extractSucceeded);
    QSignalSpy failed(&reader, &CSelfExtract::extractFailed);
    reader.startExtraction(QDir(path("out")));
    QVERIFY(reader.wait(10000));
    QCOMPARE(cancelled.count(), 1);
    QCOMPARE(succeeded.count(), 0);
    QCOMPARE(failed.count(), 0);
    // The second file never starts.
    QVERIFY(!QFileInfo::exists(path("out/two.bin")));
    // readFile gives an empty array whether one.bin is empty or absent.
    QCOMPARE(readFile(path("out/one.bin")), QByteArray());

    // A new extraction starts afresh.
    disconnect(&reader, &CSelfExtract::extractFileStarted, &reader, &CSelfExtract::cancelExtraction);
    QSignalSpy succeededAgain(&reader, &CSelfExtract::extractSucceeded);
    reader.startExtraction(QDir(path("again")));
    QVERIFY(reader.wait(10000));
    QCOMPARE(succeededAgain.count(), 1);
    // The second run writes both files, so the cancel flag does not carry over.
    QCOMPARE(filesBelow(path("again")), QStringList({"one.bin", "two.bin"}));
}

void PayloadTest::destroyingARunningExtractorJoinsItsThread()
{
    QVector<FixtureEntry> entries;
    // 20 files of 20000 bytes, so work remains when destroyInstance comes.
    for (int i = 0; i < 20; ++i)
        entries.append(FixtureEntry::file(QStringLiteral("file%1.bin").arg(i), randomBytes(20000)));
    writeFile(path("program"), programWith(entries));

    CSelfExtract *reader = CSelfExtract::createInstance(path("program"));
    QPointer<CSelfExtract> guard(reader);
    reader->startExtraction(QDir(path("out")));
    // Called right after the start: the instance must stop its thread and be deleted without the
    // test waiting.
    CSelfExtract::destroyInstance();
    QVERIFY(guard.isNull());
    QCOMPARE(CSelfExtract::instance(), nullptr);
}

void PayloadTest::singletonLifecycle()
{
    writeFile(path("program"), programWith({FixtureEntry::file("one.bin", "one")}));
    QCOMPARE(CSelfExtract::instance(), nullptr);
    CSelfExtract *first = CSelfExtract::createInstance(path("program"));
    QCOMPARE(CSelfExtract::instance(), first);
    QPointer<CSelfExtract> firstGuard(first);
    // A second createInstance deletes the first instance and replaces it.
    CSelfExtract *second = CSelfExtract::createInstance(path("program"));
    QVERIFY(firstGuard.isNull());
    QCOMPARE(CSelfExtract::instance(), second);
    CSelfExtract::destroyInstance();
    QCOMPARE(CSelfExtract::instance(), nullptr);
    // A second destroy with no instance must do nothing.
    CSelfExtract::destroyInstance();

    {
        QObject parent;
        // Given a parent, the instance is deleted with it at the end of the scope, and instance()
        // goes back to null.
        CSelfExtract::createInstance(path("program"), &parent);
        QVERIFY(CSelfExtract::instance());
    }
    QCOMPARE(CSelfExtract::instance(), nullptr);
}

void PayloadTest::writerNeverDeletesItsInputs()
{
    const QByteArray image = programImage();
    writeFile(path("program"), image);
    writeFile(path("packages/a.txt"), "a");
    writeFile(path("packages/old-output.bin"), "kept");
    const QList<CSelfExtract::PayloadSource> sources{CSelfExtract::PayloadSource(QFileInfo(path("packages")))};

    CSelfExtract writer(path("program"));
    // The output may not be the program it is built from, nor that program reached through "..".
    QVERIFY(!writer.compress(sources, path("program")));
    QVERIFY(!writer.lastError().isEmpty());
    QVERIFY(!writer.compress(sources, path("packages/../program")));
    // Outputs inside a source folder are refused, whether the file exists yet or not.
    QVERIFY(!writer.compress(sources, path("packages/old-output.bin")));
    QVERIFY(!writer.compress(sources, path("packages/new-output.bin")));
    // Also refused when the source is virtual.
    QVERIFY(!writer.writePayload({}, sources, path("packages/a.txt")));
    QCOMPARE(readFile(path("program")), image);
    QCOMPARE(filesBelow(path("packages")), QStringList({"a.txt", "old-output.bin"}));
    QCOMPARE(readFile(path("packages/old-output.bin")), QByteArray("kept"));

    writeFile(path("blocker"), "file");
    QVERIFY(!writer.compress(sources, path("blocker/out")));
    // A folder below a file cannot be created, and the error names the failed copy.
    QVERIFY(writer.lastError().startsWith("Failed to copy"));
}

void PayloadTest::writerNeverWritesThroughALinkAtItsOutput()
{
    const QByteArray image = programImage();
    writeFile(path("program"), image);
    // Marks the program executable, so the output can be checked to carry that permission.
    QVERIFY(QFile::setPermissions(path("program"), QFile::permissions(path("program")) | QFileDevice::ExeOwner));
    writeFile(path("packages/a.txt"), "a");
    writeFile(path("victim"), "someone else's file");
    // The output path is a link to someone else's file.
    QVERIFY(QFile::link(path("victim"), path("out")));

    CSelfExtract writer(path("program"));
    // Succeeds: the link is replaced by a regular file, not written through.
    QVERIFY(writer.compress({CSelfExtract::PayloadSource(QFileInfo(path("packages")))}, path("out")));
    QCOMPARE(readFile(path("victim")), QByteArray("someone else's file"));
    QVERIFY(!QFileInfo(path("out")).isSymLink());
    QVERIFY(QFileInfo(path("out")).isExecutable());
    CSelfExtract reader(path("out"));
    QList<CSelfExtract::FileEntry> entries;
    QVERIFY(reader.readFileList(entries));
    QCOMPARE(namesOf(entries), QStringList({"a.txt"}));
}

void PayloadTest::failedWriteLeavesNoPartialOutput_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<bool>("vanishedSource");
    QTest::addColumn<bool>("toCopy");

    // A name the reader would refuse: the writer refuses it before writing any entry.
    const QString longFolder(40000, QLatin1Char('x'));
    QTest::newRow("source vanished, into a copy") << QString() << true << true;
    QTest::newRow("source vanished, appended to the program") << QString() << true << false;
    QTest::newRow("name over the limit, into a copy") << longFolder << false << true;
    QTest::newRow("name over the limit, appended to the program") << longFolder << false << false;
}

void PayloadTest::failedWriteLeavesNoPartialOutput()
{
    QFETCH(QString, folder);
    QFETCH(bool, vanishedSource);
    QFETCH(bool, toCopy);
    const QByteArray image = programImage();
    writeFile(path("program"), image);
    writeFile(path("packages/a.txt"), "a");
    // Listed with the folder, gone when its turn comes: opening it fails after "a.txt" is
    // written.
    if (vanishedSource)
        QVERIFY(QFile::link(path("gone"), path("packages/b.txt")));

    CSelfExtract writer(path("program"));
    // An empty output path means appending to the program itself.
    QVERIFY(!writer.writePayload({CSelfExtract::PayloadSource(QFileInfo(path("packages")), folder)}, {},
                                 toCopy ? path("out") : QString()));
    QVERIFY(!writer.lastError().isEmpty());
    QVERIFY(!QFileInfo::exists(path("out")));
    // The program stays byte for byte as it was, even in the appending rows.
    QCOMPARE(readFile(path("program")), image);
    QCOMPARE(readFile(path("packages/a.txt")), QByteArray("a"));
}

void PayloadTest::compressionThreadSignalsItsResult()
{
    writeFile(path("program"), programImage());
    writeFile(path("packages/a.txt"), "a");
    writeFile(path("blocker"), "file");
    const QList<CSelfExtract::PayloadSource> sources{CSelfExtract::PayloadSource(QFileInfo(path("packages")))};

    CSelfExtract writer(path("program"));
    QSignalSpy succeeded(&writer, &CSelfExtract::compressSucceeded);
    QSignalSpy failed(&writer, &CSelfExtract::compressFailed);
    // The first run succeeds and the second, on the same object, fails, so each result is
    // signalled once.
    writer.startCompression(sources, path("out"));
    QVERIFY(writer.wait(10000));
    writer.startCompression(sources, path("blocker/out"));
    QVERIFY(writer.wait(10000));
    QCOMPARE(succeeded.count(), 1);
    QCOMPARE(failed.count(), 1);
    // The exact text names both paths in quotes.
    QCOMPARE(writer.lastError(), QStringLiteral("Failed to copy \"%1\" to \"%2\"").arg(path("program"), path("blocker/out")));

    CSelfExtract reader(path("out"));
    QList<CSelfExtract::FileEntry> entries;
    QVERIFY(reader.readFileList(entries));
    QCOMPARE(namesOf(entries), QStringList({"a.txt"}));
}

void PayloadTest::writerToolAppendsAPayload()
{
    // Path of the built payload tool.
    const QString tool = ProgramProcess::builtProgram(QStringLiteral("corrimand-payload"));
    QVERIFY2(QFileInfo(tool).isExecutable(), qPrintable(tool));
    writeFile(path("packages/support/tscc/tscc.msi"), "package");
    writeFile(path("packages/setup.exe"), "setup");
    writeFile(path("web/lang/de.mst"), randomBytes(777));

    // The tool is one of this project's programs: the marker it holds as a constant is
    // never taken for a trailer.
    CSelfExtract bare(tool);
    QList<CSelfExtract::FileEntry> none;
    // Reading the bare tool succeeds with no entries.
    QVERIFY(bare.readFileList(none));
    QVERIFY(none.isEmpty());

    // The tool itself is the program: an ELF file still runs with a payload appended.
    QProcess process;
    // Arguments: the virtual folder, the program (the tool itself), the packages folder and the
    // output.
    process.start(tool, {"--virtual", path("web"), tool, path("packages"), path("installer")});
    QVERIFY(process.waitForFinished(30000));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QVERIFY2(process.exitCode() == 0, process.readAllStandardError().constData());

    CSelfExtract reader(path("installer"));
    QList<CSelfExtract::FileEntry> entries;
    QVERIFY(reader.readFileList(entries));
    // Carried entries come first, then the virtual "lang/de.mst".
    QCOMPARE(namesOf(entries), QStringList({"setup.exe", "support/tscc/tscc.msi", "lang/de.mst"}));
    QVERIFY(entries.at(2).isVirtual);
    QCOMPARE(entries.at(2).virtualSize, qint64(777));
    QVERIFY(reader.extractAll(QDir(path("out"))));
    QCOMPARE(readFile(path("out/support/tscc/tscc.msi")), QByteArray("package"));

    // Sets the execute permission, so the appended program can be started.
    QFile::setPermissions(path("installer"), QFile::permissions(path("installer")) | QFile::ExeOwner);
    QProcess appended;
    // The program with its payload still runs and prints its help.
    appended.start(path("installer"), {"--help"});
    QVERIFY(appended.waitForFinished(30000));
    QCOMPARE(appended.exitCode(), 0);
    QVERIFY(appended.readAllStandardOutput().contains("PACKAGES"));
}

void PayloadTest::writerToolRefusesToOverwriteItsProgram()
{
    const QString tool = ProgramProcess::builtProgram(QStringLiteral("corrimand-payload"));
    const QByteArray image = programImage();
    writeFile(path("program"), image);
    writeFile(path("packages/a.txt"), "a");

    QProcess process;
    // The output path equals the program, so the tool exits with 1 and leaves the program
    // unchanged.
    process.start(tool, {path("program"), path("packages"), path("program")});
    QVERIFY(process.waitForFinished(30000));
    QCOMPARE(process.exitCode(), 1);
    QVERIFY(process.readAllStandardError().contains("one of the files the payload is written from"));
    QCOMPARE(readFile(path("program")), image);

    // A missing packages folder also fails without creating an output.
    process.start(tool, {path("program"), path("missing"), path("out")});
    QVERIFY(process.waitForFinished(30000));
    QCOMPARE(process.exitCode(), 1);
    QVERIFY(!QFileInfo::exists(path("out")));

    // A failure half-way through leaves no half-written installer behind.
    QVERIFY(QFile::link(path("gone"), path("packages/b.txt")));
    process.start(tool, {path("program"), path("packages"), path("out")});
    QVERIFY(process.waitForFinished(30000));
    QCOMPARE(process.exitCode(), 1);
    QVERIFY(process.readAllStandardError().contains("for reading"));
    QVERIFY(!QFileInfo::exists(path("out")));
    QCOMPARE(readFile(path("program")), image);
}

void PayloadTest::obsoleteUpgradeCodeListsHoldRegistryGuids()
{
    // The lists must keep exactly these sizes.
    QCOMPARE(s_obsoleteLanguagePackUserCodes.size(), 3);
    QCOMPARE(s_obsoleteLanguagePackCodes.size(), 87);
    QVERIFY(s_obsoleteProductCodes.isEmpty());
    // Braced, upper-case registry GUIDs only.
    const QRegularExpression registryGuid(QStringLiteral("^\\{[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\\}$"));
    const QStringList all = s_obsoleteLanguagePackUserCodes + s_obsoleteLanguagePackCodes;
    for (const QString &code : all)
        QVERIFY2(registryGuid.match(code).hasMatch(), qPrintable(code));
    // A set as large as the joined list means no code appears twice, within or across the two
    // lists.
    QCOMPARE(QSet<QString>(all.begin(), all.end()).size(), all.size());
}

void PayloadTest::entryLogLinesReadAsTheDebugStreamWritesThem_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<qint64>("size");
    QTest::addColumn<qint64>("storedSize");
    QTest::addColumn<int>("index");

    // A high and a low surrogate, used as a pair and alone.
    const QChar highSurrogate(0xD83D);
    const QChar lowSurrogate(0xDE00);
    QTest::newRow("plain") << "support/tscc/tscc.msi" << qint64(3000) << qint64(3000) << 0;
    QTest::newRow("blanks and punctuation") << "Education Bundle/Read me (1)!.txt" << qint64(27) << qint64(31) << 7;
    // A quote and a backslash, which the debug stream escapes.
    QTest::newRow("quote and backslash") << "a\"b\\c" << qint64(1) << qint64(12) << 19999;
    QTest::newRow("line break, tab and control") << QStringLiteral("x\ny\tz\x01\r") << qint64(0) << qint64(0) << 3;
    QTest::newRow("accented and CJK") << QStringLiteral("caf\u00e9/\u4e2d\u6587.txt") << qint64(1048576) << qint64(500) << 42;
    QTest::newRow("paired surrogates") << (QStringLiteral("smile") + highSurrogate + lowSurrogate) << qint64(5) << qint64(5) << 1;
    QTest::newRow("lone surrogate then hex digit") << (QStringLiteral("a") + highSurrogate + QStringLiteral("b1")) << qint64(2) << qint64(2) << 2;
    // A null name, along with extreme sizes and a large index.
    QTest::newRow("empty") << QString() << qint64(0) << qint64(0) << 0;
    QTest::newRow("large and negative numbers") << "big.bin" << std::numeric_limits<qint64>::max()
                                               << std::numeric_limits<qint64>::min() << std::numeric_limits<int>::max();
}

void PayloadTest::entryLogLinesReadAsTheDebugStreamWritesThem()
{
    QFETCH(QString, name);
    QFETCH(qint64, size);
    QFETCH(qint64, storedSize);
    QFETCH(int, index);
    PayloadFileEntry entry;
    entry.name = name;
    entry.size = size;
    entry.storedSize = storedSize;

    LogCapture capture;
    // The lines as the debug stream wrote them before, and as they are written now.
    qDebug() << "File:" << entry.name << "Size:" << entry.size << "/" << entry.storedSize << "bytes";
    qDebug() << index << "-" << entry.name << ":" << entry.size << "bytes";
    PayloadLogLine line;
    line.logTableEntry(entry);
    line.logListed(index, entry);
    const QStringList lines = LogCapture::lines(QtDebugMsg);
    // Two lines from the debug stream and two from PayloadLogLine.
    QCOMPARE(lines.size(), 4);
    QCOMPARE(lines.at(2), lines.at(0));
    QCOMPARE(lines.at(3), lines.at(1));
    // The buffer is reused: a second entry leaves nothing of the first.
    PayloadFileEntry other;
    other.name = QStringLiteral("z");
    other.size = 1;
    other.storedSize = 1;
    // Worked through: the index, "-", the quoted name, ":", the size and "bytes", each separated
    // by one space.
    QCOMPARE(line.listedText(0, other), QStringLiteral("0 - \"z\" : 1 bytes"));
}

// Killed while it writes the library, an extraction leaves the library's part file beside
// its place. The next complete run and its clean-up take it away with the payload's other
// files, so the payload folder goes; a user's file that only looks like a part file stays.
void PayloadTest::killedExtractionLeavesNothingAfterTheNextRun()
{
    // 2 × ChunkSize + 100 bytes, so the library is copied in three steps and is incomplete after
    // the first.
    const QByteArray library = randomBytes(int(2 * ChunkSize + 100));
    writeFile(path("program"), programWith({FixtureEntry::file("Drillo/Drillo.msi", "package"),
                                            FixtureEntry::file("support/customerExperience.dll", library)}));
    const QString temp = path("tmp");
    // The payload folder below the test's own temporary folder, where the clean-up works.
    const QString payloadFolder = temp + QStringLiteral("/ZeltoCorrimand/Wrapper_1_0_0_1");
    const QString support = payloadFolder + QStringLiteral("/support");
    QVERIFY(QDir().mkpath(temp));
    QList<CSelfExtract::FileEntry> table;

    // The moment of the kill: the first chunk of the library is written. What its folder holds
    // then is kept aside as it is, and put back after the run as the kill would have left it.
    const auto killedRun = [&] {
        CSelfExtract reader(path("program"));
        QVERIFY(reader.readFileList(table));
        QStringList atKill;
        QVERIFY(QDir().mkpath(path("kill")));
        // Drillo.msi reports its data before "support" exists. The first report after that comes
        // from the library's first chunk.
        connect(&reader, &CSelfExtract::ammountExtracted, this, [&] {
            const QDir folder(support);
            if (!atKill.isEmpty() || !folder.exists())
                return;
            // Hidden is included so that a dot-named file is listed too.
            atKill = folder.entryList(QDir::Files | QDir::Hidden);
            for (const QString &name : qAsConst(atKill))
                QVERIFY(QFile::copy(folder.filePath(name), path("kill/") + name));
        });
        QVERIFY(reader.extractAll(QDir(payloadFolder)));
        // Exactly one file, and not the library's final name, so it is a part file.
        QCOMPARE(atKill.size(), 1);
        QVERIFY(atKill.first() != QLatin1String("customerExperience.dll"));
        // Puts back the kill's state: the library is gone and its part file is back.
        QVERIFY(QFile::remove(support + QStringLiteral("/customerExperience.dll")));
        QVERIFY(QFile::rename(path("kill/") + atKill.first(), support + QLatin1Char('/') + atKill.first()));
    };
    const auto completeRun = [&] {
        CSelfExtract reader(path("program"));
        QVERIFY(reader.extractAll(QDir(payloadFolder)));
        QCOMPARE(readFile(support + QStringLiteral("/customerExperience.dll")), library);
        QStringList names;
        for (const CSelfExtract::FileEntry &entry : qAsConst(table))
            names.append(entry.name);
        // Clean-up by the table's names, as after a complete run.
        removeExtractedPayload(names, payloadFolder, temp, {false, false});
    };

    killedRun();
    completeRun();
    // The whole tree is gone, the payload folder included.
    QVERIFY2(!QFileInfo::exists(path("tmp/ZeltoCorrimand")), qPrintable(filesBelow(temp).join(QLatin1Char(' '))));

    // A kill again, and a user's files named like part files: only the part file goes.
    killedRun();
    // Users' files whose names merely resemble part files.
    const QStringList users{QStringLiteral(".customerExperience.dll.new-123"), QStringLiteral(".foo.new-123")};
    for (const QString &name : users)
        writeFile(support + QLatin1Char('/') + name, "mine");
    completeRun();
    // Only the users' files remain.
    QCOMPARE(filesBelow(temp), (QStringList{QStringLiteral("ZeltoCorrimand/Wrapper_1_0_0_1/support/") + users.at(0),
                                            QStringLiteral("ZeltoCorrimand/Wrapper_1_0_0_1/support/") + users.at(1)}));
}

// Builds main with a QCoreApplication and no GUI.
QTEST_GUILESS_MAIN(PayloadTest)
#include "tst_payload.moc"
