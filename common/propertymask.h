// Property values that may hold secrets never reach the log or an error report in clear.
#pragma once

#include <QString>

// True when the property name contains PASS (PASSWORD, PROXYPASS), PWD, KEY, TOKEN, SECRET
// or CREDENTIAL, in any case.
bool isSecretPropertyName(const QString &name);

// The value as it may be written out: masked for secret names, unchanged otherwise.
// An empty value stays empty, so a log still shows that no secret was given.
QString maskedPropertyValue(const QString &name, const QString &value);
