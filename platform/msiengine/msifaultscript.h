// Scripted faults of the Windows Installer stand-in, read from machine.json
// ("installerFaults", described in platform/README.md): the result an engine call ends
// with, questions it asks the external UI handler, and a delay. Tests and the demo use
// them to play through what real installations do; only the engine reads them.
#pragma once

#include "platform/windefs.h"

#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace Platform {

struct MsiFaultQuestion
{
    enum class Kind { Message, FilesInUse, RmFilesInUse };
    struct Process
    {
        int id = 0;
        QString name;  // the program's file name
        QString title; // its window title; the name when empty
    };

    Kind kind = Kind::Message;
    UINT messageType = 0; // Message: the INSTALLMESSAGE kind with its MB_* style
    QString text;
    QList<Process> processes;
    // How many Retry answers find the condition still there before it clears.
    int repeat = 0;
};

class MsiFaultScript
{
public:
    enum class Operation { Install, Patch, Reinstall, Remove };

    // The script for a call: the entry named by the package's file name, else the one
    // named by the product code (both without regard to case) that covers the operation.
    // An empty script when there is none; a malformed entry is reported and ignored.
    static MsiFaultScript find(Operation operation, const QString &packageFileName, const QString &productCode);

    std::optional<UINT> result() const { return m_result; }
    int delayMs() const { return m_delayMs; }
    const QList<MsiFaultQuestion> &questions() const { return m_questions; }

private:
    bool read(const QJsonObject &entry, QString *error);

    std::optional<UINT> m_result;
    int m_delayMs = 0;
    QList<MsiFaultQuestion> m_questions;
};

} // namespace Platform
