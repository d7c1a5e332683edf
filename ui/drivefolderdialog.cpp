/*
 * Lets the user pick a folder on drive C: only. A QFileSystemModel rooted at the drive's parent
 * folder is filtered by DriveOnlyModel and shown as a one-column tree, and the current tree entry
 * is copied into the line edit in Windows form. Start folders, typed folders and indexOf all go
 * through localFolderOnDrive, which turns a Windows path into a cleaned local one and refuses
 * anything off the drive. accept reads only the line edit, so a typed folder wins over the tree
 * selection.
 */
#include "ui/drivefolderdialog.h"

#include "common/logtext.h"
#include "platform/windowspath.h"

#include <QDebug>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QTreeView>

using Platform::WindowsPath;

namespace {

const QString DriveName = QStringLiteral("C:");
const QChar LeftToRightMark(0x200E);

bool isInside(const QString &path, const QString &root)
{
    // Compares whole path segments: "/a/bc" is not inside "/a/b", while "/a/b" and "/a/b/c" both
    // are.
    return path == root || path.startsWith(root + QLatin1Char('/'));
}

// The canonical path of the nearest part of path that exists.
QString canonicalExistingPart(QString path)
{
    // Walks up one level at a time. If path() returns the path unchanged (a root that does not
    // exist), the result is empty. For example, "/x/new/sub" with only "/x" existing gives the
    // canonical form of "/x".
    while (!path.isEmpty() && !QFileInfo::exists(path)) {
        const QString parent = QFileInfo(path).path();
        if (parent == path)
            return QString();
        path = parent;
    }
    // canonicalFilePath resolves links, so the result shows where the existing part really lies.
    return path.isEmpty() ? QString() : QFileInfo(path).canonicalFilePath();
}

// The file-system tree cut down to the drive: of the drive's parent folder only the drive,
// shown as "C:", and below it no link that leads off the drive.
class DriveOnlyModel : public QSortFilterProxyModel
{
public:
    DriveOnlyModel(QFileSystemModel *files, const QString &driveRoot, QObject *parent)
        : QSortFilterProxyModel(parent)
        , m_files(files)
        , m_driveRoot(driveRoot)
        , m_canonicalRoot(QFileInfo(driveRoot).canonicalFilePath())
    {
        setSourceModel(files);
    }

    QVariant data(const QModelIndex &index, int role) const override
    {
        // Only the column-0 display text of the drive entry itself is replaced; icons and every
        // other entry come from the file model.
        if (role == Qt::DisplayRole && index.column() == 0
            && QDir::cleanPath(m_files->filePath(mapToSource(index))) == m_driveRoot)
            return DriveName + LeftToRightMark; // "C:", not ":C", from right to left
        return QSortFilterProxyModel::data(index, role);
    }

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override
    {
        const QModelIndex index = m_files->index(sourceRow, 0, sourceParent);
        const QString path = QDir::cleanPath(m_files->filePath(index));
        // Ancestors of the drive, such as its parent, pass so that the drive stays reachable; the
        // drive's siblings fail the next test.
        if (isInside(m_driveRoot, path)) // the drive and the folders above it
            return true;
        if (!isInside(path, m_driveRoot))
            return false;
        // A plain folder under the drive is kept. A link is kept only when its resolved target
        // exists and lies under the resolved root, so a broken link or one into another drive
        // drops out.
        if (!QFileInfo(path).isSymLink())
            return true;
        const QString target = QFileInfo(path).canonicalFilePath();
        return !target.isEmpty() && isInside(target, m_canonicalRoot);
    }

private:
    QFileSystemModel *m_files;
    QString m_driveRoot;
    QString m_canonicalRoot;
};

} // namespace

DriveFolderDialog::DriveFolderDialog(const QString &caption, const QString &startFolder, QWidget *parent)
    : QDialog(parent)
    , m_driveRoot(QDir::cleanPath(WindowsPath::toLocal(DriveName + QLatin1Char('\\'))))
    , m_files(new QFileSystemModel(this))
    , m_driveOnly(nullptr)
    , m_tree(new QTreeView(this))
    , m_folderLabel(new QLabel(tr("&Folder:"), this))
    , m_folderEdit(new QLineEdit(this))
{
    setObjectName(QStringLiteral("DriveFolderDialog"));
    setWindowTitle(caption);

    // The drive's parent becomes the model root and tree root, so the filter leaves the drive as
    // its only child.
    const QString driveParent = QFileInfo(m_driveRoot).path();
    m_files->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot);
    m_files->setRootPath(driveParent);
    m_driveOnly = new DriveOnlyModel(m_files, m_driveRoot, this);

    m_tree->setObjectName(QStringLiteral("DriveFolderDialog::Tree::Folders"));
    m_tree->setModel(m_driveOnly);
    m_tree->setRootIndex(m_driveOnly->mapFromSource(m_files->index(driveParent)));
    for (int column = 1; column < m_files->columnCount(); ++column)
        m_tree->hideColumn(column);
    m_tree->setHeaderHidden(true);
    m_tree->setSortingEnabled(true);
    m_tree->sortByColumn(0, Qt::AscendingOrder);

    m_folderEdit->setObjectName(QStringLiteral("DriveFolderDialog::LineEdit::Folder"));
    m_folderLabel->setBuddy(m_folderEdit);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->setObjectName(QStringLiteral("DriveFolderDialog::Buttons"));
    connect(buttons, &QDialogButtonBox::accepted, this, &DriveFolderDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &DriveFolderDialog::reject);

    // Every label takes the room its text needs: nothing is cut off in a longer language.
    auto *grid = new QGridLayout(this);
    grid->addWidget(m_tree, 0, 0, 1, 2);
    grid->addWidget(m_folderLabel, 1, 0);
    grid->addWidget(m_folderEdit, 1, 1);
    grid->addWidget(buttons, 2, 0, 1, 2);
    grid->setColumnStretch(1, 1);
    grid->setRowStretch(0, 1);

    // Connected after setModel, since the tree has a selection model only once it has a model.
    connect(m_tree->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &DriveFolderDialog::showCurrentFolder);

    // Walks up to the nearest existing folder: "C:\Apps\New" with only C:\Apps existing opens on
    // C:\Apps. A start off the drive gives empty, and the dialog opens on the drive.
    QString start = localFolderOnDrive(startFolder);
    while (!start.isEmpty() && !QFileInfo(start).isDir() && start != m_driveRoot)
        start = QFileInfo(start).path();
    goTo(start.isEmpty() ? m_driveRoot : start);
    resize(qMax(sizeHint().width(), 480), qMax(sizeHint().height(), 400));
}

DriveFolderDialog::~DriveFolderDialog() = default;

QString DriveFolderDialog::localFolderOnDrive(const QString &windowsPath)
{
    const QString typed = windowsPath.trimmed();
    // Only a path that starts at the drive: "C:" alone, or "C:\..." (either slash).
    if (typed.compare(DriveName, Qt::CaseInsensitive) != 0
        && !(typed.size() > 2 && typed.left(2).compare(DriveName, Qt::CaseInsensitive) == 0
             && (typed.at(2) == QLatin1Char('\\') || typed.at(2) == QLatin1Char('/'))))
        return QString();
    const QString driveRoot = QDir::cleanPath(WindowsPath::toLocal(DriveName + QLatin1Char('\\')));
    // Backslashes come first, then the conversion, then cleanPath, which removes "." and ".."
    // steps. The isInside test therefore sees where a path like "C:\..\x" really ends up.
    const QString local = QDir::cleanPath(WindowsPath::toLocal(WindowsPath::toBackslashes(typed)));
    if (local.isEmpty() || driveRoot.isEmpty() || !isInside(local, driveRoot))
        return QString();
    // Whatever of it exists must not lead off the drive through a link.
    const QString canonicalRoot = QFileInfo(driveRoot).canonicalFilePath();
    // Only the existing part can be resolved; a tail that does not exist yet is judged by the
    // folder it would be created in.
    const QString existing = canonicalExistingPart(local);
    if (canonicalRoot.isEmpty() || existing.isEmpty() || !isInside(existing, canonicalRoot))
        return QString();
    return local;
}

QModelIndex DriveFolderDialog::indexOf(const QString &windowsPath) const
{
    const QString local = localFolderOnDrive(windowsPath);
    if (local.isEmpty() || !QFileInfo(local).isDir())
        return QModelIndex();
    return m_driveOnly->mapFromSource(m_files->index(local));
}

void DriveFolderDialog::goTo(const QString &localFolder)
{
    const QModelIndex index = m_driveOnly->mapFromSource(m_files->index(localFolder));
    if (!index.isValid())
        return;
    for (QModelIndex parent = index.parent(); parent.isValid(); parent = parent.parent())
        m_tree->expand(parent);
    m_tree->setCurrentIndex(index);
    m_tree->scrollTo(index);
    // Called directly as well: if the index was already current, currentChanged does not fire and
    // the line would keep its old text.
    showCurrentFolder();
}

void DriveFolderDialog::showCurrentFolder()
{
    const QModelIndex current = m_tree->currentIndex();
    if (!current.isValid())
        return;
    const QString local = QDir::cleanPath(m_files->filePath(m_driveOnly->mapToSource(current)));
    m_folderEdit->setText(local == m_driveRoot ? DriveName + QLatin1Char('\\') : WindowsPath::fromLocal(local));
}

void DriveFolderDialog::accept()
{
    const QString typed = m_folderEdit->text().trimmed();
    const QString local = localFolderOnDrive(typed);
    if (local.isEmpty()) {
        qWarning().noquote() << QStringLiteral("The chosen folder \"%1\" is not on drive C:; the install folder stays "
                                               "as it was.")
                                    .arg(LogText::escaped(typed));
        QMessageBox box(QMessageBox::Warning, parentWidget() ? parentWidget()->window()->windowTitle() : windowTitle(),
                        tr("The software can only be installed on drive C:. The folder \"%1\" is not on it; choose "
                           "a folder on drive C:.")
                            .arg(typed),
                        QMessageBox::Ok, this);
        box.setObjectName(QStringLiteral("DriveFolderDialog::MessageBox::OutsideDrive"));
        box.exec();
        return;
    }
    // Stored in the same Windows form the line shows, so the drive alone comes back as "C:\".
    m_selected = local == m_driveRoot ? DriveName + QLatin1Char('\\') : WindowsPath::fromLocal(local);
    QDialog::accept();
}
