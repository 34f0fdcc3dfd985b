#include "css/StyleFolder.h"

#include "StyleFolderTestSupport.h"
#include "css/StyleSet.h"
#include "css/StyleSheetDiff.h"

#include <filesystem>
#include <fstream>
#include <sstream>

namespace css::testing
{
namespace
{

class SheetFiles : public StyleFolderFixture
{
protected:
    struct Document : FakeDocument
    {
        bool CommitStyleFolder(StyleFolder* folder, int32_t editType) override
        {
            commits.push_back(editType);
            return true;
        }
        std::vector<int32_t> commits;
    };

    void SetUp() override
    {
        const char* base = std::getenv("ZV_TEST_TMP");
        m_dir = std::string(base ? base : "/tmp") + "/folder-files";
        std::filesystem::remove_all(m_dir);
        std::filesystem::create_directories(m_dir);
        m_root = MakeRoot(m_document);
    }
    std::u16string Write(const std::string& name, const std::string& text)
    {
        std::ofstream(m_dir + "/" + name, std::ios::binary) << text;
        return u"file://" + U16(m_dir) + u"/" + U16(name);
    }
    std::string Read(const std::string& name)
    {
        std::ifstream in(m_dir + "/" + name, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    StyleFolder* Attach(const std::u16string& url)
    {
        int index = m_root->AddSheetByURL(url, 0);
        return index < 0 ? nullptr : m_root->GetChild(static_cast<size_t>(index));
    }

    std::string m_dir;
    Document m_document;
    StyleFolderDocRoot* m_root = nullptr;
};

TEST_F(SheetFiles, SavingWritesTheEditedSheetByteForByte)
{
    const std::string text = "/* keep */\r\n.a {\tcolor : red ;}\n\n.b{margin:0}";
    StyleFolder* folder = Attach(Write("edit.css", text));
    ASSERT_NE(folder, nullptr);
    Rule* rule = folder->FindRuleBySelectorText(u".a");
    ASSERT_TRUE(rule->GetDeclarations()->GetItem(0)->SetValueText(u"blue"));
    ASSERT_EQ(StyleFolder::SaveExternalSheet(folder), 1);
    EXPECT_EQ(Read("edit.css"), "/* keep */\r\n.a {\tcolor : blue ;}\n\n.b{margin:0}");
    EXPECT_FALSE(folder->IsStale());
    EXPECT_TRUE(StyleFolder::CommitStyleFolder(folder));
}

TEST_F(SheetFiles, WhatCannotBeWritten)
{
    // A built-in sheet has no file: saving it counts as done.
    StyleFolder* builtIn = Attach(u"lxres://user_interface_refinfo.css");
    ASSERT_NE(builtIn, nullptr);
    EXPECT_EQ(StyleFolder::SaveExternalSheet(builtIn), 1);

    StyleFolder* remote = Attach(u"http://www.example.invalid/site.css");
    ASSERT_NE(remote, nullptr);
    EXPECT_TRUE(remote->HasFlag(StyleFolder::kNonLocal | StyleFolder::kReadOnly));
    EXPECT_FALSE(remote->WriteSheet());
    EXPECT_EQ(StyleFolder::SaveExternalSheet(remote), 0);

    // A folder standing where the file was: the write fails and the edit is reverted.
    StyleFolder* blocked = Attach(Write("blocked.css", ".a { color: red }"));
    blocked->FindRuleBySelectorText(u".a")->GetDeclarations()->GetItem(0)->SetValueText(u"blue");
    std::filesystem::remove(m_dir + "/blocked.css");
    std::filesystem::create_directory(m_dir + "/blocked.css");
    try
    {
        blocked->WriteSheet();
        ADD_FAILURE() << "writing over a folder must throw";
    }
    catch (const StyleFolder::Exception& e)
    {
        EXPECT_EQ(e.code, 6);
    }
    EXPECT_FALSE(StyleFolder::CommitStyleFolder(blocked));
    EXPECT_EQ(blocked->GetSheet()->GetWholeText(), u"");
}

TEST_F(SheetFiles, SaveAsAddsACharsetRule)
{
    StyleFolder* folder = Attach(Write("source.css", ".a{}"));
    std::u16string target = U16(m_dir) + u"/copy.css";
    ASSERT_TRUE(folder->WriteSheet(&target));
    EXPECT_EQ(Read("copy.css"), "@charset \"UTF-8\";\r\n.a{}");
    EXPECT_EQ(StyleFolder::AddCharsetRule(u"@charset \"x\";", u"\n"), u"@charset \"x\";");

    struct Case
    {
        const char* name;
        std::u16string text;
        int32_t codePage;
    } cases[] = {
        {"none", u".a{}", 65001},
        {"empty", u"", 65001},
        {"after spaces", u"  @charset \"Shift_JIS\";", 932},
        {"after a comment", u"/* x */ @charset \"Shift_JIS\";", 65001},
        {"single quotes", u"@charset 'windows-1252';", 1252},
        {"unknown name", u"@charset \"x-unknown\";", 65001},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(StyleFolder::GetCharsetCodePage(c.text), c.codePage);
    }
}

TEST_F(SheetFiles, OutsideChangesAreReloadedAndReported)
{
    StyleFolder* folder = Attach(Write("outside.css", ".a { color: red }"));
    Write("outside.css", ".a { color: red }\n.b { margin: 0 }\n");
    std::filesystem::last_write_time(m_dir + "/outside.css",
                                     std::filesystem::last_write_time(m_dir + "/outside.css") +
                                         std::chrono::seconds(5));
    ASSERT_TRUE(folder->IsStale());
    m_document.styleChanges = 0;
    StyleFolder::RecheckExternalSheets();
    EXPECT_FALSE(folder->IsStale());
    EXPECT_EQ(m_document.styleChanges, 1);
    EXPECT_NE(folder->FindRuleBySelectorText(u".b"), nullptr);
    EXPECT_FALSE(folder->ReloadFromSource(false)) << "nothing changed since";
}

TEST_F(SheetFiles, RenamingAClassTouchesOnlyThatClass)
{
    FakeRun style(kStyleTagId, {});
    StyleSheet* sheet =
        MakeSheet(".nav:hover, .navbar { color: red }\nul.nav > li {}\n.nav {}\n.nav { margin: 0 }\n");
    ASSERT_EQ(m_root->AddRunChild(&style, sheet, false), 0);
    StyleFolder* linked = Attach(Write("linked.css", "#x .NAV-item, #x .nav {}"));

    EXPECT_FALSE(m_root->RenameClassInSelectors(u".nav", u".menu"));
    EXPECT_EQ(sheet->GetWholeText(),
              u".menu:hover, .navbar { color: red }\nul.menu > li {}\n.menu {}\n.menu { margin: 0 }\n");
    EXPECT_EQ(m_document.commits, std::vector<int32_t>{249});
    EXPECT_EQ(Read("linked.css"), "#x .NAV-item, #x .menu {}");
    StyleFolder* found = nullptr;
    int number = -1;
    EXPECT_TRUE(StyleFolder::FindSetBySelectorText(m_root, u".menu", found, number, false));
    EXPECT_EQ(found->GetStyleSets()->GetAt(number)->GetCount(), 2u) << "both .nav rules were renamed";
    EXPECT_FALSE(StyleFolder::FindSetBySelectorText(m_root, u".nav", found, number, false));
    EXPECT_NE(linked, nullptr);
}

} // namespace
} // namespace css::testing
