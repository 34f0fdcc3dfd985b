#include "runmodel/DocEncodingParseContext.h"

#include "foundation/DocumentEncodings.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
std::u16string Wide(const std::string& s)
{
    return std::u16string(s.begin(), s.end());
}
} // namespace

TEST(DocEncodingParseContextTest, DeclaredEncodings)
{
    struct Case
    {
        const char* name;
        const char* text;
        int codePage;
        bool declared;
    } cases[] = {
        {"meta content",
         "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=Shift_JIS\">"
         "<meta charset=\"utf-8\"></head></html>",
         932, true},
        {"meta charset", "<meta charset=\"windows-1251\"><p>text</p>", 1251, true},
        {"unknown meta charset is passed over", "<meta charset=\"no-such\"><meta charset=\"utf-8\">", 65001,
         true},
        {"xml declaration", "<?xml version=\"1.0\" encoding=\"utf-8\"?><root/>", 65001, true},
        {"meta inside script is script text", "<script>var s = '<meta charset=\"windows-1251\">';</script>x",
         -2, false},
        {"meta inside style is not read", "<style><meta charset=\"windows-1251\"></style>", -2, false},
        {"meta after a closed script", "<script></script><meta charset=\"windows-1251\">", 1251, true},
        {"meta inside gqoutput is read", "<gqoutput><meta charset=\"windows-1251\"></gqoutput>", 1251, true},
        {"nothing declared", "<p>plain ascii</p>", -2, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        DocEncodingParseContext context;
        bool declared = !c.declared;
        const int codePage = context.DetectTextCodePage(Wide(c.text), declared);
        EXPECT_EQ(declared, c.declared);
        if (c.codePage == -2) // undeclared: detection or the default decides, never a declared value
            EXPECT_NE(codePage, 1251);
        else
            EXPECT_EQ(codePage, c.codePage);
    }
}

TEST(DocEncodingParseContextTest, UnknownXmlEncodingLeavesItToDetection)
{
    DocEncodingParseContext context;
    bool declared = false;
    const int codePage =
        context.DetectTextCodePage(Wide("<?xml version=\"1.0\" encoding=\"bogus-9\"?><a/>"), declared);
    EXPECT_TRUE(declared);
    EXPECT_EQ(codePage != -1, context.detected);
}

TEST(DocEncodingParseContextTest, ContentSniffingOnlyWhenNothingWasDeclared)
{
    int calls = 0;
    DocEncodingParseContext::SetContentDetector([&](const std::string& utf8) {
        ++calls;
        EXPECT_EQ(utf8, "<p>caf\xc3\xa9</p>");
        return 1251;
    });
    DocEncodingParseContext context;
    context.contentSniffing = true;
    bool declared = true;
    EXPECT_EQ(context.DetectTextCodePage(u"<p>caf\u00e9</p>", declared), 1251);
    EXPECT_FALSE(declared);
    EXPECT_TRUE(context.detected);
    EXPECT_EQ(context.DetectTextCodePage(u"<meta charset=\"utf-8\">", declared), 65001);
    EXPECT_EQ(calls, 1);
    DocEncodingParseContext::SetContentDetector({});
}
