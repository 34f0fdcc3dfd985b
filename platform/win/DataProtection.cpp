#include "win/DataProtection.h"

#include "win/DebugLog.h"
#include "win/GlobalMemory.h"
#include "win/Registry.h"
#include "win/WinError.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace
{
// Blob: magic "ZVDP", version, 12-byte nonce, ciphertext, 16-byte tag. The plaintext is the
// description length (4 bytes, UTF-16 units), the description, then the data. Magic, version
// and nonce are authenticated along with the caller's entropy.
constexpr BYTE kMagic[4] = {'Z', 'V', 'D', 'P'};
constexpr BYTE kVersion = 1;
constexpr std::size_t kNonceSize = 12;
constexpr std::size_t kTagSize = 16;
constexpr std::size_t kHeaderSize = sizeof kMagic + 1 + kNonceSize;
constexpr std::size_t kKeySize = 32;

using Key = std::array<BYTE, kKeySize>;

struct CipherContextFree
{
    void operator()(EVP_CIPHER_CTX* ctx) const { EVP_CIPHER_CTX_free(ctx); }
};
using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, CipherContextFree>;

// Plaintext buffers are wiped before they are released.
struct SecureBytes
{
    std::vector<BYTE> bytes;
    ~SecureBytes()
    {
        if (!bytes.empty())
            OPENSSL_cleanse(bytes.data(), bytes.size());
    }
};

std::mutex g_keyMutex;

bool readKeyFile(const std::string& path, Key& key, bool& missing)
{
    missing = false;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
    {
        missing = errno == ENOENT;
        if (!missing)
            ZVLogWarning("cannot read the protected-data key %s: %s", path.c_str(), std::strerror(errno));
        return false;
    }
    struct stat st;
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size == static_cast<off_t>(kKeySize);
    if (ok && (st.st_mode & 077))
    {
        ZVLogWarning("protected-data key %s was readable by others; restricting it to its owner",
                     path.c_str());
        ok = ::fchmod(fd, 0600) == 0;
    }
    std::size_t got = 0;
    while (ok && got < kKeySize)
    {
        const ssize_t n = ::read(fd, key.data() + got, kKeySize - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            ok = false;
        else
            got += static_cast<std::size_t>(n);
    }
    ::close(fd);
    if (!ok)
    {
        OPENSSL_cleanse(key.data(), key.size());
        ZVLogWarning("the protected-data key %s is not a valid key file; it is left untouched", path.c_str());
    }
    return ok;
}

// Written under a temporary name and linked into place, so a crash never leaves a short key
// and two processes starting at once agree on one key.
bool createKeyFile(const std::string& path)
{
    const std::string folder = path.substr(0, path.rfind('/'));
    std::string partial;
    for (std::size_t pos = 1; pos != std::string::npos;)
    {
        pos = folder.find('/', pos + 1);
        partial = folder.substr(0, pos);
        if (::mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST)
            return false;
    }
    Key key;
    if (RAND_bytes(key.data(), static_cast<int>(key.size())) != 1)
        return false;
    const std::string temporary = path + ".tmp-" + std::to_string(::getpid());
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
    {
        OPENSSL_cleanse(key.data(), key.size());
        return false;
    }
    bool ok = ::fchmod(fd, 0600) == 0 &&
              ::write(fd, key.data(), key.size()) == static_cast<ssize_t>(key.size()) && ::fsync(fd) == 0;
    OPENSSL_cleanse(key.data(), key.size());
    ok = ::close(fd) == 0 && ok;
    if (ok && ::link(temporary.c_str(), path.c_str()) != 0 && errno != EEXIST)
        ok = false;
    ::unlink(temporary.c_str());
    return ok;
}

// Opening a blob never creates a key: without one no blob can be ours.
bool userKey(Key& key, bool create, bool& missing)
{
    std::lock_guard<std::mutex> lock(g_keyMutex);
    const std::string path = DataProtectionKeyPath();
    if (readKeyFile(path, key, missing))
        return true;
    if (!missing || !create || !createKeyFile(path))
        return false;
    return readKeyFile(path, key, missing);
}

struct KeyHolder
{
    Key key{};
    ~KeyHolder() { OPENSSL_cleanse(key.data(), key.size()); }
};

BYTE* toLocal(const BYTE* data, std::size_t size)
{
    auto* out = static_cast<BYTE*>(LocalAlloc(LMEM_FIXED, size ? size : 1));
    if (out && size)
        std::memcpy(out, data, size);
    return out;
}

const BYTE* entropyBytes(const DATA_BLOB* entropy, int& size)
{
    size = entropy && entropy->pbData ? static_cast<int>(entropy->cbData) : 0;
    return size ? entropy->pbData : nullptr;
}

// Encrypts plain into out (ciphertext, then the tag), authenticating the blob header and the
// caller's entropy with it.
bool seal(const Key& key, const BYTE* header, const DATA_BLOB* entropy, const std::vector<BYTE>& plain,
          BYTE* out)
{
    CipherContext ctx(EVP_CIPHER_CTX_new());
    int entropySize = 0;
    const BYTE* extra = entropyBytes(entropy, entropySize);
    int n = 0;
    if (!ctx || EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1 ||
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, kNonceSize, nullptr) != 1 ||
        EVP_EncryptInit_ex(ctx.get(), nullptr, nullptr, key.data(), header + sizeof kMagic + 1) != 1 ||
        EVP_EncryptUpdate(ctx.get(), nullptr, &n, header, kHeaderSize) != 1)
        return false;
    if (extra && EVP_EncryptUpdate(ctx.get(), nullptr, &n, extra, entropySize) != 1)
        return false;
    if (EVP_EncryptUpdate(ctx.get(), out, &n, plain.data(), static_cast<int>(plain.size())) != 1)
        return false;
    int tail = 0;
    return EVP_EncryptFinal_ex(ctx.get(), out + n, &tail) == 1 &&
           EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, kTagSize, out + plain.size()) == 1;
}

// Decrypts the ciphertext of a blob into plain; false when the tag does not match.
bool unseal(const Key& key, const BYTE* blob, const DATA_BLOB* entropy, std::size_t cipherSize,
            std::vector<BYTE>& plain)
{
    CipherContext ctx(EVP_CIPHER_CTX_new());
    int entropySize = 0;
    const BYTE* extra = entropyBytes(entropy, entropySize);
    std::array<BYTE, kTagSize> tag;
    std::memcpy(tag.data(), blob + kHeaderSize + cipherSize, kTagSize);
    int n = 0;
    if (!ctx || EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1 ||
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, kNonceSize, nullptr) != 1 ||
        EVP_DecryptInit_ex(ctx.get(), nullptr, nullptr, key.data(), blob + sizeof kMagic + 1) != 1 ||
        EVP_DecryptUpdate(ctx.get(), nullptr, &n, blob, kHeaderSize) != 1)
        return false;
    if (extra && EVP_DecryptUpdate(ctx.get(), nullptr, &n, extra, entropySize) != 1)
        return false;
    if (EVP_DecryptUpdate(ctx.get(), plain.data(), &n, blob + kHeaderSize, static_cast<int>(cipherSize)) !=
            1 ||
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, kTagSize, tag.data()) != 1)
        return false;
    int tail = 0;
    return EVP_DecryptFinal_ex(ctx.get(), plain.data() + n, &tail) == 1;
}
} // namespace

std::string DataProtectionKeyPath()
{
    std::string folder = RegistryStore::folder();
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    const std::size_t slash = folder.rfind('/');
    const std::string parent =
        slash == std::string::npos || slash == 0 ? std::string("") : folder.substr(0, slash);
    return parent + "/protection.key";
}

BOOL CryptProtectData(DATA_BLOB* pDataIn, LPCWSTR szDataDescr, DATA_BLOB* pOptionalEntropy, LPVOID pvReserved,
                      CRYPTPROTECT_PROMPTSTRUCT* pPromptStruct, DWORD dwFlags, DATA_BLOB* pDataOut)
{
    if (!pDataIn || !pDataOut || (!pDataIn->pbData && pDataIn->cbData) || pDataIn->cbData > 0x7FFFFF00u)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    pDataOut->cbData = 0;
    pDataOut->pbData = nullptr;
    KeyHolder holder;
    bool missing = false;
    if (!userKey(holder.key, true, missing))
    {
        SetLastError(ERROR_CANTOPEN);
        return FALSE;
    }

    std::size_t descriptionUnits = 0;
    if (szDataDescr)
        while (szDataDescr[descriptionUnits])
            ++descriptionUnits;
    SecureBytes plain;
    plain.bytes.resize(4 + descriptionUnits * 2 + pDataIn->cbData);
    for (int i = 0; i < 4; ++i)
        plain.bytes[i] = static_cast<BYTE>(descriptionUnits >> (8 * i));
    for (std::size_t i = 0; i < descriptionUnits; ++i)
    {
        plain.bytes[4 + 2 * i] = static_cast<BYTE>(szDataDescr[i] & 0xFF);
        plain.bytes[5 + 2 * i] = static_cast<BYTE>(szDataDescr[i] >> 8);
    }
    if (pDataIn->cbData)
        std::memcpy(plain.bytes.data() + 4 + descriptionUnits * 2, pDataIn->pbData, pDataIn->cbData);

    std::vector<BYTE> blob(kHeaderSize + plain.bytes.size() + kTagSize);
    std::memcpy(blob.data(), kMagic, sizeof kMagic);
    blob[sizeof kMagic] = kVersion;
    BYTE* nonce = blob.data() + sizeof kMagic + 1;
    const bool ok = RAND_bytes(nonce, kNonceSize) == 1 &&
                    seal(holder.key, blob.data(), pOptionalEntropy, plain.bytes, blob.data() + kHeaderSize);
    if (!ok)
    {
        SetLastError(ERROR_INVALID_DATA);
        return FALSE;
    }
    pDataOut->pbData = toLocal(blob.data(), blob.size());
    if (!pDataOut->pbData)
    {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return FALSE;
    }
    pDataOut->cbData = static_cast<DWORD>(blob.size());
    return TRUE;
}

BOOL CryptUnprotectData(DATA_BLOB* pDataIn, LPWSTR* ppszDataDescr, DATA_BLOB* pOptionalEntropy,
                        LPVOID pvReserved, CRYPTPROTECT_PROMPTSTRUCT* pPromptStruct, DWORD dwFlags,
                        DATA_BLOB* pDataOut)
{
    if (ppszDataDescr)
        *ppszDataDescr = nullptr;
    if (!pDataIn || !pDataOut || (!pDataIn->pbData && pDataIn->cbData))
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    pDataOut->cbData = 0;
    pDataOut->pbData = nullptr;
    const BYTE* blob = pDataIn->pbData;
    const std::size_t size = pDataIn->cbData;
    if (size < kHeaderSize + 4 + kTagSize || std::memcmp(blob, kMagic, sizeof kMagic) != 0 ||
        blob[sizeof kMagic] != kVersion)
    {
        SetLastError(ERROR_INVALID_DATA);
        return FALSE;
    }
    KeyHolder holder;
    bool missing = false;
    if (!userKey(holder.key, false, missing))
    {
        SetLastError(missing ? ERROR_INVALID_DATA : ERROR_CANTOPEN);
        return FALSE;
    }
    const std::size_t cipherSize = size - kHeaderSize - kTagSize;
    SecureBytes plain;
    plain.bytes.resize(cipherSize);
    const bool ok = unseal(holder.key, blob, pOptionalEntropy, cipherSize, plain.bytes);
    if (!ok)
    {
        SetLastError(ERROR_INVALID_DATA);
        return FALSE;
    }
    std::size_t descriptionUnits = 0;
    for (int i = 0; i < 4; ++i)
        descriptionUnits |= static_cast<std::size_t>(plain.bytes[i]) << (8 * i);
    if (descriptionUnits > (cipherSize - 4) / 2)
    {
        SetLastError(ERROR_INVALID_DATA);
        return FALSE;
    }
    const std::size_t dataOffset = 4 + descriptionUnits * 2;
    if (ppszDataDescr)
    {
        auto* description =
            static_cast<LPWSTR>(LocalAlloc(LMEM_FIXED, (descriptionUnits + 1) * sizeof(char16_t)));
        if (!description)
        {
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return FALSE;
        }
        for (std::size_t i = 0; i < descriptionUnits; ++i)
            description[i] = static_cast<char16_t>(plain.bytes[4 + 2 * i] | (plain.bytes[5 + 2 * i] << 8));
        description[descriptionUnits] = 0;
        *ppszDataDescr = description;
    }
    pDataOut->pbData = toLocal(plain.bytes.data() + dataOffset, cipherSize - dataOffset);
    if (!pDataOut->pbData)
    {
        if (ppszDataDescr)
            *ppszDataDescr = static_cast<LPWSTR>(LocalFree(*ppszDataDescr));
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return FALSE;
    }
    pDataOut->cbData = static_cast<DWORD>(cipherSize - dataOffset);
    return TRUE;
}
