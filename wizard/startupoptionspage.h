// The startup options page: whether the maker's system menu starts at logon, notes for the
// ink product's users and for administrators of the lab product. The ink product always
// starts at logon.
#pragma once

#include "wizard/productpage.h"

class QLabel;
class WrappedButton;

class CStartupOptionsPage : public CProductPage
{
    Q_OBJECT

public:
    explicit CStartupOptionsPage(CCorrimand *wizard);
    ~CStartupOptionsPage() override;

    void initializePage() override;
    bool isPageNeeded() const override;

    WrappedButton *systemMenuBox() const { return m_systemMenuBox; }
    QLabel *labTitle() const { return m_labTitle; }
    QLabel *labNote() const { return m_labNote; }
    QLabel *startupTitle() const { return m_startupTitle; }
    QLabel *inkTitle() const { return m_inkTitle; }
    QLabel *inkNote() const { return m_inkNote; }

public slots:
    void onLinkActivated(const QString &link);

private:
    void checkSystemMenuBox();

    WrappedButton *m_systemMenuBox = nullptr;
    QLabel *m_labTitle = nullptr;
    QLabel *m_inkNote = nullptr;
    QLabel *m_startupTitle = nullptr;
    QLabel *m_labNote = nullptr;
    QLabel *m_inkTitle = nullptr;
};
