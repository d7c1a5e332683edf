// A wizard stand-in for product tests: the run's flags, UI level, fields and properties
// as plain settable values. It owns the products created with it, as the wizard does.
#pragma once

#include "products/productcontext.h"

#include <QMap>
#include <QObject>
#include <QVariant>

class TestProductContext : public QObject, public IProductContext
{
    Q_OBJECT

public:
    explicit TestProductContext(QObject *parent = nullptr);

    QObject *productOwner() override;
    bool isDryRun() const override;
    int getUiLevel() const override;
    bool isResuming() const override;
    bool isUninstallMode() const override;
    bool hasField(const QString &name) const override;
    QVariant getField(const QString &name) const override;
    QString getDownloadBaseUrl() const override;
    CBaseProduct *findProduct(const QString &id) const override;
    CBaseProduct *getBundle() const override;
    void addRegisteredField(const QString &name) override;
    bool isRestartRequired() const override;
    bool takeFirstLaunch() override;
    bool isInternetAvailable() override;
    QString getLogBasePath() const override;
    QList<CBaseProduct *> products() const override;
    QString getLanguage() const override;

    void setDryRun(bool dryRun);
    void setUiLevel(int uiLevel);
    void setResuming(bool resuming);
    void setUninstallMode(bool uninstallMode);
    void setDownloadBaseUrl(const QString &url);
    // A field or property of that name; a QVariant of any type, as a registered field holds.
    void setField(const QString &name, const QVariant &value) override;
    void setBundle(CBaseProduct *bundle);
    // What findProduct answers for id.
    void setProduct(const QString &id, CBaseProduct *product);
    void setRestartRequired(bool required);
    // False: the run's first request has already been made, later ones ask for the fast
    // install.
    void setFirstLaunch(bool firstLaunch);
    void setInternetAvailable(bool available);
    void setLogBasePath(const QString &path);
    // Appends to what products() answers.
    void appendProduct(CBaseProduct *product);
    void setLanguage(const QString &code);
    // How often isInternetAvailable was asked.
    int internetChecks() const;

private:
    bool m_dryRun = false;
    int m_uiLevel = 5;
    bool m_resuming = false;
    bool m_uninstallMode = false;
    QString m_downloadBaseUrl;
    QMap<QString, QVariant> m_fields;
    CBaseProduct *m_bundle = nullptr;
    QMap<QString, CBaseProduct *> m_products;
    bool m_restartRequired = false;
    bool m_firstLaunch = true;
    bool m_internetAvailable = true;
    mutable int m_internetChecks = 0;
    QString m_logBasePath;
    QList<CBaseProduct *> m_productList;
    QString m_language = QStringLiteral("en_US");
};
