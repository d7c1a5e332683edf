// What the installer keeps about one installed product, and its JSON form in the machine
// folder's installer/ database.
#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class QIODevice;

namespace Platform {

class MsiJsonWriter;

struct MsiPatchRecord
{
    QString patchCode;
    QString package;   // the Windows path the patch was applied from
    QString appliedOn; // yyyyMMdd
};

// A registry value or key laid by a product: its hive ("HKLM" or "HKCU"), view, key and
// value name (empty for the key's default value).
struct MsiRegistryItem
{
    QString root;
    bool view64 = false;
    QString key;
    QString name;

    bool sameAs(const MsiRegistryItem &other) const;
    QJsonObject toJson() const;
    // Its members, as toJson() has them, into an open object.
    void writeMembers(MsiJsonWriter &writer) const;
    static MsiRegistryItem fromJson(const QJsonObject &object);
};

// What an installation laid on the machine, so that a removal takes exactly that away.
struct MsiLaidItems
{
    QStringList files;     // Windows paths
    QStringList shortcuts; // Windows paths of the shortcut records
    QStringList folders;   // Windows paths of the folders the installation made, outermost first
    QList<MsiRegistryItem> values;
    QList<MsiRegistryItem> keys; // keys the installation made (name empty), outermost first

    bool isEmpty() const;
    // Adds what `other` holds and this does not.
    void merge(const MsiLaidItems &other);
};

struct MsiProductRecord
{
    QString productCode;
    QString upgradeCode;
    QString version;         // the package's ProductVersion text
    QString name;            // ProductName
    QString publisher;       // Manufacturer
    int language = 0;        // ProductLanguage
    QString installLocation; // Windows path, may be empty
    QString installSource;   // the package's folder, Windows path ending in "\"
    QString packageName;     // the package's file name
    QString installDate;     // yyyyMMdd
    int state = 5;           // INSTALLSTATE_DEFAULT
    QList<MsiPatchRecord> patches;
    MsiLaidItems laid;

    // Writes its file: indented JSON, byte for byte as QJsonDocument writes the object
    // that fromJson() reads (members by name), item by item and a piece at a time, so that
    // the record of a large package is never held as a document or a whole text. False
    // when the device refused a write.
    bool writeJson(QIODevice *device) const;
    // Nothing for an object without a product code.
    static std::optional<MsiProductRecord> fromJson(const QJsonObject &object);
};

} // namespace Platform
