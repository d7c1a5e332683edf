// The functions of GObject and GIO that the stand-ins call. To call another one, add its
// line to the table of its library.
#include <gio/gio.h>

#include "platform/loader/lazylibraries.h"
#include "platform/loader/lazylibrary.h"

#include <iterator>

// The GObject function the program calls; g_object_unref is also what GObjectPtr's deleter calls.
#define GOBJECT_FUNCTIONS(F)                                                                                   \
    F(void, g_object_unref, (gpointer object), (object))

// The GIO functions the program calls. Line order fixes each function's index in GioIndex and its
// name's place in the names array.
#define GIO_FUNCTIONS(F)                                                                                       \
    F(gboolean, g_input_stream_read_all,                                                                       \
      (GInputStream * stream, void *buffer, gsize count, gsize *bytesRead, GCancellable *cancellable,            \
       GError **error),                                                                                          \
      (stream, buffer, count, bytesRead, cancellable, error))                                                   \
    F(GInputStream *, g_memory_input_stream_new_from_data, (const void *data, gssize length, GDestroyNotify destroy), \
      (data, length, destroy))                                                                                  \
    F(GFile *, g_file_new_for_path, (const char *path), (path))                                                \
    F(GFileInputStream *, g_file_read, (GFile * file, GCancellable *cancellable, GError **error),              \
      (file, cancellable, error))                                                                               \
    F(GInputStream *, g_buffered_input_stream_new_sized, (GInputStream * base, gsize size), (base, size))     \
    F(GCancellable *, g_cancellable_new, (void), ())                                                           \
    F(void, g_cancellable_cancel, (GCancellable * cancellable), (cancellable))                                 \
    F(GQuark, g_io_error_quark, (void), ())

namespace {

// Each library has its own index enum, so both enums start at zero, matching each library's own
// names array.
enum GObjectIndex { GOBJECT_FUNCTIONS(CORRIMAND_LAZY_INDEX) };
enum GioIndex { GIO_FUNCTIONS(CORRIMAND_LAZY_INDEX) };

// A separate LazyLibrary per shared object, so each is opened, and fails, on its own.
Platform::LazyLibrary &gobject()
{
    static const char *const names[] = {GOBJECT_FUNCTIONS(CORRIMAND_LAZY_NAME)};
    static Platform::LazyLibrary library("libgobject-2.0.so.0", names, int(std::size(names)));
    return library;
}

// Built on first call, like gobject(). Its functions are looked up together on the first load, so
// one missing name fails them all.
Platform::LazyLibrary &gio()
{
    static const char *const names[] = {GIO_FUNCTIONS(CORRIMAND_LAZY_NAME)};
    static Platform::LazyLibrary library("libgio-2.0.so.0", names, int(std::size(names)));
    return library;
}

} // namespace

// Binds each table to its own library function, so every forwarder resolves its index in the right
// library.
#define GOBJECT_FORWARD(ret, name, params, args) CORRIMAND_LAZY_FORWARD(gobject, ret, name, params, args)
#define GIO_FORWARD(ret, name, params, args) CORRIMAND_LAZY_FORWARD(gio, ret, name, params, args)
// Expands the GObject forwarders. A forwarder returns null, false or zero when its library cannot
// be loaded.
GOBJECT_FUNCTIONS(GOBJECT_FORWARD)
GIO_FUNCTIONS(GIO_FORWARD)

bool Platform::LazyLibraries::loadGObject(QString *error)
{
    // GObject is loaded first. The && stops at the first failure, so GIO is not tried then and
    // error keeps GObject's reason.
    return gobject().load(error) && gio().load(error);
}
