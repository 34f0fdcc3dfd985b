#include "foundation/AESCipher.h"
#include "foundation/DataProtectionAccess.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
std::vector<BYTE> hex(const std::string& text)
{
    std::vector<BYTE> out;
    for (size_t i = 0; i + 1 < text.size(); i += 2)
        out.push_back(static_cast<BYTE>(std::stoi(text.substr(i, 2), nullptr, 16)));
    return out;
}

TEST(AESCipherTest, FipsAppendixCVectors)
{
    struct Case
    {
        int keyCode;
        const char* key;
        const char* cipher;
    };
    const Case cases[] = {
        {0, "000102030405060708090a0b0c0d0e0f", "69c4e0d86a7b0430d8cdb78070b4c55a"},
        {1, "000102030405060708090a0b0c0d0e0f1011121314151617", "dda97ca4864cdfe06eaf70a0ec0d7191"},
        {2, "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f",
         "8ea2b7ca516745bfeafc49904b496089"},
    };
    const std::vector<BYTE> plain = hex("00112233445566778899aabbccddeeff");
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.keyCode);
        AESCipher aes;
        ASSERT_EQ(aes.Init(AESCipher::kECB, AESCipher::kEncrypt, hex(c.key).data(), c.keyCode, nullptr), 0);
        BYTE out[16];
        aes.EncryptBlock(plain.data(), out);
        EXPECT_EQ(std::vector<BYTE>(out, out + 16), hex(c.cipher));
    }
}

TEST(AESCipherTest, PaddedEncryption)
{
    const std::vector<BYTE> key = hex("2b7e151628aed2a6abf7158809cf4f3c");
    const std::vector<BYTE> iv = hex("000102030405060708090a0b0c0d0e0f");
    // NIST SP 800-38A F.2.1, first block, then a block of padding.
    const std::vector<BYTE> plain = hex("6bc1bee22e409f96e93d7e117393172a");
    AESCipher cbc;
    ASSERT_EQ(cbc.Init(AESCipher::kCBC, AESCipher::kEncrypt, key.data(), 0, iv.data()), 0);
    BYTE out[32];
    ASSERT_EQ(cbc.PadEncrypt(plain.data(), 16, out), 32);
    EXPECT_EQ(std::vector<BYTE>(out, out + 16), hex("7649abac8119b246cee98e9b12e9197d"));

    // The padding block is 16 bytes of 16, chained to the first output block.
    BYTE padding[16];
    for (int k = 0; k < 16; ++k)
        padding[k] = static_cast<BYTE>(16 ^ out[k]);
    AESCipher ecb;
    ASSERT_EQ(ecb.Init(AESCipher::kECB, AESCipher::kEncrypt, key.data(), 0, nullptr), 0);
    BYTE expected[16];
    ecb.EncryptBlock(padding, expected);
    EXPECT_EQ(std::vector<BYTE>(out + 16, out + 32), std::vector<BYTE>(expected, expected + 16));

    BYTE short5[16];
    EXPECT_EQ(ecb.PadEncrypt(plain.data(), 5, short5), 16);
    BYTE manual[16] = {};
    std::copy(plain.begin(), plain.begin() + 5, manual);
    std::fill(manual + 5, manual + 16, BYTE(11));
    BYTE manualOut[16];
    ecb.EncryptBlock(manual, manualOut);
    EXPECT_EQ(std::vector<BYTE>(short5, short5 + 16), std::vector<BYTE>(manualOut, manualOut + 16));
    EXPECT_EQ(ecb.PadEncrypt(plain.data(), 0, short5), 0);
}

TEST(AESCipherTest, Misuse)
{
    const std::vector<BYTE> key(32, 1);
    AESCipher never;
    BYTE out[32];
    EXPECT_EQ(never.PadEncrypt(key.data(), 4, out), -5);
    AESCipher decrypt;
    ASSERT_EQ(decrypt.Init(AESCipher::kECB, AESCipher::kDecrypt, key.data(), 2, nullptr), 0);
    EXPECT_EQ(decrypt.PadEncrypt(key.data(), 4, out), -5);
    AESCipher bad;
    EXPECT_EQ(bad.Init(3, 0, key.data(), 0, nullptr), -1);
    EXPECT_EQ(bad.Init(0, 2, key.data(), 0, nullptr), -2);
    EXPECT_EQ(bad.Init(0, 0, key.data(), 3, nullptr), -3);
    EXPECT_EQ(bad.PadEncrypt(key.data(), 4, out), -5) << "a failed initialisation leaves it invalid";
    EXPECT_EQ(bad.Init(0, 0, nullptr, 0, nullptr), -4);
    AESCipher cfb;
    ASSERT_EQ(cfb.Init(AESCipher::kCFB1, 0, key.data(), 0, nullptr), 0);
    EXPECT_EQ(cfb.PadEncrypt(key.data(), 4, out), -1);
}

TEST(AESCipherTest, DataProtectionAccessorsAreStable)
{
    EXPECT_NE(GetCryptProtectData(), nullptr);
    EXPECT_EQ(GetCryptProtectData(), GetCryptProtectData());
    EXPECT_EQ(GetCryptUnprotectData(), GetCryptUnprotectData());
}
} // namespace
