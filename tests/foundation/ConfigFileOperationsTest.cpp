#include "ConfigTestFolders.h"

#include "foundation/ConfigFileOperations.h"
#include "foundation/ConfigFolderFinder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

namespace
{
using ConfigFileOperationsTest = ConfigFoldersTest;

TEST_F(ConfigFileOperationsTest, ExistsAndAttributes)
{
    write("app", "Shipped/a.txt", "a");
    write("app", "Shipped/gone.txt", "g");
    ::chmod((root / "app/Shipped/a.txt").c_str(), 0444);
    RecordDeletedConfigPath(CString(u"Shipped/gone.txt"));

    EXPECT_TRUE(ConfigFileExists(path("app", "Shipped/a.txt")));
    EXPECT_TRUE(ConfigFileExists(path("user", "Shipped/a.txt"))) << "the user path finds the shipped copy";
    EXPECT_FALSE(ConfigFileExists(path("app", "Shipped/gone.txt")));
    EXPECT_FALSE(ConfigFileExists(CString()));

    DWORD attributes = GetConfigFileAttributes(path("app", "Shipped/a.txt"));
    ASSERT_NE(attributes, kInvalidConfigFileAttributes);
    if (::geteuid() != 0) // root may write anywhere
    {
        EXPECT_EQ(attributes & CFile::readOnly, 0u) << "shipped files look writable";
    }
    EXPECT_EQ(GetConfigFileAttributes(path("app", "Shipped/gone.txt")), kInvalidConfigFileAttributes);
    EXPECT_NE(GetConfigFileAttributes(path("app", "Shipped/")) & CFile::directory, 0u);

    FILETIME write{};
    EXPECT_TRUE(GetConfigFileTimes(path("app", "Shipped/a.txt"), nullptr, nullptr, &write));
    const std::uint64_t ticks = (std::uint64_t(write.dwHighDateTime) << 32) | write.dwLowDateTime;
    EXPECT_EQ(ticks % 10000000u, 0u) << "whole seconds";
}

TEST_F(ConfigFileOperationsTest, WritesGoToTheUserCopy)
{
    write("app", "Menus/menus.xml", "shipped");
    EXPECT_TRUE(WriteConfigFile(path("app", "Menus/menus.xml"), CFile::modeCreate | CFile::modeWrite,
                                CString(u"caf\u00e9"), 65001, true));
    EXPECT_EQ(read("user", "Menus/menus.xml"), "\xEF\xBB\xBF"
                                               "caf\xC3\xA9");
    EXPECT_EQ(read("app", "Menus/menus.xml"), "shipped");

    write("app", "Log/log.txt", "one\r\n");
    EXPECT_FALSE(WriteConfigFileLines(path("app", "Log/other.txt"), {CString(u"x")}, false))
        << "writing lines creates no folders";
    std::filesystem::create_directories(root / "user/Log");
    EXPECT_TRUE(WriteConfigFileLines(path("app", "Log/other.txt"), {CString(u"x")}, false));
    EXPECT_EQ(read("user", "Log/other.txt"), "x\r\n");
    EXPECT_TRUE(WriteConfigFile(path("app", "Log/log.txt"), CFile::modeWrite | CFile::modeNoTruncate,
                                CString(u"two"), 65001, false));
    EXPECT_EQ(read("user", "Log/log.txt"), "one\r\ntwo")
        << "appending starts from a copy of the shipped file";

    RecordDeletedConfigPath(CString(u"Menus/gone.xml"));
    EXPECT_FALSE(
        WriteConfigFile(path("app", "Menus/gone.xml"), CFile::modeWrite, CString(u"x"), 65001, false));
    EXPECT_TRUE(WriteConfigFile(path("app", "Menus/gone.xml"), CFile::modeCreate | CFile::modeWrite,
                                CString(u"x"), 65001, false));
    EXPECT_FALSE(IsConfigPathDeleted(CString(u"Menus/gone.xml")));
}

TEST_F(ConfigFileOperationsTest, ReadText)
{
    struct Case
    {
        const char* name;
        std::string bytes;
        const char16_t* text;
        int codePage;
        bool bom;
    };
    const Case cases[] = {
        {"utf-8 with mark",
         "\xEF\xBB\xBF"
         "caf\xC3\xA9",
         u"caf\u00e9", 65001, true},
        {"utf-8 without mark", "caf\xC3\xA9", u"caf\u00e9", 65001, false},
        {"declared latin", "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\xE9", nullptr, 1252, false},
        {"utf-16 with mark", std::string("\xFF\xFEh\0i\0", 6), u"hi", 1200, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        write("app", "t.txt", c.bytes);
        CString text;
        int cp = 0;
        bool bom = !c.bom;
        EXPECT_GT(ReadConfigTextFile(path("app", "t.txt"), text, cp, bom), 0);
        if (c.text)
        {
            EXPECT_EQ(text, CString(c.text));
        }
        EXPECT_EQ(cp, c.codePage);
        EXPECT_EQ(bom, c.bom);
    }
    CString text;
    EXPECT_EQ(ReadConfigTextFile(path("app", "missing.txt"), text), 0);

    write("app", "lines.txt", "\xEF\xBB\xBF  first  \r\n\r\nthird\n");
    CString line;
    EXPECT_TRUE(ReadConfigFirstLine(path("app", "lines.txt"), line));
    EXPECT_EQ(line.ToUtf8(), "first");
    std::vector<CString> lines;
    EXPECT_TRUE(ReadConfigFileLines(path("app", "lines.txt"), lines));
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_TRUE(lines[1].IsEmpty());
    EXPECT_FALSE(ReadConfigFirstLine(CString(u"/not/in/configuration"), line));
}

TEST_F(ConfigFileOperationsTest, DeleteRecordsShippedFiles)
{
    write("app", "Menus/menus.xml", "shipped");
    write("user", "Menus/menus.xml", "user");
    EXPECT_TRUE(DeleteConfigFile(path("app", "Menus/menus.xml")));
    EXPECT_FALSE(has("user", "Menus/menus.xml"));
    EXPECT_TRUE(has("app", "Menus/menus.xml"));
    EXPECT_TRUE(IsConfigPathDeleted(CString(u"Menus/menus.xml")));
    EXPECT_FALSE(DeleteConfigFile(path("app", "Menus/menus.xml"))) << "already gone from the merged view";

    write("user", "Mine/only.txt", "x");
    EXPECT_TRUE(DeleteConfigFile(path("user", "Mine/only.txt")));
    EXPECT_FALSE(IsConfigPathDeleted(CString(u"Mine/only.txt"))) << "nothing shipped to hide";

    write("app", "Tree/a/b.txt", "x");
    EXPECT_TRUE(RemoveConfigFolder(path("app", "Tree"), true));
    EXPECT_FALSE(ConfigFileExists(path("app", "Tree/a/b.txt")));
}

TEST_F(ConfigFileOperationsTest, CopyMoveAndCreate)
{
    write("app", "A/a.txt", "a");
    write("user", "B/b.txt", "old");
    EXPECT_FALSE(CopyConfigFile(path("user", "A/a.txt"), path("user", "B/b.txt"), true));
    EXPECT_EQ(read("user", "B/b.txt"), "old");
    EXPECT_TRUE(CopyConfigFile(path("app", "A/a.txt"), path("user", "B/b.txt"), false));
    EXPECT_EQ(read("user", "B/b.txt"), "a");

    EXPECT_TRUE(MoveConfigFile(path("app", "A/a.txt"), path("app", "C/c.txt"), true));
    EXPECT_EQ(read("user", "C/c.txt"), "a");
    EXPECT_TRUE(has("app", "A/a.txt")) << "shipped copies are never changed";
    EXPECT_FALSE(ConfigFileExists(path("app", "A/a.txt")));

    EXPECT_TRUE(CreateConfigDirectory(path("app", "New/Sub")));
    EXPECT_TRUE(has("user", "New/Sub"));
    EXPECT_FALSE(CreateConfigDirectory(path("app", "New/Sub"))) << "an existing folder answers false";

    write("app", "U/base.txt", "x");
    CString name;
    EXPECT_TRUE(CreateUniqueConfigFile(name, folder("app") + u"U", CString(u"base"), CString(u".txt")));
    EXPECT_EQ(name.ToUtf8(), "base2");
    EXPECT_TRUE(has("user", "U/base2.txt"));

    write("app", "Attr/x.txt", "x");
    EXPECT_FALSE(SetConfigFileAttributes(path("app", "Attr/x.txt"), CFile::readOnly))
        << "the copy into the user folder does not create folders";
}

TEST_F(ConfigFileOperationsTest, FolderSearchMergesTheCopies)
{
    write("app", "DocumentTypes/a.xml", "app");
    write("user", "DocumentTypes/a.xml", "user");
    write("locale", "DocumentTypes/b.xml", "locale");
    write("app", "DocumentTypes/c.xml", "app");
    write("app", "DocumentTypes/gone.xml", "app");
    write("app", "DocumentTypes/readme.txt", "app");
    write("app", "DocumentTypes/Sub.xml/d.xml", "app");
    RecordDeletedConfigPath(CString(u"DocumentTypes/gone.xml"));

    ConfigFolderFinder finder(path("app", "DocumentTypes/*.xml"));
    std::vector<std::string> found;
    for (bool more = finder.FindFirst(); more; more = finder.FindNext())
    {
        CString full;
        finder.GetFilePath(full);
        const bool isFolder = finder.GetFindData().IsFolder();
        found.push_back(finder.GetFindData().name.ToUtf8() + "=" +
                        (isFolder ? "" : read("", full.ToUtf8().c_str())));
    }
    std::vector<std::string> expected{"a.xml=user", "b.xml=locale", "Sub.xml=", "c.xml=app"};
    EXPECT_EQ(found, expected);

    std::vector<CString> list;
    EXPECT_TRUE(ListConfigFolderFiles(folder("app") + u"DocumentTypes", list, CString(u"*.xml"),
                                      CString(u"Types"), false));
    std::vector<std::string> names;
    for (auto& n : list)
        names.push_back(n.ToUtf8());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names,
              (std::vector<std::string>{"Types/Sub.xml/d.xml", "Types/a.xml", "Types/b.xml", "Types/c.xml"}));

    std::vector<CString> subfolders;
    EXPECT_TRUE(ListConfigSubfolders(folder("app") + u"DocumentTypes", subfolders));
    ASSERT_EQ(subfolders.size(), 1u);
    EXPECT_EQ(subfolders[0].ToUtf8(), "Sub.xml");
}

TEST_F(ConfigFileOperationsTest, CopyNewerLeavesNewerTargets)
{
    write("user", "Src/new.txt", "source");
    write("user", "Src/old.txt", "source");
    write("user", "Dst/old.txt", "target");
    FILETIME past{}, future{};
    const std::uint64_t pastTicks = (1000000000ULL + 11644473600ULL) * 10000000ULL;
    const std::uint64_t futureTicks = (4000000000ULL + 11644473600ULL) * 10000000ULL;
    past = {DWORD(pastTicks), DWORD(pastTicks >> 32)};
    future = {DWORD(futureTicks), DWORD(futureTicks >> 32)};
    ASSERT_TRUE(SetConfigFileTimes(path("user", "Src/old.txt"), nullptr, &past, &past));
    ASSERT_TRUE(SetConfigFileTimes(path("user", "Dst/old.txt"), nullptr, &future, &future));
    EXPECT_TRUE(CopyNewerConfigFiles(folder("user") + u"Src", folder("user") + u"Dst", CString(u"*")));
    EXPECT_EQ(read("user", "Dst/new.txt"), "source");
    EXPECT_EQ(read("user", "Dst/old.txt"), "target");
}
} // namespace

namespace
{
using ConfigFileDescriptorTest = ConfigFoldersTest;

TEST_F(ConfigFileDescriptorTest, DescriptorsFollowTheCopies)
{
    write("app", "Ext/data.bin", "shipped");
    int fd = OpenConfigFileDescriptor(path("app", "Ext/data.bin"), 0x8000, false);
    ASSERT_GE(fd, 0);
    char buffer[16] = {};
    EXPECT_EQ(::read(fd, buffer, sizeof buffer), 7);
    ::close(fd);

    fd = OpenConfigFileDescriptor(path("app", "Ext/data.bin"), 1 | 8, false);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(::write(fd, "+", 1), 1);
    ::close(fd);
    EXPECT_EQ(read("user", "Ext/data.bin"), "shipped+") << "appending starts from a copy";
    EXPECT_EQ(read("app", "Ext/data.bin"), "shipped");

    RecordDeletedConfigPath(CString(u"Ext/gone.bin"));
    write("app", "Ext/gone.bin", "x");
    EXPECT_EQ(OpenConfigFileDescriptor(path("app", "Ext/gone.bin"), 1, false), -1);
    fd = OpenConfigFileDescriptor(path("app", "Ext/gone.bin"), 1 | 0x100, false);
    EXPECT_GE(fd, 0);
    ::close(fd);
    EXPECT_FALSE(IsConfigPathDeleted(CString(u"Ext/gone.bin")));
}
} // namespace
