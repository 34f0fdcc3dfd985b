#pragma once

#include "css/StyleFolder.h"
#include "css/StyleParser.h"
#include "css/StyleSheetElement.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace css::testing
{

inline std::u16string U16(std::string_view text)
{
    return std::u16string(text.begin(), text.end());
}

inline std::string FoldersDir()
{
    return std::string(ZV_FIXTURES_DIR) + "/css/folders/";
}

inline std::u16string FixtureURL(std::string_view name)
{
    return u"file://" + U16(FoldersDir()) + U16(name);
}

class FakeDocument : public IStyleFolderDocument
{
public:
    explicit FakeDocument(std::string name = "page.html") : m_path(U16(FoldersDir()) + U16(name)) {}
    std::u16string GetPathName() const override { return m_path; }
    std::u16string GetBaseURL() const override { return u"file://" + m_path; }
    std::u16string GetSiteRootURL() const override { return {}; }
    bool IsReadOnly() const override { return readOnly; }
    void MarkStylesStale() override { ++staleMarks; }
    void OnStylesChanged(StyleChangeSet&, int32_t) override { ++styleChanges; }

    std::u16string m_path;
    bool readOnly = false;
    int staleMarks = 0;
    int styleChanges = 0;
};

class FakeRun : public IStyleFolderRun
{
public:
    FakeRun(int32_t tag, std::map<int32_t, std::u16string> attributes, bool insideHtml = true)
        : m_tag(tag), m_attributes(std::move(attributes)), m_insideHtml(insideHtml)
    {}
    int32_t GetTagId() const override { return m_tag; }
    bool GetAttribute(int32_t id, std::u16string& value) const override
    {
        auto it = m_attributes.find(id);
        if (it == m_attributes.end())
            return false;
        value = it->second;
        return true;
    }
    bool HasParent() const override { return true; }
    bool IsInsideHtml() const override { return m_insideHtml; }

    int32_t m_tag;
    std::map<int32_t, std::u16string> m_attributes;
    bool m_insideHtml;
};

inline FakeRun LinkRun(std::string_view href, std::string_view media = {})
{
    std::map<int32_t, std::u16string> attributes{{kHrefAttributeId, U16(href)}};
    if (!media.empty())
        attributes[kMediaAttributeId] = U16(media);
    return FakeRun(kLinkTagId, attributes);
}

// Keeps the roots and sheets a test makes and checks that tearing them down frees every folder.
class StyleFolderFixture : public ::testing::Test
{
protected:
    StyleFolderDocRoot* MakeRoot(FakeDocument& document)
    {
        auto* root = new StyleFolderDocRoot(&document);
        m_roots.push_back(root);
        return root;
    }
    StyleSheet* MakeSheet(std::string_view text)
    {
        StyleParser::UnderConstructionStack builder(U16(text));
        StyleSheet* sheet = builder.BuildStyleSheet().release();
        sheet->AddRef();
        m_sheets.push_back(sheet);
        return sheet;
    }
    void TearDown() override
    {
        for (StyleFolderDocRoot* root : m_roots)
        {
            root->DetachFromChildren();
            root->Release();
        }
        StyleFolder::ReleaseParkedFolders();
        for (StyleSheet* sheet : m_sheets)
            sheet->Release();
        EXPECT_TRUE(StyleFolder::GetAllFolders().empty()) << "folders left after teardown";
        StyleFolder::SetListStylesForAllMediaTypes(false);
    }

    std::vector<StyleFolderDocRoot*> m_roots;
    std::vector<StyleSheet*> m_sheets;
};

} // namespace css::testing
