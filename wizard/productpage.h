// The base of every page of the installation wizard. It knows the wizard object, registers
// the page's fields with it, keeps what the user entered when they go Back, hides the
// wizard's Customize button, can rotate a list of titles and subtitles (the help texts
// shown while installing), and answers whether the page applies to this run at all, so
// that the wizard skips the pages that do not.
#pragma once

#include "app/pageneed.h"

#include <QStringList>
#include <QVariant>
#include <QWizardPage>

class CCorrimand;
class QLabel;
class QTimer;

class CProductPage : public QWizardPage, public IPageNeed
{
    Q_OBJECT

public:
    // The id under which the wizard holds each page; the wizard walks them upwards.
    enum PageId {
        IntroPageId = 0,
        InstallDirPageId = 1,
        ProductSelectionPageId = 2,
        StartupOptionsPageId = 4,
        HWRPageId = 5,
        InstallConfirmPageId = 6,
        InstallerPageId = 7,
    };

    static const int RotationIntervalMs = 10000;

    // The page has no parent until the wizard takes it with QWizard::setPage.
    explicit CProductPage(CCorrimand *wizard);
    ~CProductPage() override;

    // Hides the wizard's Customize button and starts the title rotation when there are
    // titles and subtitles to rotate, pairwise.
    void initializePage() override;
    // Keeps the page's fields as they are, so that Back and Next keep the user's choices.
    void cleanupPage() override;

    // Whether the wizard is to show the page in this run. Default: always.
    bool isPageNeeded() const override;

    // Titles and subtitles shown in turn, one pair every ten seconds.
    void setTitleList(const QStringList &titles);
    QStringList titleList() const { return m_titleList; }
    void setSubTitleList(const QStringList &subTitles);
    QStringList subTitleList() const { return m_subTitleList; }
    bool isRotating() const;
    // Ends the rotation for good: the page shows the title and subtitle it had before the
    // rotation began. The installation page calls it when the installation ends, so that
    // its last view keeps its own title.
    void stopRotation();

    CCorrimand *mainWizard() const { return m_mainWizard; }

    // A label with the help link that source offers for key (its dynamic properties
    // "help_<key>_url" and "help_<key>_text"), owned by parent; null when source offers
    // none. A web address is linked as it is; any other address names a file of the
    // payload, which is extracted into the source product's folder and linked there.
    static QLabel *createHelpLink(QObject *source, const QString &key, QWidget *parent);

public slots:
    // Shows the next title and subtitle pair.
    void onTimerTimeout();

protected:
    // QWizardPage::registerField that also tells the wizard the name, so that it knows
    // every field of the run.
    void registerField(const QString &name, QWidget *widget, const char *property = nullptr,
                       const char *changedSignal = nullptr);
    // The wizard's value of the field or property (invalid when it has none).
    QVariant getField(const QString &name) const;

    // False, after telling the user, when a selected product must be downloaded while the
    // computer is offline. Handwriting packs and the two content products are left out: the
    // pages that offer them tell of their downloads themselves. The message is translated in
    // the context of the page that asks.
    bool checkInternetForDownloads();
    // Each selected product's own check before installing, in list order; false at the first
    // that fails (the product has told the user why).
    bool runPreInstallChecks();

private:
    bool hasRotation() const;

    QTimer *m_rotationTimer;
    CCorrimand *m_mainWizard;
    QStringList m_titleList;
    QStringList m_subTitleList;
    int m_rotationIndex = 0;
    // The page's own title and subtitle, kept while the rotation shows others.
    QString m_ownTitle;
    QString m_ownSubTitle;
    bool m_rotated = false;
};
