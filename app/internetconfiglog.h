// Writes the current user's Internet Explorer proxy configuration to the log, as WinHTTP
// reads it, so that support can see how this computer reaches the network.
#pragma once

class InternetConfigLog
{
public:
    static void write();
};
