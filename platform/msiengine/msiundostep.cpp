/*
 * Turns an undo step to and from one JSON object. describe() gives its text for a message, and
 * toJson() builds it as a QJsonObject. toLine() writes the object directly as one compact line
 * ending in a newline. fromJson() reads a step back and rejects an unknown kind or missing fields.
 * Both directions store the kind through kindName(), so a name changed there stops older journal
 * lines from being read.
 */
#include "platform/msiengine/msiundostep.h"

#include "platform/machinefolder.h"
#include "platform/msiengine/msijsonwriter.h"
#include "platform/windowspath.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace Platform {

namespace {

// The names written for each kind and matched by fromJson(); a value outside the enum gives a name
// that no kind matches.
const char *kindName(MsiUndoStep::Kind kind)
{
    switch (kind) {
    case MsiUndoStep::Kind::RemoveEntry: return "removeEntry";
    case MsiUndoStep::Kind::PutBack: return "putBack";
    case MsiUndoStep::Kind::RemoveFolder: return "removeFolder";
    case MsiUndoStep::Kind::MakeFolder: return "makeFolder";
    case MsiUndoStep::Kind::RestoreKey: return "restoreKey";
    }
    return "";
}

} // namespace

QString MsiUndoStep::describe() const
{
    // Places on the drive by their Windows path, the machine's own by their place in it.
    const QString shown = path.startsWith(QLatin1String("drive/"))
                              ? WindowsPath::fromLocal(MachineFolder::filePath(path))
                              : path;
    switch (kind) {
    case Kind::RemoveEntry: return QStringLiteral("remove \"%1\"").arg(shown);
    case Kind::PutBack: return QStringLiteral("put back \"%1\"").arg(shown);
    case Kind::RemoveFolder: return QStringLiteral("remove the folder \"%1\"").arg(shown);
    case Kind::MakeFolder: return QStringLiteral("make the folder \"%1\" again").arg(shown);
    // A key step names its root and key instead of a path.
    case Kind::RestoreKey: return QStringLiteral("restore the registry key %1\\%2").arg(key.key.root, key.key.key);
    }
    return QString();
}

QJsonObject MsiUndoStep::toJson() const
{
    QJsonObject object{{QStringLiteral("kind"), QLatin1String(kindName(kind))}};
    // A key step keeps no path: only the key, whether it existed, and every value, with its data
    // as Base64 text.
    if (kind == Kind::RestoreKey) {
        object.insert(QStringLiteral("key"), key.key.toJson());
        object.insert(QStringLiteral("existed"), key.existed);
        QJsonArray values;
        for (const MsiRegistryValueState &value : key.values) {
            values.append(QJsonObject{{QStringLiteral("name"), value.name},
                                      {QStringLiteral("type"), double(value.type)},
                                      {QStringLiteral("data"), QString::fromLatin1(value.data.toBase64())}});
        }
        object.insert(QStringLiteral("values"), values);
        return object;
    }
    object.insert(QStringLiteral("path"), path);
    if (kind == Kind::PutBack)
        object.insert(QStringLiteral("saved"), saved);
    // As text: a JSON number loses the low bits of a large inode.
    if (kind == Kind::RemoveEntry && made) {
        object.insert(QStringLiteral("device"), QString::number(made->device));
        object.insert(QStringLiteral("inode"), QString::number(made->inode));
    }
    return object;
}

QByteArray MsiUndoStep::toLine() const
{
    // The same fields as toJson(), in the same words and order, without building the
    // document: a key's state may hold tens of thousands of values.
    QByteArray line;
    line.reserve(64 + path.size() * 2);
    MsiJsonWriter writer(&line, MsiJsonWriter::Format::Compact);
    writer.beginObject();
    // Names are written in sorted order within each object: existed, key, kind and values at the
    // top, then data, name and type in each value.
    if (kind == Kind::RestoreKey) {
        writer.name("existed");
        writer.value(key.existed);
        writer.name("key");
        writer.beginObject();
        writer.name("key");
        writer.value(key.key.key);
        writer.name("name");
        writer.value(key.key.name);
        writer.name("root");
        writer.value(key.key.root);
        writer.name("view");
        // The view is written as the number 64 or 32.
        writer.value(qint64(key.key.view64 ? 64 : 32));
        writer.endObject();
        writer.name("kind");
        writer.value(QString::fromLatin1(kindName(kind)));
        writer.name("values");
        writer.beginArray();
        for (const MsiRegistryValueState &value : key.values) {
            writer.beginObject();
            writer.name("data");
            writer.value(QString::fromLatin1(value.data.toBase64()));
            writer.name("name");
            writer.value(value.name);
            writer.name("type");
            writer.value(qint64(value.type));
            writer.endObject();
        }
        writer.endArray();
        writer.endObject();
        line.append('\n');
        return line;
    }
    writer.name("kind");
    writer.value(QLatin1String(kindName(kind)));
    writer.name("path");
    writer.value(path);
    if (kind == Kind::PutBack) {
        writer.name("saved");
        writer.value(saved);
    }
    if (kind == Kind::RemoveEntry && made) {
        writer.name("device");
        writer.value(QString::number(made->device));
        writer.name("inode");
        writer.value(QString::number(made->inode));
    }
    writer.endObject();
    // The newline ends the step's line in the journal, where read() splits on it.
    line.append('\n');
    return line;
}

std::optional<MsiUndoStep> MsiUndoStep::fromJson(const QJsonObject &object)
{
    MsiUndoStep step;
    const QString kind = object.value(QStringLiteral("kind")).toString();
    bool known = false;
    // Each known kind is tried by its written name. When none matches, the step is rejected, and
    // read() passes over it instead of guessing.
    for (Kind candidate : {Kind::RemoveEntry, Kind::PutBack, Kind::RemoveFolder, Kind::MakeFolder, Kind::RestoreKey}) {
        if (kind == QLatin1String(kindName(candidate))) {
            step.kind = candidate;
            known = true;
        }
    }
    if (!known)
        return std::nullopt;
    if (step.kind == Kind::RestoreKey) {
        step.key.key = MsiRegistryItem::fromJson(object.value(QStringLiteral("key")).toObject());
        step.key.existed = object.value(QStringLiteral("existed")).toBool();
        const QJsonArray values = object.value(QStringLiteral("values")).toArray();
        for (const QJsonValue &value : values) {
            const QJsonObject entry = value.toObject();
            step.key.values.append(MsiRegistryValueState{
                entry.value(QStringLiteral("name")).toString(), DWORD(entry.value(QStringLiteral("type")).toDouble()),
                QByteArray::fromBase64(entry.value(QStringLiteral("data")).toString().toLatin1())});
        }
        // A key step whose key has no root is rejected.
        return step.key.key.root.isEmpty() ? std::nullopt : std::optional<MsiUndoStep>(step);
    }
    step.path = object.value(QStringLiteral("path")).toString();
    step.saved = object.value(QStringLiteral("saved")).toString();
    // Every other step needs a path, and a put-back step also needs the name it was saved under.
    if (step.path.isEmpty() || (step.kind == Kind::PutBack && step.saved.isEmpty()))
        return std::nullopt;
    // The identity is optional, but once "inode" is present both numbers must parse: a missing
    // "device" or a value like "12x" rejects the whole step instead of keeping a partial identity.
    if (step.kind == Kind::RemoveEntry && object.contains(QStringLiteral("inode"))) {
        bool deviceRead = false;
        bool inodeRead = false;
        const SecureFolder::Identity made{object.value(QStringLiteral("device")).toString().toULongLong(&deviceRead),
                                          object.value(QStringLiteral("inode")).toString().toULongLong(&inodeRead)};
        if (!deviceRead || !inodeRead)
            return std::nullopt;
        step.made = made;
    }
    return step;
}

} // namespace Platform
