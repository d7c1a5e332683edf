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

void routeToQt(const gchar *domain, GLogLevelFlags level, const gchar *message, gpointer)
{
    // libmsi logs without a domain of its own.
    const QString source = domain ? QString::fromUtf8(domain) : QStringLiteral("libmsi");
    const QString text = QString::fromUtf8(message).trimmed();
    const bool serious = level & (G_LOG_LEVEL_ERROR | G_LOG_LEVEL_CRITICAL | G_LOG_LEVEL_WARNING);
    if (domain && serious)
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
    });
}

} // namespace Platform
