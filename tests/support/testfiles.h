// The files a test sets up: written by the test, or built for it (packages by wixl).
#pragma once

#include <QByteArray>
#include <QString>

// Writes a file whole, creating its folders; with executable set, with the execute bits (a
// script package that runs). False when it cannot be written.
bool writeTestFile(const QString &path, const QByteArray &contents, bool executable = false);

// The path of a file built into the test packages' folder (tests/fixtures).
QString fixture(const QString &name);
