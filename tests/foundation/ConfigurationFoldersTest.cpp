#include "ConfigTestFolders.h"

#include "foundation/ConfigurationFolders.h"

namespace
{
using ConfigurationFoldersTest = ConfigFoldersTest;

TEST_F(ConfigurationFoldersTest, ResolutionPicksTheCopyByMode)
{
    write("app", "Menus/menus.xml", "app");
    write("user", "Menus/menus.xml", "user");
    write("app", "Strings/a.xml", "app");
    write("locale", "Strings/a.xml", "locale");
    write("app", "Only/app.txt", "app");
    struct Case
    {
        const char* name;
        CString path;
        int mode;
        bool ok;
        CString resolved;
        bool inConfiguration;
    };
    const Case cases[] = {
        {"user copy beats shipped", path("app", "Menus/menus.xml"), 1, true, path("user", "Menus/menus.xml"),
         true},
        {"locale beats application", path("app", "Strings/a.xml"), 1, true, path("locale", "Strings/a.xml"),
         true},
        {"application copy last", path("app", "Only/app.txt"), 1, true, path("app", "Only/app.txt"), true},
        {"missing everywhere", path("app", "None.txt"), 1, false, CString(), true},
        {"write goes to the user folder", path("app", "None.txt"), 0, true, path("user", "None.txt"), true},
        {"query on the found copy itself fails", path("user", "Menus/menus.xml"), 2, false, CString(), true},
        {"query from the shipped path", path("app", "Menus/menus.xml"), 2, true,
         path("user", "Menus/menus.xml"), true},
        {"outside", CString(u"/elsewhere/x"), 1, false, CString(), false},
        {"prefix test is case-sensitive", CString::FromUtf8((root / "APP/Only/app.txt").string()), 1, false,
         CString(), false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        CString resolved(u"junk"), relative;
        bool inConfiguration = !c.inConfiguration;
        EXPECT_EQ(ResolveConfigPath(c.path, resolved, relative, c.mode, inConfiguration), c.ok);
        EXPECT_EQ(resolved.ToUtf8(), c.resolved.ToUtf8());
        EXPECT_EQ(inConfiguration, c.inConfiguration);
    }
}

TEST_F(ConfigurationFoldersTest, RelativePathsAndMembership)
{
    CString relative;
    EXPECT_TRUE(GetConfigRelativePath(path("locale", "A/b.xml"), relative, false));
    EXPECT_EQ(relative.ToUtf8(), "A/b.xml");
    EXPECT_FALSE(GetConfigRelativePath(path("user", "A/b.xml"), relative, false));
    EXPECT_TRUE(GetConfigRelativePath(path("user", "A/b.xml"), relative, true));
    EXPECT_TRUE(GetConfigRelativePath(folder("app"), relative, false));
    EXPECT_TRUE(relative.IsEmpty());
    EXPECT_FALSE(GetConfigRelativePath(folder("app").Left(folder("app").GetLength() - 1), relative, false));

    EXPECT_TRUE(IsConfigurationPath(path("app", "x")));
    EXPECT_TRUE(IsConfigurationPath(path("user", "x")));
    EXPECT_FALSE(IsConfigurationPath(path("locale", "x")));
    EXPECT_FALSE(AllUsersFolderMayExist());
    std::filesystem::create_directories(root / "allusers");
    EXPECT_FALSE(AllUsersFolderMayExist()) << "once found missing, the folder is not looked for again";
}

TEST_F(ConfigurationFoldersTest, DeletedRecordsHideShippedFiles)
{
    write("app", "Objects/Forms/form.htm", "x");
    write("app", "Objects/FormsExtra.htm", "x");
    write("app", "Menus/menus.xml", "x");
    RecordDeletedConfigPath(CString(u"Objects/Forms"));
    RecordDeletedConfigPath(CString(u"Menus/menus.xml"));

    CString resolved, relative;
    bool inConfiguration = false;
    EXPECT_FALSE(ResolveConfigPath(path("app", "Menus/menus.xml"), resolved, relative, 1, inConfiguration));
    EXPECT_TRUE(inConfiguration);
    EXPECT_TRUE(ResolveConfigPath(path("app", "Menus/menus.xml"), resolved, 0))
        << "writing ignores the records";
    EXPECT_TRUE(IsConfigPathDeleted(CString(u"Objects/Forms/form.htm")));
    EXPECT_FALSE(IsConfigPathDeleted(CString(u"Objects/FormsExtra.htm")));

    UndeleteConfigPath(CString(u"Objects/Forms/form.htm"));
    EXPECT_FALSE(IsConfigPathDeleted(CString(u"Objects/Forms")));
    EXPECT_TRUE(IsConfigPathDeleted(CString(u"Menus/menus.xml")));

    SetDeletedConfigFilesActive(false);
    EXPECT_FALSE(IsConfigPathDeleted(CString(u"Menus/menus.xml")));
    SetDeletedConfigFilesActive(true);
}

TEST_F(ConfigurationFoldersTest, DeletedListFileRoundTrip)
{
    RecordDeletedConfigPath(CString(u"Menus/menus.xml"));
    RecordDeletedConfigPath(CString(u"Odd/a\"&<b.xml"));
    EXPECT_EQ(read("user", "lx_deleted_files.xml"),
              "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"utf-8\" ?>\r\n<deleteditems>\r\n"
              "  <item name=\"Menus/menus.xml\" />\r\n  <item name=\"Odd/a&quot;&amp;&lt;b.xml\" />\r\n"
              "</deleteditems>\r\n");

    SetConfigurationFolders(GetConfigurationFolders()); // as at the next start
    EXPECT_TRUE(IsConfigPathDeleted(CString(u"Odd/a\"&<b.xml")));
    EXPECT_TRUE(IsConfigPathDeleted(CString(u"Menus/menus.xml")));

    UndeleteConfigPath(CString(u"Menus/menus.xml"));
    UndeleteConfigPath(CString(u"Odd/a\"&<b.xml"));
    EXPECT_FALSE(has("user", "lx_deleted_files.xml")) << "an empty list removes the file";
}

TEST_F(ConfigurationFoldersTest, DamagedListKeepsItemsBeforeTheFault)
{
    write("user", "lx_deleted_files.xml",
          "<?xml version=\"1.0\"?>\n<!DOCTYPE d SYSTEM \"http://example.invalid/d.dtd\">\n<deleteditems>"
          "<item name=\"A/b\"/><other name=\"C\"/><item/><item name=\"D\"></deleteditems>");
    EXPECT_TRUE(LoadDeletedConfigFiles());
    EXPECT_TRUE(IsConfigPathDeleted(CString(u"A/b")));
    EXPECT_FALSE(IsConfigPathDeleted(CString(u"C")));
}

TEST_F(ConfigurationFoldersTest, WithoutTheUserCopyNothingResolves)
{
    write("app", "x.txt", "x");
    ConfigurationFolderSettings s = GetConfigurationFolders();
    s.userCopyInUse = false;
    SetConfigurationFolders(s);
    CString resolved;
    EXPECT_FALSE(ResolveConfigPath(path("app", "x.txt"), resolved, 1));
    EXPECT_FALSE(LoadDeletedConfigFiles());
    EXPECT_FALSE(SaveDeletedConfigFiles());
}

TEST(ConfigurationFoldersDefaultsTest, UserFolderFollowsXdgDataHome)
{
    const char* old = std::getenv("XDG_DATA_HOME");
    std::string saved = old ? old : "";
    setenv("XDG_DATA_HOME", "/data/home", 1);
    EXPECT_EQ(GetDefaultUserConfigurationFolder(CString(u"0.1"), CString(u"en_US")).ToUtf8(),
              "/data/home/zelvane/0.1/en_US/Configuration/");
    if (old)
        setenv("XDG_DATA_HOME", saved.c_str(), 1);
    else
        unsetenv("XDG_DATA_HOME");
}
} // namespace
