// The files a test sets up: written by the test, or built for it (packages by wixl).
#pragma once

#include <QByteArray>
#include <QString>

// Writes a file whole, creating its folders; with executable set, with the execute bits (a
// script package that runs). False when it cannot be written.
bool writeTestFile(const QString &path, const QByteArray &contents, bool executable = false);

// A file's whole contents; "<missing>" when it cannot be read.
QByteArray fileContents(const QString &path);

// The path of a file built into the test packages' folder (tests/fixtures).
QString fixture(const QString &name);

// A sum file's line for data named name: the MD5 digest in lower-case hexadecimal, two
// spaces, the name and a line feed, as md5sum writes it.
QByteArray md5SumLine(const QByteArray &data, const QByteArray &name);
