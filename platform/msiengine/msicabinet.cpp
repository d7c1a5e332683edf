// libgcab (and GIO through it) comes before any Qt header: Qt's "signals" keyword would
// break GIO's headers.
#include <libgcab.h>

#include "platform/loader/glibguards.h"

#include "platform/msiengine/msicabinet.h"

#include "platform/loader/lazylibraries.h"

#include <memory>

namespace Platform {

namespace {

QString reason(const GError *error)
{
    return error ? QString::fromUtf8(error->message) : QStringLiteral("unknown reason");
}

} // namespace

bool MsiCabinet::extract(const QByteArray &cabinet, QHash<QString, QByteArray> *files, QString *error)
{
    files->clear();
    QString missing;
    if (!LazyLibraries::loadCabinet(&missing)) {
        *error = QStringLiteral("the cabinet cannot be read: %1").arg(missing);
        return false;
    }
    // The stream reads from `cabinet`, which outlives it.
    GObjectPtr<GInputStream> input(g_memory_input_stream_new_from_data(cabinet.constData(), cabinet.size(), nullptr));
    GObjectPtr<GCabCabinet> cab(gcab_cabinet_new());
    GErrorSlot loadError;
    if (!gcab_cabinet_load(cab.get(), input.get(), nullptr, loadError.out())) {
        *error = QStringLiteral("the cabinet cannot be read: %1").arg(reason(loadError.get()));
        return false;
    }
    // Without a folder to write to, the files are decoded into memory, each kept on its entry.
    GErrorSlot extractError;
    if (!gcab_cabinet_extract(cab.get(), nullptr, nullptr, nullptr, nullptr, nullptr, extractError.out())) {
        *error = QStringLiteral("the cabinet is damaged: %1").arg(reason(extractError.get()));
        return false;
    }
    GPtrArray *folders = gcab_cabinet_get_folders(cab.get());
    QHash<QString, QByteArray> found;
    for (guint i = 0; folders && i < folders->len; ++i) {
        GSList *entries = gcab_folder_get_files(static_cast<GCabFolder *>(g_ptr_array_index(folders, i)));
        for (GSList *entry = entries; entry; entry = entry->next) {
            // Plain casts: the library hands out nothing else here, and the checked casts would call
            // into GObject's type system, which the program does not link.
            GCabFile *file = static_cast<GCabFile *>(entry->data);
            GBytes *bytes = gcab_file_get_bytes(file);
            gsize size = 0;
            const char *data = bytes ? static_cast<const char *>(g_bytes_get_data(bytes, &size)) : nullptr;
            if (!bytes || size != gcab_file_get_size(file)) {
                g_slist_free(entries);
                *error = QStringLiteral("the cabinet is damaged: %1 is cut short")
                             .arg(QString::fromUtf8(gcab_file_get_name(file)));
                return false;
            }
            found.insert(QString::fromUtf8(gcab_file_get_name(file)), QByteArray(data, int(size)));
        }
        g_slist_free(entries);
    }
    *files = std::move(found);
    return true;
}

} // namespace Platform
