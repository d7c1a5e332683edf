/*
 * Registers a static callback as the engine's external record handler, with the recorder as its
 * context. Each message becomes an MsiMessage holding every field's text and the formatted record
 * text. Action-start messages update the current action, and the test's answer callback gives the
 * handler's return value. ofKind and infoLines then filter the kept messages by the kind bits of
 * their type.
 */
#include "tests/support/msimessagerecorder.h"

#include <string>

namespace {

QString fieldText(MSIHANDLE record, UINT field)
{
    // Asks for the length with a null buffer first, then reads into a buffer one longer for the
    // terminator; chars then gives the characters actually written.
    DWORD size = 0;
    MsiRecordGetStringW(record, field, nullptr, &size);
    std::u16string buffer(size + 1, u'\0');
    DWORD chars = size + 1;
    MsiRecordGetStringW(record, field, &buffer[0], &chars);
    return QString::fromUtf16(buffer.data(), int(chars));
}

} // namespace

void MsiMessageRecorder::registerFor(DWORD filter)
{
    MsiSetExternalUIRecord(&MsiMessageRecorder::handle, filter, this, nullptr);
}

QList<MsiMessage> MsiMessageRecorder::ofKind(UINT kind) const
{
    QList<MsiMessage> selected;
    for (const MsiMessage &message : messages) {
        if (message.kind() == kind)
            selected.append(message);
    }
    return selected;
}

QStringList MsiMessageRecorder::infoLines() const
{
    QStringList lines;
    for (const MsiMessage &message : ofKind(INSTALLMESSAGE_INFO))
        lines.append(message.formatted);
    return lines;
}

int MsiMessageRecorder::handle(LPVOID context, UINT type, MSIHANDLE record)
{
    auto *recorder = static_cast<MsiMessageRecorder *>(context);
    MsiMessage message;
    message.type = type;
    const UINT count = MsiRecordGetFieldCount(record);
    // Field 0 is the record's template, so the loop runs up to count inclusive and fields[i]
    // matches record field i.
    for (UINT field = 0; field <= count; ++field)
        message.fields.append(fieldText(record, field));
    DWORD size = 0;
    MsiFormatRecordW(0, record, nullptr, &size);
    std::u16string buffer(size + 1, u'\0');
    DWORD chars = size + 1;
    // When formatting fails, formatted stays empty and the message is still kept.
    if (MsiFormatRecordW(0, record, &buffer[0], &chars) == UINT(ERROR_SUCCESS))
        message.formatted = QString::fromUtf16(buffer.data(), int(chars));
    // The action is set before answer runs, so an answer can act on which action sent the message.
    if (message.kind() == INSTALLMESSAGE_ACTIONSTART)
        recorder->action = message.fields.value(1);
    recorder->messages.append(message);
    return recorder->answer(message);
}
