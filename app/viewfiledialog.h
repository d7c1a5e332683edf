// Shows one file of an error report as plain text, as the report would send it: secrets
// masked, and a note in place of the leading bytes that are not sent.
#pragma once

#include "app/secretmask.h"

#include <QDialog>
#include <QString>

class ViewFileDialog : public QDialog
{
    Q_OBJECT

public:
    // Takes the parent's window title when there is a parent.
    explicit ViewFileDialog(QWidget *parent = nullptr);

    void setSecretMask(const SecretMask &mask) { m_mask = mask; }
    // Builds the dialog for the file at this local path; skip leading bytes are left out. A
    // file that cannot be opened leaves the text empty.
    void load(const QString &path, qint64 skip);

private:
    SecretMask m_mask;
};
