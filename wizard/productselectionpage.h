// The product selection page: one check box per product of the suite, each tied to its
// product in both directions and to the wizard field that passes the choice on. The boxes
// depend on each other: the content comes with the lesson-authoring package, and the ink
// product accompanies the drivers.
#pragma once

#include "wizard/productpage.h"

#include <QList>

class CBaseProduct;
class QGridLayout;
class QLabel;
class WrappedButton;

class CProductSelectionPage : public CProductPage
{
    Q_OBJECT

public:
    explicit CProductSelectionPage(CCorrimand *wizard);
    ~CProductSelectionPage() override;

    void initializePage() override;
    bool isComplete() const override;
    bool validatePage() override;
    bool isPageNeeded() const override;

    // Ties the box to the product: each follows the other's selection, the box follows the
    // product's enabled state. Nothing happens without a product.
    void bindProductBox(CBaseProduct *product, WrappedButton *box);

    bool noNewerVersionInstalled() const { return m_noNewerVersionInstalled; }
    WrappedButton *plumetBox() const { return m_plumetBox; }
    WrappedButton *driversBox() const { return m_driversBox; }
    WrappedButton *activityBox() const { return m_activityBox; }
    WrappedButton *inkBox() const { return m_inkBox; }
    WrappedButton *galleryBox() const { return m_galleryBox; }
    QLabel *downloadNote() const { return m_downloadNote; }
    QLabel *offlineNote() const { return m_offlineNote; }

public slots:
    void updateBrdSubItem(bool brdChecked);
    void updateZPSubItems(bool nbChecked);
    void updatePlumetButtonStatus();

private:
    CBaseProduct *product(const QString &id) const;
    // A box of the check-box kind with its icon in column 0 of grid at row.
    WrappedButton *addBox(QGridLayout *grid, int row, int iconColumn, const QString &icon, int iconSize,
                          const QString &caption, const QString &objectName);
    // The box of a product the page offers only when it is available, in row 0 of grid, with
    // its field and binding; null without such a product.
    WrappedButton *addProductBox(QGridLayout *grid, int iconColumn, const QString &productId, const QString &icon,
                                 int iconSize, const QString &caption, const QString &objectName,
                                 const QString &field);
    // A content box: shown as partially checked and left alone when its package is installed.
    WrappedButton *addContentBox(QGridLayout *grid, const QString &productId, const QString &icon,
                                 const QString &starredCaption, const QString &caption, const QString &objectName,
                                 const QString &field, bool *installed);
    void setContentCaptions(bool starred);
    // Clears a content box that the user can still change, with its product.
    void clearContentBox(WrappedButton *box, CBaseProduct *content);
    // Ticks and locks the box of each product that an earlier run removed to install it again
    // and that this run puts back.
    void showProductsPutBack();
    bool isPutBack(CBaseProduct *product) const;

    bool m_noNewerVersionInstalled = true;
    QLabel *m_offlineNote = nullptr;
    QLabel *m_downloadNote = nullptr;
    QLabel *m_responseNote = nullptr;
    WrappedButton *m_driversBox = nullptr;
    WrappedButton *m_inkBox = nullptr;
    WrappedButton *m_plumetBox = nullptr;
    WrappedButton *m_galleryBox = nullptr;
    WrappedButton *m_activityBox = nullptr;
    // The content is installed at this package's version: its box only shows that.
    bool m_activityInstalled = false;
    bool m_galleryInstalled = false;
    // The products this run puts back: selected whatever the other boxes say.
    QList<CBaseProduct *> m_putBack;
};
