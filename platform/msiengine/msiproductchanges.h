// The changes one engine call makes to the machine: products registered, updated and
// removed (their product file and their Uninstall entry) and the install folder created.
// They are applied together at the end of the call; when one fails, those already made
// are undone, so a failed call leaves the machine as it found it.
#pragma once

#include "platform/msiengine/msiproductrecord.h"
#include "platform/windefs.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace Platform {

class MsiProductChanges
{
public:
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
        std::optional<MsiProductRecord> before; // what the step replaced, for the undo
    };

    static bool store(const MsiProductRecord &record, QString *error);
    static bool erase(const MsiProductRecord &record, QString *error);
    void undo(const QList<Step> &done);
    bool makeFolder(QString *error);
    // Whether the folder is the one this call creates or that of an installed product.
    bool isStillUsed(const QString &windowsPath) const;
    static void removeFolderIfEmpty(const QString &windowsPath);

    QString m_folder;
    QStringList m_createdFolders; // local paths, deepest first
    QList<Step> m_steps;
};

} // namespace Platform
