#include "foundation/ConfigurationUri.h"

#include "ConfigTestFolders.h"
#include "maker/LXURI.h"

namespace
{
class ConfigurationUriTest : public ConfigFoldersTest
{
protected:
    LX::URI UriOf(const char* folderName, const char* relative) const
    {
        LX::URI uri;
        uri.LocalPathToURI(path(folderName, relative).ToUtf8());
        return uri;
    }
};

TEST_F(ConfigurationUriTest, ResolvesTheLocalPathAndRewritesTheUri)
{
    write("app", "Menus/menus.xml", "shipped");
    write("user", "Menus/own file.xml", "user");
    struct Case
    {
        const char* name;
        const char* folder;
        const char* relative;
        int mode;
        bool expected;
        const char* expectFolder; // where the URI points afterwards
    };
    const Case cases[] = {
        {"read falls back to the shipped copy", "user", "Menus/menus.xml", kConfigResolveRead, true, "app"},
        {"write goes to the user copy", "app", "Menus/menus.xml", kConfigResolveWrite, true, "user"},
        {"escaped blank in the user copy", "app", "Menus/own file.xml", kConfigResolveRead, true, "user"},
        {"missing everywhere", "app", "Menus/none.xml", kConfigResolveRead, false, "app"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        LX::URI uri = UriOf(c.folder, c.relative);
        EXPECT_EQ(ResolveConfigUri(uri, c.mode), c.expected);
        EXPECT_EQ(uri.ToLocalPath(), path(c.expectFolder, c.relative).ToUtf8());
        EXPECT_TRUE(uri.IsOfType("file"));
    }
}

TEST_F(ConfigurationUriTest, UrisWithoutALocalPathDoNotResolve)
{
    for (const char* text : {"http://example.com/Configuration/menus.xml", "", "file:///outside/config.xml"})
    {
        SCOPED_TRACE(text);
        LX::URI uri(text);
        const std::string before = uri.ToString();
        EXPECT_FALSE(ResolveConfigUri(uri, kConfigResolveRead));
        EXPECT_EQ(uri.ToString(), before);
    }
}
} // namespace
