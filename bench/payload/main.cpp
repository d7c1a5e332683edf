// Writing, extracting and listing a payload, each next to the tool a user would reach
// for: corrimand-payload against "tar -cf", "Corrimand --extract" against "cp -r",
// "Corrimand --list" of 2,000 and 20,000 entries against "tar -tf". Makes its own data in
// a temporary folder and prints one line per task (bench/README.md).
//
//   bench-payload [--quick] [--runs N] [--keep]
//
// --quick uses a few MiB instead of 966 MiB and checks every result, for tools/test.
#include "bench/common/benchrun.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTextStream>

#include <cstdio>
#include <cstdlib>

#include <unistd.h>

namespace {

struct DataSet
{
    int randomFiles;
    qint64 randomFileSize;
    int textFiles;
    qint64 textFileSize;
    int smallFiles;
    int listEntries[2];
};

// 600 MiB random, 300 MiB text, 2,000 files of 4-64 KB (half text, half random).
const DataSet Full = {6, 100ll << 20, 3, 100ll << 20, 2000, {2000, 20000}};
// Big enough for the copy chunk and for both kinds of entries, small enough for a test.
const DataSet Quick = {2, 3ll << 20, 1, 3ll << 20, 60, {200, 2000}};

const char *const Words[] = {"lesson", "board", "classroom", "pupil", "teacher", "ink", "gallery", "install",
                             "package", "version", "the", "a", "of", "and", "content", "window", "pen", "page"};

void writeFile(const QString &path, const QByteArray &contents)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(contents) != contents.size())
        Bench::fail(QStringLiteral("cannot write %1").arg(path));
}

QByteArray randomBytes(QRandomGenerator &generator, qint64 size)
{
    QByteArray bytes(int((size + 3) & ~3), Qt::Uninitialized);
    generator.fillRange(reinterpret_cast<quint32 *>(bytes.data()), bytes.size() / 4);
    bytes.truncate(int(size));
    return bytes;
}

QByteArray textBytes(QRandomGenerator &generator, qint64 size)
{
    QByteArray text;
    text.reserve(int(size) + 32);
    const int wordCount = int(sizeof(Words) / sizeof(Words[0]));
    while (text.size() < size) {
        text += Words[generator.bounded(wordCount)];
        text += generator.bounded(12) == 0 ? '\n' : ' ';
    }
    text.truncate(int(size));
    return text;
}

// Large files are written in 16 MiB pieces, never whole in memory.
void writeLargeFile(const QString &path, qint64 size, bool text, QRandomGenerator &generator)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        Bench::fail(QStringLiteral("cannot write %1").arg(path));
    for (qint64 written = 0; written < size;) {
        const qint64 piece = qMin<qint64>(16ll << 20, size - written);
        const QByteArray bytes = text ? textBytes(generator, piece) : randomBytes(generator, piece);
        if (file.write(bytes) != bytes.size())
            Bench::fail(QStringLiteral("cannot write %1").arg(path));
        written += piece;
    }
}

void makeSource(const QString &root, const DataSet &set)
{
    QRandomGenerator generator(2026);
    QDir(root).mkpath(QStringLiteral("random"));
    QDir(root).mkpath(QStringLiteral("text"));
    for (int i = 0; i < set.randomFiles; ++i)
        writeLargeFile(QStringLiteral("%1/random/r%2.bin").arg(root).arg(i), set.randomFileSize, false, generator);
    for (int i = 0; i < set.textFiles; ++i)
        writeLargeFile(QStringLiteral("%1/text/t%2.txt").arg(root).arg(i), set.textFileSize, true, generator);
    for (int i = 0; i < set.smallFiles; ++i) {
        const QString folder = QStringLiteral("%1/small/d%2").arg(root).arg(i % 20, 2, 10, QLatin1Char('0'));
        QDir().mkpath(folder);
        const qint64 size = 4096 + generator.bounded(60 * 1024 + 1);
        const bool text = i % 2 == 0;
        writeFile(QStringLiteral("%1/f%2.%3").arg(folder).arg(i).arg(text ? QStringLiteral("txt") : QStringLiteral("dat")),
                  text ? textBytes(generator, size) : randomBytes(generator, size));
    }
}

// Many small files, for listing: names and a few hundred bytes each.
void makeListSource(const QString &root, int entries)
{
    QRandomGenerator generator(entries);
    for (int i = 0; i < entries; ++i) {
        const QString folder = QStringLiteral("%1/f%2").arg(root).arg(i / 500, 3, 10, QLatin1Char('0'));
        if (i % 500 == 0)
            QDir().mkpath(folder);
        writeFile(QStringLiteral("%1/item%2.txt").arg(folder).arg(i), textBytes(generator, 64 + generator.bounded(448)));
    }
}

// Every file below `copy` equals its namesake below `source`, and none is missing.
void checkSameTree(const QString &source, const QString &copy)
{
    int compared = 0;
    QDirIterator it(source, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString relative = QDir(source).relativeFilePath(path);
        const QString other = QDir(copy).filePath(relative);
        if (QFileInfo(other).size() != QFileInfo(path).size() || Bench::md5OfFile(other) != Bench::md5OfFile(path))
            Bench::fail(QStringLiteral("extracted %1 differs from its source").arg(relative));
        ++compared;
    }
    if (compared == 0)
        Bench::fail(QStringLiteral("nothing to compare below %1").arg(source));
}

// A small stand-in program file: the payload is measured, not the copy of a large program.
void makeStub(const QString &path)
{
    QRandomGenerator generator(1);
    writeFile(path, randomBytes(generator, 64 * 1024));
}

// The list output has one line per entry; listing must have named every one.
void checkListed(const QString &logFolder, int entries)
{
    const QStringList logs = QDir(logFolder).entryList({QStringLiteral("ZeltoCorrimand_*.log")}, QDir::Files, QDir::Time);
    if (logs.isEmpty())
        Bench::fail(QStringLiteral("no session log in %1").arg(logFolder));
    QFile log(QDir(logFolder).filePath(logs.first()));
    log.open(QIODevice::ReadOnly);
    const QByteArray text = log.readAll();
    const QByteArray last = QStringLiteral("] %1 - ").arg(entries - 1).toUtf8();
    if (!text.contains(last))
        Bench::fail(QStringLiteral("the listing does not name entry %1").arg(entries - 1));
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    Bench::Options options;
    if (!Bench::parseOptions(application.arguments(), &options, true))
        return 2;
    const int runs = options.runs;
    const DataSet &set = options.quick ? Quick : Full;

    const QString corrimand = Bench::siblingProgram(QStringLiteral("Corrimand"));
    const QString writer = Bench::siblingProgram(QStringLiteral("corrimand-payload"));

    QTemporaryDir work(QDir::temp().filePath(QStringLiteral("bench-payload-XXXXXX")));
    if (!work.isValid())
        Bench::fail(QStringLiteral("no temporary folder"));
    work.setAutoRemove(!options.keep);
    const QString root = work.path();
    const QString source = root + QStringLiteral("/source");
    const QString stub = root + QStringLiteral("/stub.exe");
    const QString payload = root + QStringLiteral("/setup.exe");
    const QString archive = root + QStringLiteral("/setup.tar");
    const QString extracted = root + QStringLiteral("/extracted");
    const QString copied = root + QStringLiteral("/copied");
    const QString temp = root + QStringLiteral("/temp");
    const QString machine = root + QStringLiteral("/machine");
    QDir().mkpath(temp);
    QDir().mkpath(machine);
    Bench::setProgramFolders(temp, machine);

    std::fprintf(stderr, "bench-payload: making the data in %s\n", qPrintable(root));
    makeSource(source, set);
    makeStub(stub);
    const auto clearTemp = [&temp] {
        Bench::removeTree(temp);
        QDir().mkpath(temp);
    };

    Bench::printHeader();
    // A task that failed leaves nothing worth measuring after it.
    const auto report = [](const Bench::Result &result) {
        Bench::printResult(result);
        if (result.failed)
            std::exit(1);
    };

    // Writing: the payload against a tar archive of the same folder.
    report(Bench::compare(QStringLiteral("write"), {writer, stub, source, payload},
                          {QStringLiteral("tar"), QStringLiteral("-cf"), archive, QStringLiteral("-C"), source, QStringLiteral(".")},
                          runs, [&](bool project) {
                              Bench::removeTree(project ? payload : archive);
                              clearTemp();
                          }));

    // Extracting: everything, against a recursive copy.
    report(Bench::compare(QStringLiteral("extract"),
                          {corrimand, QStringLiteral("--extract"), QStringLiteral("--infile"), payload, QStringLiteral("--outdir"), extracted},
                          {QStringLiteral("cp"), QStringLiteral("-r"), source, copied}, runs, [&](bool project) {
                              Bench::removeTree(project ? extracted : copied);
                              clearTemp();
                              // Each run starts with nothing left to write back: the
                              // previous run's output would slow down whichever came next.
                              ::sync();
                          }));
    checkSameTree(source, extracted);
    Bench::removeTree(extracted);
    Bench::removeTree(copied);
    Bench::removeTree(archive);

    // Listing: tables of many small entries.
    for (const int entries : set.listEntries) {
        const QString listSource = root + QStringLiteral("/list%1").arg(entries);
        const QString listPayload = listSource + QStringLiteral(".exe");
        const QString listArchive = listSource + QStringLiteral(".tar");
        makeListSource(listSource, entries);
        if (!Bench::runProcess(writer, {stub, listSource, listPayload}, Bench::ChildOutput::Discard).ok
            || !Bench::runProcess(QStringLiteral("tar"), {QStringLiteral("-cf"), listArchive, QStringLiteral("-C"), listSource, QStringLiteral(".")},
                                  Bench::ChildOutput::Discard).ok)
            Bench::fail(QStringLiteral("cannot make the listing data of %1 entries").arg(entries));
        report(Bench::compare(QStringLiteral("list-%1").arg(entries),
                              {corrimand, QStringLiteral("--list"), QStringLiteral("--infile"), listPayload},
                              {QStringLiteral("tar"), QStringLiteral("-tf"), listArchive}, runs, [&](bool project) {
                                  // The last project run's log stays for the check below.
                                  if (project)
                                      clearTemp();
                              }));
        checkListed(temp, entries);
        Bench::removeTree(listSource);
    }
    return 0;
}
