#include "css/StyleParser.h"

#include <gtest/gtest.h>

#include <map>

using namespace css;
using StyleParser::UnderConstructionStack;

TEST(StyleImportsTest, SplitUrlText)
{
    struct Case
    {
        const char16_t* text;
        const char16_t* address;
        const char16_t* prefix;
        const char16_t* suffix;
    };
    const Case cases[] = {
        {u"url( 'a b.css' )", u"a b.css", u"url( '", u"' )"},
        {u"url(x.css) ", u"x.css", u"url(", u") "},
        {u"\"q.css\"", u"q.css", u"\"", u"\""},
        {u"/* c */url(y.css)", u"y.css", u"url(", u")"},
        {u"url()", u"", u"kept", u"kept"},
    };
    for (const Case& c : cases)
    {
        std::u16string prefix = u"kept", suffix = u"kept";
        EXPECT_EQ(SplitUrlText(c.text, prefix, suffix), c.address);
        EXPECT_EQ(prefix, c.prefix);
        EXPECT_EQ(suffix, c.suffix);
    }
}

TEST(StyleImportsTest, ImportPartsAndCharset)
{
    UnderConstructionStack builder(u"@charset \"utf-8\";\n@import url(x.css) screen;\na{}");
    std::unique_ptr<StyleSheet> sheet = builder.BuildStyleSheet();
    ASSERT_EQ(sheet->GetImports()->GetCount(), 1u);
    Import* import = sheet->GetImports()->GetItem(0);
    std::u16string prefix, suffix;
    EXPECT_EQ(import->GetLocation(prefix, suffix), u"x.css");
    EXPECT_EQ(prefix, u"url(");
    EXPECT_EQ(suffix, u") ");
    EXPECT_EQ(import->GetURL(), u"x.css");
    EXPECT_TRUE(import->AppliesToMedium(u"screen", nullptr));
    EXPECT_FALSE(import->AppliesToMedium(u"print", nullptr));
    EXPECT_EQ(sheet->GetSourceTextAfterCharset(), u"@import url(x.css) screen;\na{}");

    // The media list is replaced in place; every other byte stays.
    ASSERT_TRUE(SetMediaFromText(import->m_media.get(), u"print, tv"));
    EXPECT_EQ(sheet->GetSourceText(), u"@charset \"utf-8\";\n@import url(x.css) print, tv;\na{}");
    EXPECT_TRUE(import->AppliesToMedium(u"print", nullptr));
    EXPECT_FALSE(SetMediaFromText(import->m_media.get(), u"(min-width"));

    ASSERT_TRUE(import->SetLocationFromText(u"'y.css'"));
    EXPECT_EQ(sheet->GetSourceText(), u"@charset \"utf-8\";\n@import 'y.css' print, tv;\na{}");
    EXPECT_EQ(import->GetURL(), u"y.css");
    EXPECT_FALSE(import->SetLocationFromText(u"screen"));
}

TEST(StyleImportsTest, ImportCyclesEnd)
{
    // a imports b and c, b imports a again, c imports itself.
    std::map<std::u16string, std::unique_ptr<StyleSheet>> sheets;
    for (auto [url, text] :
         {std::pair{u"a.css", u"@import 'b.css'; @import 'c.css';"},
          std::pair{u"b.css", u"@import url(a.css);"}, std::pair{u"c.css", u"@import 'c.css';"}})
    {
        UnderConstructionStack builder(text);
        sheets[url] = builder.BuildStyleSheet();
    }
    struct Context
    {
        std::map<std::u16string, std::unique_ptr<StyleSheet>>* sheets;
        std::vector<std::u16string> seen;
    } context{&sheets, {}};
    auto loader = [](const std::u16string& url, void* ctx) -> StyleSheet* {
        auto& all = *static_cast<Context*>(ctx)->sheets;
        auto it = all.find(url);
        return it == all.end() ? nullptr : it->second.get();
    };
    auto visit = [](const std::u16string& url, void* ctx) {
        static_cast<Context*>(ctx)->seen.push_back(url);
        return true;
    };
    EXPECT_TRUE(sheets[u"a.css"]->ForEachImport(visit, loader, &context));
    EXPECT_EQ(context.seen, (std::vector<std::u16string>{u"b.css", u"a.css", u"c.css", u"c.css"}));

    auto stop = [](const std::u16string&, void*) { return false; };
    EXPECT_FALSE(sheets[u"a.css"]->ForEachImport(stop, loader, &context));
}
