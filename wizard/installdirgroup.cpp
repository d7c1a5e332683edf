/*
 * Builds one folder row: a line edit that starts at the default folder joined to the 32-bit
 * Program Files folder, a Change button, and above them a plain caption or a checked box. The box
 * switches the edit, the button and the installProduct signal together. A click on the button goes
 * out as changeDirectory carrying the group, so the page can tell which row asked.
 */
#include "wizard/installdirgroup.h"

#include "platform/windowspath.h"
#include "wizard/installfolderrules.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using Platform::WindowsPath;

CInstallDirGroup::CInstallDirGroup(bool showProductName, const QString &displayName,
                                   const QString &installDirProperty, const QString &defaultFolder, bool captionOnly)
    : QWidget(nullptr)
    , m_installDirProperty(installDirProperty)
    , m_defaultFolder(defaultFolder)
    , m_programFilesDir(InstallFolderRules::programFiles32())
{
    auto *layout = new QGridLayout(this);
    layout->setColumnStretch(0, 1);

    const QString editName = QStringLiteral("CInstallDirGroup::LineEdit::") + installDirProperty;
    m_folderEdit = new QLineEdit(WindowsPath::join(m_programFilesDir, defaultFolder), this);
    m_folderEdit->setObjectName(editName);

    m_changeButton = new QPushButton(tr("&Change..."), this);
    m_changeButton->setObjectName(QStringLiteral("CInstallDirGroup::Button::Change"));

    const QString caption =
        showProductName ? tr("Install %1 to:").arg(displayName) : tr("Install the software to:");
    if (captionOnly) {
        layout->addWidget(new QLabel(caption, this), 0, 0, 1, 2);
    } else {
        auto *box = new QCheckBox(caption, this);
        // The box and the line edit share one object name, built from the property.
        box->setObjectName(editName);
        box->setChecked(true);
        connect(box, &QCheckBox::toggled, m_folderEdit, &QWidget::setEnabled);
        connect(box, &QCheckBox::toggled, m_changeButton, &QWidget::setEnabled);
        // setChecked(true) runs before these connections, so no toggle is emitted at construction.
        // Unchecking disables the edit and the button and emits installProduct(false).
        connect(box, &QCheckBox::toggled, this, &CInstallDirGroup::installProduct);
        layout->addWidget(box, 0, 0, 1, 2);
    }
    layout->addWidget(m_folderEdit, 1, 0);
    layout->addWidget(m_changeButton, 1, 1, Qt::AlignRight);
    connect(m_changeButton, &QPushButton::clicked, this, &CInstallDirGroup::onChange);
}

CInstallDirGroup::~CInstallDirGroup() = default;

void CInstallDirGroup::onChange()
{
    emit changeDirectory(this);
}
