// Data protection bound to the logged-on user: a secret that a program must keep on disk
// (a password to be used after a restart) is sealed so that only the same user on the same
// machine gets it back, and any change to the sealed blob is detected.
//
// Here the user is the machine's `userName` fact; each user has a random key of its own in
// the machine folder ("dataprotection/<user>.key"), made on first use and readable by the
// owner only. A blob is sealed with AES-256-GCM under that key, with a fresh random IV per
// call and the optional entropy as additional authenticated data.
#pragma once

#include "platform/windefs.h"
#include "platform/winsecurity.h"

struct DATA_BLOB
{
    DWORD cbData;
    BYTE *pbData;
};
using PDATA_BLOB = DATA_BLOB *;

// The only flag the stand-in knows: there is never a prompt here, so asking for none is
// always granted. Any other flag fails with ERROR_INVALID_PARAMETER rather than be ignored.
constexpr DWORD CRYPTPROTECT_UI_FORBIDDEN = 0x1;

// Seals dataIn for the current user. description (may be null) travels in the blob in clear
// but cannot be changed; optionalEntropy (may be null) must be given again to unseal.
// reserved and promptStruct are not used. On success dataOut->pbData is a new block that
// the caller frees with LocalFree. FALSE with GetLastError: ERROR_INVALID_PARAMETER (null
// arguments, unknown flags, too much data), ERROR_ACCESS_DENIED (the user's key cannot be
// read or made), ERROR_INVALID_DATA (the user's key file is damaged; it is left as it is),
// ERROR_NOT_ENOUGH_MEMORY.
BOOL CryptProtectData(DATA_BLOB *dataIn, LPCWSTR description, DATA_BLOB *optionalEntropy, void *reserved,
                      void *promptStruct, DWORD flags, DATA_BLOB *dataOut);

// Unseals a blob of CryptProtectData. On success dataOut->pbData, and *description when
// description is not null, are new blocks freed with LocalFree. A blob that was changed or
// cut short, sealed for another user or with other entropy fails with ERROR_INVALID_DATA;
// a failed call leaves dataOut empty and never hands out any of the data.
BOOL CryptUnprotectData(DATA_BLOB *dataIn, LPWSTR *description, DATA_BLOB *optionalEntropy, void *reserved,
                        void *promptStruct, DWORD flags, DATA_BLOB *dataOut);
