/*
 * Builds the rotating help texts for the installation page from the links table. titles gives one
 * identical translated title per entry and subTitles one translated heading plus a link per entry,
 * so both lists have the same length and pair up by index. addToPage sets both lists on the page,
 * but only when the system language code begins with "en".
 */
#include "wizard/helplinks.h"

#include "app/languagetable.h"
#include "common/makerhosts.h"
#include "wizard/productpage.h"

#include <QCoreApplication>
#include <QUrl>

namespace {

struct HelpLink
{
    const char *heading;
    // The address is fetched from MakerHosts each time subTitles runs.
    QString (*address)();
};

// QT_TRANSLATE_NOOP only marks the headings for translation; subTitles translates them under the
// same context.
const HelpLink links[] = {
    {QT_TRANSLATE_NOOP("CInstallerPage", "Learn about our maintenance plan:"), &MakerHosts::maintenancePlanPage},
    {QT_TRANSLATE_NOOP("CInstallerPage", "Learn about Zelto Plumet software:"), &MakerHosts::lessonAuthoringPage},
    {QT_TRANSLATE_NOOP("CInstallerPage", "Learn about Skellen:"), &MakerHosts::classroomActivityPage},
    {QT_TRANSLATE_NOOP("CInstallerPage", "For techs by techs, Zelto Ravelcast on-demand technical videos:"),
     &MakerHosts::technicalVideoChannel},
    {QT_TRANSLATE_NOOP("CInstallerPage", "Get technical information about your Zelto products:"),
     &MakerHosts::supportSite},
    {QT_TRANSLATE_NOOP("CInstallerPage", "Solve common issues for your Zelto products:"), &MakerHosts::knowledgeBase},
};

bool offersHelpLinks(const QString &languageCode)
{
    // Case-sensitive: "EN" does not qualify.
    return languageCode.startsWith(QLatin1String("en"), Qt::CaseSensitive);
}

// The address as shown: without its scheme.
QString shownAddress(const QString &address)
{
    return QUrl(address).toString(QUrl::RemoveScheme).mid(2);
}

} // namespace

namespace HelpLinks {

QStringList titles(const QString &languageCode)
{
    QStringList result;
    if (!offersHelpLinks(languageCode))
        return result;
    // One title per link, so the list lines up with subTitles.
    for (int i = 0; i < int(sizeof(links) / sizeof(links[0])); ++i)
        result << QCoreApplication::translate("CInstallerPage", "While you're waiting...");
    return result;
}

QStringList subTitles(const QString &languageCode)
{
    QStringList result;
    if (!offersHelpLinks(languageCode))
        return result;
    for (const HelpLink &link : links) {
        const QString address = link.address();
        result << QCoreApplication::translate("CInstallerPage", link.heading)
                + QStringLiteral("<br/><a href='%1'>%2</a>").arg(address.toHtmlEscaped(),
                                                                 shownAddress(address).toHtmlEscaped());
    }
    return result;
}

void addToPage(CProductPage *page)
{
    // The default lookup reads the language from the system locale, not from the language chosen
    // for the run.
    addToPage(page, [](QString &code) { return languageFromSystemLocale(code); });
}

void addToPage(CProductPage *page, const std::function<bool(QString &)> &systemLanguage)
{
    // A null page or an empty function leaves everything as it is.
    if (!page || !systemLanguage)
        return;
    QString code;
    if (!systemLanguage(code) || !offersHelpLinks(code))
        return;
    page->setTitleList(titles(code));
    page->setSubTitleList(subTitles(code));
}

} // namespace HelpLinks
