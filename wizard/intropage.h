// The first page of the wizard: what is being installed, what a standard installation
// brings, the licence agreement to accept, and the two roads on: Next for the standard
// installation, straight to the installation page, and Customize for the custom one, through
// the other pages. Leaving the page can ask the maker's web service for a newer installer
// (only once onCheckUpdates(true) was called), refuses to go on offline when a selected
// package must be downloaded, and on the standard road runs each selected product's own
// checks.
#pragma once

#include "wizard/productpage.h"
#include "wizard/updatechecker.h"

#include <QList>
#include <QPair>
#include <QString>

#include <functional>

class CBaseProduct;
class CLicensePage;
class WrappedButton;
class QGridLayout;
class QLabel;

class CIntroPage : public CProductPage
{
    Q_OBJECT

public:
    // Display name and icon resource of one product of a standard installation.
    using StandardItem = QPair<QString, QString>;
    using StandardItemsProvider = std::function<QList<StandardItem>()>;

    // Throws std::invalid_argument when standardItems is empty.
    CIntroPage(CCorrimand *wizard, const StandardItemsProvider &standardItems, const QString &titleText);

    // The handwriting language packs, whose agreements the licence dialog offers.
    void setLanguagePacks(const QList<CBaseProduct *> &languagePacks);
    // The web service the update check asks; the maker's by default.
    void setUpdateService(const UpdateService &service) { m_updateService = service; }

    void initializePage() override;
    bool isComplete() const override;
    bool validatePage() override;

    bool isCheckUpdates() const { return m_checkUpdates; }
    bool isEulaAccepted() const { return m_eulaAccepted; }
    QString productId() const { return m_productId; }
    QString productVersion() const { return m_productVersion; }
    QString updateUrl() const { return m_updateUrl; }
    CLicensePage *licenceDialog() const { return m_licenceDialog; }

    // Asks the web service (on a thread of its own, showing the window meanwhile) and then
    // the user; true when a newer installer exists and the user chose to download it. The
    // checker's thread has ended when this returns.
    bool checkForUpdate();

public slots:
    void onCheckUpdates(bool checked);
    void onCustomInstall();
    void onViewEula();
    void onFoundUpdate(const QString &url);
    void onNoUpdate();

signals:
    void startingCustomInstallPath();
    void startingStandardInstallPath();

private slots:
    void onEulaToggled(bool checked);

private:
    void buildHeader(QGridLayout *grid, int row, double scale);
    // The page stays: the next button pressed decides the road afresh.
    void refuse();

    bool m_checkUpdates = false;
    QString m_productVersion;
    QString m_productId;
    QString m_titleText;
    bool m_updateAnswered = false;
    QString m_updateUrl;
    QList<CBaseProduct *> m_languagePacks;
    CLicensePage *m_licenceDialog = nullptr;
    bool m_eulaAccepted = false;
    QLabel *m_internetNote = nullptr;
    WrappedButton *m_eulaBox = nullptr;
    UpdateService m_updateService = UpdateService::maker();
};
