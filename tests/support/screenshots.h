// Where the tests save their screenshots: one folder of the build, <build>/screenshots.
#pragma once

#include <QString>

class QWidget;

// The path of the screenshot file `fileName` (with its extension); makes the folder.
QString screenshotPath(const QString &fileName);
// Saves the widget's picture as <name>.png there.
bool saveScreenshot(QWidget *widget, const QString &name);
