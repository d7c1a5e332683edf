/*
 * Emulates the Windows calls that allocate SIDs and test token membership.
 * AllocateAndInitializeSid builds a SID in the packed byte layout that IsValidSid and EqualSid
 * read, and FreeSid releases it. CheckTokenMembership answers for the current user by comparing
 * the SID with well-known groups built through CreateWellKnownSid.
 */
#include "platform/winmembership.h"

#include "platform/machinefacts.h"

#include <cstdlib>
#include <cstring>

namespace {

constexpr BYTE SidRevision = 1;
constexpr int SidHeaderSize = 8;
constexpr BYTE MaxAllocatedSubAuthorities = 8;

// Whether the logged-on user's token holds the well-known group.
bool tokenHolds(WELL_KNOWN_SID_TYPE type, PSID sid)
{
    // SECURITY_MAX_SID_SIZE bytes hold any well-known SID. A type that CreateWellKnownSid does not
    // know makes it fail, which counts as not held.
    BYTE known[SECURITY_MAX_SID_SIZE];
    DWORD size = sizeof(known);
    return CreateWellKnownSid(type, nullptr, known, &size) && EqualSid(known, sid);
}

} // namespace

BOOL AllocateAndInitializeSid(PSID_IDENTIFIER_AUTHORITY authority, BYTE subAuthorityCount, DWORD subAuthority0,
                              DWORD subAuthority1, DWORD subAuthority2, DWORD subAuthority3, DWORD subAuthority4,
                              DWORD subAuthority5, DWORD subAuthority6, DWORD subAuthority7, PSID *sid)
{
    if (!authority || !sid || subAuthorityCount > MaxAllocatedSubAuthorities) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const DWORD subAuthorities[MaxAllocatedSubAuthorities] = {subAuthority0, subAuthority1, subAuthority2,
                                                               subAuthority3, subAuthority4, subAuthority5,
                                                               subAuthority6, subAuthority7};
    // The size is eight header bytes (revision, count and six-byte authority) plus four per
    // sub-authority, so two sub-authorities give 16 bytes. calloc zeroes the block, and FreeSid
    // releases it with free.
    const std::size_t size = SidHeaderSize + 4 * std::size_t(subAuthorityCount);
    auto *bytes = static_cast<BYTE *>(std::calloc(1, size));
    if (!bytes) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return FALSE;
    }
    bytes[0] = SidRevision;
    bytes[1] = subAuthorityCount;
    std::memcpy(bytes + 2, authority->Value, sizeof(authority->Value));
    // Only the first subAuthorityCount values are copied; the remaining arguments are ignored.
    std::memcpy(bytes + SidHeaderSize, subAuthorities, 4 * std::size_t(subAuthorityCount));
    *sid = bytes;
    return TRUE;
}

LPVOID FreeSid(PSID sid)
{
    std::free(sid);
    return nullptr;
}

BOOL CheckTokenMembership(HANDLE token, PSID sid, BOOL *isMember)
{
    if (!isMember) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Only a null token is accepted, and it stands for the caller's own.
    if (token) {
        SetLastError(ERROR_NO_IMPERSONATION_TOKEN);
        return FALSE;
    }
    if (!IsValidSid(sid)) {
        SetLastError(ERROR_INVALID_SID);
        return FALSE;
    }
    const bool member = tokenHolds(WinWorldSid, sid) || tokenHolds(WinAuthenticatedUserSid, sid)
        || tokenHolds(WinBuiltinUsersSid, sid)
        || (Platform::MachineFacts::isAdministrator() && tokenHolds(WinBuiltinAdministratorsSid, sid));
    *isMember = member ? TRUE : FALSE;
    return TRUE;
}
