// The functions of the internet client library that the internet stand-in calls. To call
// another one, add its line to the table; a function with a variable argument list is
// listed among the VARIADIC ones and forwarded by hand below.
//
// The option and information calls are defined here under their own names: the header's
// type-checking macros would stand in the way.
#define CURL_DISABLE_TYPECHECK
#include <curl/curl.h>

#include "platform/loader/lazylibraries.h"
#include "platform/loader/lazylibrary.h"

#include <cstdarg>
#include <iterator>

#define CURL_FUNCTIONS(F)                                                                                        \
    F(CURLcode, curl_global_init, (long flags), (flags))                                                         \
    F(CURL *, curl_easy_init, (void), ())                                                                        \
    F(void, curl_easy_cleanup, (CURL * easy), (easy))                                                            \
    F(struct curl_slist *, curl_slist_append, (struct curl_slist * list, const char *text), (list, text))       \
    F(void, curl_slist_free_all, (struct curl_slist * list), (list))                                            \
    F(CURLM *, curl_multi_init, (void), ())                                                                      \
    F(CURLMcode, curl_multi_cleanup, (CURLM * multi), (multi))                                                  \
    F(CURLMcode, curl_multi_add_handle, (CURLM * multi, CURL *easy), (multi, easy))                             \
    F(CURLMcode, curl_multi_remove_handle, (CURLM * multi, CURL *easy), (multi, easy))                          \
    F(CURLMcode, curl_multi_perform, (CURLM * multi, int *running), (multi, running))                           \
    F(CURLMsg *, curl_multi_info_read, (CURLM * multi, int *queued), (multi, queued))                           \
    F(CURLMcode, curl_multi_poll,                                                                               \
      (CURLM * multi, struct curl_waitfd * extra, unsigned int extraCount, int timeoutMs, int *ready),            \
      (multi, extra, extraCount, timeoutMs, ready))                                                             \
    F(CURLMcode, curl_multi_wakeup, (CURLM * multi), (multi))

#define CURL_VARIADIC_FUNCTIONS(F)                                                                               \
    F(CURLcode, curl_easy_setopt, , )                                                                            \
    F(CURLcode, curl_easy_getinfo, , )

namespace {

enum CurlIndex { CURL_FUNCTIONS(CORRIMAND_LAZY_INDEX) CURL_VARIADIC_FUNCTIONS(CORRIMAND_LAZY_INDEX) };

Platform::LazyLibrary &curl()
{
    static const char *const names[] = {CURL_FUNCTIONS(CORRIMAND_LAZY_NAME) CURL_VARIADIC_FUNCTIONS(CORRIMAND_LAZY_NAME)};
    static Platform::LazyLibrary library("libcurl.so.4", names, int(std::size(names)));
    return library;
}

} // namespace

// Zero means success in these two: a missing library must read as a failure.
template <>
CURLcode Platform::lazyMissingResult<CURLcode>()
{
    return CURLE_FAILED_INIT;
}
template <>
CURLMcode Platform::lazyMissingResult<CURLMcode>()
{
    return CURLM_INTERNAL_ERROR;
}

#define CURL_FORWARD(ret, name, params, args) CORRIMAND_LAZY_FORWARD(curl, ret, name, params, args)
CURL_FUNCTIONS(CURL_FORWARD)

// An option's value is a long, an object or function pointer or a curl_off_t, by the
// option's number range; it is passed on as the type the library reads.
extern "C" __attribute__((visibility("hidden"))) CURLcode curl_easy_setopt(CURL *easy, CURLoption option, ...)
{
    using Function = CURLcode (*)(CURL *, CURLoption, ...);
    const auto target = reinterpret_cast<Function>(curl().function(curl_easy_setopt_index));
    if (!target)
        return Platform::lazyMissingResult<CURLcode>();
    va_list arguments;
    va_start(arguments, option);
    CURLcode result;
    if (option < CURLOPTTYPE_OBJECTPOINT) {
        result = target(easy, option, va_arg(arguments, long));
    } else if (option < CURLOPTTYPE_FUNCTIONPOINT) {
        result = target(easy, option, va_arg(arguments, void *));
    } else if (option < CURLOPTTYPE_OFF_T) {
        using Callback = void (*)();
        result = target(easy, option, va_arg(arguments, Callback));
    } else if (option < CURLOPTTYPE_BLOB) {
        result = target(easy, option, va_arg(arguments, curl_off_t));
    } else {
        result = target(easy, option, va_arg(arguments, void *));
    }
    va_end(arguments);
    return result;
}

// Every piece of information is written through a pointer.
extern "C" __attribute__((visibility("hidden"))) CURLcode curl_easy_getinfo(CURL *easy, CURLINFO info, ...)
{
    using Function = CURLcode (*)(CURL *, CURLINFO, ...);
    const auto target = reinterpret_cast<Function>(curl().function(curl_easy_getinfo_index));
    if (!target)
        return Platform::lazyMissingResult<CURLcode>();
    va_list arguments;
    va_start(arguments, info);
    void *out = va_arg(arguments, void *);
    va_end(arguments);
    return target(easy, info, out);
}

bool Platform::LazyLibraries::loadInternetClient(QString *error)
{
    return curl().load(error);
}
