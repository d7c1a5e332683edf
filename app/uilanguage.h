// The UI language of the running application: its translation, installed while the
// object lives, and the right-to-left layout of the code "ur".
#pragma once

#include <QString>
#include <QTranslator>

class UiLanguage
{
public:
    // Installs ":/Languages/<languageCode>/Corrimand.qm" in the application when it
    // exists; without it the source texts stay. Needs the application object.
    explicit UiLanguage(const QString &languageCode);
    ~UiLanguage();
    UiLanguage(const UiLanguage &) = delete;
    UiLanguage &operator=(const UiLanguage &) = delete;

    QString languageCode() const;
    bool isTranslationInstalled() const;

    static QString translationPath(const QString &languageCode);

private:
    QString m_languageCode;
    QTranslator m_translator;
    bool m_installed = false;
};
