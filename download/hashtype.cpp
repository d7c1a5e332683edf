/*
 * Maps the numeric hash types to Qt digest algorithms and to their lower-case names.
 */
#include "download/hashtype.h"

namespace QtDownloader {

QCryptographicHash::Algorithm hashAlgorithm(int hashType)
{
    // HashNone and HashMd5 have no case of their own, so both, and any unknown number such as 10
    // or -1, fall to Md5.
    switch (hashType) {
    case HashSha224: return QCryptographicHash::Sha224;
    case HashSha256: return QCryptographicHash::Sha256;
    case HashSha384: return QCryptographicHash::Sha384;
    case HashSha512: return QCryptographicHash::Sha512;
    case HashSha3_224: return QCryptographicHash::Sha3_224;
    case HashSha3_256: return QCryptographicHash::Sha3_256;
    case HashSha3_384: return QCryptographicHash::Sha3_384;
    case HashSha3_512: return QCryptographicHash::Sha3_512;
    default: return QCryptographicHash::Md5;
    }
}

QString hashTypeName(int hashType)
{
    switch (hashType) {
    // Here 0 is named "none" while 1 and unknown numbers fall to "md5", so only for 0 does the
    // name differ from the algorithm hashAlgorithm returns.
    case HashNone: return QStringLiteral("none");
    case HashSha224: return QStringLiteral("sha224");
    case HashSha256: return QStringLiteral("sha256");
    case HashSha384: return QStringLiteral("sha384");
    case HashSha512: return QStringLiteral("sha512");
    case HashSha3_224: return QStringLiteral("sha3_224");
    case HashSha3_256: return QStringLiteral("sha3_256");
    case HashSha3_384: return QStringLiteral("sha3_384");
    case HashSha3_512: return QStringLiteral("sha3_512");
    default: return QStringLiteral("md5");
    }
}

} // namespace QtDownloader
