#include "platform/dataprotection.h"

#include "platform/lockfile.h"
#include "platform/machinefacts.h"
#include "platform/securefolder.h"
#include "platform/statefolder.h"

#include <QMutex>
#include <QMutexLocker>
#include <QUrl>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <memory>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// A blob: tag, description size in bytes (little-endian), the description (UTF-16LE), the
// IV, the sealed data and the GCM tag. Everything before the IV is authenticated with the
// caller's entropy, so neither the description nor the sizes can be changed unnoticed.
constexpr char BlobTag[4] = {'D', 'P', 'B', '1'};
constexpr std::size_t HeaderSize = sizeof(BlobTag) + 4;
constexpr std::size_t IvSize = 12;
constexpr std::size_t TagSize = 16;
constexpr std::size_t KeySize = 32;
// EVP takes int lengths: larger inputs go through in pieces.
constexpr std::size_t ChunkSize = std::size_t(1) << 30;

struct LocalBlockFree
{
    void operator()(void *block) const { LocalFree(block); }
};
using LocalBlock = std::unique_ptr<BYTE, LocalBlockFree>;

struct CipherContextFree
{
    void operator()(EVP_CIPHER_CTX *context) const { EVP_CIPHER_CTX_free(context); }
};
using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, CipherContextFree>;

BOOL fail(DWORD error)
{
    SetLastError(error);
    return FALSE;
}

bool isValidBlob(const DATA_BLOB *blob)
{
    return !blob || blob->cbData == 0 || blob->pbData;
}

void writeLittleEndian(BYTE *out, DWORD value)
{
    for (int i = 0; i < 4; ++i)
        out[i] = BYTE(value >> (8 * i));
}

DWORD readLittleEndian(const BYTE *in)
{
    DWORD value = 0;
    for (int i = 0; i < 4; ++i)
        value |= DWORD(in[i]) << (8 * i);
    return value;
}

// The user's key, wiped from memory when it goes away. Its file is never logged.
class UserKey
{
public:
    UserKey() = default;
    ~UserKey() { OPENSSL_cleanse(m_bytes.data(), m_bytes.size()); }
    UserKey(const UserKey &) = delete;
    UserKey &operator=(const UserKey &) = delete;

    // ERROR_SUCCESS, ERROR_FILE_NOT_FOUND, ERROR_ACCESS_DENIED or ERROR_INVALID_DATA.
    DWORD load();
    // As load, but makes the key when the user has none yet.
    DWORD loadOrMake();

    const unsigned char *bytes() const { return m_bytes.data(); }

private:
    // The machine's folder of keys, walked without following a link and kept to the user
    // alone (mode 0700); false, with the reason logged, when it cannot be.
    static bool openFolder(Platform::SecureFolder *folder);
    // User names are case-insensitive on Windows; percent-encoding keeps any name one file name.
    static QString fileName()
    {
        const QByteArray user = QUrl::toPercentEncoding(Platform::MachineFacts::userName().toCaseFolded());
        return QString::fromLatin1(user) + QStringLiteral(".key");
    }
    DWORD read(const Platform::SecureFolder &folder, const QString &name);
    DWORD make(const Platform::SecureFolder &folder, const QString &name);

    std::array<unsigned char, KeySize> m_bytes{};
};

bool UserKey::openFolder(Platform::SecureFolder *folder)
{
    QString error;
    if (!Platform::StateFolder::open(QStringLiteral("dataprotection"), folder, &error)) {
        qWarning("Cannot make the data protection folder: %s", qPrintable(error));
        return false;
    }
    struct stat info {};
    if (::fstat(folder->descriptor(), &info) != 0 || info.st_uid != ::geteuid()
        || ((info.st_mode & 07777) != 0700 && ::fchmod(folder->descriptor(), 0700) != 0)) {
        qWarning("Cannot keep the data protection folder %s to its user alone", qPrintable(folder->path()));
        return false;
    }
    return true;
}

DWORD UserKey::load()
{
    // Nothing is made to read: no folder (or a link at its place) holds no key.
    Platform::SecureFolder folder;
    if (!Platform::StateFolder::openExisting(QStringLiteral("dataprotection"), &folder))
        return ERROR_FILE_NOT_FOUND;
    return read(folder, fileName());
}

DWORD UserKey::loadOrMake()
{
    Platform::SecureFolder folder;
    if (!openFolder(&folder))
        return ERROR_ACCESS_DENIED;
    const QString name = fileName();
    const DWORD error = read(folder, name);
    if (error != ERROR_FILE_NOT_FOUND)
        return error;

    // One key per user, also when two threads or two processes seal their first secret at once.
    static QMutex mutex;
    QMutexLocker locker(&mutex);
    Platform::LockFile lock(folder, QStringLiteral(".lock"));
    if (!lock.lock()) {
        qWarning("Cannot lock the data protection folder %s", qPrintable(folder.path()));
        return ERROR_ACCESS_DENIED;
    }
    const DWORD again = read(folder, name);
    return again == ERROR_FILE_NOT_FOUND ? make(folder, name) : again;
}

DWORD UserKey::read(const Platform::SecureFolder &folder, const QString &name)
{
    // Only a plain file is a key: a link at its place is not followed.
    if (folder.entry(name) != Platform::SecureFolder::Entry::File)
        return ERROR_FILE_NOT_FOUND;
    QByteArray contents;
    QString error;
    if (!folder.readFile(name, &contents, &error)) {
        qWarning("Cannot read the data protection key: %s", qPrintable(error));
        return ERROR_ACCESS_DENIED;
    }
    // A key of another size was not made here: it is reported and kept, never replaced, so
    // that whatever it sealed is not lost for good.
    if (contents.size() != int(KeySize)) {
        OPENSSL_cleanse(contents.data(), size_t(contents.size()));
        qWarning("The data protection key %s is damaged; it is left as it is.",
                 qPrintable(folder.path() + QLatin1Char('/') + name));
        return ERROR_INVALID_DATA;
    }
    std::memcpy(m_bytes.data(), contents.constData(), KeySize);
    OPENSSL_cleanse(contents.data(), size_t(contents.size()));
    return ERROR_SUCCESS;
}

DWORD UserKey::make(const Platform::SecureFolder &folder, const QString &name)
{
    if (RAND_bytes(m_bytes.data(), int(m_bytes.size())) != 1)
        return ERROR_ACCESS_DENIED;
    // Written owner-only beside its place under the lock, under one name (one left by a
    // killed process goes first), then renamed over whatever link stands there.
    const QString replacement = name + QStringLiteral(".new");
    QByteArray bytes(reinterpret_cast<const char *>(m_bytes.data()), int(KeySize));
    QString error;
    const bool written = folder.removeEntry(replacement, &error)
                         && folder.writeNewFile(replacement, bytes, 0600, &error)
                         && folder.moveEntry(replacement, folder, name, &error);
    OPENSSL_cleanse(bytes.data(), size_t(bytes.size()));
    if (!written) {
        folder.removeEntry(replacement, nullptr);
        qWarning("Cannot write the data protection key: %s", qPrintable(error));
        return ERROR_ACCESS_DENIED;
    }
    return ERROR_SUCCESS;
}

// Feeds data to the cipher in pieces EVP can take; out null feeds authenticated data only.
bool cipherUpdate(EVP_CIPHER_CTX *context, bool encrypt, BYTE *out, const BYTE *in, std::size_t size)
{
    while (size > 0) {
        const int piece = int(size < ChunkSize ? size : ChunkSize);
        int written = 0;
        const int ok = encrypt ? EVP_EncryptUpdate(context, out, &written, in, piece)
                               : EVP_DecryptUpdate(context, out, &written, in, piece);
        if (ok != 1)
            return false;
        if (out)
            out += piece;
        in += piece;
        size -= std::size_t(piece);
    }
    return true;
}

// The authenticated data of a blob: its header with the description, then the entropy.
bool addAuthenticatedData(EVP_CIPHER_CTX *context, bool encrypt, const BYTE *header, std::size_t headerSize,
                          const DATA_BLOB *entropy)
{
    return cipherUpdate(context, encrypt, nullptr, header, headerSize)
        && (!entropy || cipherUpdate(context, encrypt, nullptr, entropy->pbData, entropy->cbData));
}

} // namespace

BOOL CryptProtectData(DATA_BLOB *dataIn, LPCWSTR description, DATA_BLOB *optionalEntropy, void * /*reserved*/,
                      void * /*promptStruct*/, DWORD flags, DATA_BLOB *dataOut)
{
    if (!dataIn || !dataOut || !isValidBlob(dataIn) || !isValidBlob(optionalEntropy)
        || (flags & ~CRYPTPROTECT_UI_FORBIDDEN) != 0)
        return fail(ERROR_INVALID_PARAMETER);
    *dataOut = DATA_BLOB{0, nullptr};

    const std::u16string descriptionText = Platform::toUtf16(description);
    const std::size_t descriptionSize = descriptionText.size() * 2;
    const std::size_t prefixSize = HeaderSize + descriptionSize;
    const std::size_t blobSize = prefixSize + IvSize + dataIn->cbData + TagSize;
    if (descriptionSize > 0xFFFFFFFFu || blobSize > 0xFFFFFFFFu)
        return fail(ERROR_INVALID_PARAMETER);

    UserKey key;
    const DWORD keyError = key.loadOrMake();
    if (keyError != ERROR_SUCCESS)
        return fail(keyError);

    LocalBlock blob(static_cast<BYTE *>(std::malloc(blobSize)));
    CipherContext context(EVP_CIPHER_CTX_new());
    if (!blob || !context)
        return fail(ERROR_NOT_ENOUGH_MEMORY);
    BYTE *out = blob.get();
    std::memcpy(out, BlobTag, sizeof(BlobTag));
    writeLittleEndian(out + sizeof(BlobTag), DWORD(descriptionSize));
    for (std::size_t i = 0; i < descriptionText.size(); ++i) {
        out[HeaderSize + 2 * i] = BYTE(descriptionText[i]);
        out[HeaderSize + 2 * i + 1] = BYTE(descriptionText[i] >> 8);
    }
    BYTE *iv = out + prefixSize;
    BYTE *sealed = iv + IvSize;
    BYTE *tag = sealed + dataIn->cbData;

    int finalSize = 0;
    if (RAND_bytes(iv, int(IvSize)) != 1
        || EVP_EncryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, key.bytes(), iv) != 1
        || !addAuthenticatedData(context.get(), true, out, prefixSize, optionalEntropy)
        || !cipherUpdate(context.get(), true, sealed, dataIn->pbData, dataIn->cbData)
        || EVP_EncryptFinal_ex(context.get(), tag, &finalSize) != 1
        || EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_GET_TAG, int(TagSize), tag) != 1)
        return fail(ERROR_NOT_ENOUGH_MEMORY);

    *dataOut = DATA_BLOB{DWORD(blobSize), blob.release()};
    return TRUE;
}

BOOL CryptUnprotectData(DATA_BLOB *dataIn, LPWSTR *description, DATA_BLOB *optionalEntropy, void * /*reserved*/,
                        void * /*promptStruct*/, DWORD flags, DATA_BLOB *dataOut)
{
    if (!dataIn || !dataOut || !isValidBlob(dataIn) || !isValidBlob(optionalEntropy)
        || (flags & ~CRYPTPROTECT_UI_FORBIDDEN) != 0)
        return fail(ERROR_INVALID_PARAMETER);
    *dataOut = DATA_BLOB{0, nullptr};
    if (description)
        *description = nullptr;

    const BYTE *in = dataIn->pbData;
    const std::size_t size = dataIn->cbData;
    if (size < HeaderSize + IvSize + TagSize || std::memcmp(in, BlobTag, sizeof(BlobTag)) != 0)
        return fail(ERROR_INVALID_DATA);
    const std::size_t descriptionSize = readLittleEndian(in + sizeof(BlobTag));
    if (descriptionSize % 2 != 0 || descriptionSize > size - HeaderSize - IvSize - TagSize)
        return fail(ERROR_INVALID_DATA);
    const std::size_t prefixSize = HeaderSize + descriptionSize;
    const std::size_t sealedSize = size - prefixSize - IvSize - TagSize;
    const BYTE *iv = in + prefixSize;
    const BYTE *sealed = iv + IvSize;
    // EVP takes the expected tag through a non-const pointer; it only reads it.
    std::array<BYTE, TagSize> tag{};
    std::memcpy(tag.data(), sealed + sealedSize, TagSize);

    // A user without a key has sealed nothing: the blob was made for someone else.
    UserKey key;
    const DWORD keyError = key.load();
    if (keyError != ERROR_SUCCESS)
        return fail(keyError == ERROR_FILE_NOT_FOUND ? DWORD(ERROR_INVALID_DATA) : keyError);

    // At least one byte, so that an empty secret still comes back as a block to free.
    LocalBlock plain(static_cast<BYTE *>(std::malloc(sealedSize > 0 ? sealedSize : 1)));
    CipherContext context(EVP_CIPHER_CTX_new());
    if (!plain || !context)
        return fail(ERROR_NOT_ENOUGH_MEMORY);
    int finalSize = 0;
    const bool opened = EVP_DecryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, key.bytes(), iv) == 1
        && addAuthenticatedData(context.get(), false, in, prefixSize, optionalEntropy)
        && cipherUpdate(context.get(), false, plain.get(), sealed, sealedSize)
        && EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_TAG, int(TagSize), tag.data()) == 1
        && EVP_DecryptFinal_ex(context.get(), plain.get() + sealedSize, &finalSize) == 1;
    if (!opened) {
        // What was decrypted before the tag check failed is not trustworthy: it never leaves.
        OPENSSL_cleanse(plain.get(), sealedSize);
        return fail(ERROR_INVALID_DATA);
    }

    if (description) {
        auto *text = static_cast<WCHAR *>(std::malloc(descriptionSize + sizeof(WCHAR)));
        if (!text) {
            OPENSSL_cleanse(plain.get(), sealedSize);
            return fail(ERROR_NOT_ENOUGH_MEMORY);
        }
        const BYTE *units = in + HeaderSize;
        for (std::size_t i = 0; i < descriptionSize / 2; ++i)
            text[i] = WCHAR(units[2 * i] | (units[2 * i + 1] << 8));
        text[descriptionSize / 2] = 0;
        *description = text;
    }
    *dataOut = DATA_BLOB{DWORD(sealedSize), plain.release()};
    return TRUE;
}
