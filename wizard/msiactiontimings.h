// Times the actions of the running Windows Installer session from the information lines
// the installer sends: an action-start line notes the time, the matching action-end line
// writes a timing line to the session log and reports the duration as an event of the
// installation profile. Every other line is logged as it came.
#pragma once

#include "wizard/msilogkeywords.h"

#include <QMap>
#include <QObject>
#include <QString>

class CBaseProduct;

class MsiActionTimings : public QObject
{
    Q_OBJECT

public:
    // wizardLanguage picks the keywords of the suite's own packages.
    explicit MsiActionTimings(const QString &wizardLanguage, QObject *parent = nullptr);

    // One information line of the session that product runs; product is null when the
    // install chain is past its list.
    void messageInfo(const QString &text, CBaseProduct *product);
    // Forgets actions that never reported their end: a step of the chain is over.
    void clearActionStarts();
    int runningActionCount() const { return m_actionStarts.size(); }

    // The log category of product's lines: "MSI-Content", "MSI-LP" or "MSI".
    static QString categoryOf(CBaseProduct *product);
    // The locale whose keywords read product's lines.
    QString keywordLocaleOf(CBaseProduct *product) const;

signals:
    // A timed action: the product's display name, the action, its duration in ms.
    void analyticsEvent(const QString &key, const QString &text, qint64 number);

private:
    void actionStarted(const QString &text);
    void actionEnded(const QString &text, const MsiLogKeywords &keywords, const QString &category,
                     const QString &name);

    QString m_wizardLanguage;
    // Start tick (ms) of each action that started and has not ended, by name.
    QMap<QString, quint64> m_actionStarts;
    const QMap<QString, MsiLogKeywords> m_msiKeywords;
};
