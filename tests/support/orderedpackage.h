// A package of many small files over many folders whose cabinet lists them in a chosen
// order: folder by folder, or going round the folders file by file (file i in folder i mod
// the folders), as a package of one component per file may. wixl takes minutes beyond some
// ten thousand files, longer still with a component per file, so it builds only the folders,
// with one file each; the File table, the Registry table and the cabinet (written by
// cabwriter in the chosen order) then replace its own.
#pragma once

#include <QList>
#include <QString>

#include <functional>

namespace OrderedPackage {

enum class Order {
    Grouped,    // the files of one folder after another
    RoundRobin, // file i in folder i mod the folders, in the order of i
};

struct Layout
{
    int files = 0;
    int folders = 1; // "folder 0" ... below the product's folder
    Order order = Order::Grouped;
    int values = 0; // registry values "value <n>" under HKLM\Software\Bench Maker\Values
};

// The package's source text for wixl from the Directory elements below its install folder
// and the Ids of its components.
using ProductXml = std::function<QString(const QString &directories, const QStringList &components)>;

// The plain product: these codes, name and maker, version 1.0.0, every component in one
// feature, its cabinet embedded as `cabinetStream`.
struct Product
{
    QString productCode;
    QString upgradeCode;
    QString name;
    QString manufacturer;
    QString cabinetStream;
};
ProductXml plainProduct(const Product &product);

// Builds FOLDER/package.msi from the files f0.dat, f1.dat, ... of `sources` (one per file of
// the layout), with the tools wixl, msibuild and `cabwriter` (its path); `cabinetStream` is
// the embedded cabinet the product's Media element names (its Cabinet without the "#").
// False, with the reason in `error`, when a tool fails.
bool build(const QString &folder, const QString &sources, const Layout &layout, const ProductXml &productXml,
           const QString &cabinetStream, const QString &cabwriter, QString *error);

} // namespace OrderedPackage
