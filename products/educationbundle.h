// The suite as a whole. Its "package" is a small version file that names the suite release
// the installer carries. It checks that the operating system is supported and warns about
// the older suite, turns the wizard's selection into the properties every package gets,
// makes the main products share one install folder, and starts the system menu program
// after a successful installation.
#pragma once

#include "products/baseproduct.h"

class EducationBundle : public CBaseProduct
{
    Q_OBJECT

public:
    EducationBundle(const QString &sourceFolder, IProductContext *wizard);
    ~EducationBundle() override;

    // Reads the version file from the source folder or the payload. Without it the run
    // cannot go on: the process ends with exit code 1.
    void detect() override;
    PropertyList getBundleProperties() override;
    bool preInstallCheck(bool quiet) override;
    QPixmap getWatermarkPixmap() override;
    QPixmap getLogoPixmap() override;
    QString getProductAbbreviation() override;
    QPixmap getWatermarkTopPixmap() override;
    zeltolib::utils::CVersion getProductVersion() override;
    bool isInstalled() override;
    bool isUpgradable() override;
    QString getProgressName() override;
    // The version file is only read: installing the bundle runs nothing.
    void install() override;
    // One folder for the main products; the parent is not used.
    QString getInstallLocation(CBaseProduct *parent = nullptr) override;
    QStringList getSubProductIds() override;

    // The suite release of a version file; 1.0.0.0 when the file cannot be read or names none,
    // or is too large or too deeply nested to parse safely.
    static zeltolib::utils::CVersion readVersionFile(const QString &localPath);
    // Windows 7 or later.
    static bool isOperatingSystemSupported();
    // The suite folder of an installed program file: the file's folder, or the folder above
    // it when the file's folder is the product's own subfolder (group) of the suite folder.
    static QString suiteFolderOf(const QString &program, const QString &group);

public slots:
    void postInstall() override;

private:
    // The version file on disk, extracted from the payload first when it is there; empty
    // when there is none or its entry is damaged.
    QString findVersionFile();
    // No version file: the installer is damaged, the run ends with 1.
    [[noreturn]] void endRunForDamagedInstaller();
    // The version file is in the payload but cannot be written to the source folder (a
    // full disk, a folder that cannot be made): the run ends with the reason and 1612.
    [[noreturn]] void endRunForUnwritableSourceFolder(const QString &reason);
    // Takes away what the run made and ends the process with exitCode.
    [[noreturn]] void endRunAtOnce(int exitCode);
    qreal screenScale() const;

    zeltolib::utils::CVersion m_version;
};
