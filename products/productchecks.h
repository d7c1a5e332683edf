// The pre-install checks that several product kinds share: questions about the maker's
// older software that the installation removes, refusals for software that cannot share
// the machine with the suite, and the Internet test for the .NET Framework prerequisite.
//
// Boxes have the wizard as parent and its window title as caption. When boxes are not
// shown (a quiet check, or a run at UI level none) the questions pass unasked and the
// refusals stay. Every refusal logs its reason, in English, as a warning.
#pragma once

#include <QString>

class CBaseProduct;
class IProductContext;
class QWidget;

class ProductChecks
{
public:
    // product: whose installed-version queries and wizard are used; context: the translation
    // context of the product (its class name), in which every text given to these checks is
    // a source text; window: the boxes' parent, whose title is their caption.
    ProductChecks(CBaseProduct *product, const char *context, QWidget *window, bool showBoxes);

    // The older display software is installed in any version: asks the question, which
    // names the product being installed. False when the user answers No.
    bool confirmOlderDisplaySoftwareRemoval(const char *question);
    // The older suite is installed in any version and the question was not answered yet
    // in this run: asks it. Yes registers "CLASS_WARNING", so that the other products'
    // checks do not ask again. False when the user answers No.
    bool confirmOlderSuiteRemoval(const char *question);
    // False, after a critical box with the refusal, when the meeting software 1.0.0.0 to
    // 1.1.188.0 or any Trelvast software is installed.
    bool isFreeOfConflictingSoftware(const char *meetingRefusal, const char *trelvastRefusal);
    // When "DOTNET_CHECK" is set, or the .NET Framework prerequisite is not going to be
    // installed: true. Otherwise the Internet is needed to fetch it: reachable registers
    // "DOTNET_CHECK" (later checks of the run skip the test); unreachable gives false after
    // a critical box with the refusal.
    bool checkDotNetInternet(const char *noInternetRefusal);

    // A product of the upgrade code is installed in any version.
    bool isInstalledInAnyVersion(const QString &upgradeCode) const;

    // Whether these checks show their boxes.
    bool showsBoxes() const { return m_showBoxes; }
    // A question (warning: a warning box) with Yes and No, default No; true for Yes.
    // Shown whatever showsBoxes() says: the caller decides whether to ask.
    bool ask(const QString &text, bool warning) const;
    // Logs the refusal's reason and, when boxes are shown and box is true, shows it
    // translated in a critical box with OK.
    void refuse(const char *sourceText, bool box = true) const;

private:
    QString translated(const char *sourceText) const;
    QString caption() const;

    CBaseProduct *m_product;
    IProductContext *m_wizard;
    const char *m_context;
    QWidget *m_window;
    bool m_showBoxes;
};
