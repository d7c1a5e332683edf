// Security identifiers, access-control lists and security descriptors of the stand-in, as
// a program builds them to describe who may call it back (COM security). They are built and
// checked here in Windows' own layout; nothing on this computer is protected by them.
#pragma once

#include "platform/windefs.h"

using PSID = void *;
using PSECURITY_DESCRIPTOR = void *;
using HLOCAL = void *;

constexpr DWORD SECURITY_MAX_SID_SIZE = 68;
constexpr LONG ERROR_INVALID_SID = 1337;
constexpr LONG ERROR_INVALID_ACL = 1336;
constexpr LONG ERROR_NONE_MAPPED = 1332;
constexpr LONG ERROR_UNKNOWN_REVISION = 1305;
constexpr LONG ERROR_INVALID_SECURITY_DESCR = 1338;

enum WELL_KNOWN_SID_TYPE {
    WinWorldSid = 1,
    WinSelfSid = 16,
    WinAuthenticatedUserSid = 17,
    WinLocalSystemSid = 22,
    WinLocalServiceSid = 23,
    WinNetworkServiceSid = 24,
    WinBuiltinAdministratorsSid = 26,
    WinBuiltinUsersSid = 27,
};

// Writes the SID of a well-known account into sid (*sidSize bytes; SECURITY_MAX_SID_SIZE is
// always enough). FALSE with ERROR_INSUFFICIENT_BUFFER and the size needed in *sidSize when it
// does not fit, with ERROR_INVALID_PARAMETER for a type the stand-in does not know.
BOOL CreateWellKnownSid(WELL_KNOWN_SID_TYPE type, PSID domainSid, PSID sid, DWORD *sidSize);
BOOL IsValidSid(PSID sid);
DWORD GetLengthSid(PSID sid);
BOOL EqualSid(PSID first, PSID second);

constexpr BYTE ACL_REVISION = 2;
constexpr BYTE ACCESS_ALLOWED_ACE_TYPE = 0;
constexpr BYTE ACCESS_DENIED_ACE_TYPE = 1;

// An ACL is this header followed by AceCount entries, AclSize bytes in all.
struct ACL
{
    BYTE AclRevision;
    BYTE Sbz1;
    WORD AclSize;
    WORD AceCount;
    WORD Sbz2;
};
using PACL = ACL *;

struct ACE_HEADER
{
    BYTE AceType;
    BYTE AceFlags;
    WORD AceSize;
};

// Allowed and denied entries share this layout; the SID starts at SidStart.
struct ACCESS_ALLOWED_ACE
{
    ACE_HEADER Header;
    DWORD Mask;
    DWORD SidStart;
};

// The entry at index of the list. FALSE with ERROR_INVALID_PARAMETER past its end.
BOOL GetAce(PACL acl, DWORD index, LPVOID *ace);

enum ACCESS_MODE { NOT_USED_ACCESS = 0, GRANT_ACCESS, SET_ACCESS, DENY_ACCESS, REVOKE_ACCESS };
constexpr DWORD NO_INHERITANCE = 0;

enum MULTIPLE_TRUSTEE_OPERATION { NO_MULTIPLE_TRUSTEE = 0, TRUSTEE_IS_IMPERSONATE };
enum TRUSTEE_FORM { TRUSTEE_IS_SID = 0, TRUSTEE_IS_NAME, TRUSTEE_BAD_FORM };
enum TRUSTEE_TYPE {
    TRUSTEE_IS_UNKNOWN = 0,
    TRUSTEE_IS_USER,
    TRUSTEE_IS_GROUP,
    TRUSTEE_IS_DOMAIN,
    TRUSTEE_IS_ALIAS,
    TRUSTEE_IS_WELL_KNOWN_GROUP,
};

struct TRUSTEE_W
{
    TRUSTEE_W *pMultipleTrustee;
    MULTIPLE_TRUSTEE_OPERATION MultipleTrusteeOperation;
    TRUSTEE_FORM TrusteeForm;
    TRUSTEE_TYPE TrusteeType;
    // With TRUSTEE_IS_SID, the SID.
    LPWSTR ptstrName;
};

struct EXPLICIT_ACCESS_W
{
    DWORD grfAccessPermissions;
    ACCESS_MODE grfAccessMode;
    DWORD grfInheritance;
    TRUSTEE_W Trustee;
};

// A new list made of oldAcl (may be null) with the entries applied in order: GRANT_ACCESS
// adds the rights to the trustee's allowed entry, SET_ACCESS replaces the trustee's entries by
// one allowed entry, DENY_ACCESS adds a denied entry (denied entries come first), REVOKE_ACCESS
// drops the trustee's entries. Trustees are SIDs; a name gives ERROR_NONE_MAPPED. The list is
// freed with LocalFree. Returns a Win32 error code.
DWORD SetEntriesInAclW(DWORD count, EXPLICIT_ACCESS_W *entries, PACL oldAcl, PACL *newAcl);

// Frees a block handed out by these calls; null is accepted. Null on success.
HLOCAL LocalFree(HLOCAL memory);

constexpr DWORD SECURITY_DESCRIPTOR_REVISION = 1;
constexpr WORD SE_OWNER_DEFAULTED = 0x0001;
constexpr WORD SE_GROUP_DEFAULTED = 0x0002;
constexpr WORD SE_DACL_PRESENT = 0x0004;
constexpr WORD SE_DACL_DEFAULTED = 0x0008;

// The absolute form: it points at the caller's SIDs and list, which must outlive it.
struct SECURITY_DESCRIPTOR
{
    BYTE Revision;
    BYTE Sbz1;
    WORD Control;
    PSID Owner;
    PSID Group;
    PACL Sacl;
    PACL Dacl;
};

BOOL InitializeSecurityDescriptor(PSECURITY_DESCRIPTOR descriptor, DWORD revision);
BOOL SetSecurityDescriptorOwner(PSECURITY_DESCRIPTOR descriptor, PSID owner, BOOL defaulted);
BOOL SetSecurityDescriptorGroup(PSECURITY_DESCRIPTOR descriptor, PSID group, BOOL defaulted);
BOOL SetSecurityDescriptorDacl(PSECURITY_DESCRIPTOR descriptor, BOOL present, PACL dacl, BOOL defaulted);
// An initialised descriptor whose owner, group and list, when set, are valid.
BOOL IsValidSecurityDescriptor(PSECURITY_DESCRIPTOR descriptor);
