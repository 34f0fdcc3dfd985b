#include "css/StyleFolder.h"

#include "StyleFolderTestSupport.h"

namespace css::testing
{
namespace
{

// Notes kept in memory, by file URL and key.
struct MemoryNotes : IDesignNotes
{
    intptr_t Open(const std::u16string& fileURL, bool) override
    {
        opened.push_back(fileURL);
        return static_cast<intptr_t>(opened.size());
    }
    void Close(intptr_t) override {}
    std::vector<std::u16string> GetKeys(intptr_t handle) override
    {
        std::vector<std::u16string> keys;
        for (const auto& [key, value] : files[url(handle)])
            keys.push_back(key);
        return keys;
    }
    bool GetNote(intptr_t handle, const std::u16string& key, std::u16string& value) override
    {
        auto& notes = files[url(handle)];
        auto it = notes.find(key);
        if (it == notes.end())
            return false;
        value = it->second;
        return true;
    }
    void SetNote(intptr_t handle, const std::u16string& key, const std::u16string& value) override
    {
        files[url(handle)][key] = value;
    }
    void RemoveNote(intptr_t handle, const std::u16string& key) override { files[url(handle)].erase(key); }
    const std::u16string& url(intptr_t handle) { return opened.at(static_cast<size_t>(handle - 1)); }

    std::vector<std::u16string> opened;
    std::map<std::u16string, std::map<std::u16string, std::u16string>> files;
};

struct SiteDocument : FakeDocument
{
    SiteDocument() : FakeDocument("pages/page.html") {}
    std::u16string GetSiteRootURL() const override { return u"file://" + U16(FoldersDir()); }
    std::u16string GetTemplatePath() const override { return templatePath; }
    std::u16string templatePath;
};

class DesignTimeLists : public StyleFolderFixture
{
protected:
    void SetUp() override { StyleFolderDocRoot::SetDesignNotes(&m_notes); }
    void TearDown() override
    {
        StyleFolderDocRoot::SetDesignNotes(nullptr);
        StyleFolderFixture::TearDown();
    }
    std::u16string SiteURL(std::string_view name) { return FixtureURL(name); }

    MemoryNotes m_notes;
    SiteDocument m_document;
};

TEST_F(DesignTimeLists, LoadsTheTemplateAndOwnLists)
{
    m_document.templatePath = U16(FoldersDir()) + u"Templates/main.dwt";
    m_notes.files[u"file://" + m_document.templatePath] = {{u"LX_css_include", u"../shared.css"}};
    m_notes.files[u"file://" + m_document.GetPathName()] = {
        {u"LX_css_include", u"  ../imported.css , ,../self.css"},
        {u"LX_css_exclude", u"../cycle-a.css"},
        {u"other", u"x"}};
    StyleFolderDocRoot* root = MakeRoot(m_document);
    root->LoadDesignTimeLists();
    EXPECT_EQ(root->GetTemplateIncludes(), std::vector<std::u16string>{SiteURL("shared.css")});
    EXPECT_EQ(root->GetIncludes(), (std::vector<std::u16string>{
                                       SiteURL("shared.css"), SiteURL("imported.css"), SiteURL("self.css")}));
    EXPECT_TRUE(root->IsExcluded(SiteURL("CYCLE-A.css")));

    root->AttachDesignTimeSheets();
    ASSERT_EQ(root->GetChildCount(), 3u);
    EXPECT_EQ(root->GetChild(0)->GetOrigin(), 2);
    EXPECT_EQ(root->GetChild(1)->GetOrigin(), 1);

    FakeRun excluded = LinkRun("../cycle-a.css");
    EXPECT_EQ(root->AddRunChild(&excluded, nullptr, false), -1) << "an excluded sheet gives no rules";
    root->SetFlag(StyleFolder::kIgnoreExclusions, true);
    EXPECT_EQ(root->AddRunChild(&excluded, nullptr, false), 3);
}

TEST_F(DesignTimeLists, StoresOnlyTheDocumentsOwnRelativeEntries)
{
    m_document.templatePath = U16(FoldersDir()) + u"Templates/main.dwt";
    m_notes.files[u"file://" + m_document.templatePath] = {{u"LX_css_include", u"../shared.css"}};
    std::u16string own = u"file://" + m_document.GetPathName();
    m_notes.files[own] = {{u"LX_css_include", u"x.css"}};
    StyleFolderDocRoot* root = MakeRoot(m_document);
    root->LoadDesignTimeLists();
    root->GetIncludes().erase(root->GetIncludes().begin() + 1); // the user detached x.css
    root->GetIncludes().push_back(u"https://cdn.example/outside.css");
    root->GetExcludes().push_back(SiteURL("cycle-b.css"));
    root->StoreDesignTimeLists();
    EXPECT_EQ(m_notes.files[own].count(u"LX_css_include"), 0u)
        << "template includes and outside URLs are not written";
    EXPECT_EQ(m_notes.files[own][u"LX_css_exclude"], u"../cycle-b.css");
}

TEST_F(DesignTimeLists, NothingWithoutTheNotesLibrary)
{
    m_notes.files[u"file://" + m_document.GetPathName()] = {{u"LX_css_include", u"a.css"}};
    StyleFolderDocRoot::SetDesignNotes(nullptr);
    StyleFolderDocRoot* root = MakeRoot(m_document);
    root->LoadDesignTimeLists();
    EXPECT_TRUE(root->GetIncludes().empty());
    root->GetIncludes().push_back(SiteURL("a.css"));
    root->StoreDesignTimeLists();
    EXPECT_EQ(m_notes.opened.size(), 0u);
}

} // namespace
} // namespace css::testing
