/*
 * Runs the handwriting language page in two stages: a busy panel while one fetch probes the
 * download server, then the two language lists. The constructor builds both panels and decides at
 * once whether to probe. If it does, the lists stay hidden until downloadDone records whether
 * downloads are possible. initializePage fills the lists once from each pack's state and turns
 * every move between the lists into setInstallProduct on the pack. A snapshot of the packs' wizard
 * fields, taken on every page change, lets onStandardInstallPath rebuild the lists from the values
 * that held before the wizard reset them.
 */
#include "wizard/hwrpage.h"

#include "app/corrimand.h"
#include "app/languagetable.h"
#include "common/uilevel.h"
#include "common/waitwithqtevents.h"
#include "download/proxydialog.h"
#include "download/proxyhandler.h"
#include "download/qhttpmanager.h"
#include "products/hwrwrapper.h"
#include "ui/collatedlistitem.h"
#include "ui/layoutdirection.h"
#include "wizard/pageneedrules.h"
#include "wizard/pagetitle.h"

#include <QAuthenticator>
#include <QCoreApplication>
#include <QNetworkProxy>
#include <QBuffer>
#include <QCheckBox>
#include <QCollator>
#include <QDebug>
#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QSpacerItem>
#include <QUrl>
#include <QVBoxLayout>

#include <atomic>

namespace {

// Wraps a mirrored arrow's text on both sides in buildListsPanel.
const QChar LeftToRightMark(LayoutDirection::LeftToRightMark);
// How long the page waits for an aborted fetch to end when it goes away.
constexpr int AbortWaitMs = 10000;

// Qt's translations give the string QT_LAYOUT_DIRECTION the value "RTL" for right-to-left
// languages; with no translation the key comes back unchanged and the test is false.
bool isRightToLeftUi()
{
    return QCoreApplication::translate("QGuiApplication", "QT_LAYOUT_DIRECTION") == QLatin1String("RTL");
}

// A pack counts as a download only when it is missing locally and has a URL; a missing pack with
// an empty URL is not counted.
bool needsDownload(CHWRWrapper *pack)
{
    return !pack->isPackageAvailable() && !pack->getDownloadUrl().isEmpty();
}

// Arrow buttons start disabled; updateArrowButtons enables them once a line is selected.
QPushButton *arrowButton(const QString &text, const QString &role, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setObjectName(QStringLiteral("CHWRPage::Button::") + role);
    button->setEnabled(false);
    return button;
}

} // namespace

CHWRPage::CHWRPage(const QList<CHWRWrapper *> &packs, CCorrimand *wizard)
    : CProductPage(wizard)
    , m_packs(packs)
    , m_collator(std::make_shared<const QCollator>(QLocale(wizard ? wizard->getLanguage() : QString())))
    , m_downloadQueue(std::make_unique<QtDownloader::QHttpManager>(
          QtDownloader::ProxyHandler::Create(QtDownloader::ProxyHandler::StoredOrWindowsSettings), nullptr))
    , m_checkBuffer(std::make_shared<QBuffer>())
{
    // Registers the pack pointer type with Qt's meta-type system, which the Qt::UserRole data on
    // each line is stored under.
    qRegisterMetaType<CHWRWrapper *>("CHWRWrapper*");

    setTitle(bundlePageTitle(wizard, tr("Select Languages")));
    setSubTitle(bundlePageTitle(wizard, tr("Install handwriting recognition for the selected languages.")));

    auto *layout = new QVBoxLayout(this);
    buildCheckPanel();
    buildListsPanel();
    layout->addWidget(m_checkPanel);
    layout->addWidget(m_listsPanel);
    // The busy panel stays hidden unless a fetch is queued below.
    m_checkPanel->hide();

    using QtDownloader::QHttpManager;
    connect(m_downloadQueue.get(), &QHttpManager::Done, this, &CHWRPage::downloadDone);
    connect(m_downloadQueue.get(), &QHttpManager::ProxyAuthenticationRequired, this,
            &CHWRPage::proxyAuthenticationRequired);
    connect(m_downloadQueue.get(), &QHttpManager::AuthenticationRequired, this, &CHWRPage::authenticationRequired);
    if (wizard) {
        // Direct, so that the queue downloads the rewritten address.
        connect(m_downloadQueue.get(), &QHttpManager::overrideUrl, wizard, &CCorrimand::overrideUrl,
                Qt::DirectConnection);
        connect(wizard, &CCorrimand::startingStandardInstallPath, this, &CHWRPage::onStandardInstallPath);
        // Every page change re-reads the packs' wizard fields, so m_packFields always holds the
        // values from the last change.
        connect(wizard, &QWizard::currentIdChanged, this, &CHWRPage::rememberPackFields);
    }

    // Only the first pack that needs a download sets m_downloadBase: its URL up to the last slash,
    // so "a/b/de.cab" gives "a/b". A URL without a slash makes lastIndexOf return -1, and left(-1)
    // returns the whole string. US English never counts.
    bool someDownload = false;
    for (CHWRWrapper *pack : qAsConst(m_packs)) {
        if (pack->isUSEnglish() || !needsDownload(pack))
            continue;
        if (!someDownload) {
            const QString url = pack->getDownloadUrl();
            m_downloadBase = url.left(url.lastIndexOf(QLatin1Char('/')));
        }
        someDownload = true;
    }
    // The bold-means-download note appears only when some pack would be downloaded.
    m_noteLabel->setVisible(someDownload);

    // A null wizard counts as full UI.
    const int uiLevel = wizard ? wizard->getUiLevel() : UiLevel::Full;
    // At the other UI levels nothing is fetched: downloads count as possible, and the lists are
    // built at once so the packs get their default selection even though the page is never shown.
    if (UiLevel::base(uiLevel) != UiLevel::Full) {
        m_downloadsPossible = true;
        initializePage();
        return;
    }
    // The lists are swapped for the busy panel, and m_checkRunning is set before the fetch is
    // queued so that the destructor and downloadDone see it. The returned id is what downloadDone
    // compares against.
    if (someDownload && !m_downloadBase.isEmpty()) {
        m_checkPanel->show();
        m_listsPanel->hide();
        m_checkRunning = true;
        m_checkDownloadId = m_downloadQueue->DownloadToDevice(
            QUrl(QStringLiteral("%1/languagepacks.xml").arg(m_downloadBase), QUrl::TolerantMode), m_checkBuffer, 0);
    }
}

// If no fetch is running, nothing needs to be waited for.
CHWRPage::~CHWRPage()
{
    if (!m_checkRunning)
        return;
    // The queue must not report to a page that is going away, nor go away with its transfer
    // still running: it is aborted, and its last Done is awaited.
    disconnect(m_downloadQueue.get(), nullptr, this, nullptr);
    // The flag is shared with the lambda, which has the queue itself as its context. The
    // connection therefore lives as long as the queue, not the page, and it reacts only to the
    // fetch's own id.
    auto ended = std::make_shared<std::atomic<bool>>(false);
    connect(m_downloadQueue.get(), &QtDownloader::QHttpManager::Done, m_downloadQueue.get(),
            [ended, id = m_checkDownloadId](QtDownloader::DownloadID doneId) {
                if (doneId == id)
                    ended->store(true, std::memory_order_release);
            });
    m_downloadQueue->Abort();
    // Waits up to AbortWaitMs for the flag; on a timeout it only logs, and destruction goes on.
    QtPort::WaitWithQtEvents wait(*ended, true);
    if (!wait.Wait(AbortWaitMs))
        qWarning().noquote() << "The language-pack table fetch did not end after it was aborted";
}

// A range of 0 to 0 makes the bar an indeterminate busy indicator. Cancel aborts the fetch, and
// the lists appear only when downloadDone sees the fetch end. The spacer in row 3 keeps the bar
// and button at the top.
void CHWRPage::buildCheckPanel()
{
    m_checkPanel = new QWidget(this);
    m_checkPanel->setObjectName(QStringLiteral("CHWRPage::Widget::CheckPanel"));
    auto *grid = new QGridLayout(m_checkPanel);

    auto *busy = new QProgressBar(m_checkPanel);
    busy->setObjectName(QStringLiteral("CHWRPage::ProgressBar::Check"));
    busy->setRange(0, 0);
    grid->addWidget(busy, 1, 1, 1, 3);

    auto *cancel = new QPushButton(QCoreApplication::translate("QObject", "Cancel"), m_checkPanel);
    cancel->setObjectName(QStringLiteral("CHWRPage::Button::Cancel"));
    connect(cancel, &QPushButton::clicked, this, &CHWRPage::onAbortCheck);
    grid->addWidget(cancel, 2, 2);

    grid->addItem(new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Expanding), 3, 0);
}

void CHWRPage::buildListsPanel()
{
    m_listsPanel = new QWidget(this);
    m_listsPanel->setObjectName(QStringLiteral("CHWRPage::Widget::ListsPanel"));
    auto *grid = new QGridLayout(m_listsPanel);

    auto *availableLabel = new QLabel(tr("Available languages"), m_listsPanel);
    availableLabel->setObjectName(QStringLiteral("CHWRPage::Label::Available"));
    auto *selectedLabel = new QLabel(tr("Selected languages"), m_listsPanel);
    selectedLabel->setObjectName(QStringLiteral("CHWRPage::Label::Selected"));

    // Both lists sort their lines as they are added, so a moved line lands in order. Any change of
    // selection re-evaluates the arrow buttons.
    const auto makeList = [this](const QString &role) {
        auto *list = new QListWidget(m_listsPanel);
        list->setObjectName(QStringLiteral("CHWRPage::ListWidget::") + role);
        list->setSelectionMode(QAbstractItemView::ExtendedSelection);
        list->setSortingEnabled(true);
        connect(list, &QListWidget::itemSelectionChanged, this, &CHWRPage::updateArrowButtons);
        return list;
    };
    m_availableList = makeList(QStringLiteral("Available"));
    m_selectedList = makeList(QStringLiteral("Selected"));

    // In a right-to-left UI the lists swap sides, so the arrows point the other way. The marks
    // around a mirrored arrow keep it as written: drawn right to left, "<" and ">" would be
    // mirrored a second time.
    const bool mirrored = isRightToLeftUi();
    // For example, in a right-to-left UI the add button shows "<" between two marks, because there
    // the selected list sits on the left.
    const auto arrow = [mirrored](const char *leftToRight, const char *rightToLeft) -> QString {
        if (!mirrored)
            return QLatin1String(leftToRight);
        return QString(LeftToRightMark) + QLatin1String(rightToLeft) + LeftToRightMark;
    };
    m_addAllButton = arrowButton(arrow(">>", "<<"), QStringLiteral("AddAll"), m_listsPanel);
    m_addSomeButton = arrowButton(arrow(">", "<"), QStringLiteral("AddSome"), m_listsPanel);
    m_removeSomeButton = arrowButton(arrow("<", ">"), QStringLiteral("RemoveSome"), m_listsPanel);
    m_removeAllButton = arrowButton(arrow("<<", ">>"), QStringLiteral("RemoveAll"), m_listsPanel);
    // The add-all and remove-all buttons stay hidden but are still connected, so their slots work
    // when called directly.
    m_addAllButton->hide();
    m_removeAllButton->hide();
    connect(m_addAllButton, &QPushButton::clicked, this, &CHWRPage::onSelectAll);
    connect(m_addSomeButton, &QPushButton::clicked, this, &CHWRPage::onSelectSome);
    connect(m_removeSomeButton, &QPushButton::clicked, this, &CHWRPage::onSelectLess);
    connect(m_removeAllButton, &QPushButton::clicked, this, &CHWRPage::onSelectNone);

    auto *nativeNames = new QCheckBox(tr("&Show native names"), m_listsPanel);
    nativeNames->setObjectName(QStringLiteral("CHWRPage::CheckBox::NativeNames"));
    connect(nativeNames, &QCheckBox::toggled, this, &CHWRPage::onNativeNames);

    m_noteLabel = new QLabel(tr("Note: Language names in <b>bold</b> will be downloaded."), m_listsPanel);
    m_noteLabel->setObjectName(QStringLiteral("CHWRPage::Label::Note"));
    m_noteLabel->setWordWrap(true);

    // Column 0 holds the available list, column 1 the arrow buttons in rows 2 to 5, and column 2
    // the selected list. Both lists span rows 1 to 6, and the stretch on rows 1 and 6 centres the
    // buttons vertically.
    grid->addWidget(availableLabel, 0, 0);
    grid->addWidget(m_availableList, 1, 0, 6, 1);
    grid->addWidget(selectedLabel, 0, 2);
    grid->addWidget(m_selectedList, 1, 2, 6, 1);
    grid->addWidget(m_addAllButton, 2, 1);
    grid->addWidget(m_addSomeButton, 3, 1);
    grid->addWidget(m_removeSomeButton, 4, 1);
    grid->addWidget(m_removeAllButton, 5, 1);
    grid->addWidget(nativeNames, 7, 0, 1, 3);
    grid->addWidget(m_noteLabel, 8, 0, 1, 3);
    grid->setRowStretch(1, 1);
    grid->setRowStretch(6, 1);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(2, 1);
}

void CHWRPage::initializePage()
{
    // Runs once; only onStandardInstallPath clears m_initialized to rebuild the lists.
    if (m_initialized)
        return;
    m_initialized = true;

    QString systemCode;
    // On failure the code is cleared, rather than keeping whatever the call wrote, so no pack is
    // chosen by the system language.
    if (!languageFromSystemLocale(systemCode))
        systemCode.clear();

    // The US English line carries no Qt::UserRole data, so packOf returns null for it and moveItem
    // never moves it. It is also disabled, so it cannot be picked.
    auto *english = new CollatedListItem(itemText(nullptr, false), m_selectedList, ItemType, m_collator);
    english->setFlags(english->flags() & ~Qt::ItemIsEnabled);

    for (CHWRWrapper *pack : qAsConst(m_packs)) {
        if (pack->isUSEnglish())
            continue;
        const bool hasInstalled = !pack->getInstalledVersions().isEmpty();
        const bool oldGeneration = pack->isAnyLanguagePackInstalled();
        // A pack starts selected if it matches the system language, has installed versions, finds
        // an older-generation pack installed, or has a true wizard field.
        const bool selected =
            pack->getCode() == systemCode || hasInstalled || oldGeneration || isPackFieldTrue(pack);
        // The lists and the selection agree: a line of the available list is not installed.
        pack->setInstallProduct(selected);
        auto *item = new CollatedListItem(itemText(pack, false), selected ? m_selectedList : m_availableList, ItemType,
                                          m_collator);
        // An installed pack's line stays enabled in the selected list even when its install flag
        // is cleared below.
        if (hasInstalled) {
            item->setFlags(item->flags() | Qt::ItemIsEnabled);
            // Listed as chosen, but a package that is there already, or older than what is,
            // is not installed again.
            if (pack->isNewerVersionInstalled() || pack->isThisPackageInstalled())
                pack->setInstallProduct(false);
        }
        // Bold marks every pack missing locally, even one with no download URL.
        QFont font = item->font();
        font.setBold(!pack->isPackageAvailable());
        item->setFont(font);
        item->setData(Qt::UserRole, QVariant::fromValue(pack));
    }

    // This runs whenever downloads are not known to be possible when the lists are built. That
    // covers a failed fetch, and also full UI when no fetch was queued.
    if (!m_downloadsPossible) {
        disableUnavailablePacks(m_availableList);
        disableUnavailablePacks(m_selectedList);
    }
    updateArrowButtons();
}

bool CHWRPage::validatePage()
{
    // Always true: the selection is already written into the packs by each move.
    return true;
}

bool CHWRPage::isPageNeeded() const
{
    return PageNeedRules(mainWizard()).isHWRPageNeeded();
}

QString CHWRPage::itemText(CHWRWrapper *pack, bool native)
{
    QString text;
    // For US English, the native text is the untranslated literal and the other text is its
    // translation.
    if (pack)
        text = native ? pack->getNativeName() : pack->getAlternateLanguageName();
    else
        text = native ? QStringLiteral("English (United States)") : tr("English (United States)");
    return LayoutDirection::markedLeftToRight(text);
}

CHWRWrapper *CHWRPage::packOf(const QListWidgetItem *item)
{
    // A null item gives a null pack.
    return item ? item->data(Qt::UserRole).value<CHWRWrapper *>() : nullptr;
}

void CHWRPage::disableUnavailablePacks(QListWidget *list)
{
    // Walks backward because takeItem removes rows: going forward would skip the line after each
    // one taken. Each missing pack is deselected, made unselectable and disabled, and in the
    // selected list it moves across.
    for (int row = list->count() - 1; row >= 0; --row) {
        QListWidgetItem *item = list->item(row);
        CHWRWrapper *pack = packOf(item);
        if (!pack || pack->isPackageAvailable())
            continue;
        pack->setInstallProduct(false);
        item->setFlags(item->flags() & ~(Qt::ItemIsEnabled | Qt::ItemIsSelectable));
        if (list == m_selectedList)
            m_availableList->addItem(list->takeItem(row));
    }
}

void CHWRPage::moveItem(QListWidgetItem *item, QListWidget *from, QListWidget *to, bool select)
{
    // The item is taken out of its list, its pack's flag is set, and then it is added to the other
    // list, where sorting places it.
    CHWRWrapper *pack = packOf(item);
    if (!pack)
        return; // the US English line stays where it is
    from->takeItem(from->row(item));
    pack->setInstallProduct(select);
    to->addItem(item);
}

void CHWRPage::onSelectAll()
{
    // Walks backward for the same reason as disableUnavailablePacks. Disabled lines, which are
    // packs that cannot be downloaded, are left behind.
    for (int row = m_availableList->count() - 1; row >= 0; --row) {
        QListWidgetItem *item = m_availableList->item(row);
        // A pack that cannot be downloaded stays out of the selection.
        if (item->flags() & Qt::ItemIsEnabled)
            moveItem(item, m_availableList, m_selectedList, true);
    }
    updateArrowButtons();
}

void CHWRPage::onSelectNone()
{
    // The US English line stays, because moveItem returns early for it.
    for (int row = m_selectedList->count() - 1; row >= 0; --row)
        moveItem(m_selectedList->item(row), m_selectedList, m_availableList, false);
    updateArrowButtons();
}

void CHWRPage::onSelectSome()
{
    // The selection is copied first, because moving lines changes what is selected.
    const QList<QListWidgetItem *> items = m_availableList->selectedItems();
    for (QListWidgetItem *item : items)
        moveItem(item, m_availableList, m_selectedList, true);
    updateArrowButtons();
}

void CHWRPage::onSelectLess()
{
    const QList<QListWidgetItem *> items = m_selectedList->selectedItems();
    for (QListWidgetItem *item : items)
        moveItem(item, m_selectedList, m_availableList, false);
    updateArrowButtons();
}

void CHWRPage::onNativeNames(bool checked)
{
    for (QListWidget *list : {m_availableList, m_selectedList}) {
        // The wildcard "*" matches every line, including US English, which gets the null-pack
        // text. Each list is re-sorted because the texts changed.
        const QList<QListWidgetItem *> items = list->findItems(QStringLiteral("*"), Qt::MatchWildcard);
        for (QListWidgetItem *item : items)
            item->setText(itemText(packOf(item), checked));
        list->sortItems(Qt::AscendingOrder);
    }
}

void CHWRPage::onAbortCheck()
{
    // The lists only appear when the aborted fetch's Done reaches downloadDone.
    m_downloadQueue->Abort();
}

void CHWRPage::onStandardInstallPath()
{
    // The wizard has just given every product its own default selection, and each pack wrote
    // it into its wizard value; the page's rule reads those values as they stood before.
    m_initialized = false;
    m_availableList->clear();
    m_selectedList->clear();
    // Remembered values are read only if a snapshot exists, and the flag is cleared afterward so
    // later calls read the live wizard fields.
    m_readRememberedFields = m_packFieldsKnown;
    initializePage();
    m_readRememberedFields = false;
}

void CHWRPage::downloadDone(QtDownloader::DownloadID id, const QtDownloader::Error &error)
{
    // Only the fetch's own end tells anything about the server.
    if (!m_checkRunning || id != m_checkDownloadId)
        return;
    // Changing the note text does not rebuild lists that were already built.
    m_checkRunning = false;
    if (error.IsError()) {
        qDebug().noquote() << "Language-pack table not reached:" << error.Text();
        m_downloadsPossible = false;
        m_noteLabel->setText(tr("Note: Language names in <b>bold</b> need to be downloaded. Check your Internet "
                                "connection and restart the installer to enable them."));
    } else {
        m_downloadsPossible = true;
    }
    m_checkPanel->hide();
    m_listsPanel->show();
}

void CHWRPage::proxyAuthenticationRequired(const QNetworkProxy &proxy, QAuthenticator *authenticator)
{
    // The credential dialogs are parented to the wizard and use the queue's proxy handler.
    QtDownloader::ProxyDialog::AskProxyCredentials(wizard(), m_downloadQueue->proxyHandler(), proxy, authenticator);
}

void CHWRPage::authenticationRequired(const QString &hostName, quint16 port, QAuthenticator *authenticator)
{
    QtDownloader::ProxyDialog::AskCredentials(wizard(), hostName, port, authenticator);
}

void CHWRPage::updateArrowButtons()
{
    // Add-all follows the same rule as add-some: it is enabled only when a line of the available
    // list is selected.
    const bool fromAvailable = !m_availableList->selectedItems().isEmpty();
    m_addAllButton->setEnabled(fromAvailable);
    m_addSomeButton->setEnabled(fromAvailable);
    const bool fromSelected = !m_selectedList->selectedItems().isEmpty();
    m_removeSomeButton->setEnabled(fromSelected);
    m_removeAllButton->setEnabled(fromSelected);
}

void CHWRPage::rememberPackFields()
{
    CCorrimand *wizard = mainWizard();
    // The snapshot holds one entry per pack, keyed by pack pointer, and is replaced on every call.
    m_packFields.clear();
    for (CHWRWrapper *pack : qAsConst(m_packs))
        m_packFields.insert(pack, wizard->getField(pack->getCode()));
    m_packFieldsKnown = true;
}

bool CHWRPage::isPackFieldTrue(CHWRWrapper *pack) const
{
    // A pack missing from the snapshot gives an invalid QVariant, which reads as false. With no
    // wizard the live value is also false.
    if (m_readRememberedFields)
        return m_packFields.value(pack).toBool();
    CCorrimand *wizard = mainWizard();
    return wizard && wizard->getField(pack->getCode()).toBool();
}
