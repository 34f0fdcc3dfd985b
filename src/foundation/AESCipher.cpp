#include "foundation/AESCipher.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <cstring>

AESCipher::~AESCipher()
{
    OPENSSL_cleanse(m_key, sizeof m_key);
}

int AESCipher::Init(int mode, int direction, const BYTE* key, int keyLengthCode, const BYTE* iv)
{
    m_state = 1;
    if (mode < 0 || mode > kCFB1)
        return kBadMode;
    if (direction < 0 || direction > kDecrypt)
        return kBadDirection;
    if (iv)
        std::memcpy(m_iv, iv, sizeof m_iv);
    else
        std::memset(m_iv, 0, sizeof m_iv);
    switch (keyLengthCode)
    {
    case 0:
        m_keyBytes = 16, m_rounds = 10;
        break;
    case 1:
        m_keyBytes = 24, m_rounds = 12;
        break;
    case 2:
        m_keyBytes = 32, m_rounds = 14;
        break;
    default:
        return kBadKeyLength;
    }
    if (!key)
        return kNoKey;
    OPENSSL_cleanse(m_key, sizeof m_key);
    std::memcpy(m_key, key, static_cast<size_t>(m_keyBytes));
    m_mode = mode;
    m_direction = direction;
    m_state = 0;
    return kOK;
}

void AESCipher::EncryptBlock(const BYTE* input, BYTE* output) const
{
    const EVP_CIPHER* cipher = m_keyBytes == 32   ? EVP_aes_256_ecb()
                               : m_keyBytes == 24 ? EVP_aes_192_ecb()
                                                  : EVP_aes_128_ecb();
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    int length = 0;
    if (ctx && EVP_EncryptInit_ex(ctx, cipher, nullptr, m_key, nullptr) == 1)
    {
        EVP_CIPHER_CTX_set_padding(ctx, 0);
        EVP_EncryptUpdate(ctx, output, &length, input, 16);
    }
    EVP_CIPHER_CTX_free(ctx);
}

int AESCipher::PadEncrypt(const BYTE* input, int inputLength, BYTE* output) const
{
    if (m_state != 0 || m_direction != kEncrypt)
        return kNotInitialised;
    if (!input || inputLength <= 0)
        return 0;
    if (m_mode != kECB && m_mode != kCBC)
        return kBadMode;
    const int blocks = inputLength / 16;
    BYTE chain[16];
    std::memcpy(chain, m_iv, sizeof chain);
    BYTE block[16];
    for (int i = 0; i < blocks; ++i)
    {
        std::memcpy(block, input + 16 * i, 16);
        if (m_mode == kCBC)
            for (int k = 0; k < 16; ++k)
                block[k] ^= chain[k];
        EncryptBlock(block, output + 16 * i);
        std::memcpy(chain, output + 16 * i, 16);
    }
    const int rest = inputLength - 16 * blocks;
    const BYTE pad = static_cast<BYTE>(16 - rest);
    std::memcpy(block, input + 16 * blocks, static_cast<size_t>(rest));
    std::memset(block + rest, pad, pad);
    if (m_mode == kCBC)
        for (int k = 0; k < 16; ++k)
            block[k] ^= chain[k];
    EncryptBlock(block, output + 16 * blocks);
    OPENSSL_cleanse(block, sizeof block);
    return 16 * (blocks + 1);
}
