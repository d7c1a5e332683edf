/*
 * Drives one engine call through its actions, sending each UI message through the sender and
 * folding every answer, step result and scripted fault into three flags and an optional failure
 * code. run() sends the opening messages, then calls runAction() for each action until stopped()
 * holds, that is once the call is cancelled or has failed. runAction() asks the script's questions
 * or the files-in-use finder, runs the action's step, applies a scripted failure on work actions,
 * reports the remaining ticks and commits on the commit action. result() then picks the code, and
 * a call that did not succeed is rolled back before its end is reported.
 */
#include "platform/msiengine/msisequencerunner.h"
#include "platform/logescape.h"

#include "platform/journal.h"
#include "platform/msiengine/msiactiontexts.h"
#include "platform/msiengine/msiquestionasker.h"

#include <QThread>

#include <algorithm>

namespace Platform {

namespace {

// Only these three codes count as success; any other, ERROR_INSTALL_USEREXIT included, leads run()
// to roll back.
bool isSuccess(UINT code)
{
    return code == ERROR_SUCCESS || code == ERROR_SUCCESS_REBOOT_REQUIRED || code == ERROR_SUCCESS_REBOOT_INITIATED;
}

} // namespace

MsiSequenceRunner::MsiSequenceRunner(const MsiUiHandler &handler, const MsiFaultScript &script)
    : m_sender(handler)
    , m_script(script)
    , m_language(MsiActionTexts::machineLanguage())
{
}

void MsiSequenceRunner::note(int answer)
{
    // Once the changes are made, the installation can no longer be cancelled.
    if (answer == IDCANCEL && !m_committed)
        m_cancelled = true;
}

int MsiSequenceRunner::actionReturnValue() const
{
    // Cancel is checked first, so a call that was cancelled and also failed, as when a progress
    // answer cancels and the step then returns an error, reports 2 and not 3.
    if (m_cancelled)
        return 2; // user exit
    return m_failure ? 3 : 1;
}

UINT MsiSequenceRunner::run(const MsiRunSubject &subject, const QList<MsiAction> &actions, const Commit &commit,
                            const QHash<QString, Step> &steps, const FilesInUseFinder &filesInUse,
                            const Rollback &rollback)
{
    // Used for the progress reset and to scale the scripted delay in runStep() and reportTicks().
    m_totalTicks = MsiActionSequence::totalTicks(actions);
    MsiQuestionAsker asker(m_sender);

    // Each answer goes through note(), so an IDCANCEL to one message skips the opening messages
    // after it and every action.
    const std::function<int()> opening[] = {
        [&] { return m_sender.installStart(subject.productName, subject.productCode); },
        [&] { return m_sender.commonLanguage(subject.language); },
        [&] { return m_sender.commonCaption(subject.productName); },
        [&] { return m_sender.commonShowCancel(true); },
        [&] { return m_sender.initialize(); },
        [&] { return m_sender.progressReset(m_totalTicks); },
        [&] { return m_sender.actionStartLine(QStringLiteral("INSTALL")); },
    };
    for (const std::function<int()> &message : opening) {
        if (!stopped())
            note(message());
    }

    for (const MsiAction &action : actions) {
        if (stopped())
            break;
        // QHash::value gives an empty Step for an action with no entry, and runAction() then skips
        // runStep() for it.
        runAction(action, asker, commit, steps.value(action.name), filesInUse);
    }

    if (!asker.closedApplications().isEmpty()) {
        Journal::append(QStringLiteral("Restart Manager restart by Windows Installer: %1")
                            .arg(MsiQuestionAsker::applicationList(asker.closedApplications())));
    }
    const UINT code = result();
    // Runs only when a rollback is given; what it could not take back is sent as one error message
    // before the end messages.
    if (!isSuccess(code) && rollback) {
        const QStringList failures = rollback();
        if (!failures.isEmpty()) {
            const QString text = QStringLiteral("Rollback could not take back every change of this installation; the "
                                                "machine may not be as it was before: %1.")
                                     .arg(failures.join(QStringLiteral("; ")));
            qWarning("Windows Installer stand-in: %s", qPrintable(LogEscape::escaped(text)));
            m_sender.message(INSTALLMESSAGE_ERROR | MB_OK | MB_ICONERROR, text);
        }
    }
    if (code == ERROR_SUCCESS_REBOOT_INITIATED) {
        // The stand-in never restarts this machine; the journal records the request.
        Journal::append(QStringLiteral("Windows Installer initiated a restart after %1").arg(subject.productCode));
    }
    // The end line, install end and terminate are always sent, even after a cancel or failure.
    m_sender.actionEndLine(QStringLiteral("INSTALL"), actionReturnValue());
    m_sender.installEnd(subject.productName, subject.productCode, code);
    m_sender.terminate();
    return code;
}

void MsiSequenceRunner::runAction(const MsiAction &action, MsiQuestionAsker &asker, const Commit &commit,
                                  const Step &step, const FilesInUseFinder &filesInUse)
{
    note(m_sender.actionStart(action.name, MsiActionTexts::inLanguage(action.description, m_language)));
    note(m_sender.actionStartLine(action.name));

    if (!stopped() && action.role == MsiAction::Role::Validate) {
        // A script with any question that is not a message box has files-in-use questions of its
        // own, and those replace the finder.
        const bool scripted = std::any_of(m_script.questions().cbegin(), m_script.questions().cend(),
                                          [](const MsiFaultQuestion &question) {
                                              return question.kind != MsiFaultQuestion::Kind::Message;
                                          });
        if (scripted)
            askQuestions(true, asker);
        else if (filesInUse)
            takeOutcome(int(asker.askFilesInUse(filesInUse)));
    } else if (!stopped() && action.role == MsiAction::Role::Work) {
        askQuestions(false, asker);
    }

    // The work action fails as its script says after its own work, before its remaining ticks.
    int reported = 0;
    // The ticks the step reported are taken off the action's share. For example, 100 ticks with 30
    // reported leave 70. A step that reports more than its share leaves a negative rest, which
    // reportTicks() ignores.
    if (!stopped() && step)
        reported = runStep(action, step);
    if (!stopped() && action.role == MsiAction::Role::Work) {
        const std::optional<UINT> scripted = m_script.result();
        // A scripted success code is not applied here; result() returns it at the end.
        if (scripted && !isSuccess(*scripted)) {
            if (*scripted == ERROR_INSTALL_USEREXIT)
                m_cancelled = true;
            else
                m_failure = *scripted;
        }
    }
    if (!stopped())
        reportTicks(action.ticks - reported);

    if (!stopped() && action.role == MsiAction::Role::Commit) {
        // Runs only when nothing stopped the call. Once it succeeds, note() ignores IDCANCEL.
        const UINT committed = commit();
        if (committed == ERROR_SUCCESS)
            m_committed = true;
        else
            m_failure = committed;
    }

    note(m_sender.actionEndLine(action.name, actionReturnValue()));
}

int MsiSequenceRunner::runStep(const MsiAction &action, const Step &step)
{
    int reported = 0;
    const Progress progress = [&](int ticks) {
        // The delay is this call's share of the whole. A 2000 ms delay with 400 total ticks and 40
        // reported gives 200 ms. The product is taken as qint64 before dividing.
        if (m_script.delayMs() > 0 && m_totalTicks > 0)
            QThread::msleep(ulong(qint64(m_script.delayMs()) * ticks / m_totalTicks));
        note(m_sender.progressReport(ticks));
        reported += ticks;
        // False once stopped, so the step can end its work early.
        return !stopped();
    };
    QString error;
    const UINT result = step(progress, &error);
    // A cancel from the step sends no error message.
    if (result == ERROR_INSTALL_USEREXIT) {
        m_cancelled = true;
    } else if (result != ERROR_SUCCESS) {
        qWarning("Windows Installer stand-in: %s: %s", qPrintable(action.name), qPrintable(LogEscape::escaped(error)));
        m_sender.message(INSTALLMESSAGE_ERROR | MB_OK | MB_ICONERROR, error);
        m_failure = result;
    }
    return reported;
}

bool MsiSequenceRunner::takeOutcome(int outcome)
{
    // Continue and RestartNeeded let the run go on; Cancel and Fail end the questions.
    switch (MsiQuestionAsker::Outcome(outcome)) {
    case MsiQuestionAsker::Outcome::Continue:
        break;
    case MsiQuestionAsker::Outcome::RestartNeeded:
        m_restartNeeded = true;
        break;
    case MsiQuestionAsker::Outcome::Cancel:
        m_cancelled = true;
        return false;
    case MsiQuestionAsker::Outcome::Fail:
        m_failure = ERROR_INSTALL_FAILURE;
        return false;
    }
    return true;
}

void MsiSequenceRunner::askQuestions(bool filesInUse, MsiQuestionAsker &asker)
{
    for (const MsiFaultQuestion &question : m_script.questions()) {
        // With `filesInUse` true only non-message questions are asked, with false only message
        // boxes.
        if ((question.kind != MsiFaultQuestion::Kind::Message) != filesInUse)
            continue;
        if (!takeOutcome(int(asker.ask(question))))
            return;
    }
}

void MsiSequenceRunner::reportTicks(int ticks)
{
    if (ticks <= 0)
        return;
    // Each action reports its ticks in a few steps; a scripted delay is spread over all
    // steps of the call in proportion to their ticks.
    const int steps = 4;
    for (int step = 0; step < steps && !stopped(); ++step) {
        // The remainder goes to the first pieces: 10 ticks become 3, 3, 2 and 2, which add up to
        // the whole.
        const int piece = ticks / steps + (step < ticks % steps ? 1 : 0);
        if (m_script.delayMs() > 0 && m_totalTicks > 0)
            QThread::msleep(ulong(qint64(m_script.delayMs()) * piece / m_totalTicks));
        note(m_sender.progressReport(piece));
    }
}

UINT MsiSequenceRunner::result() const
{
    if (m_cancelled)
        return ERROR_INSTALL_USEREXIT;
    if (m_failure)
        return *m_failure;
    // The order is cancel, then failure, then a scripted success code other than ERROR_SUCCESS,
    // then a restart needed by an answer.
    if (const std::optional<UINT> scripted = m_script.result(); scripted && isSuccess(*scripted) && *scripted != ERROR_SUCCESS)
        return *scripted;
    return m_restartNeeded ? ERROR_SUCCESS_REBOOT_REQUIRED : ERROR_SUCCESS;
}

} // namespace Platform
