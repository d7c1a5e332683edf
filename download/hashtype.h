// The digest kinds a download may compute, numbered as the download calls take them:
// 0 none, 1 md5, 2 sha224, 3 sha256, 4 sha384, 5 sha512, 6 sha3_224, 7 sha3_256,
// 8 sha3_384, 9 sha3_512. Any other non-zero number means md5.
#pragma once

#include <QCryptographicHash>
#include <QString>

namespace QtDownloader {

enum HashType {
    HashNone = 0,
    HashMd5 = 1,
    HashSha224 = 2,
    HashSha256 = 3,
    HashSha384 = 4,
    HashSha512 = 5,
    HashSha3_224 = 6,
    HashSha3_256 = 7,
    HashSha3_384 = 8,
    HashSha3_512 = 9,
};

QCryptographicHash::Algorithm hashAlgorithm(int hashType);
// "none", "md5", "sha224", ... ("md5" for unknown non-zero numbers).
QString hashTypeName(int hashType);

} // namespace QtDownloader
