// The contents of a new machine's registry hives: the values that a fresh 64-bit
// Windows 10 PC has and that the program reads. Kept in one place so that every part
// of the stand-in and the tests agree on them.
#pragma once

#include "platform/registry/registryhive.h"

namespace Platform {

class RegistryDefaults
{
public:
    static void fillMachine(RegistryHive &hive); // HKEY_LOCAL_MACHINE, both registry views
    static void fillUser(RegistryHive &hive);    // HKEY_CURRENT_USER
};

} // namespace Platform
