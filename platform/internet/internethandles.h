// The process-wide table of open internet handles. A handle stays valid until it, or a
// handle above it, is closed; a stale handle is refused, never dereferenced.
#pragma once

#include "platform/internet/internethandle.h"
#include "platform/wininet.h"

#include <memory>

namespace Platform {

class InternetHandles
{
public:
    // parent is the handle the new one was opened on (null for a session).
    static HINTERNET add(std::shared_ptr<InternetHandle> handle, HINTERNET parent);
    static std::shared_ptr<InternetHandle> find(HINTERNET handle);
    template<typename T>
    static std::shared_ptr<T> findAs(HINTERNET handle)
    {
        return std::dynamic_pointer_cast<T>(find(handle));
    }
    // Closes the handle and every handle below it. False for a handle that is not open.
    static bool close(HINTERNET handle);
};

} // namespace Platform
