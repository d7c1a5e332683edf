// The Windows Installer stand-in laying a package, next to the tool a user would reach for
// to take the same files out of it: "msiexec-sim /i PACKAGE /qn" against "msiextract -C
// FOLDER PACKAGE", for 20,000 small files in one folder, 20,000 small files over 100
// folders and one 1 GiB file. Makes its packages with wixl in a temporary folder and prints
// one line per task (bench/README.md).
//
//   bench-engine [--quick] [--runs N] [--keep]
//
// --quick uses a few hundred files and 8 MiB and checks every result, for tools/test.
#include "bench/common/benchrun.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <cstdio>

namespace {

struct DataSet
{
    int filesInOneFolder;
    int folders;
    int filesPerFolder;
    qint64 largeFile;
};

const DataSet Full = {20000, 100, 200, 1ll << 30};
const DataSet Quick = {300, 10, 30, 8ll << 20};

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

QString productXml(const QString &directories, const QStringList &components)
{
    QString features;
    for (const QString &component : components)
        features += QStringLiteral("<ComponentRef Id=\"%1\"/>").arg(component);
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                          "<Wix xmlns=\"http://schemas.microsoft.com/wix/2006/wi\">\n"
                          "<Product Id=\"*\" UpgradeCode=\"{E0A1B2C3-0000-4000-8000-00000000BE01}\" Version=\"1.0.0\"\n"
                          " Name=\"Bench App\" Manufacturer=\"Bench Maker\" Language=\"1033\">\n"
                          "<Package InstallerVersion=\"200\" Compressed=\"yes\"/>\n"
                          "<Media Id=\"1\" Cabinet=\"bench.cab\" EmbedCab=\"yes\"/>\n"
                          "<Directory Id=\"TARGETDIR\" Name=\"SourceDir\"><Directory Id=\"ProgramFilesFolder\">\n"
                          "<Directory Id=\"INSTALLDIR\" Name=\"Bench App\">\n%1</Directory></Directory></Directory>\n"
                          "<Feature Id=\"Main\" Level=\"1\">%2</Feature>\n"
                          "</Product></Wix>\n")
        .arg(directories, features);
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
// `perFolder` small files each.
Package smallFilesPackage(const QString &work, const QString &task, int folders, int perFolder)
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
        const QString body = QStringLiteral("<Component Id=\"%1\" Guid=\"*\">\n%2</Component>\n").arg(component, files);
        directories += folders == 0 ? body : QStringLiteral("<Directory Id=\"D%1\" Name=\"folder %1\">%2</Directory>\n").arg(f).arg(body);
    }
    writeFile(folder + QStringLiteral("/package.wxs"), productXml(directories, components).toUtf8());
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
              productXml(QStringLiteral("<Component Id=\"Large\" Guid=\"*\"><File Id=\"large\" Name=\"large.bin\" "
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

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    Bench::Options options;
    if (!Bench::parseOptions(application.arguments(), &options, true))
        return 2;
    const DataSet &data = options.quick ? Quick : Full;
    const QString installer = Bench::siblingProgram(QStringLiteral("msiexec-sim"));

    QTemporaryDir work;
    if (!work.isValid())
        Bench::fail(QStringLiteral("no temporary folder"));
    work.setAutoRemove(!options.keep);
    const QString machine = work.filePath(QStringLiteral("machine"));
    const QString extracted = work.filePath(QStringLiteral("extracted"));
    Bench::setProgramFolders(work.filePath(QStringLiteral("temp")), machine);
    QDir().mkpath(work.filePath(QStringLiteral("temp")));

    const QList<Package> packages = {
        smallFilesPackage(work.path(), QStringLiteral("small-one-folder"), 0, data.filesInOneFolder),
        smallFilesPackage(work.path(), QStringLiteral("small-100-folders"), data.folders, data.filesPerFolder),
        largeFilePackage(work.path(), data.largeFile),
    };

    Bench::printHeader();
    int status = 0;
    for (const Package &package : packages) {
        const auto prepare = [&](bool project) { Bench::removeTree(project ? machine : extracted); };
        Bench::Result result = Bench::compare(package.task,
                                              {installer, QStringLiteral("/i"), package.path, QStringLiteral("/qn")},
                                              {QStringLiteral("msiextract"), QStringLiteral("-C"), extracted, package.path},
                                              options.quick ? 1 : options.runs, prepare);
        if (!result.failed) {
            // The last run of each side must have laid every file with every byte.
            const auto laid = filesBelow(machine + QStringLiteral("/drive/Program Files (x86)/Bench App"));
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
        Bench::printLine(package.task, package.bytes, result);
    }
    return status;
}
