// The functions of the cabinet library that the installer engine calls. To call another
// one, add its line to the table.
#include <libgcab.h>

#include "platform/loader/lazylibraries.h"
#include "platform/loader/lazylibrary.h"

#include <iterator>

// One line per cabinet-library function the program calls. The line order fixes each function's
// index, and the same order is used for the names below.
#define GCAB_FUNCTIONS(F)                                                                                      \
    F(GCabCabinet *, gcab_cabinet_new, (void), ())                                                             \
    F(gboolean, gcab_cabinet_load,                                                                             \
      (GCabCabinet * cabinet, GInputStream *stream, GCancellable *cancellable, GError **error),                 \
      (cabinet, stream, cancellable, error))                                                                    \
    F(gboolean, gcab_cabinet_extract,                                                                          \
      (GCabCabinet * cabinet, GFile *path, GCabFileCallback fileCallback,                                      \
       GFileProgressCallback progressCallback, gpointer userData, GCancellable *cancellable, GError **error),  \
      (cabinet, path, fileCallback, progressCallback, userData, cancellable, error))                           \
    F(const gchar *, gcab_file_get_name, (GCabFile * file), (file))                                           \
    F(void, gcab_file_set_extract_name, (GCabFile * file, const gchar *name), (file, name))                    \
    F(guint32, gcab_file_get_size, (GCabFile * file), (file))

namespace {

// Indexes in table order, matching the order of the names array.
enum GcabIndex { GCAB_FUNCTIONS(CORRIMAND_LAZY_INDEX) };

Platform::LazyLibrary &gcab()
{
    // Function-local statics are built on the first call, and the library is opened only when
    // load() runs, from a forwarder or from loadCabinet.
    static const char *const names[] = {GCAB_FUNCTIONS(CORRIMAND_LAZY_NAME)};
    // The versioned file name is what dlopen looks for, so another major version of the library is
    // not picked up.
    static Platform::LazyLibrary library("libgcab-1.0.so.0", names, int(std::size(names)));
    return library;
}

} // namespace

#define GCAB_FORWARD(ret, name, params, args) CORRIMAND_LAZY_FORWARD(gcab, ret, name, params, args)
// Defines one hidden extern "C" forwarder per table line, under the library's own name. A
// forwarder returns null, false or zero when the library or a function is missing.
GCAB_FUNCTIONS(GCAB_FORWARD)

bool Platform::LazyLibraries::loadCabinet(QString *error)
{
    // Cabinets are GObjects read from GIO streams: GObject and GIO come first.
    return loadGObject(error) && gcab().load(error);
}
