// Restarts the computer at once, as an installation that needs it asks: with the shutdown
// privilege enabled only for the call, and with the applications that registered for it
// started again after the restart.
#pragma once

class SystemRestart
{
public:
    // True when Windows accepted the restart; every failure is logged.
    static bool initiate();
};
