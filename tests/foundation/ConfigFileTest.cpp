#include "ConfigTestFolders.h"

#include "foundation/ConfigFile.h"
#include "foundation/FileInfoCache.h"

namespace
{
using ConfigFileTest = ConfigFoldersTest;

TEST_F(ConfigFileTest, OpenRedirectsBetweenCopies)
{
    write("app", "Menus/menus.xml", "shipped");
    {
        ConfigFile file(path("app", "Menus/menus.xml").GetString(), CFile::modeRead);
        EXPECT_EQ(file.GetFilePath(), path("app", "Menus/menus.xml"));
        EXPECT_EQ(file.GetResolvedFilePath(), path("app", "Menus/menus.xml"));
    }
    {
        ConfigFile file(path("app", "Menus/menus.xml").GetString(),
                        CFile::modeReadWrite | CFile::modeNoTruncate);
        EXPECT_EQ(file.GetResolvedFilePath(), path("user", "Menus/menus.xml"));
        EXPECT_EQ(file.GetFilePath(), path("app", "Menus/menus.xml"));
        file.SeekToEnd();
        file.WriteBytes("+", 1);
        file.Close();
    }
    EXPECT_EQ(read("user", "Menus/menus.xml"), "shipped+") << "copy on write";
    EXPECT_EQ(read("app", "Menus/menus.xml"), "shipped");

    {
        ConfigFile file(path("app", "New/x.txt").GetString(), CFile::modeWrite);
        file.WriteLine(u"fresh");
        file.Close();
    }
    EXPECT_EQ(read("user", "New/x.txt"), "fresh\r\n");
    EXPECT_FALSE(has("app", "New/x.txt"));

    CString text;
    ConfigFile readBack(path("app", "New/x.txt").GetString(), CFile::modeRead);
    readBack.ReadAllText(text, false);
    EXPECT_EQ(text.ToUtf8(), "fresh\r\n");
}

TEST_F(ConfigFileTest, DeletedPaths)
{
    write("app", "Gone/a.txt", "x");
    RecordDeletedConfigPath(CString(u"Gone/a.txt"));
    ConfigFile file;
    CFileException error;
    EXPECT_FALSE(file.Open(path("app", "Gone/a.txt").GetString(), CFile::modeWrite, &error));
    EXPECT_EQ(error.m_cause, CFileException::fileNotFound);
    {
        ConfigFile reading(path("app", "Gone/a.txt").GetString(), CFile::modeRead);
        EXPECT_EQ(reading.GetResolvedFilePath(), path("app", "Gone/a.txt"))
            << "reading falls back to the given path";
    }
    bool thrown = false;
    try
    {
        ConfigFile missing(path("app", "Missing/a.txt").GetString(), CFile::modeRead);
    }
    catch (CFileException* e)
    {
        thrown = e->m_cause == CFileException::fileNotFound;
        e->Delete();
    }
    EXPECT_TRUE(thrown);
    ConfigFile created(path("app", "Gone/a.txt").GetString(), CFile::modeCreate | CFile::modeWrite);
    EXPECT_FALSE(IsConfigPathDeleted(CString(u"Gone/a.txt")));
    EXPECT_EQ(created.GetResolvedFilePath(), path("user", "Gone/a.txt"));
}
} // namespace

namespace
{
TEST_F(ConfigFileTest, CodePageIsCachedForTheOpenedCopy)
{
    write("app", "Enc/a.txt", "<?xml version=\"1.0\" encoding=\"windows-1251\"?><a/>");
    {
        ConfigFile file(path("app", "Enc/a.txt").GetString(), CFile::modeRead);
        EXPECT_EQ(file.DetermineEncoding(false), 1251);
    }
    FILETIME time{};
    CString cached;
    ASSERT_TRUE(GetFileInfoCacheTime(path("app", "Enc/a.txt"), CString(u"Encoding"), time));
    EXPECT_TRUE(LookupFileInfoCache(path("app", "Enc/a.txt"), time, CString(u"Encoding"), cached));
    EXPECT_EQ(cached.ToUtf8(), "1251");

    write("user", "Enc/a.txt", "plain");
    {
        ConfigFile file(path("app", "Enc/a.txt").GetString(), CFile::modeRead);
        EXPECT_EQ(file.DetermineEncoding(false), 65001) << "the user copy is judged on its own";
    }
    SaveFileInfoCache(false);
}
} // namespace
