#include "platform/loader/lazylibrary.h"

#include <QDebug>

#include <dlfcn.h>

namespace Platform {

LazyLibrary::LazyLibrary(const char *soname, const char *const *functionNames, int count)
    : m_soname(soname)
    , m_names(functionNames)
    , m_count(count)
{
}

bool LazyLibrary::load(QString *error)
{
    std::call_once(m_once, [this] { open(); });
    if (!m_loaded && error)
        *error = m_error;
    return m_loaded;
}

void LazyLibrary::open()
{
    // Local binding: the library's symbols serve only the lookups below, never the
    // program's own names.
    void *handle = ::dlopen(m_soname, RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char *reason = ::dlerror();
        m_error = QStringLiteral("The library %1 cannot be loaded: %2")
                      .arg(QLatin1String(m_soname), QString::fromLocal8Bit(reason ? reason : "unknown reason"));
        qCritical().noquote() << m_error;
        return;
    }
    auto functions = std::make_unique<void *[]>(size_t(m_count));
    for (int index = 0; index < m_count; ++index) {
        ::dlerror();
        functions[index] = ::dlsym(handle, m_names[index]);
        if (!functions[index]) {
            m_error = QStringLiteral("The library %1 has no function %2")
                          .arg(QLatin1String(m_soname), QLatin1String(m_names[index]));
            qCritical().noquote() << m_error;
            // The handle stays open: the library may be loaded for good by now.
            return;
        }
    }
    m_functions = std::move(functions);
    m_loaded = true;
}

} // namespace Platform
