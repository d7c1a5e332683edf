/*
 * Emulates the Windows calls for SIDs, ACLs and absolute security descriptors over plain byte
 * buffers. A SID is packed as a revision byte, a sub-authority count, a six-byte authority and
 * four bytes per sub-authority. ACL calls parse a buffer into a vector of AceEntry with readAcl,
 * edit the vector, and rebuild a new calloc'd buffer with writeAcl, which the caller releases
 * through LocalFree. The descriptor setters need InitializeSecurityDescriptor to run first, and
 * they store the caller's pointers, not copies.
 */
#include "platform/winsecurity.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr BYTE SidRevision = 1;
constexpr int SidHeaderSize = 8;
// sidIsValid enforces this bound, which caps a SID at 8 + 4 × 15 = 68 bytes.
constexpr int MaxSubAuthorities = 15;

struct WellKnownSid
{
    WELL_KNOWN_SID_TYPE type;
    BYTE authority;
    int subAuthorityCount;
    DWORD subAuthorities[2];
};

// Each entry gives the last authority byte and up to two sub-authorities. For example,
// WinBuiltinAdministratorsSid is authority 5 with 32 and 544, which makes a 16-byte SID.
const WellKnownSid wellKnownSids[] = {
    {WinWorldSid, 1, 1, {0, 0}},
    {WinSelfSid, 5, 1, {10, 0}},
    {WinAuthenticatedUserSid, 5, 1, {11, 0}},
    {WinLocalSystemSid, 5, 1, {18, 0}},
    {WinLocalServiceSid, 5, 1, {19, 0}},
    {WinNetworkServiceSid, 5, 1, {20, 0}},
    {WinBuiltinAdministratorsSid, 5, 2, {32, 544}},
    {WinBuiltinUsersSid, 5, 2, {32, 545}},
};

// The length comes from the count byte alone, so callers check the SID with sidIsValid first. A
// count of 2 gives 16.
DWORD sidLength(const BYTE *sid)
{
    return DWORD(SidHeaderSize + 4 * sid[1]);
}

bool sidIsValid(const void *sid)
{
    const BYTE *bytes = static_cast<const BYTE *>(sid);
    // Only the revision and the count bound are checked. readAcl separately checks the SID's
    // length against its ACE.
    return bytes && bytes[0] == SidRevision && bytes[1] <= MaxSubAuthorities;
}

// One entry of a list being built.
struct AceEntry
{
    BYTE type;
    DWORD mask;
    std::vector<BYTE> sid;
};

// Comparing the lengths first keeps memcmp within the stored copy.
bool sameSid(const AceEntry &entry, const BYTE *sid)
{
    return entry.sid.size() == sidLength(sid) && std::memcmp(entry.sid.data(), sid, entry.sid.size()) == 0;
}

bool readAcl(const ACL *acl, std::vector<AceEntry> &entries)
{
    // A null ACL reads as an empty list, so SetEntriesInAclW can build a list from nothing.
    if (!acl)
        return true;
    if (acl->AclRevision != ACL_REVISION || acl->AclSize < sizeof(ACL))
        return false;
    const BYTE *base = reinterpret_cast<const BYTE *>(acl);
    DWORD offset = sizeof(ACL);
    for (WORD index = 0; index < acl->AceCount; ++index) {
        // Before anything is copied, each step checks that the header, the whole ACE and the SID
        // inside it fit within AclSize. A damaged ACL therefore fails as a whole instead of
        // yielding a partial list.
        if (offset + sizeof(ACE_HEADER) > acl->AclSize)
            return false;
        ACE_HEADER header;
        // The header is copied instead of cast because an ACE may start at any byte offset.
        std::memcpy(&header, base + offset, sizeof(header));
        const DWORD sidOffset = offset + offsetof(ACCESS_ALLOWED_ACE, SidStart);
        if (header.AceSize < offsetof(ACCESS_ALLOWED_ACE, SidStart) + SidHeaderSize
            || offset + header.AceSize > acl->AclSize || !sidIsValid(base + sidOffset)
            || sidOffset + sidLength(base + sidOffset) > offset + header.AceSize)
            return false;
        AceEntry entry;
        entry.type = header.AceType;
        std::memcpy(&entry.mask, base + offset + offsetof(ACCESS_ALLOWED_ACE, Mask), sizeof(DWORD));
        entry.sid.assign(base + sidOffset, base + sidOffset + sidLength(base + sidOffset));
        entries.push_back(entry);
        offset += header.AceSize;
    }
    return true;
}

PACL writeAcl(const std::vector<AceEntry> &entries)
{
    size_t size = sizeof(ACL);
    for (const AceEntry &entry : entries)
        size += offsetof(ACCESS_ALLOWED_ACE, SidStart) + entry.sid.size();
    // AclSize and AceSize are 16-bit fields, so a list larger than 65535 bytes yields null.
    // SetEntriesInAclW reports that null as out of memory.
    if (size > 0xFFFF)
        return nullptr;
    BYTE *block = static_cast<BYTE *>(std::calloc(1, size));
    if (!block)
        return nullptr;
    ACL header{ACL_REVISION, 0, WORD(size), WORD(entries.size()), 0};
    std::memcpy(block, &header, sizeof(header));
    size_t offset = sizeof(ACL);
    // Denied entries first, as Windows orders them.
    for (BYTE type : {ACCESS_DENIED_ACE_TYPE, ACCESS_ALLOWED_ACE_TYPE}) {
        for (const AceEntry &entry : entries) {
            if (entry.type != type)
                continue;
            const WORD aceSize = WORD(offsetof(ACCESS_ALLOWED_ACE, SidStart) + entry.sid.size());
            // The flags are written as zero; SetEntriesInAclW accepts only NO_INHERITANCE entries.
            const ACE_HEADER aceHeader{entry.type, 0, aceSize};
            std::memcpy(block + offset, &aceHeader, sizeof(aceHeader));
            std::memcpy(block + offset + offsetof(ACCESS_ALLOWED_ACE, Mask), &entry.mask, sizeof(DWORD));
            std::memcpy(block + offset + offsetof(ACCESS_ALLOWED_ACE, SidStart), entry.sid.data(), entry.sid.size());
            offset += aceSize;
        }
    }
    return reinterpret_cast<PACL>(block);
}

void dropTrustee(std::vector<AceEntry> &entries, const BYTE *sid)
{
    for (auto it = entries.begin(); it != entries.end();) {
        if (sameSid(*it, sid))
            it = entries.erase(it);
        else
            ++it;
    }
}

SECURITY_DESCRIPTOR *initialised(PSECURITY_DESCRIPTOR descriptor)
{
    SECURITY_DESCRIPTOR *absolute = static_cast<SECURITY_DESCRIPTOR *>(descriptor);
    // A descriptor counts as initialised when its revision byte matches the value
    // InitializeSecurityDescriptor sets.
    if (!absolute || absolute->Revision != SECURITY_DESCRIPTOR_REVISION) {
        SetLastError(ERROR_INVALID_SECURITY_DESCR);
        return nullptr;
    }
    return absolute;
}

} // namespace

// The well-known SIDs served here belong to no domain: the domain SID is not needed.
BOOL CreateWellKnownSid(WELL_KNOWN_SID_TYPE type, PSID, PSID sid, DWORD *sidSize)
{
    if (!sidSize) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    for (const WellKnownSid &known : wellKnownSids) {
        if (known.type != type)
            continue;
        const DWORD needed = DWORD(SidHeaderSize + 4 * known.subAuthorityCount);
        // A null buffer or a short size reports the needed size with ERROR_INSUFFICIENT_BUFFER, so
        // a caller can ask for the size first and then allocate.
        if (!sid || *sidSize < needed) {
            *sidSize = needed;
            SetLastError(ERROR_INSUFFICIENT_BUFFER);
            return FALSE;
        }
        BYTE *bytes = static_cast<BYTE *>(sid);
        std::memset(bytes, 0, needed);
        bytes[0] = SidRevision;
        bytes[1] = BYTE(known.subAuthorityCount);
        // Authority bytes 2 to 6 stay zero from the memset, and each authority in the table fits
        // in the last byte.
        bytes[7] = known.authority;
        std::memcpy(bytes + SidHeaderSize, known.subAuthorities, 4 * size_t(known.subAuthorityCount));
        *sidSize = needed;
        return TRUE;
    }
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
}

BOOL IsValidSid(PSID sid)
{
    return sidIsValid(sid) ? TRUE : FALSE;
}

DWORD GetLengthSid(PSID sid)
{
    return sidIsValid(sid) ? sidLength(static_cast<const BYTE *>(sid)) : 0;
}

BOOL EqualSid(PSID first, PSID second)
{
    if (!sidIsValid(first) || !sidIsValid(second))
        return FALSE;
    const DWORD length = sidLength(static_cast<const BYTE *>(first));
    return length == sidLength(static_cast<const BYTE *>(second)) && std::memcmp(first, second, length) == 0;
}

BOOL GetAce(PACL acl, DWORD index, LPVOID *ace)
{
    std::vector<AceEntry> entries;
    // The full parse checks the ACL before the raw walk below follows each AceSize.
    if (!ace || !readAcl(acl, entries) || index >= entries.size()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    BYTE *offset = reinterpret_cast<BYTE *>(acl) + sizeof(ACL);
    for (DWORD skipped = 0; skipped < index; ++skipped) {
        ACE_HEADER header;
        std::memcpy(&header, offset, sizeof(header));
        offset += header.AceSize;
    }
    *ace = offset;
    return TRUE;
}

DWORD SetEntriesInAclW(DWORD count, EXPLICIT_ACCESS_W *entries, PACL oldAcl, PACL *newAcl)
{
    if (!newAcl || (count > 0 && !entries))
        return ERROR_INVALID_PARAMETER;
    *newAcl = nullptr;
    // Edits apply to this list in argument order, so a later entry sees the effect of an earlier
    // one.
    std::vector<AceEntry> list;
    if (!readAcl(oldAcl, list))
        return ERROR_INVALID_ACL;

    for (DWORD index = 0; index < count; ++index) {
        const EXPLICIT_ACCESS_W &entry = entries[index];
        if (entry.grfAccessMode == NOT_USED_ACCESS)
            continue;
        // Trustees given by name cannot be resolved here; only SID trustees are accepted.
        if (entry.Trustee.TrusteeForm == TRUSTEE_IS_NAME)
            return ERROR_NONE_MAPPED;
        if (entry.Trustee.TrusteeForm != TRUSTEE_IS_SID || entry.grfInheritance != NO_INHERITANCE)
            return ERROR_INVALID_PARAMETER;
        const BYTE *sid = reinterpret_cast<const BYTE *>(entry.Trustee.ptstrName);
        if (!sidIsValid(sid))
            return ERROR_INVALID_SID;
        const std::vector<BYTE> sidBytes(sid, sid + sidLength(sid));

        switch (entry.grfAccessMode) {
        case GRANT_ACCESS: {
            // GRANT adds its rights to every existing allowed entry for the SID instead of adding
            // a second entry. For example, an old allow of 0x1 granted 0x2 becomes one entry of
            // 0x3. Denied entries for the SID stay in place.
            bool merged = false;
            for (AceEntry &existing : list) {
                if (existing.type == ACCESS_ALLOWED_ACE_TYPE && sameSid(existing, sid)) {
                    existing.mask |= entry.grfAccessPermissions;
                    merged = true;
                }
            }
            if (!merged)
                list.push_back({ACCESS_ALLOWED_ACE_TYPE, entry.grfAccessPermissions, sidBytes});
            break;
        }
        case SET_ACCESS:
            // SET replaces all of the SID's entries, denied ones included, with a single allowed
            // entry.
            dropTrustee(list, sid);
            list.push_back({ACCESS_ALLOWED_ACE_TYPE, entry.grfAccessPermissions, sidBytes});
            break;
        case DENY_ACCESS:
            // DENY always appends, even when the SID already has a denied entry. writeAcl later
            // moves the new entry ahead of the allowed ones.
            list.push_back({ACCESS_DENIED_ACE_TYPE, entry.grfAccessPermissions, sidBytes});
            break;
        case REVOKE_ACCESS:
            dropTrustee(list, sid);
            break;
        default:
            return ERROR_INVALID_PARAMETER;
        }
    }

    *newAcl = writeAcl(list);
    // On success the caller owns *newAcl and frees it with LocalFree.
    return *newAcl ? DWORD(ERROR_SUCCESS) : DWORD(ERROR_NOT_ENOUGH_MEMORY);
}

HLOCAL LocalFree(HLOCAL memory)
{
    std::free(memory);
    return nullptr;
}

BOOL InitializeSecurityDescriptor(PSECURITY_DESCRIPTOR descriptor, DWORD revision)
{
    if (!descriptor) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (revision != SECURITY_DESCRIPTOR_REVISION) {
        SetLastError(ERROR_UNKNOWN_REVISION);
        return FALSE;
    }
    SECURITY_DESCRIPTOR *absolute = static_cast<SECURITY_DESCRIPTOR *>(descriptor);
    *absolute = SECURITY_DESCRIPTOR{BYTE(revision), 0, 0, nullptr, nullptr, nullptr, nullptr};
    return TRUE;
}

BOOL SetSecurityDescriptorOwner(PSECURITY_DESCRIPTOR descriptor, PSID owner, BOOL defaulted)
{
    SECURITY_DESCRIPTOR *absolute = initialised(descriptor);
    if (!absolute)
        return FALSE;
    absolute->Owner = owner;
    // Only the defaulted flag in Control changes. The owner pointer is stored, not copied, so the
    // SID must outlive the descriptor.
    absolute->Control = WORD(defaulted ? absolute->Control | SE_OWNER_DEFAULTED : absolute->Control & ~SE_OWNER_DEFAULTED);
    return TRUE;
}

BOOL SetSecurityDescriptorGroup(PSECURITY_DESCRIPTOR descriptor, PSID group, BOOL defaulted)
{
    SECURITY_DESCRIPTOR *absolute = initialised(descriptor);
    if (!absolute)
        return FALSE;
    absolute->Group = group;
    absolute->Control = WORD(defaulted ? absolute->Control | SE_GROUP_DEFAULTED : absolute->Control & ~SE_GROUP_DEFAULTED);
    return TRUE;
}

BOOL SetSecurityDescriptorDacl(PSECURITY_DESCRIPTOR descriptor, BOOL present, PACL dacl, BOOL defaulted)
{
    SECURITY_DESCRIPTOR *absolute = initialised(descriptor);
    if (!absolute)
        return FALSE;
    // Both DACL flags are cleared first, so a call with present false leaves neither flag set.
    WORD control = WORD(absolute->Control & ~(SE_DACL_PRESENT | SE_DACL_DEFAULTED));
    if (present) {
        control |= SE_DACL_PRESENT;
        if (defaulted)
            control |= SE_DACL_DEFAULTED;
        absolute->Dacl = dacl;
    } else {
        absolute->Dacl = nullptr;
    }
    absolute->Control = control;
    return TRUE;
}

BOOL IsValidSecurityDescriptor(PSECURITY_DESCRIPTOR descriptor)
{
    const SECURITY_DESCRIPTOR *absolute = static_cast<const SECURITY_DESCRIPTOR *>(descriptor);
    if (!absolute || absolute->Revision != SECURITY_DESCRIPTOR_REVISION)
        return FALSE;
    // Owner and group are optional. A DACL marked present but null passes, because readAcl reads
    // null as an empty list.
    if ((absolute->Owner && !sidIsValid(absolute->Owner)) || (absolute->Group && !sidIsValid(absolute->Group)))
        return FALSE;
    std::vector<AceEntry> entries;
    if ((absolute->Control & SE_DACL_PRESENT) && !readAcl(absolute->Dacl, entries))
        return FALSE;
    return TRUE;
}
