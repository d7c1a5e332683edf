/*
 * A push button that keeps a file path, a number of bytes to skip and a secret mask, and hands all
 * three to a file-viewing dialog when it is clicked.
 */
#include "app/viewbutton.h"

#include "app/viewfiledialog.h"

ViewButton::ViewButton(const QString &path, qint64 skip, QWidget *parent)
    : QPushButton(tr("View"), parent)
    , m_path(path)
    , m_skip(skip)
{
    connect(this, &QPushButton::clicked, this, &ViewButton::onClick);
}

void ViewButton::onClick()
{
    ViewFileDialog dialog(window());
    dialog.setObjectName(QStringLiteral("ViewFileDialog"));
    dialog.setSecretMask(m_mask);
    dialog.load(m_path, m_skip);
    dialog.exec();
}
