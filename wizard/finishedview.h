// The page's view after a successful installation: the finished title and text, a row with
// the icons of the installed products and the usage-statistics check box.
#pragma once

#include <QString>

class CCorrimand;
class InstallProgressPresenter;
class QAbstractButton;
class QGridLayout;
class QWizardPage;
class WrappedButton;

class FinishedView
{
public:
    FinishedView(QWizardPage *page, InstallProgressPresenter *presenter, CCorrimand *wizard);

    // Rebuilds the grid as the finished view; returns the next free row.
    int build(QGridLayout *grid);
    // The restart text in place of the finished view; the circle stops where it is.
    void showRestartNeeded();
    // Adds the usage check box at row, checked as given; the page registers its indicator.
    WrappedButton *addUsageCheckBox(QGridLayout *grid, int row, bool checked);
    // Checked state of the usage check box when no field holds a choice yet.
    static bool defaultUsageChoice(bool restartRequired, int storedConsent, int uiLevel);

private:
    void addIconRow(QGridLayout *grid, int row);

    QWizardPage *m_page;
    InstallProgressPresenter *m_presenter;
    CCorrimand *m_wizard;
};
