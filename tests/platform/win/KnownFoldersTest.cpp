#include "win/KnownFolders.h"
#include "win/GlobalMemory.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>

namespace fs = std::filesystem;

namespace
{
// Points HOME and the XDG variables at a scratch folder for one test and restores them after.
class KnownFoldersTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const char* tmp = std::getenv("ZV_TEST_TMP");
        m_root =
            fs::path(tmp ? tmp : "/tmp") /
            (std::string("known-folders-") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(m_root);
        fs::create_directories(m_root / "home" / ".config");
        for (const char* name : kVariables)
        {
            const char* value = std::getenv(name);
            m_saved.emplace_back(value ? std::optional<std::string>(value) : std::nullopt);
            unsetenv(name);
        }
        setenv("HOME", (m_root / "home").c_str(), 1);
    }

    void TearDown() override
    {
        for (std::size_t i = 0; i < std::size(kVariables); ++i)
        {
            if (m_saved[i])
                setenv(kVariables[i], m_saved[i]->c_str(), 1);
            else
                unsetenv(kVariables[i]);
        }
    }

    std::string home() const { return (m_root / "home").string(); }

    static constexpr const char* kVariables[] = {
        "HOME", "XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_DIRS"};
    fs::path m_root;
    std::vector<std::optional<std::string>> m_saved;
};

std::u16string widen(const std::string& s)
{
    return std::u16string(s.begin(), s.end());
}
} // namespace

TEST_F(KnownFoldersTest, WindowsFoldersMapToXdgFolders)
{
    std::ofstream(m_root / "home" / ".config" / "user-dirs.dirs")
        << "# written by "
           "xdg-user-dirs-update\nXDG_DOCUMENTS_DIR=\"$HOME/Papers\"\nXDG_DESKTOP_DIR=\"/elsewhere\"\n";
    setenv("XDG_STATE_HOME", "/state", 1);
    setenv("XDG_DATA_DIRS", "/opt/share:/usr/share", 1);
    setenv("XDG_CACHE_HOME", "relative/ignored", 1);

    struct Case
    {
        const char* label;
        int csidl;
        std::string expected;
    };
    const Case cases[] = {
        {"roaming data, default", CSIDL_APPDATA, home() + "/.local/share"},
        {"local data from the variable", CSIDL_LOCAL_APPDATA, "/state"},
        {"all users' data", CSIDL_COMMON_APPDATA, "/opt/share"},
        {"all users' desktop", CSIDL_COMMON_DESKTOPDIRECTORY, "/opt/share/Desktop"},
        {"documents from user-dirs", CSIDL_PERSONAL, home() + "/Papers"},
        {"desktop from user-dirs", CSIDL_DESKTOPDIRECTORY, "/elsewhere"},
        {"templates by default", CSIDL_TEMPLATES, home() + "/Templates"},
        {"relative cache variable ignored", CSIDL_INTERNET_CACHE, home() + "/.cache"},
        {"profile", CSIDL_PROFILE, home()},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        char16_t path[MAX_PATH];
        ASSERT_EQ(SHGetFolderPathW(nullptr, c.csidl, nullptr, SHGFP_TYPE_CURRENT, path), S_OK);
        EXPECT_EQ(std::u16string(path), widen(c.expected));
    }

    char16_t path[MAX_PATH];
    EXPECT_EQ(SHGetFolderPathW(nullptr, CSIDL_DRIVES, nullptr, 0, path), E_FAIL);
    EXPECT_EQ(SHGetFolderPathW(nullptr, 0x7e, nullptr, 0, path), E_INVALIDARG);
}

TEST_F(KnownFoldersTest, KnownFolderIdsAndCreation)
{
    PWSTR path = nullptr;
    ASSERT_EQ(SHGetKnownFolderPath(FOLDERID_RoamingAppData, KF_FLAG_CREATE, nullptr, &path), S_OK);
    EXPECT_EQ(std::u16string(path), widen(home() + "/.local/share"));
    EXPECT_TRUE(fs::is_directory(home() + "/.local/share"));
    CoTaskMemFree(path);

    const GUID unknown = {1, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11}};
    EXPECT_TRUE(FAILED(SHGetKnownFolderPath(unknown, 0, nullptr, &path)));
    EXPECT_EQ(path, nullptr);

    char16_t buffer[MAX_PATH];
    EXPECT_TRUE(SHGetSpecialFolderPathW(nullptr, buffer, CSIDL_LOCAL_APPDATA, TRUE));
    EXPECT_TRUE(fs::is_directory(home() + "/.local/state"));
}
