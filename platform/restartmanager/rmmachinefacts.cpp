/*
 * Reads the "restartManager" object of machine.json through MachineFacts afresh on each call.
 * applications() turns its "applications" array into rows, and fault() looks up one call's
 * scripted error code.
 */
#include "platform/restartmanager/rmmachinefacts.h"

#include "platform/machinefacts.h"

#include <QJsonArray>
#include <QJsonObject>

namespace Platform {

namespace {

QJsonObject restartManagerFacts()
{
    return MachineFacts::value(QStringLiteral("restartManager")).toObject();
}

} // namespace

QList<RmApplicationRow> RmMachineFacts::applications()
{
    QList<RmApplicationRow> rows;
    const QJsonArray array = restartManagerFacts().value(QLatin1String("applications")).toArray();
    for (const QJsonValue &value : array) {
        const QJsonObject object = value.toObject();
        RmApplicationRow row;
        row.processId = DWORD(object.value(QLatin1String("pid")).toDouble());
        if (row.processId == 0) {
            qWarning("machine.json: a \"restartManager\" \"applications\" row needs \"pid\"; row skipped");
            continue;
        }
        row.appName = object.value(QLatin1String("appName")).toString();
        // These defaults match RmApplicationRow's: appType -1 and restartable true.
        row.appType = object.value(QLatin1String("appType")).toInt(-1);
        row.restartable = object.value(QLatin1String("restartable")).toBool(true);
        const QJsonArray files = object.value(QLatin1String("files")).toArray();
        // A non-string entry becomes an empty path.
        for (const QJsonValue &file : files)
            row.files.append(file.toString());
        row.service = object.value(QLatin1String("service")).toString();
        rows.append(row);
    }
    return rows;
}

DWORD RmMachineFacts::fault(const char *call)
{
    const QJsonObject faults = restartManagerFacts().value(QLatin1String("faults")).toObject();
    // A call with no entry gets the default ERROR_SUCCESS; with "faults": {"end": 121},
    // fault("end") returns 121 and fault("start") ERROR_SUCCESS.
    return DWORD(faults.value(QLatin1String(call)).toDouble(ERROR_SUCCESS));
}

} // namespace Platform
