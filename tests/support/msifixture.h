// Test packages built by wixl (tests/fixtures), and patch files made from them.
#pragma once

#include <QString>

class MsiFixture
{
public:
    // Copies a package to destination as a patch file: a patch is a database whose root
    // storage carries the patch class id, which is all that opening a file as a patch
    // checks. Fails with a message when the source is not a compound file.
    static bool makePatch(const QString &sourcePackage, const QString &destination, QString *error = nullptr);
    // Copies a package to destination, writable, creating destination's folder.
    static bool copyPackage(const QString &sourcePackage, const QString &destination, QString *error = nullptr);
    // Copies a package of tests/fixtures to "C:\Packages\" of the stand-in machine, under
    // stagedName when given; its Windows path, or an empty text (with a warning) when the
    // copy fails.
    static QString stage(const QString &fixtureName, const QString &stagedName = QString());
    // Stages a package of tests/fixtures and installs it with that command line; the
    // engine's result, or UINT(-1) when the package could not be staged.
    static unsigned installFixture(const QString &fixtureName, const QString &commandLine = QString());
    // Removes a product as an uninstall of it does; the engine's result.
    static unsigned removeProduct(const QString &productCode);
    // Makes the stand-in machine look like any Windows PC before a package comes: the
    // Program Files folder, the Uninstall key and "Software\<startKey>" in both hives, so
    // that both hives exist. False when any of them cannot be made.
    static bool prepareMachine(const QString &startKey);
    // Installs a package on the stand-in machine, as a plain installation of it would.
    static bool install(const QString &package);
    // The product of that code is installed on the stand-in machine.
    static bool isInstalled(const QString &productCode);
};
