// One change an engine call is about to make, written down before it is made so that the
// change can be taken back by this call or, after a kill, by the next engine call. Paths
// are relative to the machine folder ("drive/...", "installer/products/...").
#pragma once

#include "platform/msiengine/msiproductrecord.h"
#include "platform/securefolder.h"
#include "platform/windefs.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace Platform {

struct MsiRegistryValueState
{
    QString name;
    DWORD type = 0;
    QByteArray data;
};

// A registry key as it was before the call first changed it.
struct MsiKeyState
{
    MsiRegistryItem key; // name empty
    bool existed = false;
    QList<MsiRegistryValueState> values; // in their order
};

struct MsiUndoStep
{
    enum class Kind {
        RemoveEntry,  // an entry was made where nothing stood: removed again
        PutBack,      // the entry was set aside in the journal's folder: moved back
        RemoveFolder, // a folder was made: removed again when empty
        MakeFolder,   // a folder was removed: made again
        RestoreKey    // a registry key was changed: its values put back, or the key removed
    };

    Kind kind = Kind::RemoveEntry;
    QString path;  // the entry's path below the machine folder
    QString saved; // PutBack: its name in the journal's folder
    // RemoveEntry: the entry the call made, when known; whatever else stands at the path
    // then (someone's file that appeared there meanwhile) is not the call's to remove.
    std::optional<SecureFolder::Identity> made;
    MsiKeyState key;

    // What the step puts back, in words, for the log.
    QString describe() const;

    QJsonObject toJson() const;
    // Its line in the journal file: toJson() as compact JSON, with a newline. A step on the
    // drive is written directly (one per file laid: the document classes cost more than
    // the rest of noting it).
    QByteArray toLine() const;
    static std::optional<MsiUndoStep> fromJson(const QJsonObject &object);
};

} // namespace Platform
