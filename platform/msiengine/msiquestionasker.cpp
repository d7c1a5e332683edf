/*
 * Turns answers from the external UI handler into Outcomes. ask() picks the message path or the
 * files-in-use path by the question's kind. Both paths repeat on Retry: a scripted question up to
 * its repeat count, the live one for as long as `find` still lists processes. filesInUseAnswered()
 * serves both files-in-use paths; it journals Restart Manager closures and gathers them in
 * m_closed.
 */
#include "platform/msiengine/msiquestionasker.h"

#include "platform/journal.h"

#include <QStringList>

namespace Platform {

QString MsiQuestionAsker::applicationList(const QList<MsiFaultQuestion::Process> &processes)
{
    QStringList names;
    for (const MsiFaultQuestion::Process &process : processes)
        names.append(QStringLiteral("%1 (%2)").arg(process.name).arg(process.id));
    return names.join(QStringLiteral(", "));
}

MsiQuestionAsker::MsiQuestionAsker(const MsiMessageSender &sender)
    : m_sender(sender)
{
}

MsiQuestionAsker::Outcome MsiQuestionAsker::ask(const MsiFaultQuestion &question)
{
    return question.kind == MsiFaultQuestion::Kind::Message ? askMessage(question) : askFilesInUse(question);
}

int MsiQuestionAsker::defaultButton(UINT messageType)
{
    // Rows follow the MB_ type values 0 to 6 and columns the default-button position. For example,
    // MB_YESNO | MB_DEFBUTTON2 gives row 4 and column 0x100 / 0x100 = 1, so IDNO.
    static const int buttons[][3] = {
        {IDOK, IDOK, IDOK},                 // MB_OK
        {IDOK, IDCANCEL, IDCANCEL},         // MB_OKCANCEL
        {IDABORT, IDRETRY, IDIGNORE},       // MB_ABORTRETRYIGNORE
        {IDYES, IDNO, IDCANCEL},            // MB_YESNOCANCEL
        {IDYES, IDNO, IDNO},                // MB_YESNO
        {IDRETRY, IDCANCEL, IDCANCEL},      // MB_RETRYCANCEL
        {IDCANCEL, IDTRYAGAIN, IDCONTINUE}, // MB_CANCELTRYCONTINUE
    };
    const UINT type = messageType & MB_TYPEMASK;
    const UINT position = (messageType & MB_DEFMASK) / MB_DEFBUTTON2;
    // A higher type, or MB_DEFBUTTON4 (position 3), falls back to IDOK.
    if (type > MB_CANCELTRYCONTINUE || position > 2)
        return IDOK;
    return buttons[type][position];
}

MsiQuestionAsker::Outcome MsiQuestionAsker::askMessage(const MsiFaultQuestion &question) const
{
    // Counts down from repeat. With repeat 2, two Retry answers ask again, and a third Retry goes
    // on as Continue.
    int retriesLeft = question.repeat;
    for (;;) {
        int answer = m_sender.message(question.messageType, question.text);
        if (answer == 0 || answer == -1)
            answer = defaultButton(question.messageType);
        switch (answer) {
        case IDCANCEL:
            return Outcome::Cancel;
        case IDABORT:
            return Outcome::Fail;
        case IDRETRY:
        case IDTRYAGAIN:
            if (retriesLeft-- > 0)
                continue;
            return Outcome::Continue;
        // OK, Yes, No, Ignore, Continue and any other answer let the installation go on.
        default:
            return Outcome::Continue;
        }
    }
}

MsiQuestionAsker::Outcome
MsiQuestionAsker::askFilesInUse(const std::function<QList<MsiFaultQuestion::Process>()> &find)
{
    MsiFaultQuestion question;
    // The kind is chosen once, so every round of this question uses the same dialog.
    question.kind = m_sender.wants(INSTALLMESSAGE_RMFILESINUSE) ? MsiFaultQuestion::Kind::RmFilesInUse
                                                                : MsiFaultQuestion::Kind::FilesInUse;
    for (;;) {
        // `find` runs before each round, so when no process holds files the question is never
        // asked.
        question.processes = find();
        if (question.processes.isEmpty())
            return Outcome::Continue;
        const int answer = m_sender.filesInUse(question.kind == MsiFaultQuestion::Kind::RmFilesInUse,
                                               question.processes);
        if (answer != IDRETRY)
            return filesInUseAnswered(question, answer);
        // Retry: look again at what still runs.
    }
}

MsiQuestionAsker::Outcome MsiQuestionAsker::askFilesInUse(const MsiFaultQuestion &question)
{
    int retriesLeft = question.repeat;
    for (;;) {
        const int answer = m_sender.filesInUse(question.kind == MsiFaultQuestion::Kind::RmFilesInUse,
                                               question.processes);
        if (answer == IDRETRY) {
            if (retriesLeft-- > 0)
                continue;
            return Outcome::Continue; // the applications were closed meanwhile
        }
        return filesInUseAnswered(question, answer);
    }
}

MsiQuestionAsker::Outcome MsiQuestionAsker::filesInUseAnswered(const MsiFaultQuestion &question, int answer)
{
    if (answer == IDCANCEL)
        return Outcome::Cancel;
    const bool restartManager = question.kind == MsiFaultQuestion::Kind::RmFilesInUse;
    // Only the Restart Manager form closes applications, and only on OK or no decision. Every
    // other answer that is not Cancel leaves the files to the next restart.
    const bool closeApplications = restartManager && (answer == IDOK || answer == 0 || answer == -1);
    if (!closeApplications)
        return Outcome::RestartNeeded;
    // The stand-in never signals processes it did not start: the journal records
    // what the Restart Manager would have done.
    Journal::append(QStringLiteral("Restart Manager shutdown by Windows Installer: %1")
                        .arg(applicationList(question.processes)));
    // Closed processes accumulate over every question this asker handles; duplicates are not
    // removed.
    m_closed += question.processes;
    return Outcome::Continue;
}

} // namespace Platform
