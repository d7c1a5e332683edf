/*
 * A dialog that shows a file's contents as plain text. The constructor only copies the parent's
 * title. load() lays out a path label, a browser and a Close button, then reads the file from the
 * given offset, masks secrets and decodes the bytes as UTF-8.
 */
#include "app/viewfiledialog.h"

#include "app/reportfiles.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QTextBrowser>
#include <QTextStream>
#include <QVBoxLayout>

ViewFileDialog::ViewFileDialog(QWidget *parent)
    : QDialog(parent, Qt::WindowTitleHint)
{
    if (parent)
        setWindowTitle(parent->windowTitle());
}

void ViewFileDialog::load(const QString &path, qint64 skip)
{
    resize(572, 425);
    auto *layout = new QVBoxLayout(this);

    // File names and contents are shown as they are: never as markup, never followed.
    auto *pathLabel = new QLabel(tr("Contents of %1:").arg(path), this);
    pathLabel->setObjectName(QStringLiteral("ViewFileDialog::Label::Path"));
    pathLabel->setTextFormat(Qt::PlainText);
    pathLabel->setWordWrap(true);
    layout->addWidget(pathLabel);

    auto *browser = new QTextBrowser(this);
    browser->setObjectName(QStringLiteral("ViewFileDialog::TextBrowser::Contents"));
    browser->setOpenLinks(false);
    browser->setOpenExternalLinks(false);
    browser->setUndoRedoEnabled(false);
    layout->addWidget(browser);

    QByteArray data;
    // If the file cannot be read, the browser stays empty.
    if (ReportFiles::readFrom(path, skip, &data)) {
        // Masking works on the raw bytes before they are decoded.
        data = m_mask.apply(data);
        QTextStream stream(&data, QIODevice::ReadOnly);
        stream.setCodec("UTF-8");
        QString text;
        // Example: a skip of 4096 puts "** first 4096 bytes truncated **" above the remaining
        // text.
        if (skip > 0)
            text = QStringLiteral("** first %1 bytes truncated **\r\n").arg(skip);
        text += stream.readAll();
        browser->setPlainText(text);
    }

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    buttons->setObjectName(QStringLiteral("ViewFileDialog::ButtonBox::Close"));
    // The Close button has the reject role, so it emits rejected; this is mapped to accept, so
    // closing counts as acceptance.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::accept);
    layout->addWidget(buttons);
}
