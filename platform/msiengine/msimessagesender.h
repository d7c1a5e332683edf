// Builds the records of the installer's messages and hands each to the external UI
// handler, when its filter asks for that kind of message.
#pragma once

#include "platform/msiengine/msiexternalui.h"
#include "platform/msiengine/msifaultscript.h"

#include <QList>
#include <QString>

namespace Platform {

class MsiMessageSender
{
public:
    explicit MsiMessageSender(const MsiUiHandler &handler);

    // Each returns the handler's answer, or 0 when the message was not sent.
    int installStart(const QString &productName, const QString &productCode) const;
    int installEnd(const QString &productName, const QString &productCode, UINT result) const;
    // COMMONDATA: language (0, language id, code page), caption (1, text) and the
    // Cancel button (2, shown).
    int commonLanguage(int language) const;
    int commonCaption(const QString &caption) const;
    int commonShowCancel(bool show) const;
    int initialize() const;
    int terminate() const;
    // PROGRESS: (0, total, direction, phase) resets, (2, ticks) reports.
    int progressReset(int totalTicks) const;
    int progressReport(int ticks) const;
    int actionStart(const QString &action, const QString &description) const;
    // INFO lines: "Action start hh:mm:ss: Name." and
    // "Action ended hh:mm:ss: Name. Return value n."
    int actionStartLine(const QString &action) const;
    int actionEndLine(const QString &action, int returnValue) const;
    // A question: messageType is the INSTALLMESSAGE kind with its MB_* style.
    int message(UINT messageType, const QString &text) const;
    // FILESINUSE (process name and window title per application) or RMFILESINUSE
    // (process id and application name).
    int filesInUse(bool restartManager, const QList<MsiFaultQuestion::Process> &processes) const;

    // Whether the handler takes messages of this kind (an INSTALLMESSAGE value).
    bool wants(UINT messageKind) const { return m_handler.handler && m_handler.wants(messageKind); }

private:
    int send(UINT messageType, MSIHANDLE record) const;

    MsiUiHandler m_handler;
};

} // namespace Platform
