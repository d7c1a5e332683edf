// Scripts for the simulated Windows Installer: the "installerFaults" machine fact that makes
// it end a package's installation or removal with a chosen result, after a delay.
#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>

namespace InstallerFaults {

// One package's script: its `operations` ("install", "remove"; every one when empty) end
// with result, after delayMs.
QJsonObject ending(int result, const QStringList &operations = {}, int delayMs = 0);

// The machine fact for one package (its file name or product code) and its script.
QJsonObject fact(const QString &package, const QJsonObject &script);
// The machine fact for several packages, each name with its script.
QJsonObject fact(const QJsonObject &scripts);

} // namespace InstallerFaults
