// The worker of the restore-point product: begins the restore point on the product's
// thread, where the System Restore call may take its time without freezing the wizard.
#pragma once

#include <QObject>
#include <QString>

class IProductContext;
class RestorePointClient;

class SystemRestoreInstall : public QObject
{
    Q_OBJECT

public:
    // The client belongs to the product; the worker only uses it.
    SystemRestoreInstall(RestorePointClient *client, IProductContext *wizard);
    ~SystemRestoreInstall() override;

signals:
    // Declared for the product's connections; the worker never ends an operation with it.
    void doneInstall();
    void installSuccess(unsigned int restoreType);
    void installFail();

public slots:
    void install(int uiLevel);
    void uninstall(int uiLevel);

private:
    // The suite's name, as the restore point's description shows it.
    QString suiteName() const;

    RestorePointClient *m_client;
    IProductContext *m_wizard;
};
