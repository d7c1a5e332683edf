/*
 * Converts product records to JSON and back, and merges the lists of what a product laid on the
 * machine. writeJson streams members through MsiJsonWriter in sorted name order, while fromJson
 * reads them from a QJsonObject, so the two must agree on member names. merge appends only entries
 * not already present, comparing paths by WindowsNameKey and registry items by their root, view,
 * key name and value name, through hash sets so that large records stay quick.
 */
#include "platform/msiengine/msiproductrecord.h"
#include "platform/msiengine/msijsonwriter.h"
#include "platform/registry/registrykey.h"
#include "platform/windowsname.h"

#include <QJsonArray>
#include <QSet>

#include <algorithm>

namespace Platform {

namespace {

QStringList textList(const QJsonValue &value)
{
    // A value that is not an array gives an empty list; entries that are not strings become empty
    // strings.
    QStringList texts;
    for (const QJsonValue &entry : value.toArray())
        texts.append(entry.toString());
    return texts;
}

QList<MsiRegistryItem> itemList(const QJsonValue &value)
{
    QList<MsiRegistryItem> items;
    // Entries that are not objects become items with empty fields and the 32-bit view.
    for (const QJsonValue &entry : value.toArray())
        items.append(MsiRegistryItem::fromJson(entry.toObject()));
    return items;
}

void writeTexts(MsiJsonWriter &writer, const char *name, const QStringList &texts)
{
    writer.name(name);
    writer.beginArray();
    for (const QString &text : texts)
        writer.value(text);
    writer.endArray();
}

void writeItems(MsiJsonWriter &writer, const char *name, const QList<MsiRegistryItem> &items)
{
    writer.name(name);
    writer.beginArray();
    for (const MsiRegistryItem &item : items) {
        writer.beginObject();
        item.writeMembers(writer);
        writer.endObject();
    }
    writer.endArray();
}

// Paths: the same path is the same file for any name Windows takes for the same.
void appendMissing(QStringList &into, const QStringList &from)
{
    QSet<WindowsNameKey> known;
    // The set is seeded from `into`, so duplicates already in `into` stay, while entries of `from`
    // matching either list are skipped. With into [A] and from [a, B, B], where a names the same
    // file as A, the result is [A, B].
    known.reserve(into.size());
    for (const QString &path : qAsConst(into))
        known.insert(WindowsNameKey{path});
    for (const QString &path : from) {
        if (!known.contains(WindowsNameKey{path})) {
            known.insert(WindowsNameKey{path});
            into.append(path);
        }
    }
}

// A registry item as the hives tell items apart, for a set: a product's record may hold
// tens of thousands of values.
struct ItemKey
{
    MsiRegistryItem item;
};

bool operator==(const ItemKey &left, const ItemKey &right)
{
    return left.item.sameAs(right.item);
}

// Root and view are combined exactly, key and name through WindowsName::hash; the name's hash is
// multiplied by 31 so that swapping key and name changes the result.
uint qHash(const ItemKey &key, uint seed = 0)
{
    return qHash(key.item.root, seed) ^ uint(key.item.view64) ^ WindowsName::hash(key.item.key, seed)
           ^ (WindowsName::hash(key.item.name, seed) * 31u);
}

void appendMissing(QList<MsiRegistryItem> &into, const QList<MsiRegistryItem> &from)
{
    QSet<ItemKey> known;
    known.reserve(into.size());
    for (const MsiRegistryItem &item : qAsConst(into))
        known.insert(ItemKey{item});
    for (const MsiRegistryItem &item : from) {
        if (!known.contains(ItemKey{item})) {
            known.insert(ItemKey{item});
            into.append(item);
        }
    }
}

} // namespace

bool MsiRegistryItem::sameAs(const MsiRegistryItem &other) const
{
    // Key and value names compare as the hives compare them.
    return root == other.root && view64 == other.view64 && RegistryKey::sameName(key, other.key)
           && RegistryKey::sameName(name, other.name);
}

QJsonObject MsiRegistryItem::toJson() const
{
    // The view is stored as 64 or 32; fromJson turns any number other than 64 into the 32-bit
    // view.
    return QJsonObject{{QStringLiteral("root"), root},
                       {QStringLiteral("view"), view64 ? 64 : 32},
                       {QStringLiteral("key"), key},
                       {QStringLiteral("name"), name}};
}

void MsiRegistryItem::writeMembers(MsiJsonWriter &writer) const
{
    // In the order QJsonObject keeps its members: by name.
    writer.name("key");
    writer.value(key);
    writer.name("name");
    writer.value(name);
    writer.name("root");
    writer.value(root);
    writer.name("view");
    writer.value(view64 ? 64 : 32);
}

MsiRegistryItem MsiRegistryItem::fromJson(const QJsonObject &object)
{
    // Missing members read as empty strings and the 32-bit view.
    return MsiRegistryItem{object.value(QStringLiteral("root")).toString(),
                           object.value(QStringLiteral("view")).toInt() == 64,
                           object.value(QStringLiteral("key")).toString(),
                           object.value(QStringLiteral("name")).toString()};
}

bool MsiLaidItems::isEmpty() const
{
    return files.isEmpty() && shortcuts.isEmpty() && folders.isEmpty() && values.isEmpty() && keys.isEmpty();
}

void MsiLaidItems::merge(const MsiLaidItems &other)
{
    // The existing order is kept and new entries are appended at the end.
    appendMissing(files, other.files);
    appendMissing(shortcuts, other.shortcuts);
    appendMissing(folders, other.folders);
    appendMissing(values, other.values);
    appendMissing(keys, other.keys);
}

bool MsiProductRecord::writeJson(QIODevice *device) const
{
    MsiJsonWriter writer(device);
    // The members in the order QJsonObject keeps them: by name.
    writer.beginObject();
    writer.name("installDate");
    writer.value(installDate);
    writer.name("installLocation");
    writer.value(installLocation);
    writer.name("installSource");
    writer.value(installSource);
    // The members of laid are written in sorted order too: files, folders, keys, shortcuts,
    // values.
    writer.name("laid");
    writer.beginObject();
    writeTexts(writer, "files", laid.files);
    writeTexts(writer, "folders", laid.folders);
    writeItems(writer, "keys", laid.keys);
    writeTexts(writer, "shortcuts", laid.shortcuts);
    writeItems(writer, "values", laid.values);
    writer.endObject();
    writer.name("language");
    writer.value(language);
    writer.name("name");
    writer.value(name);
    writer.name("packageName");
    writer.value(packageName);
    writer.name("patches");
    writer.beginArray();
    for (const MsiPatchRecord &patch : patches) {
        writer.beginObject();
        // Patch members follow the same sorted order: appliedOn, package, patchCode.
        writer.name("appliedOn");
        writer.value(patch.appliedOn);
        writer.name("package");
        writer.value(patch.package);
        writer.name("patchCode");
        writer.value(patch.patchCode);
        writer.endObject();
    }
    writer.endArray();
    writer.name("productCode");
    writer.value(productCode);
    writer.name("publisher");
    writer.value(publisher);
    writer.name("state");
    writer.value(state);
    writer.name("upgradeCode");
    writer.value(upgradeCode);
    writer.name("version");
    writer.value(version);
    writer.endObject();
    return writer.finish();
}

std::optional<MsiProductRecord> MsiProductRecord::fromJson(const QJsonObject &object)
{
    MsiProductRecord record;
    record.productCode = object.value(QStringLiteral("productCode")).toString();
    // A record without a productCode is refused; every other missing member reads as empty or 0.
    if (record.productCode.isEmpty())
        return std::nullopt;
    record.upgradeCode = object.value(QStringLiteral("upgradeCode")).toString();
    record.version = object.value(QStringLiteral("version")).toString();
    record.name = object.value(QStringLiteral("name")).toString();
    record.publisher = object.value(QStringLiteral("publisher")).toString();
    record.language = object.value(QStringLiteral("language")).toInt();
    record.installLocation = object.value(QStringLiteral("installLocation")).toString();
    record.installSource = object.value(QStringLiteral("installSource")).toString();
    record.packageName = object.value(QStringLiteral("packageName")).toString();
    record.installDate = object.value(QStringLiteral("installDate")).toString();
    // A missing state reads as 5.
    record.state = object.value(QStringLiteral("state")).toInt(5);
    const QJsonArray patchList = object.value(QStringLiteral("patches")).toArray();
    for (const QJsonValue &value : patchList) {
        const QJsonObject patch = value.toObject();
        // Patches keep their stored order; missing members read as empty.
        record.patches.append({patch.value(QStringLiteral("patchCode")).toString(),
                               patch.value(QStringLiteral("package")).toString(),
                               patch.value(QStringLiteral("appliedOn")).toString()});
    }
    // A missing laid member gives an empty object, so all five lists come out empty.
    const QJsonObject laid = object.value(QStringLiteral("laid")).toObject();
    record.laid.files = textList(laid.value(QStringLiteral("files")));
    record.laid.shortcuts = textList(laid.value(QStringLiteral("shortcuts")));
    record.laid.folders = textList(laid.value(QStringLiteral("folders")));
    record.laid.values = itemList(laid.value(QStringLiteral("values")));
    record.laid.keys = itemList(laid.value(QStringLiteral("keys")));
    return record;
}

} // namespace Platform
