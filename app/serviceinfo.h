// The configuration of one Windows service, as the services check found it.
#pragma once

#include <string>

struct ServiceInfo
{
    enum StartMode { Auto = 0, Manual = 1, Disabled = 2, OtherStartMode = 3 };
    enum State {
        StartPending = 0,
        StopPending = 1,
        Running = 2,
        Stopped = 3,
        Paused = 4,
        OtherState = 5
    };

    int startMode = OtherStartMode;
    int state = OtherState;
    std::wstring name;
    std::wstring displayName;
    // The service's registry key holds DeleteFlag = 1: Windows removes it at the next restart.
    bool markedForDeletion = false;
};
