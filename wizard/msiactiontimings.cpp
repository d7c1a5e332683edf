/*
 * Implements the timing of installer actions. messageInfo picks the keyword set for the line's
 * product and sends start lines to actionStarted, which stores the tick count under the action
 * name. End lines go to actionEnded, which finds that start, logs a timing line, emits
 * analyticsEvent and forgets the start. Because the start map is shared across lines, a start and
 * its end must pass through the same object; clearActionStarts drops starts whose end never came.
 */
#include "wizard/msiactiontimings.h"

#include "platform/winsysinfo.h"
#include "products/baseproduct.h"
#include "ui/layoutdirection.h"

#include <QDebug>

namespace {

const QChar Rlm(LayoutDirection::RightToLeftMark);
const QString EnglishLocale = QStringLiteral("en_US");
const QString OutOfRange = QStringLiteral("<out of range>");

// The part of an action line after its third ":", that is after "<keyword> hh:mm:ss:".
QString afterTime(const QString &text)
{
    // For example, "Action start 12:34:56: InstallFiles." gives "InstallFiles."; the third section
    // is taken because the time itself contains colons.
    return text.section(QLatin1Char(':'), 3).trimmed();
}

} // namespace

MsiActionTimings::MsiActionTimings(const QString &wizardLanguage, QObject *parent)
    : QObject(parent)
    , m_wizardLanguage(wizardLanguage)
    , m_msiKeywords(buildMsiKeywordTable())
{
}

// Static and decided by the product id alone; a null product has an empty id and falls into "MSI".
QString MsiActionTimings::categoryOf(CBaseProduct *product)
{
    const QString id = product ? product->getId() : QString();
    if (id == QLatin1String("HWR"))
        return QStringLiteral("MSI-Content");
    if (id == QLatin1String("ZHQ") || id == QLatin1String("ZXW"))
        return QStringLiteral("MSI-LP");
    return QStringLiteral("MSI");
}

QString MsiActionTimings::keywordLocaleOf(CBaseProduct *product) const
{
    // Language packs and content packages always log in English.
    if (categoryOf(product) != QLatin1String("MSI"))
        return EnglishLocale;
    // For example, wizard language "de" reads with the German keywords, while a language absent
    // from the table reads with en_US. Either result is a table key, so the lookup in messageInfo
    // finds a row.
    return m_msiKeywords.contains(m_wizardLanguage) ? m_wizardLanguage : EnglishLocale;
}

void MsiActionTimings::clearActionStarts()
{
    m_actionStarts.clear();
}

void MsiActionTimings::messageInfo(const QString &text, CBaseProduct *product)
{
    const QString name = product ? product->getDisplayName() : OutOfRange;
    const QString category = categoryOf(product);
    const MsiLogKeywords keywords = m_msiKeywords.value(keywordLocaleOf(product));

    // The start keyword is tested first, so a line containing both keywords is treated as a start.
    if (text.contains(keywords.startKeyword)) {
        qDebug().noquote() << category << name << text;
        actionStarted(text);
    } else if (text.contains(keywords.endKeyword)) {
        actionEnded(text, keywords, category, name);
    } else {
        qDebug().noquote() << category << name << text;
    }
}

void MsiActionTimings::actionStarted(const QString &text)
{
    QString action = afterTime(text);
    // On a right-to-left line that carries the mark, the last character of the name is dropped as
    // the trailing mark.
    if (text.isRightToLeft() && action.contains(Rlm))
        action.chop(1);
    // An action that starts again before it ended is timed from its first start.
    if (!m_actionStarts.contains(action))
        m_actionStarts.insert(action, GetTickCount64());
}

void MsiActionTimings::actionEnded(const QString &text, const MsiLogKeywords &keywords, const QString &category,
                                   const QString &name)
{
    const quint64 now = GetTickCount64();
    const QString rest = afterTime(text);
    // For example, the rest "InstallFiles. Return value 1." is split at the return keyword into
    // the action "InstallFiles.", the same key the start stored.
    const int returnAt = rest.indexOf(keywords.returnKeyword);
    if (returnAt < 0) {
        qWarning().noquote() << rest << "Not found in map!";
        qDebug().noquote() << category << name << text;
        return;
    }
    const QString action = rest.left(returnAt).trimmed();
    const auto start = m_actionStarts.find(action);
    if (start == m_actionStarts.end()) {
        qWarning().noquote() << action << "Not found in map!";
        qDebug().noquote() << category << name << text;
        return;
    }
    // Both ticks are milliseconds from GetTickCount64, so a start at 1000 and an end at 1250 give
    // 250.
    const quint64 elapsed = now - start.value();

    // The timing lines of every language read alike for whoever evaluates them.
    QString line = text;
    if (line.isRightToLeft()) {
        line.replace(keywords.returnKeyword, QStringLiteral("Return value"));
        if (line.contains(Rlm))
            line.chop(1);
    }
    qDebug().noquote() << category + QStringLiteral("_ACTION_END")
                       << QStringLiteral("|%1|%2|%3|ms|").arg(name, line, QString::number(elapsed));

    // Zero-length actions are logged but not reported. The trailing dot is cut and INSTALL becomes
    // MSI_INSTALL, so "InstallFiles." is reported as "InstallFiles".
    if (elapsed != 0) {
        QString key = action;
        if (key.endsWith(QLatin1Char('.')))
            key.chop(1);
        if (key == QLatin1String("INSTALL"))
            key.prepend(QStringLiteral("MSI_"));
        emit analyticsEvent(name, key, qint64(elapsed));
    }
    // Erased only on a matched end; unmatched ends return early and leave the map untouched.
    m_actionStarts.erase(start);
}
