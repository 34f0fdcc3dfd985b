#include "foundation/LocalizedText.h"
#include "foundation/ConfigurationFolders.h"
#include "foundation/FileInfoCache.h"
#include "foundation/LocalizedFormat.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace
{
class LocalizedTextTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const char* tmp = std::getenv("ZV_TEST_TMP");
        user = std::filesystem::path(tmp ? tmp : "/tmp/zv-foundation") / "LocalizedTextUser" /
               ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::filesystem::remove_all(user);
        std::filesystem::create_directories(user);
        ConfigurationFolderSettings s;
        s.appFolder = CString::FromUtf8(std::string(ZV_FIXTURES_DIR) + "/foundation/Configuration/");
        s.userFolder = CString::FromUtf8(user.string() + "/");
        SetConfigurationFolders(s);
        SaveFileInfoCache(false); // no compiled tables from earlier tests
        SetLocalizedResourceFolder(
            CString::FromUtf8(std::string(ZV_FIXTURES_DIR) + "/foundation/resources/"));
    }
    void TearDown() override
    {
        SaveFileInfoCache(false);
        SetLocalizedResourceFolder(CString());
        SetConfigurationFolders({});
    }
    std::filesystem::path user;
};

TEST_F(LocalizedTextTest, LookupsBySource)
{
    CString text;
    EXPECT_TRUE(GetLocalizedString(text, u"both/defined"));
    EXPECT_EQ(text.ToUtf8(), "from the resource table");
    EXPECT_EQ(CString(GetLocalizedStringPtr(u"both/defined")).ToUtf8(), "from the Strings folder")
        << "the pointer lookup prefers the tables";
    EXPECT_EQ(CString(GetLocalizedStringPtr(u"site/bgTaskInProgress/Sync")).ToUtf8(),
              "Synchronising & waiting");
    EXPECT_EQ(CString(GetLocalizedStringPtr(u"123")).ToUtf8(), "Resource text 123");
    EXPECT_EQ(CString(GetLocalizedStringPtr(u"70001")).ToUtf8(), "numbered text");
    EXPECT_FALSE(GetLocalizedString(text, u"123")) << "digits are not a number for this lookup";
    EXPECT_EQ(CString(GetLocalizedStringPtr(u"table/only")).ToUtf8(), "second definition");
    EXPECT_EQ(CString(GetLocalizedStringPtr(u"no/such/text")).ToUtf8(), "");
    EXPECT_EQ(CString(GetLocalizedStringOrDefault(u"no/such/text", u"fallback")).ToUtf8(), "fallback");

    CString viaLoadString;
    EXPECT_TRUE(viaLoadString.LoadString(123));
    EXPECT_EQ(viaLoadString.ToUtf8(), "Resource text 123");
}

TEST_F(LocalizedTextTest, ConditionsAndReports)
{
    struct Case
    {
        const char16_t* id;
        const char* text;
    };
    const Case cases[] = {
        {u"cond/platform", "then"},  {u"cond/product", "else"},  {u"cond/nested", ""},
        {u"cond/outer", "outer"},    {u"broken/before", "kept"}, {u"broken/after", ""},
        {u"500", "reserved number"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CString(GetLocalizedStringPtr(c.id)).ToUtf8(), c.text) << CString(c.id).ToUtf8();
    EXPECT_EQ(CString(GetNumericLocalizedString(500, nullptr)).ToUtf8(), "reserved number")
        << "a reserved number defined in a table is kept all the same";

    std::vector<std::string> messages;
    for (const auto& r : GetStringTableReports())
    {
        messages.push_back(r.message.ToUtf8());
        EXPECT_GT(r.line, 0);
    }
    const std::vector<std::string> expected{
        "<else> tags can only be used in <if> tags",
        "string id is in the range reserved for resources (0-65535)",
        "missing or empty \"id\" attribute in <string/> tag",
        "string id collides with a previously defined string",
    };
    EXPECT_EQ(messages, expected);
}

TEST_F(LocalizedTextTest, CompiledTablesServeTheNextStart)
{
    EXPECT_EQ(CString(GetLocalizedStringPtr(u"cond/outer")).ToUtf8(), "outer");
    EXPECT_FALSE(GetStringTableReports().empty());
    SetLocalizedResourceFolder(CString::FromUtf8(std::string(ZV_FIXTURES_DIR) + "/foundation/resources/"));
    EXPECT_EQ(CString(GetLocalizedStringPtr(u"cond/outer")).ToUtf8(), "outer");
    EXPECT_EQ(CString(GetLocalizedStringPtr(u"70001")).ToUtf8(), "numbered text");
    EXPECT_TRUE(GetStringTableReports().empty()) << "the compiled form is read, not the table";
}

TEST_F(LocalizedTextTest, UserTablesOverrideShippedOnes)
{
    std::filesystem::create_directories(user / "Strings");
    std::ofstream(user / "Strings/main.xml")
        << "<strings><string id=\"table/only\" value=\"mine\"/></strings>";
    EXPECT_EQ(CString(GetLocalizedStringPtr(u"table/only")).ToUtf8(), "mine");
    EXPECT_EQ(CString(GetLocalizedStringPtr(u"cond/outer")).ToUtf8(), "")
        << "the shipped main.xml is replaced";

    std::filesystem::remove(user / "Strings/main.xml");
    SetLocalizedResourceFolder(CString::FromUtf8(std::string(ZV_FIXTURES_DIR) + "/foundation/resources/"));
    EXPECT_EQ(CString(GetLocalizedStringPtr(u"table/only")).ToUtf8(), "second definition")
        << "a removed user copy is not served from the compiled form";
}

TEST_F(LocalizedTextTest, NamedSetsAndUtf8Keys)
{
    const CString file =
        CString::FromUtf8(std::string(ZV_FIXTURES_DIR) + "/foundation/Configuration/Strings/main.xml");
    LoadStringTableForSet(file, CString(u"main.xml"), CString(u"Descriptions/main.xml"));
    CString text;
    EXPECT_TRUE(GetLocalizedStringInSet(text, u"table/only", u"Descriptions/main.xml"));
    EXPECT_EQ(text.ToUtf8(), "second definition");
    EXPECT_TRUE(GetLocalizedStringInSet(text, u"table/only", u"Other")) << "a set falls back to the lookup";
    EXPECT_FALSE(GetLocalizedStringInSet(text, u"no/such/text", u"Other"));

    std::u16string wide;
    EXPECT_TRUE(GetLocalizedStringUtf8(wide, "site/bgTaskInProgress/Sync"));
    EXPECT_TRUE(GetLocalizedStringUtf8(wide, "table/only"));
    EXPECT_EQ(CString(wide).ToUtf8(), "second definition");
    EXPECT_FALSE(GetLocalizedStringUtf8(wide, "missing"));

    Utf8Buffer fromWide(u"caf\u00e9");
    EXPECT_EQ(fromWide.Bytes(), "caf\xC3\xA9");
    Utf8Buffer fromBytes("caf\xC3\xA9");
    EXPECT_EQ(fromBytes.Wide(), u"caf\u00e9");
}

TEST_F(LocalizedTextTest, FolderDisplayNames)
{
    const std::string base = std::string(ZV_FIXTURES_DIR) + "/foundation/Configuration/Objects/";
    CString name;
    EXPECT_TRUE(GetFolderDisplayName(name, CString::FromUtf8(base + "Forms")));
    EXPECT_EQ(name.ToUtf8(), "Form things") << "a blank first line falls back to _foldername.txt";
    EXPECT_TRUE(GetFolderDisplayName(name, CString::FromUtf8(base + "Named/")));
    EXPECT_EQ(name.ToUtf8(), "Form Objects");
    EXPECT_TRUE(GetFolderDisplayName(name, CString(u"/somewhere/Plain Folder/")));
    EXPECT_EQ(name.ToUtf8(), "Plain Folder");
}

TEST_F(LocalizedTextTest, FormattedTextsAndMessageBoxes)
{
    CString text;
    EXPECT_TRUE(FormatLocalizedString(text, u"fmt/reordered", 3, u"site"));
    EXPECT_EQ(text.ToUtf8(), "site has 3 files");
    EXPECT_TRUE(FormatLocalizedStringById(text, 61840, u"no route"));
    EXPECT_EQ(text.ToUtf8(), "Mail could not be sent: no route");

    std::vector<CString> shown;
    SetMessageBoxPresenter([&](const MessageBoxRequest& r) {
        shown.push_back(r.text);
        return 7;
    });
    EXPECT_EQ(LocalizedMessageBoxFormat(u"fmt/reordered", 0, 2, u"x"), 7);
    EXPECT_EQ(LocalizedMessageBox(u"site/bgTaskInProgress/Sync", 0, nullptr), 7);
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].ToUtf8(), "x has 2 files");

    const auto qa = user / "messages.xml";
    SetMessageBoxQAOutputFile(CString::FromUtf8(qa.string()));
    EXPECT_EQ(LocalizedMessageBox(u"site/bgTaskInProgress/Sync", 0, nullptr), 1);
    SetMessageBoxQAOutputFile(CString());
    SetMessageBoxPresenter(nullptr);
    std::ifstream in(qa);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()),
              "<message>Synchronising &amp; waiting</message>\n");
    EXPECT_EQ(shown.size(), 2u) << "no box in the QA output mode";
}
} // namespace
