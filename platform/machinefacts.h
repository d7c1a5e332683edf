// Facts about the stand-in machine that have no registry home (machine.json).
//
// Every key has a built-in default describing an ordinary, up-to-date 64-bit
// Windows 10 PC with an administrator logged on; machine.json overrides keys one by one.
#pragma once

#include "platform/windefs.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

namespace Platform {

class MachineFacts
{
public:
    // The built-in defaults merged with machine.json (re-read when the file changed).
    // A damaged machine.json is reported once per change and ignored.
    static QJsonObject all();
    static QJsonValue value(const QString &key);

    // The code a fault object of machine.json sets for one step
    // (`"wmiFaults": {"query": "0x80041001"}`): a number or a number text ("0x..." for hex),
    // as its 32 bits; 0 when none is set or the text is no number.
    static quint32 faultCode(const QString &faults, const char *step);
    // The same as an HRESULT, when it is a failure; S_OK otherwise.
    static HRESULT faultResult(const QString &faults, const char *step);

    static bool isAdministrator();
    static QString userName();

    // The defaults, as written to a new machine folder.
    static QJsonObject defaults();

    // While one lives, this thread takes the facts as they were when the first was made and
    // does not look at machine.json again: an engine call reads them once, not once for
    // each registry value it writes or text it formats.
    class Hold
    {
    public:
        Hold();
        ~Hold();
        Hold(const Hold &) = delete;
        Hold &operator=(const Hold &) = delete;
    };
};

} // namespace Platform
