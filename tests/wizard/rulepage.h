// A stand-in wizard page for the page-order tests.
#pragma once

#include "app/corrimand.h"
#include "wizard/pageneedrules.h"
#include "wizard/productpage.h"

// A page at one of the wizard's ids that answers with that id's need rule, as the
// installer's page of that id does.
class RulePage : public CProductPage
{
public:
    RulePage(CCorrimand *wizard, int id)
        : CProductPage(wizard)
        , m_id(id)
    {
        setTitle(QStringLiteral("Page %1").arg(id));
    }

    bool isPageNeeded() const override
    {
        const PageNeedRules rules(mainWizard());
        switch (m_id) {
        case InstallDirPageId:
            return rules.isInstallDirPageNeeded(groupCount, shownGroupCount);
        case ProductSelectionPageId:
            return rules.isProductSelectionPageNeeded();
        case StartupOptionsPageId:
            return rules.isStartupOptionsPageNeeded();
        case HWRPageId:
            return rules.isHWRPageNeeded();
        case InstallConfirmPageId:
            return rules.isInstallConfirmPageNeeded();
        default:
            return CProductPage::isPageNeeded();
        }
    }

    using CProductPage::getField;
    using CProductPage::registerField;

    int groupCount = 1;
    int shownGroupCount = 1;

private:
    int m_id;
};
