// Decodes the record-based messages of Windows Installer and passes them to the listeners:
// action starts, progress, questions, files in use, information lines.
#pragma once

#include "install/installerhandlerbase.h"
#include "platform/msi.h"

#include <string>

class RecordInstallerHandler : public InstallerHandlerBase
{
public:
    RecordInstallerHandler();
    // Gives the messages back if the owner has not done so already.
    ~RecordInstallerHandler() override;

    unsigned registerHandler(unsigned filter) override;
    unsigned unregisterHandler() override;
    // Resets the progress state and the cancel flag; the messages' language stays.
    void init() override;

    // Decodes one message (kind | message-box style) and returns the answer for the
    // installer. The record stays the installer's.
    int handleRecord(UINT messageType, MSIHANDLE record);

    int position() const;
    int total() const;
    int direction() const;
    int ticksPerActionData() const;
    int language() const;
    unsigned filter() const;

    // The function registered with the installer; the context is the handler.
    static int recordCallback(LPVOID context, UINT messageType, MSIHANDLE record);

private:
    int handleProgress(MSIHANDLE record);
    int handleCommonData(MSIHANDLE record);
    int handleFilesInUse(UINT kind, MSIHANDLE record);
    int handleMessage(UINT kind, UINT flags, MSIHANDLE record);
    void reportProgress();

    int m_position = 0;
    int m_total = 0;
    int m_direction = 1;
    int m_ticksPerActionData = 0;
    unsigned short m_language = 0;
    INSTALLUI_HANDLER_RECORD m_previousHandler = nullptr;
    unsigned m_filter = 0;
};
