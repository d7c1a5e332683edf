// The changes one engine call makes to the machine's product database: products
// registered, updated and removed (their product file and their Uninstall entry) and the
// install folder created. They are applied together at the end of the call, each written
// to the call's undo journal first, so that a call that fails (or is killed) while it
// applies them is taken back whole.
#pragma once

#include "platform/msiengine/msifilechanges.h"
#include "platform/msiengine/msiproductrecord.h"
#include "platform/msiengine/msiregistrychanges.h"
#include "platform/windefs.h"

#include <QList>
#include <QString>

namespace Platform {

class MsiUndoJournal;

class MsiProductChanges
{
public:
    MsiProductChanges(MsiUndoJournal *journal, const MsiFileChanges::Warn &warn);

    void createFolder(const QString &windowsPath);
    void save(const MsiProductRecord &record);
    void remove(const MsiProductRecord &record);

    // ERROR_SUCCESS, or ERROR_INSTALL_FAILURE with the reason reported.
    UINT apply();

private:
    struct Step
    {
        MsiProductRecord record;
        bool removal = false;
    };

    bool store(const MsiProductRecord &record, QString *error);
    bool erase(const MsiProductRecord &record, QString *error);
    bool makeFolder(QString *error);
    // Whether the folder is the one this call creates or that of an installed product.
    bool isStillUsed(const QString &windowsPath) const;

    MsiUndoJournal *m_journal;
    MsiFileChanges::Warn m_warn;
    MsiFileChanges m_files;
    MsiRegistryChanges m_registry;
    QString m_folder;
    QList<Step> m_steps;
};

} // namespace Platform
