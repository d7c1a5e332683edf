/*
 * Each pack is built from one row of the language-pack table and has a fixed id, so code that
 * tells packs apart compares package paths or codes instead. Detection first seeds the installed
 * versions with earlier packs found under the old upgrade code, then decides where the package
 * file lies, and only then runs the base detection. Before running the package, install looks for
 * another launched pack with the same package, then for a downgrade; in either case it reports
 * success after a delay. When nothing is installed, the default selection depends on a
 * system-language lookup that has to be set from outside.
 */
#include "products/hwrwrapper.h"

#include "platform/windowspath.h"
#include "products/productpaths.h"

#include <QCoreApplication>
#include <QDebug>
#include <QTimer>

using Platform::WindowsPath;

namespace {

// isUSEnglish compares the pack's languageId with this value.
constexpr qint32 USEnglish = 1033;
// The delay before a skipped pack reports success.
constexpr int SkipDelayMs = 1000;

// Every pack shares this id, so install() cannot find a duplicate by id alone and also compares
// package paths.
const QString HandwritingId = QStringLiteral("HWR");

// The English names of the table, so that translators find them in this context.
[[maybe_unused]] const char *const EnglishNames[] = {
    QT_TRANSLATE_NOOP("CHWRWrapper", "Arabic"),
    QT_TRANSLATE_NOOP("CHWRWrapper", "Portuguese (Brazil)"),
    QT_TRANSLATE_NOOP("CHWRWrapper", "Chinese (Simplified)"),
    QT_TRANSLATE_NOOP("CHWRWrapper", "Chinese (Traditional)"),
    QT_TRANSLATE_NOOP("CHWRWrapper", "Czech"),
    QT_TRANSLATE_NOOP("CHWRWrapper", "Danish"),
    QT_TRANSLATE_NOOP("CHWRWrapper", "Dutch"),
    QT_TRANSLATE_NOOP("CHWRWrapper", "Estonian"),
    QT_TRANSLATE_NOOP("CHWRWrapper", "Finnish"),
    QT_TRANSLATE_NOOP("CHWRWrapper", "French"),
    QT_TRANSLATE_NOOP("CHWRWrapper", "German"),
    QT_TRANSLATE_NOOP("CHWRWrapper", "Greek"),
    QT_TRANSLATE_NOOP("CHWRWrapper", "Hebrew"),
    QT_TRANSLATE_NOOP("CHWRWrapper", "Hungarian"),
    QT_TRANSLATE_NOOP("CHWRWrapper", "Italian"),
    QT_TRANSLATE_NOOP("CHWRWrapper", "Japanese"),
    QT_TRANSLATE_NOOP("CHWRWrapper", "Korean"),
    QT_TRANSLATE_NOOP("CHWRWrapper", "Latvian"),
    QT_TRANSLATE_NOOP("CHWRWrapper", "Lithuanian"),
    QT_TRANSLATE_NOOP("CHWRWrapper", "Malay"),
    QT_TRANSLATE_NOOP("CHWRWrapper", "Norwegian (Bokmal)"),
    QT_TRANSLATE_NOOP("CHWRWrapper", "Polish"),
    QT_TRANSLATE_NOOP("CHWRWrapper", "Romanian"),
    QT_TRANSLATE_NOOP("CHWRWrapper", "Russian"),
    QT_TRANSLATE_NOOP("CHWRWrapper", "Slovak"),
    QT_TRANSLATE_NOOP("CHWRWrapper", "Spanish"),
    QT_TRANSLATE_NOOP("CHWRWrapper", "Swedish"),
    QT_TRANSLATE_NOOP("CHWRWrapper", "Turkish"),
    QT_TRANSLATE_NOOP("CHWRWrapper", "Ukrainian"),
    QT_TRANSLATE_NOOP("CHWRWrapper", "English (United Kingdom)"),
};

// Looks the name up in the CHWRWrapper context, where the table above registers it. A name with no
// translation comes back unchanged.
QString translatedName(const QString &englishName)
{
    return QCoreApplication::translate("CHWRWrapper", englishName.toUtf8().constData());
}

} // namespace

CHWRWrapper::CHWRWrapper(qint32 languageId, const QString &code, const QString &englishName,
                         const QString &nativeName, const QString &downloadBaseUrl, const QString &installPackage,
                         const QString &oldUpgradeCode, const QStringList &oldGenUpgradeCodes,
                         const QStringList &oldProductCodes, const QString &sourceFolder, IProductContext *wizard)
    : CMSIProduct(sourceFolder, wizard)
    , m_englishName(englishName)
    , m_nativeName(nativeName)
    , m_oldUpgradeCode(oldUpgradeCode)
    , m_oldGenUpgradeCodes(oldGenUpgradeCodes)
    , m_oldProductCodes(oldProductCodes)
    , m_languageId(languageId)
    , m_code(code)
    , m_installPackage(installPackage)
{
    setId(HandwritingId);
    // Only the template is translated; the English name is inserted as it is.
    setDisplayName(tr("%1 handwriting resources").arg(englishName));
    setTitle(tr("Handwriting Recognition Installation"));
    setWelcomeText(tr("Welcome to the Installation Wizard for Handwriting Recognition"));
    // The path is relative to the program folder. detect() resolves it there and switches to the
    // administrator folder copy only when no file is found.
    setPackagePath(QStringLiteral("Language Packs/") + installPackage);
    setFieldName(code.toLower());
    // Without a base address the pack comes only from the payload or a layout.
    if (!downloadBaseUrl.isEmpty())
        setDownloadUrl(QStringLiteral("%1/%2").arg(downloadBaseUrl, installPackage));
    // Packs show no install-folder caption and stay out of the product list.
    setInstallFolderCaption(false);
    setNotListed(true);
}

CHWRWrapper::~CHWRWrapper() = default;

QString CHWRWrapper::administratorFolder()
{
    return WindowsPath::join(ProductPaths::programFolder(),
                             QStringLiteral("Administrators\\Windows\\Halvenne Install\\Support\\Languages"));
}

void CHWRWrapper::detect()
{
    // Only versions whose product code is one of the pack's old product codes are kept, so other
    // products under the same old upgrade code do not count as earlier packs.
    InstalledVersionMap historical;
    // A product-code list made from an absent attribute holds one empty entry and so passes the
    // isEmpty test. In that case the upgrade code decides whether the search runs.
    if (!m_oldUpgradeCode.isEmpty() && !m_oldProductCodes.isEmpty()) {
        qDebug().noquote() << "Looking for historical upgrade codes for" << m_oldUpgradeCode;
        const InstalledVersionMap found = getInstalledVersionsByUpgradeCode(m_oldUpgradeCode);
        for (auto it = found.cbegin(); it != found.cend(); ++it) {
            qDebug().noquote() << "Found version" << QString::fromStdWString(it.key().ToString()) << "of product"
                               << it.value();
            if (m_oldProductCodes.contains(it.value(), Qt::CaseSensitive))
                historical.insert(it.key(), it.value());
        }
    }
    // The map is seeded before the base detect() at the end of this method, even when it is empty.
    seedInstalledVersions(historical);

    findPayloadEntry();
    // If no file is found under the program folder but the layout copy exists, the package path
    // becomes the absolute path <administrator folder>\<installPackage>.
    if (!ProductPaths::isFile(ProductPaths::resolve(ProductPaths::programFolder(), getPackagePath()))) {
        const QString administrators = WindowsPath::join(administratorFolder(), m_installPackage);
        if (ProductPaths::isFile(administrators))
            setPackagePath(administrators);
    }
    CMSIProduct::detect();
}

PropertyList CHWRWrapper::getInstallProperties()
{
    // Without a wizard, or with any other bundle, the pack gets no properties at all.
    IProductContext *wizard = getWizard();
    CBaseProduct *bundle = wizard ? wizard->getBundle() : nullptr;
    if (!bundle || bundle->getId() != QLatin1String("Mellary"))
        return {};
    // INSTALLDIR comes from the bundle's shared folder field, not from a folder of the pack's own.
    // DISALLOW_DOWNLOAD is passed with an empty value.
    PropertyList properties{
        qMakePair(QStringLiteral("INSTALLDIR"), wizard->getField(QStringLiteral("EDBUNDLE_INSTALLDIR")).toString()),
        qMakePair(QStringLiteral("DISALLOW_DOWNLOAD"), QString())};
    appendWizardFlag(properties, QStringLiteral("ZHQ_CONTENT"));
    return properties;
}

bool CHWRWrapper::isKeptOnUninstallExisting()
{
    return true;
}

void CHWRWrapper::install()
{
    IProductContext *wizard = getWizard();
    const QList<CBaseProduct *> products = wizard ? wizard->products() : QList<CBaseProduct *>();
    // When another pack has already launched the same package path, that run installs it for both,
    // and this pack only reports success. The comparison uses getPackagePath, so two rows naming
    // the same installPackage match only while both resolve to the same path.
    for (CBaseProduct *other : products) {
        if (other != this && other->getId() == HandwritingId && other->isLaunched()
            && other->getPackagePath() == getPackagePath()) {
            qDebug().noquote() << "Skipping install of: " + getPackageFilePath();
            skipWithSuccess();
            return;
        }
    }

    // The package properties are read here if they are still empty, before the downgrade check.
    if (packageProperties().isEmpty())
        readPackageProperties();
    // A downgrade deselects the pack as well as skipping it. The deselection passes the guard in
    // setInstallProduct, so the wizard value for the code becomes false.
    if (isNewerVersionInstalled()) {
        qDebug().noquote() << "Skipping due to downgrade: " + getPackageFilePath();
        setInstallProduct(false);
        skipWithSuccess();
        return;
    }
    CMSIProduct::install();
}

void CHWRWrapper::skipWithSuccess()
{
    // Tied to the pack: a pack that goes first never reports.
    QTimer::singleShot(SkipDelayMs, this, &CHWRWrapper::installSuccess);
}

void CHWRWrapper::applyDefaultSelection()
{
    // Order matters. A newer version beats every other reason, any installed earlier generation
    // keeps the pack selected, and only a machine without one falls back to the system language.
    if (isNewerVersionInstalled()) {
        setInstallProduct(false);
        return;
    }
    if (isUpgradable() || isOlderSameProductInstalled() || isThisPackageInstalled() || isAnyLanguagePackInstalled()) {
        setInstallProduct(true);
        return;
    }
    QString systemCode;
    // When no lookup is set, or the lookup fails, the pack stays unselected.
    if (!m_systemLanguage || !m_systemLanguage(systemCode)) {
        setInstallProduct(false);
        return;
    }
    // The comparison is exact and case-sensitive: a lookup result of "pt_BR" selects only the pack
    // whose code is "pt_BR".
    setInstallProduct(systemCode == m_code);
}

void CHWRWrapper::setInstallProduct(bool bInstall)
{
    // Only selecting is refused while a newer version is installed. Deselecting always goes
    // through, and the downgrade skip in install() relies on that.
    if (bInstall && isNewerVersionInstalled())
        return;
    CMSIProduct::setInstallProduct(bInstall);
    // The value goes under the code as written ("pt_BR"); the selection field is the code
    // in lower case ("pt_br").
    if (IProductContext *wizard = getWizard())
        wizard->setField(m_code, bInstall);
}

bool CHWRWrapper::isUSEnglish() const
{
    return m_languageId == USEnglish;
}

bool CHWRWrapper::isAnyLanguagePackInstalled()
{
    // One generation's upgrade code with an installed version is enough. An empty entry is queried
    // like any other.
    for (const QString &upgradeCode : qAsConst(m_oldGenUpgradeCodes)) {
        if (!getInstalledVersionsByUpgradeCode(upgradeCode).isEmpty())
            return true;
    }
    return false;
}

QString CHWRWrapper::getCode() const { return m_code; }
QString CHWRWrapper::getNativeName() const { return m_nativeName; }
QString CHWRWrapper::getEnglishName() const { return m_englishName; }
qint32 CHWRWrapper::getLanguageId() const { return m_languageId; }
QString CHWRWrapper::getOldUpgradeCode() const { return m_oldUpgradeCode; }
QStringList CHWRWrapper::getOldGenUpgradeCodes() const { return m_oldGenUpgradeCodes; }
QStringList CHWRWrapper::getOldProductCodes() const { return m_oldProductCodes; }

// The few fixed alternate spellings are checked first; any other name gets the translation of its
// English name.
QString CHWRWrapper::getAlternateLanguageName() const
{
    if (m_englishName == QLatin1String("Portuguese (Brazil)"))
        return tr("Portuguese (Brazilian)");
    if (m_englishName == QLatin1String("Norwegian (Bokmal)"))
        return tr("Norwegian");
    if (m_englishName == QLatin1String("Malay"))
        return tr("Malaysian");
    // British English gets the alternate name only when there is no wizard or the UI language does
    // not start with "en". An English UI shows the translated table name instead.
    if (m_englishName == QLatin1String("English (United Kingdom)")) {
        const IProductContext *wizard = getWizard();
        if (!(wizard && wizard->getLanguage().startsWith(QLatin1String("en"))))
            return tr("English (British)");
    }
    return translatedName(m_englishName);
}

void CHWRWrapper::setSystemLanguageLookup(LanguageLookup lookup)
{
    // A null lookup is allowed; it leaves the pack unselected on a machine where nothing is
    // installed.
    m_systemLanguage = lookup;
}
