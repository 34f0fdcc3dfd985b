#pragma once
// AES (FIPS-197) with 128-, 192- and 256-bit keys: one-block encryption and padded
// encryption of a buffer in ECB or CBC mode. The caller supplies the key.

#include "win/WinTypes.h"

class AESCipher
{
public:
    enum Mode
    {
        kECB = 0,
        kCBC = 1,
        kCFB1 = 2,
    };
    enum Direction
    {
        kEncrypt = 0,
        kDecrypt = 1,
    };
    // Key length codes: 0 = 16 bytes, 1 = 24 bytes, 2 = 32 bytes.
    enum Result
    {
        kOK = 0,
        kBadMode = -1,
        kBadDirection = -2,
        kBadKeyLength = -3,
        kNoKey = -4,
        kNotInitialised = -5,
    };

    AESCipher() = default;
    ~AESCipher();
    AESCipher(const AESCipher&) = delete;
    AESCipher& operator=(const AESCipher&) = delete;

    int Init(int mode, int direction, const BYTE* key, int keyLengthCode, const BYTE* iv);
    void EncryptBlock(const BYTE* input, BYTE* output) const;
    // Output needs (inputLength / 16 + 1) * 16 bytes. Returns the bytes written or a negative result.
    int PadEncrypt(const BYTE* input, int inputLength, BYTE* output) const;

private:
    int m_state = 1;
    int m_mode = kECB;
    int m_direction = kEncrypt;
    BYTE m_iv[16] = {};
    BYTE m_key[32] = {};
    int m_keyBytes = 0;
    int m_rounds = 0;
};
