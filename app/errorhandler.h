// Asks the user whether to send an error report: "View Report" shows what it holds,
// "Send Report" accepts the dialog, "Don't Send" rejects it.
#pragma once

#include <QDialog>

class ErrorContents;
class QPushButton;
class QShowEvent;

class ErrorHandler : public QDialog
{
    Q_OBJECT

public:
    explicit ErrorHandler(QWidget *parent = nullptr);

    // The report's contents; not owned.
    void setContents(ErrorContents *contents) { m_contents = contents; }

public slots:
    void onViewReport();

protected:
    void showEvent(QShowEvent *event) override;

private:
    ErrorContents *m_contents = nullptr;
    QPushButton *m_sendButton = nullptr;
};
