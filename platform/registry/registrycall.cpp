/*
 * Carries out one registry call on an HKEY. The constructor takes RegistryHandles' mutex through
 * m_locker and resolves the handle, recording ERROR_INVALID_HANDLE when the handle is unknown.
 * readWith and changeWith check that status and the handle's access rights, then either refresh
 * the hive file or begin a transaction. findKey then locates the handle's key in the result.
 * commit writes a begun change, and open registers a new handle for a found key.
 */
#include "platform/registry/registrycall.h"

#include "platform/machinefacts.h"

namespace Platform {

namespace {

constexpr REGSAM kWriteDac = 0x00040000;
constexpr REGSAM kWriteOwner = 0x00080000;
constexpr REGSAM kWriteRights =
    KEY_SET_VALUE | KEY_CREATE_SUB_KEY | KEY_CREATE_LINK | DELETE | kWriteDac | kWriteOwner;
constexpr REGSAM kViewFlags = KEY_WOW64_64KEY | KEY_WOW64_32KEY;

} // namespace

RegistryCall::RegistryCall(HKEY key)
    : m_locker(&RegistryHandles::instance().mutex())
{
    if (!RegistryHandles::instance().resolve(key, &m_handle))
        m_status = ERROR_INVALID_HANDLE;
}

bool RegistryCall::isMachineHive() const
{
    return m_handle.file->hive() == RegistryFile::Hive::Machine;
}

LONG RegistryCall::require(REGSAM rights) const
{
    // Every requested bit must be granted: a handle holding KEY_READ asked for KEY_SET_VALUE gives
    // ERROR_ACCESS_DENIED.
    return (m_handle.access & rights) == rights ? ERROR_SUCCESS : ERROR_ACCESS_DENIED;
}

LONG RegistryCall::mayOpen(REGSAM desired) const
{
    // Only the machine hive restricts write rights to administrators; other hives open with any
    // rights.
    if (isMachineHive() && (desired & kWriteRights) && !MachineFacts::isAdministrator())
        return ERROR_ACCESS_DENIED;
    return ERROR_SUCCESS;
}

QString RegistryCall::text(LPCWSTR text)
{
    if (!text)
        return QString();
    int length = 0;
    while (text[length])
        ++length;
    // Not QString::fromUtf16: it would take a leading U+FEFF for a byte-order mark.
    return QString(reinterpret_cast<const QChar *>(text), length);
}

QStringList RegistryCall::splitPath(LPCWSTR subKey)
{
    // Empty parts are dropped, so "SOFTWARE\\Foo\" gives ["SOFTWARE", "Foo"].
    return text(subKey).split(QLatin1Char('\\'), Qt::SkipEmptyParts);
}

// KEY_WOW64_64KEY wins over KEY_WOW64_32KEY. With neither flag, the handle's own view is used.
QStringList RegistryCall::subKeyPath(LPCWSTR subKey, REGSAM viewFlags, bool *view64) const
{
    QStringList names = splitPath(subKey);
    *view64 = (viewFlags & KEY_WOW64_64KEY) ? true
        : (viewFlags & KEY_WOW64_32KEY)     ? false
                                            : m_handle.view64;
    // This program is 32-bit on a 64-bit machine: its HKLM\SOFTWARE is SOFTWARE\WOW6432Node.
    const bool fromMachineRoot = isMachineHive() && m_handle.path.isEmpty();
    // From the machine root in the 32-bit view, "SOFTWARE\Foo" becomes SOFTWARE\WOW6432Node\Foo. A
    // path that already names WOW6432Node second is left unchanged.
    if (fromMachineRoot && !*view64 && !names.isEmpty()
        && RegistryKey::sameName(names.first(), QStringLiteral("SOFTWARE"))
        && !(names.size() > 1 && RegistryKey::sameName(names.at(1), QStringLiteral("WOW6432Node"))))
        names.insert(1, QStringLiteral("WOW6432Node"));
    return m_handle.path + names;
}

LONG RegistryCall::read()
{
    return findKey(m_handle.file->refresh());
}

LONG RegistryCall::beginChange()
{
    m_change = std::make_unique<RegistryFile::Transaction>(*m_handle.file, RegistryHandles::instance().isDeferring());
    return findKey(m_change->status());
}

LONG RegistryCall::readWith(REGSAM rights)
{
    // An unresolved handle from the constructor is reported before any rights are checked.
    LONG status = m_status;
    if (status == ERROR_SUCCESS)
        status = require(rights);
    return status == ERROR_SUCCESS ? read() : status;
}

LONG RegistryCall::changeWith(REGSAM rights)
{
    LONG status = m_status;
    if (status == ERROR_SUCCESS)
        status = require(rights);
    return status == ERROR_SUCCESS ? beginChange() : status;
}

LONG RegistryCall::commit()
{
    // Without a prior beginChange there is nothing to commit.
    return m_change ? m_change->commit() : ERROR_INVALID_PARAMETER;
}

LONG RegistryCall::findKey(LONG status)
{
    if (status != ERROR_SUCCESS)
        return status;
    m_key = root().find(m_handle.path);
    // A key deleted and remade at the same path has a new id, so the old handle gets
    // ERROR_KEY_DELETED. A keyId of 0 skips this check.
    if (!m_key || (m_handle.keyId != 0 && m_key->id() != m_handle.keyId)) {
        m_key = nullptr;
        return ERROR_KEY_DELETED;
    }
    return ERROR_SUCCESS;
}

HKEY RegistryCall::open(const QStringList &path, const RegistryKey &key, REGSAM desired, bool view64)
{
    RegistryHandle handle;
    handle.file = m_handle.file;
    handle.path = path;
    // A root handle has an empty path and id 0, so findKey never rejects it by id.
    handle.keyId = path.isEmpty() ? 0 : key.id();
    // View flags are not kept as rights; the view is stored separately in view64.
    handle.access = desired & ~kViewFlags;
    handle.view64 = view64;
    return RegistryHandles::instance().add(handle);
}

} // namespace Platform
