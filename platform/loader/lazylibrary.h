// A shared library opened the first time the program calls one of its functions, so that a
// run which never calls it never loads it, nor the libraries it brings. The program does not
// link such a library: one source per library defines, for every function the program calls,
// a forwarding function of the same name and signature (the library's own header checks
// them), which resolves its target here. All functions of a library are looked up at its
// first use, so a missing library or function is reported once, before any of them runs.
#pragma once

#include <QString>

#include <memory>
#include <mutex>
#include <type_traits>

namespace Platform {

class LazyLibrary
{
public:
    // soname: the versioned file name the loader looks for ("libcurl.so.4"); functionNames:
    // the `count` functions the program calls from it, in the order of their indexes.
    LazyLibrary(const char *soname, const char *const *functionNames, int count);
    LazyLibrary(const LazyLibrary &) = delete;
    LazyLibrary &operator=(const LazyLibrary &) = delete;
    // The library stays loaded: a library may register types or threads of its own.
    ~LazyLibrary() = default;

    // Loads the library and looks up all its functions, the first time only; false, with
    // the reason, when the library or one of its functions is missing. The first failure
    // is logged.
    bool load(QString *error = nullptr);
    // The function of that index; null when load() fails.
    void *function(int index)
    {
        load();
        return m_loaded ? m_functions[index] : nullptr;
    }
    const char *soname() const { return m_soname; }

private:
    void open();

    const char *m_soname;
    const char *const *m_names;
    int m_count;
    std::once_flag m_once;
    std::unique_ptr<void *[]> m_functions;
    bool m_loaded = false;
    QString m_error;
};

// What a forwarding function returns when its library cannot be loaded: a null pointer,
// false, zero; a library source specialises it where zero means success.
template <typename R>
R lazyMissingResult()
{
    if constexpr (!std::is_void_v<R>)
        return R{};
}

} // namespace Platform

// A library source lists its functions once, as F(return type, name, (parameters),
// (arguments)) lines of one table macro, and expands that table with these three: the
// indexes, the names, and the forwarding functions of `library`, a function returning the
// source's LazyLibrary. The forwarders are hidden: inside the program they stand for the
// library's functions, while the library itself, once loaded, keeps calling its own.
#define CORRIMAND_LAZY_INDEX(ret, name, params, args) name##_index,
#define CORRIMAND_LAZY_NAME(ret, name, params, args) #name,
#define CORRIMAND_LAZY_FORWARD(library, ret, name, params, args)                                         \
    extern "C" __attribute__((visibility("hidden"))) ret name params                                      \
    {                                                                                                      \
        using Function = ret(*) params;                                                                    \
        const auto target = reinterpret_cast<Function>(library().function(name##_index));                 \
        if (!target)                                                                                       \
            return Platform::lazyMissingResult<ret>();                                                     \
        return target args;                                                                                \
    }
