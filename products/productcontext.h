// What a product reads from the wizard that owns it: the run's flags, the UI level and the
// values of wizard fields and properties. The wizard object implements it; products never
// depend on the wizard's widgets.
#pragma once

#include <QList>
#include <QString>
#include <QVariant>

class CBaseProduct;
class QObject;

class IProductContext
{
public:
    virtual ~IProductContext() = default;

    // The Qt parent of the products: the wizard itself.
    virtual QObject *productOwner() = 0;

    // Every step is logged, nothing is installed, written or restarted.
    virtual bool isDryRun() const = 0;
    // The Windows Installer UI level with its flag bits (2 none, 3 basic, 4 reduced, 5 full).
    virtual int getUiLevel() const = 0;
    // The run continues an installation after a restart.
    virtual bool isResuming() const = 0;
    // UNINSTALL_EXISTING is "1": a product's removal mark can no longer be cleared.
    virtual bool isUninstallMode() const = 0;
    // A registered wizard field or a property of that name exists.
    virtual bool hasField(const QString &name) const = 0;
    // The registered field's value, else the property's text, else an invalid QVariant.
    virtual QVariant getField(const QString &name) const = 0;
    // The base address of package downloads.
    virtual QString getDownloadBaseUrl() const = 0;
    // The first product with this id; null when there is none.
    virtual CBaseProduct *findProduct(const QString &id) const = 0;
    // The suite bundle; null until it is set.
    virtual CBaseProduct *getBundle() const = 0;
    // Makes the name a wizard field of the run (a product marks a question as answered).
    virtual void addRegisteredField(const QString &name) = 0;
    // A product asked for a restart in this run.
    virtual bool isRestartRequired() const = 0;
    // True for the first install or uninstall request of the run, false from then on: the
    // first request goes without the fast install, every later one asks for it.
    virtual bool takeFirstLaunch() = 0;
    // Sets a registered wizard field, or else the property of that name.
    virtual void setField(const QString &name, const QVariant &value) = 0;
    // The download server's host name resolves (waits a few seconds at most).
    virtual bool isInternetAvailable() = 0;
    // The session log's path without its extension; empty when there is no session log.
    virtual QString getLogBasePath() const = 0;
    // Every product of the run, in the wizard's order.
    virtual QList<CBaseProduct *> products() const = 0;
    // The code of the UI language ("en_US", "de", "pt_BR").
    virtual QString getLanguage() const = 0;
    // The run is about to end at once (the process exits): what it made so far goes.
    virtual void prepareForEarlyExit() {}
    // The packages come from the administrator's layout, which stays after the run; else the
    // payload folder is the run's own and goes at its end.
    virtual bool isLayoutRun() const { return false; }
};
