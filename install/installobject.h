// Runs one package of a product on the product's worker thread: an executable installer
// as a process, a Windows Installer package or patch in a session, or the removal of an
// installed product. The outcome comes as signals; doneInstall is always the last one.
#pragma once

#include "install/msipropertymap.h"

#include <QObject>
#include <QString>

class InstallerListenerBase;

class CInstallObject : public QObject
{
    Q_OBJECT

public:
    explicit CInstallObject(QObject *parent = nullptr);
    ~CInstallObject() override;

    // The inputs of the next run, written while the worker thread is not running.
    // The package path may be a Windows path ("C:\...\setup.exe").
    QString packagePath() const;
    void setPackagePath(const QString &path);
    QString productCode() const;
    void setProductCode(const QString &code);
    MsiPropertyMap properties() const;
    void setProperties(const MsiPropertyMap &properties);
    QString arguments() const;
    void setArguments(const QString &arguments);
    // Receives the session's messages; not owned, may be null.
    InstallerListenerBase *listener() const;
    void setListener(InstallerListenerBase *listener);

public slots:
    // Runs the package path by its suffix: "exe" as a process, "msi" and "msp" in a
    // Windows Installer session, anything else fails with 120. The installer's own
    // interface always stays off, so the level is not used.
    void install(int uiLevel);
    // Removes the installed product of the product code.
    void uninstall(int uiLevel);

signals:
    void doneInstall();
    void installSuccess();
    void installFail(int code);
    void rebootRequired();

private:
    void runExecutable();
    void runSession(bool removal);

    QString m_packagePath;
    QString m_productCode;
    MsiPropertyMap m_properties;
    QString m_arguments;
    InstallerListenerBase *m_listener = nullptr;
};
