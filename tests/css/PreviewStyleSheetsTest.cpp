#include "css/PreviewStyleSheets.h"

#include "css/StyleEditabilityHandler.h"
#include "css/StyleParser.h"
#include "css/StyleSheetElement.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

using namespace css;

TEST(PreviewStyleSheetsTest, LinksAreMadeRelativeToThePage)
{
    const std::u16string page = u"file:///site/pages/index.html";
    const std::u16string base = u"file:///site/css/sub/";
    const std::u16string root = u"file:///site/";
    struct Case
    {
        const char* name;
        const char16_t* url;
        int action;
        const char16_t* replacement;
    };
    const Case cases[] = {
        {"empty", u"", 0, u""},
        {"fragment", u"#id", 0, u""},
        {"relative to the sheet", u"img/x.png", 2, u"../css/sub/img/x.png"},
        {"site-root relative", u"/img/y.png", 2, u"../img/y.png"},
        {"beside the page", u"../../pages/z.png", 2, u"z.png"},
        {"another server stays absolute", u"http://cdn.example/a.png", 2, u"http://cdn.example/a.png"},
    };
    LinkReplacer replacer(page, base, root);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::u16string out;
        EXPECT_EQ(replacer.OnLink(c.url, out), c.action);
        EXPECT_EQ(out, c.replacement);
    }

    StyleParser::UnderConstructionStack builder(
        u"@import 'print.css' print;\na { background: url( 'img/x.png' ) } b { background: url(#f) }");
    std::unique_ptr<StyleSheet> sheet = builder.BuildStyleSheet();
    EXPECT_EQ(replacer.ReplaceLinks(*sheet), 2);
    EXPECT_EQ(sheet->GetSourceText(),
              u"@import '../css/sub/print.css' print;\n"
              u"a { background: url( '../css/sub/img/x.png' ) } b { background: url(#f) }");
}

TEST(PreviewStyleSheetsTest, EditabilityOfSheetFiles)
{
    const char* tmp = std::getenv("ZV_TEST_TMP");
    std::filesystem::path dir = std::filesystem::path(tmp ? tmp : "/tmp/zv-css-tests") / "editability";
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "w.css") << "a{}";
    const std::u16string folder = u"file://" + std::filesystem::path(dir).u16string() + u"/";

    int asked = 0;
    StyleEditabilityHandler handler([&](const std::u16string& name) {
        ++asked;
        return name == u"yes.css";
    });
    EXPECT_TRUE(handler.CanEditStyleSheet(u"", true));
    EXPECT_TRUE(handler.CanEditStyleSheet(folder + u"w.css", true));
    EXPECT_FALSE(handler.CanEditStyleSheet(u"http://example.com/a.css", true));
    EXPECT_TRUE(handler.CanEditStyleSheet(folder + u"yes.css", true));
    EXPECT_FALSE(handler.CanEditStyleSheet(folder + u"no.css", true));
    EXPECT_TRUE(handler.CanEditSheet(folder + u"no.css", false));
    EXPECT_EQ(asked, 2);
}
