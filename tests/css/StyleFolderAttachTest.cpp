#include "css/StyleFolder.h"

#include "StyleFolderTestSupport.h"

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

namespace css::testing
{
namespace
{

// A page whose head takes LINK elements and whose first STYLE element takes new rules.
struct HeadDocument : FakeDocument
{
    IStyleFolderRun* InsertLinkRun(StyleFolder*, const std::u16string& href,
                                   std::u16string_view media) override
    {
        std::map<int32_t, std::u16string> attributes{{kHrefAttributeId, href}};
        if (!media.empty())
            attributes[kMediaAttributeId] = std::u16string(media);
        links.push_back(std::make_unique<FakeRun>(kLinkTagId, attributes));
        return links.back().get();
    }
    bool RemoveStyleRun(IStyleFolderRun* run) override
    {
        // The document's rescan drops the child of a removed element.
        removed.push_back(run);
        if (root)
            root->RemoveChild(static_cast<size_t>(root->IndexOfLinkRun(run)));
        return true;
    }
    StyleSheet* GetSheetForNewRules(StyleFolder* folder) override
    {
        for (size_t i = 0; i < folder->GetChildCount(); ++i)
            if (folder->GetChild(i)->GetKind() == StyleFolder::kEmbedded)
                return folder->GetChild(i)->GetSheet();
        return nullptr;
    }
    bool CommitStyleFolder(StyleFolder*, int32_t editType) override
    {
        commits.push_back(editType);
        return true;
    }

    std::vector<std::unique_ptr<FakeRun>> links;
    std::vector<IStyleFolderRun*> removed;
    std::vector<int32_t> commits;
    StyleFolderDocRoot* root = nullptr;
};

class AttachSheets : public StyleFolderFixture
{
protected:
    void SetUp() override
    {
        m_root = MakeRoot(m_document);
        m_document.root = m_root;
    }
    StyleSheet* AddStyleElement(std::string_view text)
    {
        StyleSheet* sheet = MakeSheet(text);
        m_style = std::make_unique<FakeRun>(kStyleTagId, std::map<int32_t, std::u16string>{});
        EXPECT_EQ(m_root->AddRunChild(m_style.get(), sheet, false), 0);
        return sheet;
    }

    HeadDocument m_document;
    StyleFolderDocRoot* m_root = nullptr;
    std::unique_ptr<FakeRun> m_style;
};

TEST_F(AttachSheets, LinkOnceThenAsImport)
{
    StyleSheet* sheet = AddStyleElement(".page { color: red }\n");
    int link = StyleFolder::AttachStyleSheet(m_root, u"shared.css", 3, u"");
    ASSERT_EQ(link, 1);
    EXPECT_EQ(StyleFolder::AttachStyleSheet(m_root, u"shared.css", 3, u""), 1) << "already linked";
    EXPECT_EQ(m_document.links.size(), 1u);

    // Printed media give no child for the design view, but the rule is written.
    EXPECT_EQ(StyleFolder::AttachStyleSheet(m_root, u"shared.css", 2, u"print"), -1);
    EXPECT_EQ(m_document.removed.size(), 1u) << "the LINK element went first";
    EXPECT_EQ(sheet->GetWholeText(), u"@import url(\"shared.css\") print;\n.page { color: red }\n");
    sheet->GetImports()->RemoveAt(0);

    int import = StyleFolder::AttachStyleSheet(m_root, u"shared.css", 2, u"screen");
    ASSERT_GE(import, 0);
    EXPECT_EQ(m_root->GetChildEntry(static_cast<size_t>(import)).kind, StyleFolder::kImportEntry);
    EXPECT_EQ(sheet->GetWholeText(), u"@import url(\"shared.css\") screen;\n.page { color: red }\n");
    EXPECT_EQ(m_document.commits, (std::vector<int32_t>{247, 247}));

    StyleFolder::DetachStyleSheet(m_root, static_cast<size_t>(import));
    EXPECT_EQ(sheet->GetWholeText(), u".page { color: red }\n");
    EXPECT_EQ(StyleFolder::FindChildByURL(m_root, FixtureURL("shared.css")), -1);
    EXPECT_EQ(m_document.commits.back(), 251);
}

TEST_F(AttachSheets, ImportTextsAndRefusals)
{
    StyleSheet* sheet = AddStyleElement("");
    ASSERT_EQ(StyleFolder::AttachStyleSheet(m_root, u"my sheet.css", 2, u""), 1);
    EXPECT_EQ(sheet->GetWholeText(), u"@import url(\"my%20sheet.css\");\n");
    EXPECT_EQ(StyleFolder::GetChildURL(m_root, 1), FixtureURL("my sheet.css"));

    m_root->GetExcludes().push_back(FixtureURL("imported.css"));
    EXPECT_EQ(StyleFolder::AttachStyleSheet(m_root, u"imported.css", 2, u""), -1)
        << "excluded: kept, not selected";
    EXPECT_NE(StyleFolder::FindChildByURL(m_root, FixtureURL("imported.css")), -1);

    // An external sheet may not import itself; its text stays as it was.
    StyleFolder* self =
        m_root->GetChild(static_cast<size_t>(m_root->AddSheetByURL(FixtureURL("self.css"), 0)));
    std::u16string before = self->GetSheet()->GetWholeText();
    EXPECT_THROW(StyleFolder::AttachStyleSheet(self, u"self.css", 2, u""), StyleFolder::Exception);
    EXPECT_EQ(self->GetSheet()->GetWholeText(), before);
}

TEST_F(AttachSheets, EmptiedStyleElementsGo)
{
    StyleSheet* sheet = AddStyleElement("<!--\n@import url(\"shared.css\");\n-->");
    ASSERT_EQ(m_root->GetChild(0)->GetChildCount(), 1u);
    EXPECT_FALSE(m_root->RemoveChildByURL(2, FixtureURL("missing.css"), false, true));
    ASSERT_TRUE(m_root->RemoveChildByURL(2, FixtureURL("shared.css"), false, true));
    EXPECT_EQ(sheet->GetWholeText(), u"<!--\n-->");
    EXPECT_EQ(m_document.removed, std::vector<IStyleFolderRun*>{m_style.get()})
        << "only comment markers were left";

    FakeRun second(kStyleTagId, {});
    ASSERT_EQ(m_root->AddRunChild(&second, MakeSheet(".only {}"), false), 1);
    ASSERT_TRUE(
        m_root->DeleteRuleFromChildren(m_root->GetChild(1)->GetSheet()->GetRules()->GetItem(0), true, 1));
    EXPECT_EQ(m_document.removed.back(), &second);

    FakeRun third(kStyleTagId, {});
    ASSERT_EQ(m_root->AddRunChild(&third, MakeSheet("<!-- stray -->"), false), 2);
    EXPECT_FALSE(m_root->RemoveEmptyStyleElement(m_root->GetChild(2), 1)) << "text besides the markers stays";
    EXPECT_TRUE(m_root->RemoveEmptyStyleElement(m_root->GetChild(2), 0));
    EXPECT_EQ(m_document.removed.back(), &third);
}

TEST_F(AttachSheets, NoSheetForTheImportThrows)
{
    try
    {
        StyleFolder::AttachStyleSheet(m_root, u"shared.css", 2, u"");
        ADD_FAILURE() << "a page without a STYLE element for the import must throw";
    }
    catch (const StyleFolder::Exception& e)
    {
        EXPECT_EQ(e.code, 18);
    }
    EXPECT_EQ(m_root->GetChildCount(), 0u);
}

TEST(StyleSheetFiles, NewFilesAndNames)
{
    const char* base = std::getenv("ZV_TEST_TMP");
    std::string dir = std::string(base ? base : "/tmp") + "/new-sheets";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    std::u16string path = U16(dir) + u"/new.css";
    EXPECT_EQ(StyleFolder::WriteNewStyleSheetFile(path, u"UTF-8", u".a{}", false), 1);
    EXPECT_EQ(StyleFolder::WriteNewStyleSheetFile(path, u"UTF-8", u".b{}", false), 0) << "never overwrites";
    std::stringstream text;
    text << std::ifstream(dir + "/new.css").rdbuf();
    EXPECT_EQ(text.str(), "@charset \"UTF-8\";\n.a{}");

    struct Case
    {
        std::u16string in, out;
    } cases[] = {
        {u"a", u"a.css"}, {u"a.CSS", u"a.CSS"}, {u"dir.css/a", u"dir.css/a.css"}, {u"a.less", u"a.less.css"}};
    for (const Case& c : cases)
        EXPECT_EQ(StyleFolder::EnsureCssExtension(c.in), c.out);
}

} // namespace
} // namespace css::testing
