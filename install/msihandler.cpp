#include "install/msihandler.h"

#include "install/msitext.h"
#include "platform/msihandle.h"
#include "platform/wincom.h"

CMSIHandler::CMSIHandler(MSIHANDLE handle)
    : m_handle(handle)
    , m_trace(&m_traceBuffer)
{
    // A thread that is in the other apartment model already is left alone: only an
    // initialisation that counted is undone again.
    m_comEntered = SUCCEEDED(CoInitialize(nullptr));
}

CMSIHandler::~CMSIHandler()
{
    m_handle = 0;
    m_trace.flush();
    if (m_comEntered)
        CoUninitialize();
}

void CMSIHandler::setHandle(MSIHANDLE handle)
{
    m_handle = handle;
}

void CMSIHandler::logLastError()
{
    Platform::MsiHandle error(MsiGetLastErrorRecord());
    if (!error)
        return;
    std::wstring text;
    if (MsiText::formatRecord(error.get(), text) == UINT(ERROR_SUCCESS))
        m_trace << text << std::endl;
}
