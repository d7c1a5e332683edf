// Writing the files a test sets up.
#pragma once

#include <QByteArray>
#include <QString>

// Writes a file whole, creating its folders; with executable set, with the execute bits (a
// script package that runs). False when it cannot be written.
bool writeTestFile(const QString &path, const QByteArray &contents, bool executable = false);
