/*
 * Builds a test package in stages. wixl compiles a generated source with one file per folder. A
 * File table listing every file in the chosen cabinet order, an optional Registry table and a
 * cabinet written by the cabwriter tool then replace wixl's versions through msibuild. Each tool
 * runs in the output folder, and the first failure stops the build with the tool's output in
 * error.
 */
#include "tests/support/orderedpackage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

namespace OrderedPackage {

namespace {

bool writeFile(const QString &path, const QByteArray &contents, QString *error)
{
    // A failed open or a short write both count as failure, and error then names the path.
    QFile file(path);
    if (file.open(QIODevice::WriteOnly) && file.write(contents) == contents.size())
        return true;
    *error = QStringLiteral("cannot write %1").arg(path);
    return false;
}

bool run(const QString &program, const QStringList &arguments, const QString &folder, QString *error)
{
    QProcess process;
    process.setWorkingDirectory(folder);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    // Waits with no time limit. Success needs a normal exit with code 0; otherwise error holds the
    // command line and its merged output.
    if (process.waitForFinished(-1) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0)
        return true;
    *error = QStringLiteral("%1 %2: %3").arg(program, arguments.join(QLatin1Char(' ')), QString::fromLocal8Bit(process.readAll()));
    return false;
}

} // namespace

ProductXml plainProduct(const Product &product)
{
    // The product is captured by value so the builder does not depend on the caller's Product.
    // Every component becomes a ComponentRef in the one Main feature.
    return [product](const QString &directories, const QStringList &components) {
        QString references;
        for (const QString &component : components)
            references += QStringLiteral("<ComponentRef Id=\"%1\"/>").arg(component);
        // %3 names both the product and its install folder; %6 and %7 are the generated
        // directories and component references.
        return QStringLiteral(
                   "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                   "<Wix xmlns=\"http://schemas.microsoft.com/wix/2006/wi\">\n"
                   "<Product Id=\"%1\" UpgradeCode=\"%2\" Version=\"1.0.0\"\n"
                   " Name=\"%3\" Manufacturer=\"%4\" Language=\"1033\">\n"
                   "<Package InstallerVersion=\"200\" Compressed=\"yes\"/>\n"
                   "<Media Id=\"1\" Cabinet=\"%5\" EmbedCab=\"yes\"/>\n"
                   "<Directory Id=\"TARGETDIR\" Name=\"SourceDir\"><Directory Id=\"ProgramFilesFolder\">\n"
                   "<Directory Id=\"INSTALLDIR\" Name=\"%3\">\n%6</Directory></Directory></Directory>\n"
                   "<Feature Id=\"Main\" Level=\"1\">%7</Feature>\n"
                   "</Product></Wix>\n")
            .arg(product.productCode, product.upgradeCode, product.name, product.manufacturer, product.cabinetStream,
                 directories, references);
    };
}

bool build(const QString &folder, const QString &sources, const Layout &layout, const ProductXml &productXml,
           const QString &cabinetStream, const QString &cabwriter, QString *error)
{
    QDir().mkpath(folder);
    // wixl takes sources relative to its working folder only.
    const QString relativeSources = QDir(folder).relativeFilePath(sources);
    QString directories;
    QStringList components;
    // Folder f gets component Cf holding one file f<f>.dat; with 3 folders wixl sees only f0, f1
    // and f2. Every other file exists only in the replacement File table.
    for (int f = 0; f < layout.folders; ++f) {
        components.append(QStringLiteral("C%1").arg(f));
        directories += QStringLiteral("<Directory Id=\"D%1\" Name=\"folder %1\"><Component Id=\"C%1\" Guid=\"*\">"
                                      "<File Id=\"F%1\" Name=\"f%1.dat\" Source=\"%2/f%1.dat\"/></Component></Directory>\n")
                           .arg(f)
                           .arg(relativeSources);
    }
    if (!writeFile(folder + QStringLiteral("/package.wxs"), productXml(directories, components).toUtf8(), error)
        || !run(QStringLiteral("wixl"), {QStringLiteral("-o"), QStringLiteral("package.msi"), QStringLiteral("package.wxs")},
                folder, error)) {
        return false;
    }

    QList<int> sequence;
    // RoundRobin keeps file order, and since file i sits in folder i mod folders, the cabinet
    // cycles through the folders. Grouped takes each folder's files in turn: with 5 files and 2
    // folders the sequence is 0, 2, 4, 1, 3.
    if (layout.order == Order::RoundRobin) {
        for (int i = 0; i < layout.files; ++i)
            sequence.append(i);
    } else {
        for (int f = 0; f < layout.folders; ++f) {
            for (int i = f; i < layout.files; i += layout.folders)
                sequence.append(i);
        }
    }
    // An idt file starts with the column names, then the column types, then the table name and its
    // key, each on a CRLF line.
    QByteArray table("File\tComponent_\tFileName\tFileSize\tVersion\tLanguage\tAttributes\tSequence\r\n"
                     "s72\ts72\tl255\ti4\tS72\tS20\tI2\ti4\r\nFile\tFile\r\n");
    QByteArray entries;
    // n is the cabinet position, so Sequence is n + 1. In the grouped example, file 3 sits at
    // position 4 and gets component C1 and Sequence 5.
    for (int n = 0; n < sequence.size(); ++n) {
        const int i = sequence.at(n);
        const QString source = QStringLiteral("%1/f%2.dat").arg(sources).arg(i);
        const qint64 size = QFileInfo(source).size();
        table += QStringLiteral("F%1\tC%2\tf%1.dat\t%3\t\t\t512\t%4\r\n").arg(i).arg(i % layout.folders).arg(size).arg(n + 1).toUtf8();
        // entries lists Fi=source in the same order as the table and is passed to cabwriter as an
        // @ list.
        entries += QStringLiteral("F%1=%2\n").arg(i).arg(source).toUtf8();
    }
    const QString cabinet = folder + QStringLiteral("/files.cab");
    if (!writeFile(folder + QStringLiteral("/File.idt"), table, error)
        || !writeFile(folder + QStringLiteral("/entries.txt"), entries, error)
        || !run(cabwriter, {cabinet, QLatin1Char('@') + folder + QStringLiteral("/entries.txt")}, folder, error)) {
        return false;
    }
    // The imported File.idt replaces wixl's File table. LastSequence is set to the file count so
    // the one Media row covers sequences 1 through files.
    QStringList changes{QStringLiteral("package.msi"), QStringLiteral("-i"), QStringLiteral("File.idt"),
                        QStringLiteral("-q"), QStringLiteral("UPDATE `Media` SET `LastSequence` = %1").arg(layout.files)};
    // Every registry value belongs to C0, so the values install with the first folder's component.
    if (layout.values > 0) {
        QByteArray registry("Registry\tRoot\tKey\tName\tValue\tComponent_\r\ns72\ti2\tl255\tL255\tL0\ts72\r\n"
                            "Registry\tRegistry\r\n");
        for (int v = 0; v < layout.values; ++v)
            registry += QStringLiteral("R%1\t2\tSoftware\\Bench Maker\\Values\tvalue %1\tdata of value %1\tC0\r\n").arg(v).toUtf8();
        if (!writeFile(folder + QStringLiteral("/Registry.idt"), registry, error))
            return false;
        changes << QStringLiteral("-i") << QStringLiteral("Registry.idt");
    }
    // The embedded cabinet is the stream the Media table names, after its "#".
    changes << QStringLiteral("-a") << cabinetStream << QStringLiteral("files.cab");
    const bool built = run(QStringLiteral("msibuild"), changes, folder, error);
    // The loose cabinet is removed after both success and failure. package.wxs, the idt files and
    // entries.txt stay in the folder.
    QFile::remove(cabinet);
    return built;
}

} // namespace OrderedPackage
