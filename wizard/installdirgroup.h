// One row of the install location page: a caption (or a check box that turns the product
// on and off), the product's install folder and a button that asks for another folder.
#pragma once

#include <QString>
#include <QWidget>

class QLineEdit;
class QPushButton;

class CInstallDirGroup : public QWidget
{
    Q_OBJECT

public:
    // The folder starts as the default folder inside the Program Files folder. captionOnly
    // gives a plain caption; otherwise a check box, checked, that enables the folder.
    CInstallDirGroup(bool showProductName, const QString &displayName, const QString &installDirProperty,
                     const QString &defaultFolder, bool captionOnly);
    ~CInstallDirGroup() override;

    QString getInstallDirProperty() const { return m_installDirProperty; }
    QString getDefaultFolder() const { return m_defaultFolder; }
    QString getProgramFilesDir() const { return m_programFilesDir; }
    QLineEdit *folderEdit() const { return m_folderEdit; }
    QPushButton *changeButton() const { return m_changeButton; }

signals:
    void changeDirectory(CInstallDirGroup *group);
    void installProduct(bool install);

public slots:
    void onChange();

private:
    QString m_installDirProperty;
    QString m_defaultFolder;
    // Windows form, as the 32-bit program sees it.
    QString m_programFilesDir;
    QLineEdit *m_folderEdit = nullptr;
    QPushButton *m_changeButton = nullptr;
};
