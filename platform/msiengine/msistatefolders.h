// The machine's own state folders an engine call writes: installer/, the undo journal's
// installer/rollback, the product records' installer/products and the hives' registry/.
// Each is walked once when the call begins, from the machine folder without following a
// link (a link at its place is the stand-in's own name and gives way to a folder), and used
// through its descriptor until the call ends, never again through its path. Before the call
// commits, and again once it has written its records and hives, each is checked to be still
// the one its path leads to: a folder moved away or replaced meanwhile would keep what the
// call wrote where nobody looks. (The journal's folder holds nothing a finished call leaves:
// the call goes on with it wherever it went.)
#pragma once

#include "platform/securefolder.h"

#include <QString>

namespace Platform {

class MsiUndoJournal;

class MsiStateFolders
{
public:
    MsiStateFolders() = default;
    // Lets the registry go back to walking the hives' folder.
    ~MsiStateFolders();
    MsiStateFolders(const MsiStateFolders &) = delete;
    MsiStateFolders &operator=(const MsiStateFolders &) = delete;

    // Walks the folders, making installer/, installer/rollback and registry/ when they are
    // missing; installer/products is held when it is there.
    bool open(QString *error);

    const SecureFolder &installer() const { return m_installer; }
    const SecureFolder &rollback() const { return m_rollback; }
    const SecureFolder &registry() const { return m_registry; }
    // installer/products, made through the held installer/ when it is missing (the journal
    // notes that first, so that taking the call back removes it again); false, with the
    // reason, when it cannot be.
    bool products(MsiUndoJournal *journal, const SecureFolder **folder, QString *error);
    // installer/products when the call holds it, else nullptr.
    const SecureFolder *heldProducts() const { return m_products.isOpen() ? &m_products : nullptr; }

    // The held folder at a path below the machine folder ("installer/products"), else nullptr.
    const SecureFolder *heldAt(const QString &relativePath) const;

    // Whether each held folder is still the one its path leads to; the first that is not
    // in `moved`, said as the drive's folders say it.
    bool inPlace(QString *moved) const;

    static QString productsPath(); // below the machine folder

    // Opens (making it) the folder `name` of the walked `parent`: a link at its place is
    // removed itself, never followed, and a folder made instead.
    static bool openOwn(const SecureFolder &parent, const QString &name, SecureFolder *folder, QString *error);

private:
    SecureFolder m_root;
    SecureFolder m_installer;
    SecureFolder m_rollback;
    SecureFolder m_products;
    SecureFolder m_registry;
    SecureFolder::Identity m_rootIdentity;
    SecureFolder::Identity m_installerIdentity;
    SecureFolder::Identity m_rollbackIdentity;
    SecureFolder::Identity m_productsIdentity;
    SecureFolder::Identity m_registryIdentity;
};

} // namespace Platform
