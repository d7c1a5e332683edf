// Asks one scripted question through the external UI handler and turns the answer into
// what the installation does next. Answer 0 (the handler took no decision) or -1 takes
// the default: the default button of a message box; for files in use, leaving the
// files to be replaced at the next restart, or closing the applications through the
// Restart Manager when it asked.
#pragma once

#include "platform/msiengine/msifaultscript.h"
#include "platform/msiengine/msimessagesender.h"

#include <functional>

namespace Platform {

class MsiQuestionAsker
{
public:
    enum class Outcome {
        Continue,      // go on
        RestartNeeded, // go on; files in use are replaced at the next restart
        Cancel,        // IDCANCEL: the user ends the installation
        Fail,          // IDABORT: the installation fails
    };

    explicit MsiQuestionAsker(const MsiMessageSender &sender);

    Outcome ask(const MsiFaultQuestion &question);
    // Files in use by running processes, as `find` lists them each time it is called:
    // asked while it lists any; Retry looks again. Through the Restart Manager message when
    // the handler takes it, else the plain files-in-use message.
    Outcome askFilesInUse(const std::function<QList<MsiFaultQuestion::Process>()> &find);
    // The applications the Restart Manager closed on the way, to be restarted at the end.
    const QList<MsiFaultQuestion::Process> &closedApplications() const { return m_closed; }

    // "name (id), name (id)" for the journal.
    static QString applicationList(const QList<MsiFaultQuestion::Process> &processes);

private:
    Outcome askMessage(const MsiFaultQuestion &question) const;
    Outcome askFilesInUse(const MsiFaultQuestion &question);
    Outcome filesInUseAnswered(const MsiFaultQuestion &question, int answer);
    static int defaultButton(UINT messageType);

    const MsiMessageSender &m_sender;
    QList<MsiFaultQuestion::Process> m_closed;
};

} // namespace Platform
