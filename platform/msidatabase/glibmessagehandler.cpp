// GLib's headers come before Qt's, whose "signals" keyword would break GIO's.
#include <glib.h>

#include "platform/msidatabase/glibmessagehandler.h"

#include <QLoggingCategory>
#include <QString>

#include <mutex>

namespace Platform {

namespace {

// Debug output is off unless asked for (QT_LOGGING_RULES="corrimand.glib.debug=true"):
// libmsi and GIO say a lot at that level that is of no use in a run.
Q_LOGGING_CATEGORY(lcGLib, "corrimand.glib", QtWarningMsg)

// GLib's own domains: a warning there is a fault of the program's use of GLib.
bool isGLibItself(const gchar *domain)
{
    return domain && (qstrcmp(domain, "GLib") == 0 || qstrcmp(domain, "GLib-GObject") == 0 || qstrcmp(domain, "GLib-GIO") == 0);
}

void routeToQt(const gchar *domain, GLogLevelFlags level, const gchar *message, gpointer)
{
    // libmsi logs without a domain of its own.
    const QString source = domain ? QString::fromUtf8(domain) : QStringLiteral("libmsi");
    const QString text = QString::fromUtf8(message).trimmed();
    const bool serious = level & (G_LOG_LEVEL_ERROR | G_LOG_LEVEL_CRITICAL | G_LOG_LEVEL_WARNING);
    // The libraries that read packages and cabinets (libmsi, libgsf's "libgsf:msole", ...)
    // complain, even with criticals, about a damaged file whose call fails with its code.
    if (serious && isGLibItself(domain))
        qCWarning(lcGLib).noquote() << source << text;
    else
        qCDebug(lcGLib).noquote() << source << text;
}

} // namespace

void installGLibMessageHandler()
{
    static std::once_flag once;
    std::call_once(once, [] {
        const auto levels = GLogLevelFlags(G_LOG_LEVEL_MASK | G_LOG_FLAG_FATAL | G_LOG_FLAG_RECURSION);
        for (const char *domain : {static_cast<const char *>(nullptr), "GLib", "GLib-GObject", "GLib-GIO"})
            g_log_set_handler(domain, levels, routeToQt, nullptr);
        // Every other domain, whatever library it is (libgsf has several of its own).
        g_log_set_default_handler(routeToQt, nullptr);
    });
}

} // namespace Platform
