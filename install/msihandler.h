// The base of the objects that read and write a Windows Installer database's properties:
// the handle statements run on, a trace stream, and COM for the object's lifetime.
#pragma once

#include "install/logbufbase.h"
#include "platform/msiquery.h"

#include <ostream>
#include <string>

class CMSIHandler
{
public:
    explicit CMSIHandler(MSIHANDLE handle = 0);
    CMSIHandler(const CMSIHandler &) = delete;
    CMSIHandler &operator=(const CMSIHandler &) = delete;
    virtual ~CMSIHandler();

    virtual void setHandle(MSIHANDLE handle);
    virtual unsigned deleteProperty(const std::wstring &name) = 0;
    virtual unsigned getPropertyInt(const std::wstring &name, int &value) = 0;
    virtual unsigned getPropertyString(const std::wstring &name, std::wstring &value) = 0;
    virtual unsigned setPropertyInt(const std::wstring &name, int value) = 0;
    virtual unsigned setPropertyString(const std::wstring &name, const std::wstring &value) = 0;
    // Traces the text of the calling thread's last Windows Installer error record.
    virtual void logLastError();

protected:
    MSIHANDLE handle() const { return m_handle; }
    std::wostream &trace() { return m_trace; }

private:
    MSIHANDLE m_handle = 0;
    LogBufBase<wchar_t> m_traceBuffer;
    std::wostream m_trace;
    bool m_comEntered = false;
};
