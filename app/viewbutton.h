// The "View" button of one file in the error report's contents: opens the file's viewer.
#pragma once

#include "app/secretmask.h"

#include <QPushButton>
#include <QString>

class ViewButton : public QPushButton
{
    Q_OBJECT

public:
    ViewButton(const QString &path, qint64 skip, QWidget *parent = nullptr);

    void setSecretMask(const SecretMask &mask) { m_mask = mask; }
    QString path() const { return m_path; }

public slots:
    // Runs a ViewFileDialog on the file, modally, over the button's window.
    void onClick();

private:
    QString m_path;
    qint64 m_skip;
    SecretMask m_mask;
};
