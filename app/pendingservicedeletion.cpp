/*
 * Queries the named services through CServiceCheck and collects, with a log warning each, those
 * both disabled and marked for deletion.
 */
#include "app/pendingservicedeletion.h"

#include "app/servicecheck.h"

#include <QDebug>

QStringList PendingServiceDeletion::findMarkedServices(const std::list<std::wstring> &names)
{
    CServiceCheck check;
    check.ConnectDefault();
    const CServiceCheck::ServiceMap services = check.queryServices(names);
    // Disconnected straight after the query; only the returned map is used afterwards.
    check.Disconnect();

    QStringList marked;
    for (const auto &service : services) {
        // Both conditions must hold: a service marked for deletion but still enabled is not
        // listed.
        if (service.second.startMode == ServiceInfo::Disabled && service.second.markedForDeletion) {
            const QString name = QString::fromStdWString(service.first);
            qWarning().noquote() << name << "is marked for delete";
            marked.append(name);
        }
    }
    return marked;
}
