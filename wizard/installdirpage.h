// The install location page: one row per product added, each a wizard field named after the
// product's install-folder property, so that the folder reaches the product's installer
// properties. The folders held before the user's first change come back when the user takes
// the standard workflow.
#pragma once

#include "wizard/productpage.h"

#include <QList>
#include <QMap>
#include <QVariant>

#include <functional>

class CBaseProduct;
class CInstallDirGroup;
class QVBoxLayout;

class CInstallDirPage : public CProductPage
{
    Q_OBJECT

public:
    // Asks the user for a folder; answers a Windows path, or an empty text when cancelled.
    using FolderChooser =
        std::function<QString(QWidget *parent, const QString &caption, const QString &startFolder)>;

    explicit CInstallDirPage(CCorrimand *wizard);
    ~CInstallDirPage() override;

    // Adds the product's row. Its field is registered in any case; the row shows only when
    // the product is available and not installed at a version it cannot upgrade.
    void addProduct(bool showProductName, CBaseProduct *product);
    // A line of text below the rows added so far.
    void addNote(const QString &text);

    void setFolderChooser(const FolderChooser &chooser) { m_folderChooser = chooser; }
    // The default chooser: the folder dialog of the simulated drive C: (DriveFolderDialog),
    // which refuses any folder that is not on the drive and stays open until one on it is
    // chosen or the dialog is cancelled.
    static QString chooseFolderOnDrive(QWidget *parent, const QString &caption, const QString &startFolder);

    QList<CInstallDirGroup *> groups() const { return m_groups; }
    QList<CBaseProduct *> shownProducts() const { return m_shownProducts; }
    QMap<QString, QVariant> savedFolders() const { return m_savedFolders; }

    bool validatePage() override;
    bool isPageNeeded() const override;

public slots:
    void onChange(CInstallDirGroup *group);

private:
    void restoreSavedFolders();
    // The folder of a shown product moved out of the 64-bit Program Files folder.
    void moveToProgramFiles32(const QString &property, const QString &folder);

    QVBoxLayout *m_layout;
    QList<CInstallDirGroup *> m_groups;
    QList<CBaseProduct *> m_shownProducts;
    QMap<QString, QVariant> m_savedFolders;
    FolderChooser m_folderChooser;
};
