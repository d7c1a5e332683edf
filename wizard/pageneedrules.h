// When each page of the wizard applies to the run. Pages answer isPageNeeded with the rule
// for their id; the intro and installation-progress pages are always shown, every other
// page only in the custom workflow and only when it has something to offer.
#pragma once

#include <QString>

class CBaseProduct;
class CCorrimand;

class PageNeedRules
{
public:
    explicit PageNeedRules(const CCorrimand *wizard);

    // Install location: the page has rows and shows at least one, and some listed product
    // can still be installed or upgraded.
    bool isInstallDirPageNeeded(int groupCount, int shownGroupCount) const;
    bool isProductSelectionPageNeeded() const;
    // Startup options: the drivers, the lesson-authoring product or the ink product go;
    // the ink product counts only off a Windows 8 (or later) Tablet PC.
    bool isStartupOptionsPageNeeded() const;
    // Handwriting languages: the first handwriting pack is available (selected or not).
    bool isHWRPageNeeded() const;
    bool isInstallConfirmPageNeeded() const;

    bool isCustomWorkflow() const;
    // The product exists, is selected, and is not installed at a version it cannot upgrade.
    bool isProductGoing(const QString &id) const;

    // Windows 6.2 or later on a Tablet PC.
    static bool isWindows8TabletPc();

private:
    const CCorrimand *m_wizard;
};
