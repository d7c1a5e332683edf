// The functions of the installer database library that the database stand-in calls. To
// call another one, add its line to the table.
#include <libmsi.h>

#include "platform/loader/lazylibraries.h"
#include "platform/loader/lazylibrary.h"

#include <iterator>

// One row per function: return type, name, parameter list, and the argument list that passes those
// parameters on. The table is expanded three times with different macros, so the index enum, the
// name array and the forwarders always come out in the same order; a row added here appears in all
// three at once.
#define LIBMSI_FUNCTIONS(F)                                                                                     \
    F(GQuark, libmsi_result_error_quark, (void), ())                                                           \
    F(LibmsiDatabase *, libmsi_database_new, (const gchar *path, guint flags, const char *persist, GError **error), \
      (path, flags, persist, error))                                                                             \
    F(gboolean, libmsi_database_commit, (LibmsiDatabase * database, GError **error), (database, error))        \
    F(LibmsiQuery *, libmsi_query_new, (LibmsiDatabase * database, const gchar *query, GError **error),        \
      (database, query, error))                                                                                  \
    F(LibmsiRecord *, libmsi_query_fetch, (LibmsiQuery * query, GError **error), (query, error))               \
    F(gboolean, libmsi_query_execute, (LibmsiQuery * query, LibmsiRecord *record, GError **error),             \
      (query, record, error))                                                                                    \
    F(gboolean, libmsi_query_close, (LibmsiQuery * query, GError **error), (query, error))                     \
    F(LibmsiRecord *, libmsi_query_get_column_info, (LibmsiQuery * query, LibmsiColInfo info, GError **error), \
      (query, info, error))                                                                                      \
    F(LibmsiRecord *, libmsi_record_new, (guint count), (count))                                               \
    F(guint, libmsi_record_get_field_count, (const LibmsiRecord *record), (record))                           \
    F(gboolean, libmsi_record_is_null, (const LibmsiRecord *record, guint field), (record, field))            \
    F(gint, libmsi_record_get_int, (const LibmsiRecord *record, guint field), (record, field))                \
    F(gboolean, libmsi_record_set_string, (LibmsiRecord * record, guint field, const gchar *value),            \
      (record, field, value))                                                                                    \
    F(gchar *, libmsi_record_get_string, (const LibmsiRecord *record, guint field), (record, field))           \
    F(gboolean, libmsi_record_set_stream,                                                                      \
      (LibmsiRecord * record, guint field, GInputStream *input, gsize count, GCancellable *cancellable,         \
       GError **error),                                                                                          \
      (record, field, input, count, cancellable, error))                                                        \
    F(GInputStream *, libmsi_record_get_stream, (LibmsiRecord * record, guint field), (record, field))

namespace {

// One enumerator per row, in row order, so each index is the position of that function's name in
// the names array below.
enum LibmsiIndex { LIBMSI_FUNCTIONS(CORRIMAND_LAZY_INDEX) };

// A function-local static: the library object is built on the first call, exactly once, even when
// several threads call at the same moment, as the language guarantees for local statics.
Platform::LazyLibrary &libmsi()
{
    // Names in table order, matching the enum index for index.
    static const char *const names[] = {LIBMSI_FUNCTIONS(CORRIMAND_LAZY_NAME)};
    // The count is taken from the array itself, so it always equals the number of rows in the
    // table.
    static Platform::LazyLibrary library("libmsi.so.0", names, int(std::size(names)));
    return library;
}

} // namespace

// Adapts a four-part row to CORRIMAND_LAZY_FORWARD by adding libmsi, the accessor above, as the
// library every forwarder goes through.
#define LIBMSI_FORWARD(ret, name, params, args) CORRIMAND_LAZY_FORWARD(libmsi, ret, name, params, args)
// Expanded at global scope, outside the anonymous namespace, with each row's own name, return type
// and parameter list.
LIBMSI_FUNCTIONS(LIBMSI_FORWARD)

bool Platform::LazyLibraries::loadInstallerDatabase(QString *error)
{
    // The database's records and streams are GObjects: GObject and GIO come first.
    return loadGObject(error) && libmsi().load(error);
}
