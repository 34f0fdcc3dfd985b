#include "StyleEditTestSupport.h"

#include "document/PreviewStyleConversion.h"

using namespace doctest;

namespace
{
struct PreviewStyleConversionTest : ::testing::Test
{
    PreviewStyleConversionTest() : dir(ScratchFolder("preview-styles"))
    {
        std::filesystem::create_directories(dir / "css" / "sub");
        WriteBytes(dir / "css" / "main.css", "@import url(sub/a.css);\n@import url(p.css) print;\n"
                                             "body { background: url(../img/bg.png); }\n"
                                             "p { background: url(#x); }\nq { background: url(); }\n");
        WriteBytes(dir / "css" / "sub" / "a.css", "h1 { background: url(images/x.png); }\n");
        WriteBytes(dir / "css" / "p.css", "em { color: red; }\n");
    }
    std::filesystem::path dir;
};
} // namespace

TEST_F(PreviewStyleConversionTest, LinkedAndImportedSheetsComeIntoThePage)
{
    StyledPage page(u"<html><head><link rel=\"stylesheet\" href=\"css/main.css\" media=\"screen\" />\n"
                    u"<style><!--\n@import \"css/sub/a.css\";\np { color: red; }\n--></style></head>"
                    u"<body></body></html>",
                    PathText(dir / "page.html"));
    ASSERT_TRUE(ConvertStylesForPreview(page.doc, page, 0));
    const std::u16string imported = u"\nh1 { background: url(css/sub/images/x.png); }\n\n";
    EXPECT_EQ(page.Source(), u"<html><head><style type=\"text/css\" media=\"screen\">\n" + imported +
                                 u"\n@import url(PIB:sub/a.css);\n@import url(css/p.css) print;\n"
                                 u"body { background: url(img/bg.png); }\n"
                                 u"p { background: url(#x); }\nq { background: url(); }\n\n\n</style>\n"
                                 u"<link rel=\"stylesheet\" media=\"screen\" title=\"PIB:css/main.css\" />\n"
                                 u"<style>\n<!--" +
                                 imported +
                                 u"\n@import \"PIB:css/sub/a.css\";\np { color: red; }\n-->\n</style></head>"
                                 u"<body></body></html>");
    EXPECT_EQ(page.history->undo.size(), 1u);
}

TEST_F(PreviewStyleConversionTest, WrappingFollowsThePreference)
{
    struct Case
    {
        const char* name;
        int wrap;
        const char16_t* open;
        const char16_t* close;
    };
    const Case cases[] = {
        {"none", 0, u"\n", u"\n"},
        {"comment", 1, u"\n<!--\n", u"\n-->\n"},
        {"cdata", 2, u"\n<![CDATA[\n", u"\n]]>\n"},
        {"unknown value", 7, u"\n", u"\n"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        StyledPage page(
            u"<html><head><link rel=\"stylesheet\" href=\"css/p.css\"></head><body></body></html>",
            PathText(dir / "page.html"));
        ASSERT_TRUE(ConvertStylesForPreview(page.doc, page, c.wrap));
        EXPECT_EQ(page.Source(), std::u16string(u"<html><head><style type=\"text/css\">") + c.open +
                                     u"\nem { color: red; }\n\n" + c.close +
                                     u"</style>\n<link rel=\"stylesheet\" title=\"PIB:css/p.css\"></head>"
                                     u"<body></body></html>");
    }
}

TEST_F(PreviewStyleConversionTest, AnImportCycleIsFlattenedOnce)
{
    WriteBytes(dir / "css" / "c1.css", "@import url(c2.css);\n.one { }\n");
    WriteBytes(dir / "css" / "c2.css", "@import url(c1.css);\n.two { }\n");
    StyledPage page(u"<html><head><link rel=\"stylesheet\" href=\"css/c1.css\"></head><body></body></html>",
                    PathText(dir / "page.html"));
    ASSERT_TRUE(ConvertStylesForPreview(page.doc, page, 0));
    const std::u16string source = page.Source();
    const std::size_t one = source.find(u".one");
    const std::size_t two = source.find(u".two");
    ASSERT_NE(one, std::u16string::npos);
    ASSERT_NE(two, std::u16string::npos);
    EXPECT_LT(two, one);
    EXPECT_EQ(source.find(u".one", one + 1), std::u16string::npos);
    EXPECT_EQ(source.find(u".two", two + 1), std::u16string::npos);
}
