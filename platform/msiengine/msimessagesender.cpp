/*
 * Packs installer events into Windows Installer records and hands them to the external UI handler
 * held in MsiUiHandler. Each method creates a record with MsiCreateRecord and fills its fields in
 * the layout the Windows Installer external UI protocol sets for that message kind. The record
 * then goes through send, which returns 0 without calling the handler when the record could not be
 * made or the handler does not want that kind. Otherwise the handler's return value reaches the
 * caller unchanged, and the record is held by an MsiHandle for the length of the call.
 */
#include "platform/msiengine/msimessagesender.h"

#include "platform/msihandle.h"

#include <QTime>

namespace Platform {

namespace {

// The pointer borrows the QString's buffer, so it is valid only while that string lives; for a
// temporary argument, that covers the whole MsiRecordSetStringW call.
LPCWSTR wide(const QString &text)
{
    return reinterpret_cast<LPCWSTR>(text.utf16());
}

QString clockTime()
{
    return QTime::currentTime().toString(QStringLiteral("hh:mm:ss"));
}

} // namespace

MsiMessageSender::MsiMessageSender(const MsiUiHandler &handler)
    : m_handler(handler)
{
}

int MsiMessageSender::send(UINT messageType, MSIHANDLE record) const
{
    // Only the top byte, the INSTALLMESSAGE kind, goes to wants, so button and icon flags in the
    // low bits never change whether a message is passed on.
    if (!record || !m_handler.wants(messageType & 0xFF000000u))
        return 0;
    return m_handler.handler(m_handler.context, messageType, record);
}

int MsiMessageSender::installStart(const QString &productName, const QString &productCode) const
{
    MsiHandle record(MsiCreateRecord(2));
    MsiRecordSetStringW(record.get(), 1, wide(productName));
    MsiRecordSetStringW(record.get(), 2, wide(productCode));
    return send(INSTALLMESSAGE_INSTALLSTART, record.get());
}

int MsiMessageSender::installEnd(const QString &productName, const QString &productCode, UINT result) const
{
    MsiHandle record(MsiCreateRecord(3));
    MsiRecordSetStringW(record.get(), 1, wide(productName));
    MsiRecordSetStringW(record.get(), 2, wide(productCode));
    MsiRecordSetInteger(record.get(), 3, int(result));
    return send(INSTALLMESSAGE_INSTALLEND, record.get());
}

int MsiMessageSender::commonLanguage(int language) const
{
    MsiHandle record(MsiCreateRecord(3));
    // The first field of COMMONDATA picks the subject: 0 is the language (with code page 1252 in
    // field 3), 1 the caption, 2 whether the Cancel button shows.
    MsiRecordSetInteger(record.get(), 1, 0);
    MsiRecordSetInteger(record.get(), 2, language);
    MsiRecordSetInteger(record.get(), 3, 1252);
    return send(INSTALLMESSAGE_COMMONDATA, record.get());
}

int MsiMessageSender::commonCaption(const QString &caption) const
{
    MsiHandle record(MsiCreateRecord(2));
    MsiRecordSetInteger(record.get(), 1, 1);
    MsiRecordSetStringW(record.get(), 2, wide(caption));
    return send(INSTALLMESSAGE_COMMONDATA, record.get());
}

int MsiMessageSender::commonShowCancel(bool show) const
{
    MsiHandle record(MsiCreateRecord(2));
    MsiRecordSetInteger(record.get(), 1, 2);
    MsiRecordSetInteger(record.get(), 2, show ? 1 : 0);
    return send(INSTALLMESSAGE_COMMONDATA, record.get());
}

int MsiMessageSender::initialize() const
{
    MsiHandle record(MsiCreateRecord(0));
    return send(INSTALLMESSAGE_INITIALIZE, record.get());
}

int MsiMessageSender::terminate() const
{
    MsiHandle record(MsiCreateRecord(0));
    return send(INSTALLMESSAGE_TERMINATE, record.get());
}

int MsiMessageSender::progressReset(int totalTicks) const
{
    MsiHandle record(MsiCreateRecord(4));
    // A first field of 0 resets the bar to field 2's total; progressReport's first field of 2 then
    // moves it forward by its ticks.
    MsiRecordSetInteger(record.get(), 1, 0);
    MsiRecordSetInteger(record.get(), 2, totalTicks);
    MsiRecordSetInteger(record.get(), 3, 0); // forward
    MsiRecordSetInteger(record.get(), 4, 0); // execution
    return send(INSTALLMESSAGE_PROGRESS, record.get());
}

int MsiMessageSender::progressReport(int ticks) const
{
    MsiHandle record(MsiCreateRecord(2));
    MsiRecordSetInteger(record.get(), 1, 2);
    MsiRecordSetInteger(record.get(), 2, ticks);
    return send(INSTALLMESSAGE_PROGRESS, record.get());
}

int MsiMessageSender::actionStart(const QString &action, const QString &description) const
{
    MsiHandle record(MsiCreateRecord(3));
    // The time goes into the template itself, so formatting yields for example "Action 14:03:07:
    // InstallFiles. Copying new files"; the start and end lines pass the time as field 1 instead.
    MsiRecordSetStringW(record.get(), 0, wide(QStringLiteral("Action %1: [1]. [2]").arg(clockTime())));
    MsiRecordSetStringW(record.get(), 1, wide(action));
    MsiRecordSetStringW(record.get(), 2, wide(description));
    return send(INSTALLMESSAGE_ACTIONSTART, record.get());
}

int MsiMessageSender::actionStartLine(const QString &action) const
{
    MsiHandle record(MsiCreateRecord(2));
    MsiRecordSetStringW(record.get(), 0, u"Action start [1]: [2].");
    MsiRecordSetStringW(record.get(), 1, wide(clockTime()));
    MsiRecordSetStringW(record.get(), 2, wide(action));
    return send(INSTALLMESSAGE_INFO, record.get());
}

int MsiMessageSender::actionEndLine(const QString &action, int returnValue) const
{
    MsiHandle record(MsiCreateRecord(3));
    MsiRecordSetStringW(record.get(), 0, u"Action ended [1]: [2]. Return value [3].");
    MsiRecordSetStringW(record.get(), 1, wide(clockTime()));
    MsiRecordSetStringW(record.get(), 2, wide(action));
    MsiRecordSetInteger(record.get(), 3, returnValue);
    return send(INSTALLMESSAGE_INFO, record.get());
}

int MsiMessageSender::message(UINT messageType, const QString &text) const
{
    // The text is the template, so that formatting the record gives it back as it is.
    QString escaped;
    for (const QChar c : text) {
        if (c == QLatin1Char('[') || c == QLatin1Char(']'))
            escaped += QStringLiteral("[\\") + c + QLatin1Char(']');
        else
            escaped += c;
    }
    MsiHandle record(MsiCreateRecord(1));
    MsiRecordSetStringW(record.get(), 0, wide(escaped));
    MsiRecordSetStringW(record.get(), 1, wide(text));
    return send(messageType, record.get());
}

int MsiMessageSender::filesInUse(bool restartManager, const QList<MsiFaultQuestion::Process> &processes) const
{
    // Two fields per process: four for two processes, none for an empty list.
    MsiHandle record(MsiCreateRecord(UINT(processes.size() * 2)));
    UINT field = 1;
    for (const MsiFaultQuestion::Process &process : processes) {
        const QString shown = process.title.isEmpty() ? process.name : process.title;
        // For the Restart Manager kind, the odd fields carry process ids, otherwise process names;
        // the even fields hold the title, or the name when the title is empty.
        if (restartManager)
            MsiRecordSetInteger(record.get(), field, process.id);
        else
            MsiRecordSetStringW(record.get(), field, wide(process.name));
        MsiRecordSetStringW(record.get(), field + 1, wide(shown));
        field += 2;
    }
    return send(restartManager ? INSTALLMESSAGE_RMFILESINUSE : INSTALLMESSAGE_FILESINUSE, record.get());
}

} // namespace Platform
