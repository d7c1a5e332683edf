// Where the tests save their screenshots: one folder of the build, <build>/screenshots.
#pragma once

#include <QString>

// The path of the screenshot file `fileName` (with its extension); makes the folder.
QString screenshotPath(const QString &fileName);
