#include "win/DataProtection.h"
#include "win/GlobalMemory.h"
#include "win/Registry.h"
#include "win/WinError.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace fs = std::filesystem;

namespace
{
class DataProtectionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const char* tmp = std::getenv("ZV_TEST_TMP");
        m_base = fs::path(tmp ? tmp : "/tmp") /
                 (std::string("protect-") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(m_base);
        useUser("first");
    }

    void TearDown() override { RegistryStore::reload(); }

    // Each user has a registry folder of their own, and so a key of their own.
    void useUser(const std::string& user) { RegistryStore::setFolder((m_base / user / "registry").string()); }

    std::vector<BYTE> protect(const std::string& secret, LPCWSTR description, DATA_BLOB* entropy = nullptr)
    {
        DATA_BLOB in{static_cast<DWORD>(secret.size()),
                     reinterpret_cast<BYTE*>(const_cast<char*>(secret.data()))};
        DATA_BLOB out{};
        EXPECT_TRUE(CryptProtectData(&in, description, entropy, nullptr, nullptr, 0, &out));
        std::vector<BYTE> blob(out.pbData, out.pbData + out.cbData);
        LocalFree(out.pbData);
        return blob;
    }

    // The secret, or "<refused N>" with the error code.
    std::string unprotect(std::vector<BYTE> blob, std::u16string* description = nullptr,
                          DATA_BLOB* entropy = nullptr)
    {
        DATA_BLOB in{static_cast<DWORD>(blob.size()), blob.data()};
        DATA_BLOB out{};
        LPWSTR text = nullptr;
        SetLastError(0);
        if (!CryptUnprotectData(&in, description ? &text : nullptr, entropy, nullptr, nullptr, 0, &out))
            return "<refused " + std::to_string(GetLastError()) + ">";
        std::string secret(reinterpret_cast<char*>(out.pbData), out.cbData);
        LocalFree(out.pbData);
        if (description)
        {
            *description = text;
            LocalFree(text);
        }
        return secret;
    }

    fs::path m_base;
};
} // namespace

TEST_F(DataProtectionTest, SecretsRoundTripAndAreNeverInTheClear)
{
    const std::string secret = "ftp password \xc3\xa9 with bytes \x01\x02";
    const std::vector<BYTE> blob = protect(secret, u"Site password");
    EXPECT_EQ(std::search(blob.begin(), blob.end(), secret.begin(), secret.end()), blob.end());
    EXPECT_NE(protect(secret, u"Site password"), blob); // a fresh nonce every time

    std::u16string description;
    EXPECT_EQ(unprotect(blob, &description), secret);
    EXPECT_EQ(description, u"Site password");
    EXPECT_EQ(unprotect(protect("", nullptr)), "");

    // The key is created once, for its owner only, and a restart reads the same key.
    struct stat st;
    ASSERT_EQ(stat(DataProtectionKeyPath().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(st.st_size, 32);
    RegistryStore::reload();
    EXPECT_EQ(unprotect(blob), secret);
}

TEST_F(DataProtectionTest, ChangedOrForeignBlobsAreRefused)
{
    const std::string secret = "pass phrase";
    BYTE salt[] = {1, 2, 3};
    DATA_BLOB entropy{sizeof salt, salt};
    const std::vector<BYTE> blob = protect(secret, u"Key", &entropy);
    ASSERT_EQ(unprotect(blob, nullptr, &entropy), secret);

    const std::string refused = "<refused " + std::to_string(ERROR_INVALID_DATA) + ">";
    struct Case
    {
        const char* label;
        std::vector<BYTE> blob;
    };
    std::vector<Case> cases;
    for (std::size_t at :
         {std::size_t{0}, std::size_t{4}, std::size_t{8}, std::size_t{20}, blob.size() / 2, blob.size() - 1})
    {
        Case c{"one bit flipped", blob};
        c.blob[at] ^= 0x01;
        cases.push_back(c);
    }
    cases.push_back({"cut short", std::vector<BYTE>(blob.begin(), blob.end() - 1)});
    cases.push_back({"longer", [&] {
                         auto b = blob;
                         b.push_back(0);
                         return b;
                     }()});
    cases.push_back({"empty", {}});
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(unprotect(c.blob, nullptr, &entropy), refused);
    }

    EXPECT_EQ(unprotect(blob), refused); // without the entropy
    BYTE otherSalt[] = {1, 2, 4};
    DATA_BLOB otherEntropy{sizeof otherSalt, otherSalt};
    EXPECT_EQ(unprotect(blob, nullptr, &otherEntropy), refused);
    useUser("without a key yet");
    EXPECT_EQ(unprotect(blob, nullptr, &entropy), refused);
    EXPECT_FALSE(fs::exists(DataProtectionKeyPath())); // opening never creates a key
    useUser("with a key of their own");
    EXPECT_EQ(unprotect(protect("theirs", nullptr)), "theirs");
    EXPECT_EQ(unprotect(blob, nullptr, &entropy), refused);
}

TEST_F(DataProtectionTest, ABrokenKeyFileIsLeftAloneAndNothingIsProtected)
{
    const std::string keyPath = DataProtectionKeyPath();
    fs::create_directories(fs::path(keyPath).parent_path());
    std::FILE* f = std::fopen(keyPath.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("short", f);
    std::fclose(f);

    std::string secret = "x";
    DATA_BLOB in{1, reinterpret_cast<BYTE*>(secret.data())};
    DATA_BLOB out{};
    EXPECT_FALSE(CryptProtectData(&in, nullptr, nullptr, nullptr, nullptr, 0, &out));
    EXPECT_EQ(out.pbData, nullptr);
    EXPECT_EQ(fs::file_size(keyPath), 5u);
    EXPECT_FALSE(CryptProtectData(nullptr, nullptr, nullptr, nullptr, nullptr, 0, &out));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}
