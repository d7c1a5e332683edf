// Asked while installing when running applications hold files that the installation must
// replace: lists the applications and lets the user have them closed (and restarted after
// setup) or left running, at the price of a possible reboot. The choice comes back from
// answer() as the button that the installation hands on to Windows Installer.
#pragma once

#include <QDialog>
#include <QMessageBox>
#include <QStringList>

class FilesInUseDialog : public QDialog
{
    Q_OBJECT

public:
    explicit FilesInUseDialog(const QStringList &applicationNames, QWidget *parent = nullptr,
                              Qt::WindowFlags flags = Qt::WindowFlags());

    // Read after exec(): Cancel unless accepted, Retry when asked to retry, Ignore to leave
    // the applications running, Ok to close them.
    QMessageBox::StandardButton answer() const;

public slots:
    void onYes();
    void onNo();
    void retry();

private:
    bool doNotClose = false;
    bool retryRequested = false;
};
