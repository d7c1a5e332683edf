/*
 * Holds one call's state folders: open() walks the machine folder, then installer/ with its
 * rollback/, then registry/, each through openOwn(), and takes each one's identity.
 * installer/products is held only if it already exists, and products() makes it later. heldAt()
 * maps a relative path to a held folder, and inPlace() walks the same paths afresh and compares
 * identities. registry/ is handed to RegistryWriteBatch only after a full open, and the destructor
 * gives it back.
 */
#include "platform/msiengine/msistatefolders.h"
#include "platform/logescape.h"

#include "platform/machinefolder.h"
#include "platform/msiengine/msiundojournal.h"
#include "platform/registrywritebatch.h"

namespace Platform {

namespace {

const QString InstallerName = QStringLiteral("installer");
const QString RollbackName = QStringLiteral("rollback");
const QString ProductsName = QStringLiteral("products");
const QString RegistryName = QStringLiteral("registry");

// Copies the identity out. When it cannot be read, this fails with a message naming the folder and
// leaves `identity` unchanged; `error` may be null.
bool identify(const SecureFolder &folder, SecureFolder::Identity *identity, QString *error)
{
    const std::optional<SecureFolder::Identity> found = folder.identity();
    if (!found) {
        if (error)
            *error = QStringLiteral("The folder \"%1\" cannot be examined.").arg(folder.path());
        return false;
    }
    *identity = *found;
    return true;
}

QString movedText(const QString &relativePath)
{
    return QStringLiteral("The folder \"%1\" was moved or replaced while the installation ran.")
        .arg(MachineFolder::filePath(relativePath));
}

} // namespace

MsiStateFolders::~MsiStateFolders()
{
    // Only a successful open() leaves m_registry open, and that open() is the one that called
    // holdFolder(), so this release pairs with that hold.
    if (m_registry.isOpen())
        RegistryWriteBatch::releaseFolder();
}

QString MsiStateFolders::productsPath()
{
    return InstallerName + QLatin1Char('/') + ProductsName;
}

bool MsiStateFolders::openOwn(const SecureFolder &parent, const QString &name, SecureFolder *folder, QString *error)
{
    // A link at the place of one of the machine's own folders is the stand-in's own name:
    // the link itself goes, never what it points to.
    if (parent.entry(name) == SecureFolder::Entry::Link) {
        if (!parent.removeEntry(name, error))
            return false;
        qWarning("Windows Installer stand-in: a link stood at the machine's folder %s; the link was removed",
                 qPrintable(LogEscape::escaped(parent.path() + QLatin1Char('/') + name)));
    }
    return folder->makeIn(parent, name, {}, error) == SecureFolder::Walk::Opened;
}

bool MsiStateFolders::open(QString *error)
{
    // Each folder is opened from the one before it and identified at once; the first failure stops
    // the chain.
    if (m_root.open(MachineFolder::root(), QString(), error) != SecureFolder::Walk::Opened
        || !identify(m_root, &m_rootIdentity, error) || !openOwn(m_root, InstallerName, &m_installer, error)
        || !identify(m_installer, &m_installerIdentity, error)
        || !openOwn(m_installer, RollbackName, &m_rollback, error) || !identify(m_rollback, &m_rollbackIdentity, error)
        || !openOwn(m_root, RegistryName, &m_registry, error) || !identify(m_registry, &m_registryIdentity, error)) {
        // Closed so that the destructor releases no hold that was never taken.
        m_registry = SecureFolder();
        return false;
    }
    // A missing products folder stays closed for products() to make; one that is present but
    // cannot be opened or identified fails the whole open.
    if (m_installer.entry(ProductsName) == SecureFolder::Entry::Folder
        && (m_products.openIn(m_installer, ProductsName, error) != SecureFolder::Walk::Opened
            || !identify(m_products, &m_productsIdentity, error))) {
        m_registry = SecureFolder();
        return false;
    }
    RegistryWriteBatch::holdFolder(m_registry);
    return true;
}

bool MsiStateFolders::products(MsiUndoJournal *journal, const SecureFolder **folder, QString *error)
{
    if (!m_products.isOpen()) {
        MsiUndoStep made;
        made.kind = MsiUndoStep::Kind::RemoveFolder;
        made.path = productsPath();
        // The removal step is noted before the folder is made, so a call killed just after still
        // removes it; a null journal skips the note.
        if ((journal && !journal->note(made, error)) || !openOwn(m_installer, ProductsName, &m_products, error)
            || !identify(m_products, &m_productsIdentity, error)) {
            // Reset so that heldProducts() stays nullptr and a later call tries again.
            m_products = SecureFolder();
            return false;
        }
    }
    *folder = &m_products;
    return true;
}

const SecureFolder *MsiStateFolders::heldAt(const QString &relativePath) const
{
    // Paths are compared exactly; installer/rollback and the machine folder itself give nullptr.
    if (relativePath == InstallerName)
        return m_installer.isOpen() ? &m_installer : nullptr;
    if (relativePath == productsPath())
        return heldProducts();
    if (relativePath == RegistryName)
        return m_registry.isOpen() ? &m_registry : nullptr;
    return nullptr;
}

bool MsiStateFolders::inPlace(QString *moved) const
{
    // open() never got past the root, so nothing is held that could have moved.
    if (!m_root.isOpen())
        return true;
    // One walk of each folder: the machine folder by its path, the rest from there.
    SecureFolder root;
    SecureFolder installer;
    QString ignored;
    if (root.open(MachineFolder::root(), QString(), &ignored) != SecureFolder::Walk::Opened
        || root.identity() != m_rootIdentity) {
        *moved = QStringLiteral("The machine folder \"%1\" was moved or replaced while the installation ran.")
                     .arg(MachineFolder::root());
        return false;
    }
    // Walked from the fresh root, so a renamed or replaced installer/ shows as a failed walk or a
    // new identity.
    if (installer.openIn(root, InstallerName, &ignored) != SecureFolder::Walk::Opened
        || installer.identity() != m_installerIdentity) {
        *moved = movedText(InstallerName);
        return false;
    }
    // The journal must stay where the next call looks for it: moved away, a kill would leave
    // an interrupted call that nobody rolls back.
    if (installer.identityOf(RollbackName) != m_rollbackIdentity) {
        *moved = movedText(InstallerName + QLatin1Char('/') + RollbackName);
        return false;
    }
    // Checked only when held: a products folder this call never opened has no recorded identity.
    if (m_products.isOpen() && installer.identityOf(ProductsName) != m_productsIdentity) {
        *moved = movedText(productsPath());
        return false;
    }
    if (root.identityOf(RegistryName) != m_registryIdentity) {
        *moved = movedText(RegistryName);
        return false;
    }
    return true;
}

} // namespace Platform
