// One handwriting-recognition language pack: a Windows Installer package per language, made
// from a row of the language-pack table. Every pack has the id "HWR". A pack recognises the
// installations of its earlier generations, never installs over a newer version, installs a
// package that two rows share only once, and can come from the payload, beside the program,
// the administrator's layout folder or the download server.
#pragma once

#include "products/languagepack.h"
#include "products/msiproduct.h"

#include <QStringList>

class CHWRWrapper : public CMSIProduct, public ILanguagePack
{
    Q_OBJECT

public:
    // How the program derives a UI language code from the system locale; false when it
    // cannot.
    using LanguageLookup = bool (*)(QString &code);

    // downloadBaseUrl without a trailing slash, empty when the pack is never downloaded;
    // oldGenUpgradeCodes and oldProductCodes as the
    // table gives them (an absent attribute is one empty entry).
    CHWRWrapper(qint32 languageId, const QString &code, const QString &englishName, const QString &nativeName,
                const QString &downloadBaseUrl, const QString &installPackage, const QString &oldUpgradeCode,
                const QStringList &oldGenUpgradeCodes, const QStringList &oldProductCodes,
                const QString &sourceFolder, IProductContext *wizard);
    ~CHWRWrapper() override;

    // Adds the earlier packs found under the old upgrade code to the installed versions and
    // looks for the package in the administrator's layout folder too.
    void detect() override;
    // With the suite bundle "Mellary" only: its folder, no downloads, and its content choice.
    PropertyList getInstallProperties() override;
    // Removing the installed products of the suite leaves the packs.
    bool isKeptOnUninstallExisting() override;
    // Skips a package another pack is installing already, and a downgrade.
    void install() override;
    void applyDefaultSelection() override;

    bool isUSEnglish() const;
    // Some upgrade code of the previous generation has an installed product.
    bool isAnyLanguagePackInstalled();
    QString getCode() const override;
    QString getNativeName() const override;
    QString getEnglishName() const;
    qint32 getLanguageId() const;
    QString getOldUpgradeCode() const;
    QStringList getOldGenUpgradeCodes() const;
    QStringList getOldProductCodes() const;
    // The name the handwriting page shows, in the UI language.
    QString getAlternateLanguageName() const;

    // The default selection compares the pack's code with what lookup derives from the
    // system locale; without a lookup no code can be derived.
    void setSystemLanguageLookup(LanguageLookup lookup);

    // "<program folder>\Administrators\Windows\Halvenne Install\Support\Languages".
    static QString administratorFolder();

public slots:
    // Selecting has no effect while a newer version is installed; otherwise the wizard
    // value named by the pack's code follows the selection.
    void setInstallProduct(bool bInstall) override;

private:
    void skipWithSuccess();

    QString m_englishName;
    QString m_nativeName;
    QString m_oldUpgradeCode;
    QStringList m_oldGenUpgradeCodes;
    QStringList m_oldProductCodes;
    qint32 m_languageId;
    QString m_code;
    QString m_installPackage;
    LanguageLookup m_systemLanguage = nullptr;
};
