// A small message dialog of the wizard: an optional standard icon, a text whose links open
// in the browser, and one OK button. The caller sets the window title.
#pragma once

#include <QDialog>
#include <QMessageBox>

class QDialogButtonBox;
class QGridLayout;
class QLabel;

class CMessageBox : public QDialog
{
    Q_OBJECT

public:
    explicit CMessageBox(QWidget *parent = nullptr);

    void setIcon(QMessageBox::Icon icon);
    QMessageBox::Icon icon() const { return m_icon; }
    void setText(const QString &text, Qt::TextFormat format = Qt::AutoText);
    QString text() const { return m_text; }
    Qt::TextFormat textFormat() const { return m_textFormat; }

    // Shows the dialog modally with the stored icon and text; returns QDialog::exec's
    // result (Accepted for OK).
    int exec() override;

private:
    void buildLayout();
    void showStoredContents();

    QString m_text;
    QMessageBox::Icon m_icon = QMessageBox::NoIcon;
    Qt::TextFormat m_textFormat = Qt::AutoText;

    QGridLayout *m_layout = nullptr;
    QLabel *m_iconLabel = nullptr;
    QLabel *m_textLabel = nullptr;
    QDialogButtonBox *m_buttons = nullptr;
};
