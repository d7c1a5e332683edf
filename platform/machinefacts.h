// Facts about the stand-in machine that have no registry home (machine.json).
//
// Every key has a built-in default describing an ordinary, up-to-date 64-bit
// Windows 10 PC with an administrator logged on; machine.json overrides keys one by one.
#pragma once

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

    static bool isAdministrator();
    static QString userName();

    // The defaults, as written to a new machine folder.
    static QJsonObject defaults();
};

} // namespace Platform
