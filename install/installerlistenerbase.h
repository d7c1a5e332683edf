// What a Windows Installer session reports to the rest of the program, one call per
// decoded installer message. Every answer is a dialog result code for the installer.
#pragma once

#include <string>
#include <utility>
#include <vector>

// Applications holding files the installation needs: process id (0 when the installer
// gives none) and the application's name.
using InstallerFileList = std::vector<std::pair<int, std::wstring>>;

class InstallerListenerBase
{
public:
    virtual ~InstallerListenerBase();

    // An error, warning, user or information message. type is the message kind
    // (INSTALLMESSAGE_*), flags its message-box style.
    virtual int message(int type, int flags, const std::wstring &text, int language);
    virtual int filesInUse(const InstallerFileList &files);
    virtual int actionStart(const std::wstring &name, const std::wstring &description, int language);
    virtual int actionData(const std::wstring &text);
    virtual int progress(int position, int total);
    virtual int showCancel(bool show);
    virtual int initialize();
};
