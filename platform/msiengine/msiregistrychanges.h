// Registry values and keys an engine call writes or removes, each key's state noted before
// its first change so that a failed or cancelled call puts it back as it was: its values,
// in their order, or no key at all when the call made it.
#pragma once

#include "platform/msiengine/msiinstallplan.h"

#include <QList>

namespace Platform {

class MsiRegistryChanges
{
public:
    // Writes the value (or makes the key of a key-only row); appends the keys it made,
    // outermost first, to `madeKeys`.
    bool write(const MsiPlannedValue &value, QList<MsiRegistryItem> *madeKeys, QString *error);
    // Removes the value; a missing value or key is no error.
    bool removeValue(const MsiRegistryItem &item, QString *error);
    // Removes the key when it holds neither values nor subkeys.
    void removeKeyIfEmpty(const MsiRegistryItem &key);

    // Takes every change back, last first.
    void rollback();

private:
    struct Value
    {
        QString name;
        DWORD type = 0;
        QByteArray data;
    };
    struct KeyState
    {
        MsiRegistryItem key; // name empty
        bool existed = false;
        QList<Value> values;
    };

    void noteKey(const MsiRegistryItem &key);
    static bool readKey(const MsiRegistryItem &key, QList<Value> *values);
    static void restore(const KeyState &state);

    QList<KeyState> m_keys; // in the order first changed
};

} // namespace Platform
