#include "app/uilanguage.h"

#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>

UiLanguage::UiLanguage(const QString &languageCode)
    : m_languageCode(languageCode)
{
    // Only the exact file: QTranslator would otherwise try shortened names of the path.
    const QString path = translationPath(languageCode);
    if (QFile::exists(path) && m_translator.load(path)) {
        // Qt's catalogue first: the translator installed last is asked first, so the
        // program's own texts win where both have one.
        const QString qtPath = qtTranslationPath(languageCode);
        if (QFile::exists(qtPath) && m_qtTranslator.load(qtPath))
            m_qtInstalled = QCoreApplication::installTranslator(&m_qtTranslator);
        m_installed = QCoreApplication::installTranslator(&m_translator);
    }

    // The one language turned right-to-left by its code rather than by its translation.
    if (languageCode == QLatin1String("ur"))
        QGuiApplication::setLayoutDirection(Qt::RightToLeft);
}

UiLanguage::~UiLanguage()
{
    if (m_installed)
        QCoreApplication::removeTranslator(&m_translator);
    if (m_qtInstalled)
        QCoreApplication::removeTranslator(&m_qtTranslator);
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

QString UiLanguage::qtTranslationPath(const QString &languageCode)
{
    return QStringLiteral(":/Languages/%1/qtbase.qm").arg(languageCode);
}
