// The help links shown in turn on the installation page while it installs: six short texts,
// each with a link to one of the maker's help or product pages, under the same title. They
// are offered on English systems only: the system's own language decides, not the language
// chosen for the run.
#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class CProductPage;

namespace HelpLinks {

// The titles and subtitles for a UI language code; both empty unless the code begins with
// "en" (case-sensitive).
QStringList titles(const QString &languageCode);
QStringList subTitles(const QString &languageCode);

// Looks the language up from the system locale and replaces the page's title and subtitle
// lists; a failed lookup or a language other than English leaves them as they are.
void addToPage(CProductPage *page);
// The same with the language lookup given (true and the code, or false).
void addToPage(CProductPage *page, const std::function<bool(QString &)> &systemLanguage);

} // namespace HelpLinks
