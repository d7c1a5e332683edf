// The handwriting language page: the user moves languages between a list of available and a
// list of selected languages, and each move selects or deselects that language's pack. US
// English needs no pack and is a fixed line of the selected list. Languages whose pack must be
// downloaded are shown in bold; when there are any, the page first fetches the language-pack
// table from the download server, only to learn whether the server answers, and disables
// those languages when it does not. The page also gives the packs their default selection on
// the standard road, and at once at the unattended UI levels.
#pragma once

#include "download/downloadid.h"
#include "download/error.h"
#include "wizard/productpage.h"

#include <QHash>
#include <QList>
#include <QVariant>

#include <memory>

class CHWRWrapper;
class QAuthenticator;
class QCollator;
class QBuffer;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QNetworkProxy;
class QPushButton;

namespace QtDownloader {
class QHttpManager;
}

class CHWRPage : public CProductPage
{
    Q_OBJECT

public:
    // The type of every list item; the fixed US English line carries no pack.
    static constexpr int ItemType = 1000;

    // packs are the wizard's handwriting packs, in its order; they are not owned. At full UI
    // the fetch of the table starts here when some pack must be downloaded.
    CHWRPage(const QList<CHWRWrapper *> &packs, CCorrimand *wizard);
    // Aborts a fetch that still runs and waits for its end.
    ~CHWRPage() override;

    // Builds the lists once (until the standard road asks again).
    void initializePage() override;
    bool validatePage() override;
    // The custom road, with the first handwriting pack available.
    bool isPageNeeded() const override;

    // The text of a pack's line (the fixed US English line for no pack): its native name or
    // the name in the UI language, with a left-to-right mark in a right-to-left UI.
    static QString itemText(CHWRWrapper *pack, bool native);
    // The pack a line stands for; null for the US English line.
    static CHWRWrapper *packOf(const QListWidgetItem *item);

    QListWidget *availableList() const { return m_availableList; }
    QListWidget *selectedList() const { return m_selectedList; }
    QWidget *checkPanel() const { return m_checkPanel; }
    QWidget *listsPanel() const { return m_listsPanel; }
    QLabel *noteLabel() const { return m_noteLabel; }
    bool isInitialized() const { return m_initialized; }
    bool areDownloadsPossible() const { return m_downloadsPossible; }
    // The id of the table fetch; 0 when none was queued.
    QtDownloader::DownloadID checkDownloadId() const { return m_checkDownloadId; }
    // Where the packs that must be downloaded come from (empty when none must).
    QString downloadBase() const { return m_downloadBase; }

public slots:
    void onSelectAll();
    void onSelectNone();
    void onSelectSome();
    void onSelectLess();
    void onNativeNames(bool checked);
    void onAbortCheck();
    void onStandardInstallPath();
    void downloadDone(QtDownloader::DownloadID id, const QtDownloader::Error &error);
    void proxyAuthenticationRequired(const QNetworkProxy &proxy, QAuthenticator *authenticator);
    void authenticationRequired(const QString &hostName, quint16 port, QAuthenticator *authenticator);

private:
    void buildCheckPanel();
    void buildListsPanel();
    // Packs that must be downloaded lose their selection and their line's enabled state; in
    // the selected list their line moves to the available list.
    void disableUnavailablePacks(QListWidget *list);
    void moveItem(QListWidgetItem *item, QListWidget *from, QListWidget *to, bool select);
    void updateArrowButtons();
    void rememberPackFields();
    bool isPackFieldTrue(CHWRWrapper *pack) const;

    QList<CHWRWrapper *> m_packs;
    // The lines sort by the UI language's collation.
    std::shared_ptr<const QCollator> m_collator;
    QListWidget *m_availableList = nullptr;
    QListWidget *m_selectedList = nullptr;
    QWidget *m_checkPanel = nullptr;
    QWidget *m_listsPanel = nullptr;
    bool m_initialized = false;
    bool m_downloadsPossible = false;
    QLabel *m_noteLabel = nullptr;
    std::unique_ptr<QtDownloader::QHttpManager> m_downloadQueue;
    std::shared_ptr<QBuffer> m_checkBuffer;
    QtDownloader::DownloadID m_checkDownloadId = 0;

    QString m_downloadBase;
    // The fetch has been queued and its Done has not arrived yet.
    bool m_checkRunning = false;
    QPushButton *m_addAllButton = nullptr;
    QPushButton *m_addSomeButton = nullptr;
    QPushButton *m_removeSomeButton = nullptr;
    QPushButton *m_removeAllButton = nullptr;
    // The packs' wizard values as they stood when the wizard last changed pages (see
    // onStandardInstallPath); empty until then.
    QHash<CHWRWrapper *, QVariant> m_packFields;
    bool m_packFieldsKnown = false;
    // The standard road is rebuilding the lists from the remembered values.
    bool m_readRememberedFields = false;
};
