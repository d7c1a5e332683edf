// Chooses a folder on drive C: of this machine. The tree shows the drive as its one top
// entry, "C:", with its folders below, and the chosen folder is shown and typed as the
// installer names it ("C:\Program Files (x86)\..."). Nothing else of the computer can be
// reached: links that lead off the drive are left out of the tree, and a typed folder that
// is not on the drive (another drive, a network path, a path of the computer the drive is
// kept on) or that leads off it through a link is refused with a message, the dialog
// staying open for another choice.
#pragma once

#include <QDialog>
#include <QString>

class QFileSystemModel;
class QLabel;
class QLineEdit;
class QSortFilterProxyModel;
class QTreeView;

class DriveFolderDialog : public QDialog
{
    Q_OBJECT

public:
    // startFolder: a Windows path; the dialog opens on it, or on the nearest folder above it
    // that exists, or on the drive itself.
    DriveFolderDialog(const QString &caption, const QString &startFolder, QWidget *parent = nullptr);
    ~DriveFolderDialog() override;

    // The chosen folder as a Windows path, once the dialog was accepted.
    QString selectedFolder() const { return m_selected; }

    // The folder shown in the tree for a Windows path on the drive; invalid for any other.
    QModelIndex indexOf(const QString &windowsPath) const;

    // The local folder that a typed Windows path names on the drive, cleaned, when the
    // path is on the drive and the part of it that exists stays on the drive; otherwise
    // empty.
    static QString localFolderOnDrive(const QString &windowsPath);

public slots:
    void accept() override;

private slots:
    void showCurrentFolder();

private:
    void goTo(const QString &localFolder);

    QString m_driveRoot; // local path of C:\, cleaned
    QFileSystemModel *m_files;
    QSortFilterProxyModel *m_driveOnly;
    QTreeView *m_tree;
    QLabel *m_folderLabel;
    QLineEdit *m_folderEdit;
    QString m_selected;
};
