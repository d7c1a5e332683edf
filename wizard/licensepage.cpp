/*
 * Implements the licence dialog. The constructor lays out a heading, a language picture and combo
 * box, a read-only text view and a Close button, then calls fillLanguages. fillLanguages finds
 * which languages have a License.txt under m_licenceDir, fills the combo box with them and shows
 * one. When the English text is missing from the resources, extractLicenceTexts unpacks the texts
 * from the self-extracting payload and points m_licenceDir at the unpacked folder, and the
 * languages are then checked again. Each later choice in the combo box goes through
 * onLanguageSelectionChanged, which sets the view's direction and loads the text with readText.
 */
#include "wizard/licensepage.h"

#include "app/corrimand.h"
#include "install/selfextract.h"
#include "platform/windowspath.h"
#include "products/baseproduct.h"
#include "products/languagepack.h"
#include "ui/layoutdirection.h"
#include "wizard/pagetitle.h"

#include <QComboBox>
#include <QDebug>
#include <QDialogButtonBox>
#include <QFile>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QTextCodec>
#include <QTextEdit>
#include <QTextStream>

#include <algorithm>

using Platform::WindowsPath;

namespace {

// Filled with a language code relative to m_licenceDir, so "de" gives "de/License.txt"; the same
// pattern names the files both in the resources and in an extracted folder.
const QString LicenceFile = QStringLiteral("%1/License.txt");

bool isRightToLeftCode(const QString &code)
{
    // Only these three codes open the text view right-to-left; every other code, including an
    // empty one, opens left-to-right.
    return code == QLatin1String("ur") || code == QLatin1String("he") || code == QLatin1String("ar");
}

} // namespace

// The dialog starts out reading the texts from the compiled-in resource folder ":license", which
// extractLicenceTexts may later repoint. A null wizard is tolerated: there is then no resize, no
// user-interface language and no bundle to extract into.
CLicensePage::CLicensePage(const QList<CBaseProduct *> &languagePacks, CCorrimand *wizard)
    : QDialog(wizard, Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
    , m_wizard(wizard)
    , m_languagePacks(languagePacks)
    , m_licenceDir(QStringLiteral(":license"))
{
    setObjectName(QStringLiteral("CLicensePage"));
    setWindowTitle(tr("License Agreement"));
    setModal(true);

    m_textView = new QTextEdit(this);
    m_textView->setObjectName(QStringLiteral("CLicensePage::TextEdit::Licence"));
    m_textView->setReadOnly(true);

    if (wizard)
        resize(int(wizard->width() * 0.95), int(wizard->height() * 0.95));

    auto *grid = new QGridLayout(this);
    auto *headingLabel =
        new QLabel(bundlePageTitle(wizard, tr("Please read the following license agreement carefully.")), this);
    headingLabel->setWordWrap(true);
    grid->addWidget(headingLabel, 0, 0, 1, 2);

    auto *languagePicture = new QLabel(this);
    languagePicture->setPixmap(QPixmap(QStringLiteral(":core/language.png")));
    grid->addWidget(languagePicture, 1, 0);

    m_languageBox = new QComboBox(this);
    m_languageBox->setObjectName(QStringLiteral("CLicensePage::ComboBox::Language"));
    grid->addWidget(m_languageBox, 1, 1, Qt::AlignLeft);
    grid->addWidget(m_textView, 2, 0, 1, 2);
    grid->setRowStretch(2, 1);
    grid->setColumnStretch(1, 1);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    QPushButton *close = buttons->button(QDialogButtonBox::Close);
    close->setObjectName(QStringLiteral("CLicensePage::Button::Close"));
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    grid->addWidget(buttons, 3, 1);

    // Connected before fillLanguages, but fillLanguages blocks the box's signals while filling and
    // selecting and then calls the slot itself, so the first text is loaded once.
    connect(m_languageBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &CLicensePage::onLanguageSelectionChanged);
    fillLanguages();
}

bool CLicensePage::hasText(const QString &code) const
{
    return m_licenceDir.exists(LicenceFile.arg(code));
}

void CLicensePage::fillLanguages()
{
    // A second call returns at once, so the combo box is never filled twice with duplicate
    // entries.
    if (m_filled)
        return;
    m_filled = true;

    const QString uiLanguage = m_wizard ? m_wizard->getLanguage() : QString();

    struct Item
    {
        QString text;
        QString code;
    };
    QList<Item> items;

    qDebug().noquote() << "Licence text:" << m_licenceDir.filePath(LicenceFile.arg(QStringLiteral("en")));
    // A missing English text triggers the extraction. Afterwards hasText looks in the possibly
    // repointed m_licenceDir; if extraction brought nothing, English is simply not offered.
    if (!hasText(QStringLiteral("en"))) {
        extractLicenceTexts();
        qDebug().noquote() << "Licence text:" << m_licenceDir.filePath(LicenceFile.arg(QStringLiteral("en")));
    }
    if (hasText(QStringLiteral("en")))
        items.append({LayoutDirection::markedLeftToRight(QStringLiteral("English (United States)")), QStringLiteral("en")});

    for (CBaseProduct *product : qAsConst(m_languagePacks)) {
        // Products that are not language packs fail the cast and are skipped, as are packs with no
        // License.txt for their code.
        const auto *pack = dynamic_cast<const ILanguagePack *>(product);
        if (pack && hasText(pack->getCode()))
            items.append({LayoutDirection::markedLeftToRight(pack->getNativeName()), pack->getCode()});
    }
    // Sorted by the shown, direction-marked name; stable_sort keeps the insertion order of equal
    // names.
    std::stable_sort(items.begin(), items.end(), [](const Item &a, const Item &b) { return a.text < b.text; });

    {
        const QSignalBlocker blocker(m_languageBox);
        for (const Item &item : qAsConst(items))
            m_languageBox->addItem(item.text, item.code);
    }

    // Selection order is the user-interface language's exact code, then "en", then the first
    // entry. For example, a "de" interface with no German text falls back to English. With no
    // entries at all, index 0 carries no data and the slot leaves the view cleared.
    int index = m_languageBox->findData(uiLanguage, Qt::UserRole, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (index < 0)
        index = m_languageBox->findData(QStringLiteral("en"), Qt::UserRole, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (index < 0)
        index = 0;
    {
        const QSignalBlocker blocker(m_languageBox);
        m_languageBox->setCurrentIndex(index);
    }
    onLanguageSelectionChanged(index);

    CCorrimand::applyLayoutDirection(this);
}

QString CLicensePage::readText(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) // file-call(QFile::open): read-only: a licence text compiled in as a resource
        return QString();
    QTextStream stream(&file);
    // A byte-order mark still selects its Unicode encoding; without one the text is UTF-8.
    stream.setCodec(QTextCodec::codecForName("UTF-8"));
    stream.setAutoDetectUnicode(true);
    return stream.readAll();
}

void CLicensePage::onLanguageSelectionChanged(int index)
{
    const QString code = m_languageBox->itemData(index).toString();
    m_textView->clear();
    // Set even when it already shows that way: a direction the view only inherits would
    // follow the dialog's own when the translation's direction is applied to it.
    m_textView->setLayoutDirection(isRightToLeftCode(code) ? Qt::RightToLeft : Qt::LeftToRight);
    // An empty code comes from an index with no item, such as -1 or an empty combo box; the view
    // then stays cleared.
    if (code.isEmpty())
        return;
    m_textView->setPlainText(readText(m_licenceDir.filePath(LicenceFile.arg(code))));
}

void CLicensePage::extractLicenceTexts()
{
    CSelfExtract *payload = CSelfExtract::instance();
    CBaseProduct *bundle = m_wizard ? m_wizard->getBundle() : nullptr;
    QList<CSelfExtract::FileEntry> entries;
    // If the payload, the bundle or the file list is missing, m_licenceDir stays on the resources.
    if (!payload || !bundle || !payload->readFileList(entries))
        return;

    // The payload carries the texts under the folder's own name, without the resource mark.
    QString folder = m_licenceDir.path();
    // For example, ":license" becomes "license", the prefix that payload entry names are matched
    // against.
    while (folder.startsWith(QLatin1Char(':')) || folder.startsWith(QLatin1Char('/')))
        folder.remove(0, 1);
    const QDir destination(WindowsPath::toLocal(bundle->getSourceFolder()));

    int extracted = 0;
    for (const CSelfExtract::FileEntry &entry : qAsConst(entries)) {
        // Virtual entries and entries outside the licence folder are not extracted.
        if (entry.isVirtual || !entry.name.startsWith(folder))
            continue;
        qDebug().noquote() << "Extracting licence text" << entry.name;
        if (payload->extractFileByName(entry.name, destination, true))
            ++extracted;
    }
    // Repointed only when at least one file came out, so a failed extraction keeps the resource
    // path.
    if (extracted > 0)
        m_licenceDir.setPath(destination.filePath(folder));
}
