// The Windows Installer stand-in laying and removing packages, next to the tools a user would
// reach for to do the same by hand: "msiexec-sim /i PACKAGE /qn" against "msiextract -C
// FOLDER PACKAGE" for small files in one folder, over 100 and over 5,000 folders, 2,000
// files and one 1 GiB file; the system calls per file laid of both (strace -f -c); removing a
// product while another as large stays, against removing it alone and "rm -rf" of its
// folder; and 10,000 registry values against 1,000. Makes its packages with wixl in a
// temporary folder and prints one line per task (bench/README.md).
//
//   bench-engine [--quick] [--runs N] [--keep]
//
// Packages list their cabinet's files folder by folder, or going round the folders file by
// file (file i in folder i mod N, as a package of one component per file may): the order of a
// package's cabinet is the package's, and the engine must cost the same either way.
//
// --quick uses a few hundred files and 8 MiB and checks every result, for tools/test.
#include "bench/common/benchrun.h"
#include "tests/support/orderedpackage.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cstdio>

namespace {

struct DataSet
{
    int filesInOneFolder;
    int folders;
    int filesPerFolder;
    int fewFiles;           // in one folder
    int manyFolders;        // holding filesInOneFolder files between them
    qint64 largeFile;
    int removalFiles;       // each of the two products
    int fewValues;
    int manyValues;
    int orderFiles;  // the files of the packages that compare cabinet orders by processor time
    int mostValues;  // registry values of the package whose peak memory is measured
};

const DataSet Full = {20000, 100, 200, 2000, 5000, 1ll << 30, 5000, 1000, 10000, 64000, 50000};
const DataSet Quick = {300, 10, 30, 200, 50, 8ll << 20, 300, 100, 1000, 600, 2000};

// A product of the benchmark: its name (also its folder's) and its codes.
struct Product
{
    QString name;
    QString productCode;
    QString upgradeCode;
};

const Product App{QStringLiteral("Bench App"), QStringLiteral("{E0A1B2C3-0000-4000-8000-0000000BE001}"),
                  QStringLiteral("{E0A1B2C3-0000-4000-8000-00000000BE01}")};
const Product Other{QStringLiteral("Bench Other"), QStringLiteral("{E0A1B2C3-0000-4000-8000-0000000BE002}"),
                    QStringLiteral("{E0A1B2C3-0000-4000-8000-00000000BE02}")};

struct Package
{
    QString task;
    QString path;
    qint64 bytes = 0;
    int files = 0;
};

void writeFile(const QString &path, const QByteArray &contents)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(contents) != contents.size())
        Bench::fail(QStringLiteral("cannot write %1").arg(path));
}

// A small file of 1 to 8 KiB, random bytes.
QByteArray smallFile(QRandomGenerator &generator)
{
    const int size = 1024 + int(generator.bounded(7 * 1024));
    QByteArray bytes((size + 3) & ~3, Qt::Uninitialized);
    generator.fillRange(reinterpret_cast<quint32 *>(bytes.data()), bytes.size() / 4);
    bytes.truncate(size);
    return bytes;
}

QString productXml(const Product &product, const QString &directories, const QStringList &components)
{
    QString features;
    for (const QString &component : components)
        features += QStringLiteral("<ComponentRef Id=\"%1\"/>").arg(component);
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                          "<Wix xmlns=\"http://schemas.microsoft.com/wix/2006/wi\">\n"
                          "<Product Id=\"%1\" UpgradeCode=\"%2\" Version=\"1.0.0\"\n"
                          " Name=\"%3\" Manufacturer=\"Bench Maker\" Language=\"1033\">\n"
                          "<Package InstallerVersion=\"200\" Compressed=\"yes\"/>\n"
                          "<Media Id=\"1\" Cabinet=\"bench.cab\" EmbedCab=\"yes\"/>\n"
                          "<Directory Id=\"TARGETDIR\" Name=\"SourceDir\"><Directory Id=\"ProgramFilesFolder\">\n"
                          "<Directory Id=\"INSTALLDIR\" Name=\"%3\">\n%4</Directory></Directory></Directory>\n"
                          "<Feature Id=\"Main\" Level=\"1\">%5</Feature>\n"
                          "</Product></Wix>\n")
        .arg(product.productCode, product.upgradeCode, product.name, directories, features);
}

void runWixl(const QString &folder, const QString &wxs, const QString &msi)
{
    QProcess wixl;
    wixl.setWorkingDirectory(folder);
    wixl.setProcessChannelMode(QProcess::MergedChannels);
    wixl.start(QStringLiteral("wixl"), {QStringLiteral("-o"), msi, wxs});
    if (!wixl.waitForFinished(-1) || wixl.exitStatus() != QProcess::NormalExit || wixl.exitCode() != 0)
        Bench::fail(QStringLiteral("wixl cannot build %1: %2").arg(msi, QString::fromLocal8Bit(wixl.readAll())));
}

// A package of `folders` folders (0: the files lie in the product folder itself) with
// `perFolder` small files each, and `values` registry values.
Package smallFilesPackage(const QString &work, const QString &task, int folders, int perFolder,
                          const Product &product = App, int values = 0)
{
    const QString folder = work + QLatin1Char('/') + task;
    QDir().mkpath(folder + QStringLiteral("/files"));
    QRandomGenerator generator(17);
    Package package{task, folder + QStringLiteral("/package.msi"), 0, 0};
    QString directories;
    QStringList components;
    for (int f = 0; f < qMax(folders, 1); ++f) {
        const QString component = QStringLiteral("C%1").arg(f);
        components.append(component);
        QString files;
        for (int i = 0; i < perFolder; ++i) {
            const QString name = QStringLiteral("f%1-%2.dat").arg(f).arg(i);
            const QByteArray bytes = smallFile(generator);
            writeFile(folder + QStringLiteral("/files/") + name, bytes);
            package.bytes += bytes.size();
            ++package.files;
            files += QStringLiteral("<File Id=\"%1\" Name=\"%2\" Source=\"files/%2\"/>\n")
                         .arg(QStringLiteral("F%1_%2").arg(f).arg(i), name);
        }
        if (f == 0) {
            for (int v = 0; v < values; ++v) {
                files += QStringLiteral("<RegistryValue Root=\"HKLM\" Key=\"Software\\Bench Maker\\Values\" "
                                        "Name=\"value %1\" Value=\"data of value %1\" Type=\"string\"/>\n")
                             .arg(v);
            }
        }
        const QString body = QStringLiteral("<Component Id=\"%1\" Guid=\"*\">\n%2</Component>\n").arg(component, files);
        directories += folders == 0 ? body : QStringLiteral("<Directory Id=\"D%1\" Name=\"folder %1\">%2</Directory>\n").arg(f).arg(body);
    }
    writeFile(folder + QStringLiteral("/package.wxs"), productXml(product, directories, components).toUtf8());
    runWixl(folder, QStringLiteral("package.wxs"), QStringLiteral("package.msi"));
    return package;
}

Package largeFilePackage(const QString &work, qint64 size)
{
    const QString folder = work + QStringLiteral("/large");
    QDir().mkpath(folder);
    if (Bench::writeRandomFile(folder + QStringLiteral("/large.bin"), size).isEmpty())
        Bench::fail(QStringLiteral("cannot write the large file"));
    writeFile(folder + QStringLiteral("/package.wxs"),
              productXml(App,
                         QStringLiteral("<Component Id=\"Large\" Guid=\"*\"><File Id=\"large\" Name=\"large.bin\" "
                                        "Source=\"large.bin\" KeyPath=\"yes\"/></Component>\n"),
                         {QStringLiteral("Large")})
                  .toUtf8());
    runWixl(folder, QStringLiteral("package.wxs"), QStringLiteral("package.msi"));
    QFile::remove(folder + QStringLiteral("/large.bin"));
    return Package{QStringLiteral("large-file"), folder + QStringLiteral("/package.msi"), size, 1};
}

// The files below a folder and their bytes.
QPair<int, qint64> filesBelow(const QString &folder)
{
    int count = 0;
    qint64 bytes = 0;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        ++count;
        bytes += it.fileInfo().size();
    }
    return {count, bytes};
}

using OrderedPackage::Order;

// Small files of 1 to 8 KiB in a folder of the work folder, f0.dat, f1.dat, ..., made once for
// every package of as many files.
QString sourceFiles(const QString &work, int count)
{
    const QString folder = QStringLiteral("%1/sources-%2").arg(work).arg(count);
    if (QFileInfo::exists(folder))
        return folder;
    QDir().mkpath(folder);
    QRandomGenerator generator(17);
    for (int i = 0; i < count; ++i)
        writeFile(QStringLiteral("%1/f%2.dat").arg(folder).arg(i), smallFile(generator));
    return folder;
}

// `files` small files over `folders` folders (file i in folder i mod `folders`) whose cabinet
// lists them in `order`, and `values` registry values.
Package orderedPackage(const QString &work, const QString &task, int files, int folders, Order order, int values = 0)
{
    const QString sources = sourceFiles(work, files);
    const QString folder = work + QLatin1Char('/') + task;
    const auto xml = [](const QString &directories, const QStringList &components) {
        return productXml(App, directories, components);
    };
    QString error;
    if (!OrderedPackage::build(folder, sources, {files, folders, order, values}, xml, QStringLiteral("bench.cab"),
                               Bench::siblingProgram(QStringLiteral("cabwriter")), &error)) {
        Bench::fail(QStringLiteral("cannot build %1: %2").arg(task, error));
    }
    return Package{task, folder + QStringLiteral("/package.msi"), filesBelow(sources).second, files};
}

// Runs a program to its end, its output discarded; the sample's seconds are the processor
// time it used (user and system), which the other work on a shared machine moves least.
Bench::Sample processorRun(const QStringList &command)
{
    Bench::Sample sample = Bench::runProcess(command.first(), command.mid(1), Bench::ChildOutput::Discard);
    sample.seconds = sample.processorSeconds;
    return sample;
}

// The system calls a command makes, children included ("strace -f -c"); -1 when unknown.
qint64 systemCalls(const QStringList &command, const QString &work)
{
    const QString summary = work + QStringLiteral("/strace.txt");
    QFile::remove(summary);
    const Bench::Sample sample = Bench::runProcess(
        QStringLiteral("strace"), QStringList{QStringLiteral("-f"), QStringLiteral("-c"), QStringLiteral("-o"), summary} + command,
        Bench::ChildOutput::Discard);
    QFile file(summary);
    if (!sample.ok || !file.open(QIODevice::ReadOnly))
        return -1;
    // The last line: "100.00  seconds  usecs/call  calls  errors  total".
    const QList<QByteArray> lines = file.readAll().trimmed().split('\n');
    const QList<QByteArray> fields = lines.isEmpty() ? QList<QByteArray>() : lines.last().simplified().split(' ');
    return fields.size() >= 5 && fields.last() == "total" ? fields.at(3).toLongLong() : -1;
}

void printRatioLine(const QString &task, double project, double baseline, const char *unit)
{
    std::printf("%-22s %9.3f%s %9.3f%s %7.2f\n", qPrintable(task), project, unit, baseline, unit,
                project > 0 ? baseline / project : 0);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    Bench::Options options;
    if (!Bench::parseOptions(application.arguments(), &options, true))
        return 2;
    const DataSet &data = options.quick ? Quick : Full;
    const int runs = options.quick ? 1 : options.runs;
    const QString installer = Bench::siblingProgram(QStringLiteral("msiexec-sim"));

    QTemporaryDir work;
    if (!work.isValid())
        Bench::fail(QStringLiteral("no temporary folder"));
    work.setAutoRemove(!options.keep);
    const QString machine = work.filePath(QStringLiteral("machine"));
    const QString extracted = work.filePath(QStringLiteral("extracted"));
    Bench::setProgramFolders(work.filePath(QStringLiteral("temp")), machine);
    QDir().mkpath(work.filePath(QStringLiteral("temp")));
    const auto productFolder = [&machine](const Product &product) {
        return machine + QStringLiteral("/drive/Program Files (x86)/") + product.name;
    };
    const auto install = [&installer](const QString &package) {
        return QStringList{installer, QStringLiteral("/i"), package, QStringLiteral("/qn")};
    };

    const QList<Package> packages = {
        smallFilesPackage(work.path(), QStringLiteral("small-one-folder"), 0, data.filesInOneFolder),
        smallFilesPackage(work.path(), QStringLiteral("small-100-folders"), data.folders, data.filesPerFolder),
        smallFilesPackage(work.path(), QStringLiteral("small-5000-folders"), data.manyFolders,
                          data.filesInOneFolder / data.manyFolders),
        smallFilesPackage(work.path(), QStringLiteral("small-2000"), 0, data.fewFiles),
        largeFilePackage(work.path(), data.largeFile),
        // The same files as small-100-folders and small-5000-folders, listed going round the folders.
        orderedPackage(work.path(), QStringLiteral("round-%1-folders").arg(data.folders), data.filesInOneFolder, data.folders,
                       Order::RoundRobin),
        orderedPackage(work.path(), QStringLiteral("round-%1-folders").arg(data.manyFolders), data.filesInOneFolder, data.manyFolders,
                       Order::RoundRobin),
        // Many files in one folder: the peak memory of a large package.
        orderedPackage(work.path(), QStringLiteral("files-%1").arg(data.orderFiles), data.orderFiles, 1, Order::Grouped),
    };

    Bench::printHeader();
    int status = 0;
    QHash<QString, double> seconds;
    for (const Package &package : packages) {
        const auto prepare = [&](bool project) { Bench::removeTree(project ? machine : extracted); };
        Bench::Result result = Bench::compare(package.task, install(package.path),
                                              {QStringLiteral("msiextract"), QStringLiteral("-C"), extracted, package.path},
                                              runs, prepare);
        if (!result.failed) {
            // The last run of each side must have laid every file with every byte.
            const auto laid = filesBelow(productFolder(App));
            const auto taken = filesBelow(extracted);
            if (laid.first != package.files || laid.second != package.bytes || taken.first != package.files) {
                result.failed = true;
                result.failure = QStringLiteral("laid %1 files (%2 bytes), msiextract %3, the package holds %4 (%5 bytes)")
                                     .arg(laid.first)
                                     .arg(laid.second)
                                     .arg(taken.first)
                                     .arg(package.files)
                                     .arg(package.bytes);
            }
        }
        if (result.failed) {
            Bench::printResult(result);
            status = 1;
            continue;
        }
        seconds.insert(package.task, result.projectSeconds);
        Bench::printLine(package.task, package.bytes, result);
    }
    // As many files over 5,000 folders as over 100: the time per folder is small beside the
    // time per file (project: over 100 folders, baseline: over 5,000; "ratio" near 1).
    if (seconds.contains(QStringLiteral("small-5000-folders")) && seconds.contains(QStringLiteral("small-100-folders"))) {
        printRatioLine(QStringLiteral("folders-5000-vs-100"), seconds.value(QStringLiteral("small-100-folders")),
                       seconds.value(QStringLiteral("small-5000-folders")), "s");
    }

    // The same files in one folder and going round 100 and 5,000 folders, in processor time:
    // the order of the cabinet must not change what a file costs (ratio: one folder over round).
    const Package oneFolder = packages.constLast();
    for (const int folders : {data.folders, data.manyFolders}) {
        const Package round = orderedPackage(work.path(), QStringLiteral("round-%1-of-%2").arg(folders).arg(data.orderFiles),
                                             data.orderFiles, folders, Order::RoundRobin);
        const auto installed = [&](const Package &package) {
            return [&, package] {
                Bench::removeTree(machine);
                const Bench::Sample sample = processorRun(install(package.path));
                const auto laid = filesBelow(productFolder(App));
                if (sample.ok && (laid.first != package.files || laid.second != package.bytes))
                    Bench::fail(QStringLiteral("%1: laid %2 files of %3").arg(package.task).arg(laid.first).arg(package.files));
                return sample;
            };
        };
        Bench::Result result = Bench::alternate(runs, !options.quick, installed(round), installed(oneFolder));
        result.task = QStringLiteral("round-%1-vs-one-cpu").arg(folders);
        if (result.failed) {
            result.failure = QStringLiteral("an install exited with %1").arg(result.failedSample.exitStatus);
            status = 1;
        }
        Bench::printResult(result);
    }

    // System calls per file laid, ours and msiextract's: files in one folder, and going round
    // 100 and 5,000 folders.
    if (!QStandardPaths::findExecutable(QStringLiteral("strace")).isEmpty()) {
        for (const int index : {3, 5, 6}) {
            const Package &package = packages.at(index);
            Bench::removeTree(machine);
            Bench::removeTree(extracted);
            const qint64 ours = systemCalls(install(package.path), work.path());
            const qint64 theirs =
                systemCalls({QStringLiteral("msiextract"), QStringLiteral("-C"), extracted, package.path}, work.path());
            const QString task = index == 3 ? QStringLiteral("syscalls-per-file") : QStringLiteral("syscalls-") + package.task;
            if (ours < 0 || theirs < 0) {
                std::printf("%-22s FAILED: strace did not count the calls\n", qPrintable(task));
                status = 1;
            } else {
                printRatioLine(task, double(ours) / package.files, double(theirs) / package.files, " ");
            }
        }
    } else {
        std::printf("%-22s skipped: strace is not installed\n", "syscalls-per-file");
    }

    // Removing a product while another as large stays, against removing it alone; both in
    // processor time. Then the same removal against "rm -rf" of its folder, in wall time.
    const Package first = smallFilesPackage(work.path(), QStringLiteral("removal-app"), 0, data.removalFiles, App);
    const Package second = smallFilesPackage(work.path(), QStringLiteral("removal-other"), 0, data.removalFiles, Other);
    const QStringList removeOther{installer, QStringLiteral("/x"), Other.productCode, QStringLiteral("/qn")};
    const auto installed = [&](const QList<Package> &products) {
        Bench::removeTree(machine);
        for (const Package &product : products) {
            if (!Bench::runProcess(installer, install(product.path).mid(1), Bench::ChildOutput::Discard).ok)
                Bench::fail(QStringLiteral("cannot install %1").arg(product.path));
        }
    };
    const auto removed = [&] {
        if (QFileInfo::exists(productFolder(Other)))
            Bench::fail(QStringLiteral("the removed product's folder is still there"));
    };
    Bench::Result beside = Bench::alternate(
        runs, !options.quick,
        [&] {
            installed({first, second});
            const Bench::Sample sample = processorRun(removeOther);
            removed();
            if (filesBelow(productFolder(App)).first != first.files)
                Bench::fail(QStringLiteral("removing one product took files of the other"));
            return sample;
        },
        [&] {
            installed({second});
            const Bench::Sample sample = processorRun(removeOther);
            removed();
            return sample;
        });
    beside.task = QStringLiteral("remove-beside-other");
    if (beside.failed) {
        beside.failure = QStringLiteral("a removal exited with %1").arg(beside.failedSample.exitStatus);
        status = 1;
    }
    Bench::printResult(beside);
    Bench::Result alone = Bench::alternate(
        runs, !options.quick,
        [&] {
            installed({second});
            const Bench::Sample sample = Bench::runProcess(installer, removeOther.mid(1), Bench::ChildOutput::Discard);
            removed();
            return sample;
        },
        [&] {
            installed({second});
            return Bench::runProcess(QStringLiteral("rm"), {QStringLiteral("-rf"), productFolder(Other)},
                                     Bench::ChildOutput::Discard);
        });
    alone.task = QStringLiteral("remove-alone-vs-rm");
    if (alone.failed) {
        alone.failure = QStringLiteral("a removal exited with %1").arg(alone.failedSample.exitStatus);
        status = 1;
    }
    Bench::printResult(alone);

    // Registry values: 10,000 against 1,000, each laid with one file on a fresh machine.
    const Package fewValues = smallFilesPackage(work.path(), QStringLiteral("values-few"), 0, 1, App, data.fewValues);
    const Package manyValues = smallFilesPackage(work.path(), QStringLiteral("values-many"), 0, 1, App, data.manyValues);
    const auto timedInstall = [&](const Package &package) {
        Bench::removeTree(machine);
        return Bench::runProcess(installer, install(package.path).mid(1), Bench::ChildOutput::Discard);
    };
    Bench::Result values = Bench::alternate(
        runs, !options.quick, [&] { return timedInstall(manyValues); }, [&] { return timedInstall(fewValues); });
    values.task = QStringLiteral("values-%1-vs-%2").arg(data.manyValues).arg(data.fewValues);
    if (values.failed) {
        values.failure = QStringLiteral("an install exited with %1").arg(values.failedSample.exitStatus);
        status = 1;
    } else {
        QFile hive(machine + QStringLiteral("/registry/HKLM.reg"));
        const QByteArray text = hive.open(QIODevice::ReadOnly) ? hive.readAll() : QByteArray();
        if (!text.contains(QByteArray("value ") + QByteArray::number(data.fewValues - 1))) {
            values.failed = true;
            values.failure = QStringLiteral("the values are not in the hive");
            status = 1;
        }
    }
    Bench::printResult(values);

    // The system calls of one registry value more: the calls of the install of many values less
    // those of the few, over the values between them.
    if (!QStandardPaths::findExecutable(QStringLiteral("strace")).isEmpty()) {
        Bench::removeTree(machine);
        const qint64 many = systemCalls(install(manyValues.path), work.path());
        Bench::removeTree(machine);
        const qint64 few = systemCalls(install(fewValues.path), work.path());
        if (many < 0 || few < 0) {
            std::printf("%-22s FAILED: strace did not count the calls\n", "syscalls-per-value");
            status = 1;
        } else {
            std::printf("%-22s %9.3f\n", "syscalls-per-value", double(many - few) / (data.manyValues - data.fewValues));
            std::fflush(stdout);
        }
    }

    // The peak memory of an install of many registry values (project), against few (baseline).
    const Package mostValues = orderedPackage(work.path(), QStringLiteral("values-most"), 1, 1, Order::Grouped, data.mostValues);
    Bench::Result most = Bench::alternate(
        runs, !options.quick, [&] { return timedInstall(mostValues); }, [&] { return timedInstall(fewValues); });
    most.task = QStringLiteral("values-%1").arg(data.mostValues);
    if (most.failed) {
        most.failure = QStringLiteral("an install exited with %1").arg(most.failedSample.exitStatus);
        status = 1;
    } else {
        QFile hive(machine + QStringLiteral("/registry/HKLM.reg"));
        Bench::removeTree(machine);
        timedInstall(mostValues);
        const QByteArray text = hive.open(QIODevice::ReadOnly) ? hive.readAll() : QByteArray();
        if (!text.contains(QByteArray("\"value ") + QByteArray::number(data.mostValues - 1) + "\"")) {
            most.failed = true;
            most.failure = QStringLiteral("the values are not in the hive");
            status = 1;
        }
    }
    Bench::printResult(most);
    return status;
}
