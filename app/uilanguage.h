// The UI language of the running application: its translation and Qt's own catalogue for
// the same language (the wizard's and the dialogs' standard buttons), installed while the
// object lives, and the right-to-left layout of the code "ur".
#pragma once

#include <QString>
#include <QTranslator>

class UiLanguage
{
public:
    // Installs ":/Languages/<languageCode>/Corrimand.qm" in the application when it
    // exists, and with it Qt's catalogue ":/Languages/<languageCode>/qtbase.qm" when the
    // build carries one; without the program's translation the source texts stay, Qt's
    // buttons included. Needs the application object.
    explicit UiLanguage(const QString &languageCode);
    ~UiLanguage();
    UiLanguage(const UiLanguage &) = delete;
    UiLanguage &operator=(const UiLanguage &) = delete;

    QString languageCode() const;
    bool isTranslationInstalled() const;

    static QString translationPath(const QString &languageCode);
    static QString qtTranslationPath(const QString &languageCode);

private:
    QString m_languageCode;
    QTranslator m_qtTranslator;
    QTranslator m_translator;
    bool m_qtInstalled = false;
    bool m_installed = false;
};
