#include "ConfigTestFolders.h"

#include "foundation/FileInfoCache.h"

#include <filesystem>
#include <fstream>

namespace
{
using FileInfoCacheTest = ConfigFoldersTest;

FILETIME at(std::uint64_t t)
{
    return FILETIME{static_cast<DWORD>(t & 0xFFFFFFFFu), static_cast<DWORD>(t >> 32)};
}

TEST_F(FileInfoCacheTest, ValuesServedWhileTheFileIsNoNewer)
{
    const CString file = path("app", "Strings/a.xml");
    StoreFileInfoCache(file, at(100), CString(u"Encoding"), CString(u"65001"));
    CString value;
    EXPECT_TRUE(LookupFileInfoCache(file, at(100), CString(u"Encoding"), value));
    EXPECT_EQ(value.ToUtf8(), "65001");
    EXPECT_TRUE(LookupFileInfoCache(file, at(50), CString(u"Encoding"), value));
    EXPECT_FALSE(LookupFileInfoCache(file, at(101), CString(u"Encoding"), value))
        << "a newer file drops the value";
    EXPECT_FALSE(LookupFileInfoCache(file, at(50), CString(u"Encoding"), value)) << "and it stays dropped";
    EXPECT_FALSE(LookupFileInfoCache(file, at(0), CString(u"encoding"), value)) << "names are case-sensitive";

    StoreFileInfoCache(file, at(7), CString(u"title"), CString(u"abcdef"), 3);
    FILETIME stored{};
    EXPECT_TRUE(GetFileInfoCacheTime(file, CString(u"title"), stored));
    EXPECT_EQ(stored.dwLowDateTime, 7u);
    EXPECT_TRUE(LookupFileInfoCache(file, at(7), CString(u"title"), value));
    EXPECT_EQ(value.ToUtf8(), "abc");
    SaveFileInfoCache(false);
}

TEST_F(FileInfoCacheTest, SurvivesARestart)
{
    std::u16string longText;
    for (int i = 0; i < 500; ++i)
        longText += u"caf\u00e9 " + std::u16string(1, static_cast<char16_t>(u'a' + i % 26));
    StoreFileInfoCache(path("app", "Strings/a.xml"), at(5), CString(u"strings"), CString(longText.c_str()));
    StoreFileInfoCache(path("user", "Menus/menus.xml"), at(6), CString(u"Encoding"), CString(u"1252"));
    StoreFileInfoCache(CString(u"/elsewhere/page.html"), at(7), CString(u"title"), CString(u"Home"));
    SaveFileInfoCache(true);
    ASSERT_TRUE(std::filesystem::exists(GetFileInfoCachePath().ToUtf8()));

    CString value;
    EXPECT_TRUE(LookupFileInfoCache(path("app", "Strings/a.xml"), at(5), CString(u"strings"), value));
    EXPECT_EQ(value, CString(longText.c_str()));
    EXPECT_TRUE(LookupFileInfoCache(path("user", "Menus/menus.xml"), at(6), CString(u"Encoding"), value));
    EXPECT_EQ(value.ToUtf8(), "1252");
    EXPECT_TRUE(LookupFileInfoCache(CString(u"/elsewhere/page.html"), at(7), CString(u"title"), value));
    EXPECT_EQ(value.ToUtf8(), "Home");
    SaveFileInfoCache(false);
}

TEST_F(FileInfoCacheTest, ExtensionChangesDropEverything)
{
    write("app", "Extensions/one.lxi", "x");
    StoreFileInfoCache(CString(u"/p"), at(1), CString(u"n"), CString(u"v"));
    SaveFileInfoCache(true);
    CString value;
    EXPECT_TRUE(LookupFileInfoCache(CString(u"/p"), at(1), CString(u"n"), value));
    SaveFileInfoCache(false);

    write("app", "Extensions/two.lxi", "x");
    EXPECT_FALSE(LookupFileInfoCache(CString(u"/p"), at(1), CString(u"n"), value));
    SaveFileInfoCache(false);
}

TEST_F(FileInfoCacheTest, DamagedOrForeignFilesGiveAnEmptyCache)
{
    for (const std::string& content :
         {std::string("not a cache"), std::string("\xD7\xAB\x34\x12\x05\x00\x00\x00", 8)})
    {
        std::ofstream(GetFileInfoCachePath().ToUtf8(), std::ios::binary) << content;
        CString value;
        EXPECT_FALSE(LookupFileInfoCache(CString(u"/p"), at(0), CString(u"n"), value));
        SaveFileInfoCache(false);
    }
    write("user", "ClearFileCacheOnNextStartup.txt", "");
    StoreFileInfoCache(CString(u"/p"), at(1), CString(u"n"), CString(u"v"));
    EXPECT_FALSE(has("user", "ClearFileCacheOnNextStartup.txt")) << "the marker clears the cache once";
    SaveFileInfoCache(false);
}
} // namespace
