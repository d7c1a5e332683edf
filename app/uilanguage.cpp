#include "app/uilanguage.h"

#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>

UiLanguage::UiLanguage(const QString &languageCode)
    : m_languageCode(languageCode)
{
    // Only the exact file: QTranslator would otherwise try shortened names of the path.
    const QString path = translationPath(languageCode);
    if (QFile::exists(path) && m_translator.load(path))
        m_installed = QCoreApplication::installTranslator(&m_translator);

    // The one language turned right-to-left by its code rather than by its translation.
    if (languageCode == QLatin1String("ur"))
        QGuiApplication::setLayoutDirection(Qt::RightToLeft);
}

UiLanguage::~UiLanguage()
{
    if (m_installed)
        QCoreApplication::removeTranslator(&m_translator);
}

QString UiLanguage::languageCode() const
{
    return m_languageCode;
}

bool UiLanguage::isTranslationInstalled() const
{
    return m_installed;
}

QString UiLanguage::translationPath(const QString &languageCode)
{
    return QStringLiteral(":/Languages/%1/Corrimand.qm").arg(languageCode);
}
