// Runs the actions of one engine call and reports them to the external UI handler in the
// order of a real installation: install start, common data, initialize, progress reset,
// then per action its start, its "Action start" line, its progress and its "Action
// ended" line, all inside the top-level INSTALL action, and at last install end and
// terminate. IDCANCEL to any message before the changes are committed cancels the call.
#pragma once

#include "platform/msiengine/msiaction.h"
#include "platform/msiengine/msifaultscript.h"
#include "platform/msiengine/msimessagesender.h"

#include <QHash>

#include <functional>
#include <optional>

namespace Platform {

class MsiQuestionAsker;

struct MsiRunSubject
{
    QString productName;
    QString productCode;
    int language = 0;
};

class MsiSequenceRunner
{
public:
    // Makes the call's changes; ERROR_SUCCESS, or the code the call fails with.
    using Commit = std::function<UINT()>;
    // Reports ticks of progress; false when the call was stopped meanwhile.
    using Progress = std::function<bool(int ticks)>;
    // The work of one action: ERROR_SUCCESS, or the code the call fails with (the reason
    // in the text, sent as an error message).
    using Step = std::function<UINT(const Progress &progress, QString *error)>;
    // The running processes holding files the call replaces or removes.
    using FilesInUseFinder = std::function<QList<MsiFaultQuestion::Process>()>;
    // Takes the call's changes back; what could not be taken back, each with its reason.
    using Rollback = std::function<QStringList()>;

    MsiSequenceRunner(const MsiUiHandler &handler, const MsiFaultScript &script);

    // ERROR_SUCCESS, ERROR_SUCCESS_REBOOT_REQUIRED or a scripted success code when the
    // changes were committed; ERROR_INSTALL_USEREXIT when cancelled; otherwise the
    // failure's code. Nothing is committed unless the run reaches the commit action.
    // `steps` by action name; the finder is asked in InstallValidate unless the fault
    // script has files-in-use questions of its own. A call that does not succeed is
    // rolled back before its end is reported.
    UINT run(const MsiRunSubject &subject, const QList<MsiAction> &actions, const Commit &commit,
             const QHash<QString, Step> &steps = {}, const FilesInUseFinder &filesInUse = {},
             const Rollback &rollback = {});

private:
    void note(int answer);
    bool stopped() const { return m_cancelled || m_failure.has_value(); }
    int actionReturnValue() const;
    void runAction(const MsiAction &action, MsiQuestionAsker &asker, const Commit &commit, const Step &step,
                   const FilesInUseFinder &filesInUse);
    // The ticks the step reported.
    int runStep(const MsiAction &action, const Step &step);
    // Whether the run goes on after the answer.
    bool takeOutcome(int outcome);
    // The files-in-use questions, or the message boxes, of the script in their order.
    void askQuestions(bool filesInUse, MsiQuestionAsker &asker);
    void reportTicks(int ticks);
    UINT result() const;

    MsiMessageSender m_sender;
    const MsiFaultScript &m_script;
    // The machine's UI language, in which the actions are announced.
    const int m_language;
    int m_totalTicks = 0;
    bool m_cancelled = false;
    bool m_committed = false;
    bool m_restartNeeded = false;
    std::optional<UINT> m_failure;
};

} // namespace Platform
