#include "win/Registry.h"
#include "win/DebugLog.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace
{
std::string readFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<BYTE> bytesOf(std::u16string_view text)
{
    std::vector<BYTE> data;
    for (char16_t c : text)
    {
        data.push_back(static_cast<BYTE>(c & 0xFF));
        data.push_back(static_cast<BYTE>(c >> 8));
    }
    return data;
}

class RegistryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const char* tmp = std::getenv("ZV_TEST_TMP");
        m_folder =
            fs::path(tmp ? tmp : "/tmp") /
            (std::string("registry-") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(m_folder);
        fs::create_directories(m_folder);
        RegistryStore::setFolder(m_folder.string());
        m_hiveFile = RegistryStore::hiveFilePath(HKEY_CURRENT_USER);
    }

    void TearDown() override
    {
        RegistryStore::setSaveHookForTesting(nullptr);
        ZVSetLogFile("");
        RegistryStore::reload();
    }

    HKEY create(LPCWSTR path, REGSAM access = KEY_ALL_ACCESS)
    {
        HKEY key = nullptr;
        EXPECT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, path, 0, nullptr, 0, access, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        return key;
    }

    void setText(HKEY key, LPCWSTR name, std::u16string_view text)
    {
        std::vector<BYTE> data = bytesOf(text);
        data.push_back(0);
        data.push_back(0);
        EXPECT_EQ(RegSetValueExW(key, name, 0, REG_SZ, data.data(), static_cast<DWORD>(data.size())),
                  ERROR_SUCCESS);
    }

    // The text of a REG_SZ value, or "<error N>".
    std::u16string text(LPCWSTR path, LPCWSTR name)
    {
        HKEY key = nullptr;
        if (LSTATUS rc = RegOpenKeyExW(HKEY_CURRENT_USER, path, 0, KEY_READ, &key); rc != ERROR_SUCCESS)
            return u"<open error>";
        char16_t buffer[256] = {};
        DWORD size = sizeof buffer - sizeof(char16_t);
        DWORD type = 0;
        const LSTATUS rc =
            RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size);
        RegCloseKey(key);
        if (rc != ERROR_SUCCESS)
            return u"<query error>";
        return buffer;
    }

    fs::path m_folder;
    std::string m_hiveFile;
};
} // namespace

TEST_F(RegistryTest, EveryValueSurvivesARestartExactly)
{
    struct Case
    {
        const char* label;
        std::u16string name;
        DWORD type;
        std::vector<BYTE> data;
    };
    std::vector<BYTE> text = bytesOf(u"Zelvane \"quoted\" \\ path\nline\t\u00e9\U0001F600");
    text.insert(text.end(), {0, 0});
    std::vector<BYTE> multi = bytesOf(std::u16string(u"a.html\0b[1].html\0\0", 18));
    const Case cases[] = {
        {"text with escapes", u"Text", REG_SZ, text},
        {"default value", u"", REG_SZ, bytesOf(std::u16string(u"default\0", 8))},
        {"expandable", u"Path", REG_EXPAND_SZ, bytesOf(std::u16string(u"%HOME%/x\0", 9))},
        {"number", u"Count", REG_DWORD, {0x2a, 0, 0, 0x80}},
        {"big number", u"Big", REG_QWORD, {1, 2, 3, 4, 5, 6, 7, 0xff}},
        {"bytes", u"Blob", REG_BINARY, {0, 0xff, 0x10}},
        {"no bytes", u"Empty", REG_BINARY, {}},
        {"list", u"Recent", REG_MULTI_SZ, multi},
        {"text without its NUL", u"Unterminated", REG_SZ, {'a', 0}},
        {"text with a lone surrogate", u"Odd", REG_SZ, {0x00, 0xd8, 0x41, 0, 0, 0}},
        {"other type", u"Network order", REG_DWORD_BIG_ENDIAN, {0, 0, 0, 7}},
        {"short number kept as bytes", u"Short", REG_DWORD, {1, 2}},
        {"name needing escapes", u"a\"b\\c]=\n%", REG_DWORD, {1, 0, 0, 0}},
    };
    LPCWSTR path = u"Software\\Ostrane\\Key ]with[ %25 odd\u00e9 name";
    HKEY key = create(path);
    for (const Case& c : cases)
        ASSERT_EQ(
            RegSetValueExW(key, c.name.c_str(), 0, c.type, c.data.data(), static_cast<DWORD>(c.data.size())),
            ERROR_SUCCESS)
            << c.label;
    ASSERT_EQ(RegCloseKey(key), ERROR_SUCCESS);

    RegistryStore::reload();
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, path, 0, KEY_READ, &key), ERROR_SUCCESS);
    for (DWORD index = 0; index < std::size(cases); ++index)
    {
        const Case& c = cases[index];
        SCOPED_TRACE(c.label);
        DWORD type = 0;
        DWORD size = 0;
        ASSERT_EQ(RegQueryValueExW(key, c.name.c_str(), nullptr, &type, nullptr, &size), ERROR_SUCCESS);
        std::vector<BYTE> data(size);
        EXPECT_EQ(RegQueryValueExW(key, c.name.c_str(), nullptr, nullptr, data.data(), &size), ERROR_SUCCESS);
        EXPECT_EQ(type, c.type);
        EXPECT_EQ(data, c.data);
        // Values enumerate in the order they were first set.
        char16_t name[64];
        DWORD nameLength = 64;
        ASSERT_EQ(RegEnumValueW(key, index, name, &nameLength, nullptr, nullptr, nullptr, nullptr),
                  ERROR_SUCCESS);
        EXPECT_EQ(std::u16string(name, nameLength), c.name);
    }
    EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
    EXPECT_FALSE(fs::exists(m_hiveFile + ".damaged"));
}

TEST_F(RegistryTest, KeysAreCaseInsensitiveSortedAndDeletedAsWindowsDoes)
{
    HKEY parent = create(u"Software\\Test");
    for (LPCWSTR name : {u"beta", u"Alpha", u"gamma\\deep"})
    {
        HKEY child = nullptr;
        ASSERT_EQ(RegCreateKeyExW(parent, name, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &child, nullptr),
                  ERROR_SUCCESS);
        RegCloseKey(child);
    }
    DWORD disposition = 0;
    HKEY again = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"SOFTWARE\\test\\ALPHA", 0, nullptr, 0, KEY_READ, nullptr,
                              &again, &disposition),
              ERROR_SUCCESS);
    EXPECT_EQ(disposition, static_cast<DWORD>(REG_OPENED_EXISTING_KEY));
    RegCloseKey(again);

    std::vector<std::u16string> names;
    char16_t name[32];
    DWORD length = 32;
    for (DWORD i = 0;
         RegEnumKeyExW(parent, i, name, &length, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
         ++i, length = 32)
        names.emplace_back(name, length);
    EXPECT_EQ(names, (std::vector<std::u16string>{u"Alpha", u"beta", u"gamma"}));
    length = 3;
    EXPECT_EQ(RegEnumKeyExW(parent, 0, name, &length, nullptr, nullptr, nullptr, nullptr), ERROR_MORE_DATA);

    DWORD subkeys = 0;
    DWORD longest = 0;
    ASSERT_EQ(RegQueryInfoKeyW(parent, nullptr, nullptr, nullptr, &subkeys, &longest, nullptr, nullptr,
                               nullptr, nullptr, nullptr, nullptr),
              ERROR_SUCCESS);
    EXPECT_EQ(subkeys, 3u);
    EXPECT_EQ(longest, 5u);

    HKEY deep = nullptr;
    ASSERT_EQ(RegOpenKeyExW(parent, u"Gamma\\Deep", 0, KEY_READ, &deep), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteKeyW(parent, u"gamma"), ERROR_ACCESS_DENIED); // it has a subkey
    EXPECT_EQ(RegDeleteTreeW(parent, u"gamma"), ERROR_SUCCESS);
    EXPECT_EQ(RegQueryValueExW(deep, nullptr, nullptr, nullptr, nullptr, nullptr), ERROR_KEY_DELETED);
    EXPECT_EQ(RegCloseKey(deep), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteKeyW(parent, u"beta"), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteKeyW(parent, u"beta"), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegDeleteKeyW(HKEY_CURRENT_USER, u""), ERROR_ACCESS_DENIED);
    RegCloseKey(parent);

    RegistryStore::reload();
    HKEY reopened = nullptr;
    EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Test\\gamma", 0, KEY_READ, &reopened),
              ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(reopened, nullptr);
    EXPECT_EQ(text(u"Software\\Test\\alpha", nullptr), u"<query error>"); // the key is there, the value not
}

TEST_F(RegistryTest, CallsReportTheDocumentedErrors)
{
    HKEY key = create(u"Software\\Errors");
    setText(key, u"Name", u"abcdef");
    RegCloseKey(key);
    HKEY readOnly = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Errors", 0, KEY_READ, &readOnly), ERROR_SUCCESS);

    struct Case
    {
        const char* label;
        LSTATUS result;
        LSTATUS expected;
    };
    BYTE small[4];
    DWORD smallSize = sizeof small;
    DWORD neededSize = 0;
    const DWORD value = 1;
    HKEY created = nullptr;
    const Case cases[] = {
        {"missing value", RegQueryValueExW(readOnly, u"None", nullptr, nullptr, nullptr, nullptr),
         ERROR_FILE_NOT_FOUND},
        {"buffer too small", RegQueryValueExW(readOnly, u"name", nullptr, nullptr, small, &smallSize),
         ERROR_MORE_DATA},
        {"size query", RegQueryValueExW(readOnly, u"NAME", nullptr, nullptr, nullptr, &neededSize),
         ERROR_SUCCESS},
        {"data without size", RegQueryValueExW(readOnly, u"Name", nullptr, nullptr, small, nullptr),
         ERROR_INVALID_PARAMETER},
        {"write through a read handle",
         RegSetValueExW(readOnly, u"X", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), 4),
         ERROR_ACCESS_DENIED},
        {"create through a read handle",
         RegCreateKeyExW(readOnly, u"Child", 0, nullptr, 0, KEY_READ, nullptr, &created, nullptr),
         ERROR_ACCESS_DENIED},
        {"missing key", RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Nowhere", 0, KEY_READ, &created),
         ERROR_FILE_NOT_FOUND},
        {"past the last value",
         RegEnumValueW(readOnly, 1, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr),
         ERROR_NO_MORE_ITEMS},
        {"delete a missing value", RegDeleteValueW(HKEY_CURRENT_USER, u"None"), ERROR_FILE_NOT_FOUND},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(c.result, c.expected);
    }
    EXPECT_EQ(smallSize, 14u); // the size needed, NUL included
    EXPECT_EQ(neededSize, 14u);
    EXPECT_EQ(RegCloseKey(readOnly), ERROR_SUCCESS);
    EXPECT_EQ(RegCloseKey(readOnly), ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegQueryValueExW(readOnly, u"Name", nullptr, nullptr, nullptr, nullptr), ERROR_INVALID_HANDLE);
}

TEST_F(RegistryTest, VolatileKeysAreNeverWritten)
{
    HKEY kept = create(u"Software\\Kept");
    RegCloseKey(kept);
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\Session", 0, nullptr, REG_OPTION_VOLATILE,
                              KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    setText(key, u"Pid", u"1234");
    HKEY child = nullptr;
    EXPECT_EQ(RegCreateKeyExW(key, u"Stored", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &child, nullptr),
              ERROR_CHILD_MUST_BE_VOLATILE);
    RegCloseKey(key);
    EXPECT_EQ(text(u"Software\\Session", u"Pid"), u"1234");

    RegistryStore::reload();
    EXPECT_EQ(text(u"Software\\Session", u"Pid"), u"<open error>");
    EXPECT_EQ(readFile(m_hiveFile).find("Session"), std::string::npos);
}

// A child process saves and is killed at a stage of the save; the parent then reads the hive
// as the next start of the program would.
TEST_F(RegistryTest, ProcessKilledDuringSaveLeavesAReadableFile)
{
    struct Case
    {
        const char* label;
        RegistryStore::SaveStage killAt;
        std::u16string expected;
    };
    const Case cases[] = {
        {"half of the temporary file written", RegistryStore::SaveStage::PartlyWritten, u"old"},
        {"temporary file complete", RegistryStore::SaveStage::BeforeRename, u"old"},
        {"file replaced", RegistryStore::SaveStage::Renamed, u"new"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        HKEY key = create(u"Software\\Crash");
        setText(key, u"State", u"old");
        // Enough bytes that half a file is really a broken file.
        std::vector<BYTE> padding(64 * 1024, 0x5a);
        RegSetValueExW(key, u"Padding", 0, REG_BINARY, padding.data(), static_cast<DWORD>(padding.size()));
        ASSERT_EQ(RegCloseKey(key), ERROR_SUCCESS);
        const std::string before = readFile(m_hiveFile);

        static RegistryStore::SaveStage s_killAt;
        s_killAt = c.killAt;
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0)
        {
            RegistryStore::setSaveHookForTesting([](RegistryStore::SaveStage stage, const std::string&) {
                if (stage == s_killAt)
                    raise(SIGKILL);
            });
            HKEY childKey = nullptr;
            RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Crash", 0, KEY_WRITE, &childKey);
            setText(childKey, u"State", u"new");
            RegCloseKey(childKey);
            _exit(3); // the hook did not fire
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);

        RegistryStore::reload();
        EXPECT_EQ(text(u"Software\\Crash", u"State"), c.expected);
        if (c.expected == u"old")
        {
            EXPECT_EQ(readFile(m_hiveFile), before);
        }
        EXPECT_FALSE(fs::exists(m_hiveFile + ".damaged"));
    }
}

TEST_F(RegistryTest, FailedWriteKeepsThePreviousFile)
{
    HKEY key = create(u"Software\\Write");
    setText(key, u"State", u"old");
    ASSERT_EQ(RegFlushKey(key), ERROR_SUCCESS);
    const std::string before = readFile(m_hiveFile);

    // A folder where the temporary file must go makes the write fail.
    const fs::path blocker = m_hiveFile + ".tmp-" + std::to_string(getpid());
    fs::create_directory(blocker);
    setText(key, u"State", u"new");
    EXPECT_EQ(RegFlushKey(key), ERROR_CANTWRITE);
    EXPECT_FALSE(RegistryStore::flush());
    EXPECT_EQ(readFile(m_hiveFile), before);

    // The change is still pending and goes out once writing works again.
    fs::remove(blocker);
    EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
    RegistryStore::reload();
    EXPECT_EQ(text(u"Software\\Write", u"State"), u"new");
}

TEST_F(RegistryTest, DamagedFileLoadsWhatItCanAndKeepsACopy)
{
    const std::string damaged = readFile(fs::path(ZV_FIXTURES_DIR) / "win" / "damaged-hive.txt");
    ASSERT_FALSE(damaged.empty());
    {
        std::ofstream out(m_hiveFile, std::ios::binary);
        out << damaged;
    }
    const fs::path log = m_folder / "log.txt";
    ZVSetLogFile(log.string());

    EXPECT_EQ(text(u"Software\\Ostrane\\Zelvane", u"Kept Before"), u"first");
    HKEY sub = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Ostrane\\Zelvane\\Sub", 0, KEY_READ, &sub),
              ERROR_SUCCESS);
    DWORD number = 0;
    DWORD size = sizeof number;
    EXPECT_EQ(RegQueryValueExW(sub, u"Kept After", nullptr, nullptr, reinterpret_cast<BYTE*>(&number), &size),
              ERROR_SUCCESS);
    EXPECT_EQ(number, 42u);
    DWORD values = 0;
    RegQueryInfoKeyW(sub, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &values, nullptr, nullptr,
                     nullptr, nullptr);
    EXPECT_EQ(values, 2u); // the cut-off last line is not taken
    RegCloseKey(sub);
    EXPECT_EQ(text(u"Software\\Ostrane\\Zelvane", u"Broken Number"), u"<query error>");

    EXPECT_EQ(readFile(m_hiveFile + ".damaged"), damaged);
    const std::string logged = readFile(log);
    EXPECT_NE(logged.find("damaged"), std::string::npos);
    EXPECT_NE(logged.find(m_hiveFile + ".damaged"), std::string::npos);

    // What was readable is written back clean; a later start finds no damage.
    ASSERT_TRUE(RegistryStore::flush());
    RegistryStore::reload();
    fs::remove(log);
    EXPECT_EQ(text(u"Software\\Ostrane\\Zelvane", u"Kept Before"), u"first");
    EXPECT_FALSE(fs::exists(log));
    EXPECT_FALSE(fs::exists(m_hiveFile + ".damaged-2"));
}

TEST_F(RegistryTest, FilesThatAreNotHivesAreNeverOverwritten)
{
    struct Case
    {
        const char* label;
        std::string content;
        bool keepsCopy;
    };
    const Case cases[] = {
        {"empty file", "", true},
        {"binary garbage", std::string("\x89PNG\r\n\x1a\n\0\0", 10), true},
        {"folder in its place", "<dir>", false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        fs::remove_all(m_folder);
        fs::create_directories(m_folder);
        RegistryStore::reload();
        if (c.content == "<dir>")
            fs::create_directory(m_hiveFile);
        else
            std::ofstream(m_hiveFile, std::ios::binary) << c.content;

        HKEY key = create(u"Software\\After");
        setText(key, u"State", u"set");
        RegCloseKey(key);
        if (c.keepsCopy)
        {
            EXPECT_EQ(readFile(m_hiveFile + ".damaged"), c.content);
            RegistryStore::reload();
            EXPECT_EQ(text(u"Software\\After", u"State"), u"set");
        }
        else
        {
            EXPECT_FALSE(RegistryStore::flush());
            EXPECT_TRUE(fs::is_directory(m_hiveFile));
        }
    }
    fs::remove_all(m_hiveFile);
}
