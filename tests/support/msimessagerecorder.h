// An external message handler for the Windows Installer engine stand-in that keeps every
// message one engine call sends, as the handler saw it, and answers as the test says.
#pragma once

#include "platform/msi.h"
#include "platform/msiquery.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

struct MsiMessage
{
    UINT type = 0;
    QStringList fields; // 0..count
    QString formatted;

    UINT kind() const { return type & 0xFF000000u; }
    QString field(int i) const { return fields.value(i); }
};

class MsiMessageRecorder
{
public:
    QList<MsiMessage> messages;
    // The action the call runs, from its last action-start message; set before `answer`.
    QString action;
    // The handler's answer to a message; IDOK unless a test says otherwise.
    std::function<int(const MsiMessage &)> answer = [](const MsiMessage &) { return IDOK; };

    void registerFor(DWORD filter);

    QList<MsiMessage> ofKind(UINT kind) const;
    // The formatted texts of the information messages.
    QStringList infoLines() const;

private:
    static int handle(LPVOID context, UINT type, MSIHANDLE record);
};
