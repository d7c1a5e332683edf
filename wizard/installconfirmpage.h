// The confirmation page, the last before the installation: what will be installed, what must
// be downloaded first and how many handwriting packs are involved. It is the wizard's commit
// page: once Install is pressed there is no going back.
#pragma once

#include "wizard/productpage.h"

#include <QList>

class CBaseProduct;
class QLabel;

class CInstallConfirmPage : public CProductPage
{
    Q_OBJECT

public:
    explicit CInstallConfirmPage(CCorrimand *wizard);
    ~CInstallConfirmPage() override;

    void initializePage() override;
    bool isPageNeeded() const override;

    QLabel *headerLabel() const { return m_headerLabel; }
    QLabel *installList() const { return m_installList; }
    QLabel *downloadList() const { return m_downloadList; }
    QLabel *packCountLabel() const { return m_packCountLabel; }
    QLabel *downloadPackCountLabel() const { return m_downloadPackCountLabel; }

signals:
    void downloadsSelected(bool bDownloads);

private:
    QLabel *m_headerLabel = nullptr;
    QLabel *m_downloadPackCountLabel = nullptr;
    QLabel *m_packCountLabel = nullptr;
    QLabel *m_installList = nullptr;
    QLabel *m_downloadList = nullptr;
    // The wizard's products as they were when the page was made.
    QList<CBaseProduct *> m_products;
};
