// Closes the registry key it holds when it goes out of scope, on every path out.
//
//     Platform::RegKeyGuard key;
//     if (RegOpenKeyExW(HKEY_CURRENT_USER, path, 0, KEY_READ, key.receive()) == ERROR_SUCCESS)
//         RegQueryValueExW(key.get(), ...);
#pragma once

#include "platform/winreg.h"

#include <utility>

namespace Platform {

class RegKeyGuard
{
public:
    RegKeyGuard() = default;
    explicit RegKeyGuard(HKEY key) : m_key(key) {}
    ~RegKeyGuard() { reset(); }

    RegKeyGuard(const RegKeyGuard &) = delete;
    RegKeyGuard &operator=(const RegKeyGuard &) = delete;
    RegKeyGuard(RegKeyGuard &&other) noexcept : m_key(std::exchange(other.m_key, nullptr)) {}
    RegKeyGuard &operator=(RegKeyGuard &&other) noexcept
    {
        if (this != &other) {
            reset();
            m_key = std::exchange(other.m_key, nullptr);
        }
        return *this;
    }

    // Where an opening call writes the new key; a key held before is closed first.
    PHKEY receive()
    {
        reset();
        return &m_key;
    }
    HKEY get() const { return m_key; }
    explicit operator bool() const { return m_key != nullptr; }
    // Hands the key over to the caller, who closes it.
    HKEY release() { return std::exchange(m_key, nullptr); }

    void reset()
    {
        if (m_key)
            RegCloseKey(std::exchange(m_key, nullptr));
    }

private:
    HKEY m_key = nullptr;
};

} // namespace Platform
