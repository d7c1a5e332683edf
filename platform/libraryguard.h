// Frees the library it holds when it goes out of scope, on every path out.
//
//     const Platform::LibraryGuard kernel(LoadLibraryW(u"kernel32"));
//     const auto function = reinterpret_cast<Function>(kernel.find("IsWow64Process"));
#pragma once

#include "platform/winlibrary.h"

#include <utility>

namespace Platform {

class LibraryGuard
{
public:
    LibraryGuard() = default;
    explicit LibraryGuard(HMODULE module) : m_module(module) {}
    ~LibraryGuard() { reset(); }

    LibraryGuard(const LibraryGuard &) = delete;
    LibraryGuard &operator=(const LibraryGuard &) = delete;
    LibraryGuard(LibraryGuard &&other) noexcept : m_module(std::exchange(other.m_module, nullptr)) {}
    LibraryGuard &operator=(LibraryGuard &&other) noexcept
    {
        if (this != &other) {
            reset();
            m_module = std::exchange(other.m_module, nullptr);
        }
        return *this;
    }

    HMODULE get() const { return m_module; }
    explicit operator bool() const { return m_module != nullptr; }

    // The named entry point; nullptr when the library or the name is missing.
    FARPROC find(const char *name) const { return m_module ? GetProcAddress(m_module, name) : nullptr; }

    // Frees the library held before and holds module instead.
    void reset(HMODULE module = nullptr)
    {
        if (m_module)
            FreeLibrary(m_module);
        m_module = module;
    }

private:
    HMODULE m_module = nullptr;
};

} // namespace Platform
