/*
 * Default hooks: errors are dropped, and every credentials request is declined without filling the
 * outputs.
 */
#include "download/urlconnectioninfo.h"

UrlConnectionInfo::~UrlConnectionInfo() = default;

void UrlConnectionInfo::ReportError(const std::wstring &)
{
}

void UrlConnectionInfo::OnCredentialsDeclined()
{
}

bool UrlConnectionInfo::RequestCredentials(const std::wstring &, int, std::wstring &, std::wstring &)
{
    return false;
}
