// Security identifiers built from an authority and sub-authorities, and the membership test
// of the calling thread's token. The token belongs to the logged-on user of the machine
// folder: a member of Everyone, Authenticated Users and the built-in Users, and of the
// built-in Administrators only when machine.json says "administrator": true.
#pragma once

#include "platform/winsecurity.h"

struct SID_IDENTIFIER_AUTHORITY
{
    BYTE Value[6];
};
using PSID_IDENTIFIER_AUTHORITY = SID_IDENTIFIER_AUTHORITY *;

#define SECURITY_WORLD_SID_AUTHORITY {{0, 0, 0, 0, 0, 1}}
#define SECURITY_NT_AUTHORITY {{0, 0, 0, 0, 0, 5}}

constexpr DWORD SECURITY_WORLD_RID = 0;
constexpr DWORD SECURITY_AUTHENTICATED_USER_RID = 11;
constexpr DWORD SECURITY_BUILTIN_DOMAIN_RID = 32;
constexpr DWORD DOMAIN_ALIAS_RID_ADMINS = 544;
constexpr DWORD DOMAIN_ALIAS_RID_USERS = 545;

constexpr LONG ERROR_NO_IMPERSONATION_TOKEN = 1309;

// A new SID of the authority with the first subAuthorityCount (at most 8) of the given
// sub-authorities; freed with FreeSid. FALSE with ERROR_INVALID_PARAMETER for a null
// authority or result, or more than 8 sub-authorities.
BOOL AllocateAndInitializeSid(PSID_IDENTIFIER_AUTHORITY authority, BYTE subAuthorityCount, DWORD subAuthority0,
                              DWORD subAuthority1, DWORD subAuthority2, DWORD subAuthority3, DWORD subAuthority4,
                              DWORD subAuthority5, DWORD subAuthority6, DWORD subAuthority7, PSID *sid);
// Frees a SID of AllocateAndInitializeSid; null is accepted. Returns null.
LPVOID FreeSid(PSID sid);

// Whether the token is a member of the group sid. Only the calling thread's token (a null
// token handle) can be asked; any other handle fails with ERROR_NO_IMPERSONATION_TOKEN, as a
// process token does on Windows. An invalid SID fails with ERROR_INVALID_SID.
BOOL CheckTokenMembership(HANDLE token, PSID sid, BOOL *isMember);
