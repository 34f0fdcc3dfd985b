#include "runmodel/SimpleParser.h"

#include "foundation/LocalizedText.h"
#include "runmodel/RunModelIds.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
std::string U8(const std::u16string& s)
{
    return CString(s.c_str()).ToUtf8();
}

// Pushes a scope for every start tag of a "scope" element (<s>, <t>) and closes it at its
// end tag; "p" scopes close by the next text or end tag; records what it reports.
class ScopeParser : public SimpleParser
{
public:
    explicit ScopeParser(bool xmlMode = false) : SimpleParser(nullptr, xmlMode) {}
    void ReportMessage(const std::u16string& message, const std::u16string&, int line, int column,
                       int) override
    {
        messages.push_back(U8(message) + " @" + std::to_string(line) + ":" + std::to_string(column));
    }
    BOOL BeginStartTag(const char16_t* name) override
    {
        SimpleParser::BeginStartTag(name);
        const std::u16string n = name;
        if (n == u"s" || n == u"t" || n == u"p")
            PushScope(LookupTagId(name, false), n, n == u"p");
        if (n == u"stop")
            return 0;
        if (n == u"mark")
            slices.push_back(U8(SourceSlice(OpenTagStart(n), CurrentPosition())));
        return 1;
    }
    BOOL BeginEndTag(const char16_t* name) override
    {
        SimpleParser::BeginEndTag(name);
        const std::u16string n = name;
        if (n == u"s" || n == u"t")
            CloseScope(LookupTagId(name, false), n);
        return 1;
    }
    BOOL EndStartTag(const char16_t* trailer) override
    {
        rawDepths.push_back(IsScriptTextContent());
        return SimpleParser::EndStartTag(trailer);
    }
    std::vector<std::string> messages;
    std::vector<std::string> slices;
    std::vector<int> rawDepths;
};

class SimpleParserTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SetLocalizedResourceFolder(CString::FromUtf8(std::string(ZV_SOURCE_DIR) + "/resources/en_US/"));
    }
    void TearDown() override { SetLocalizedResourceFolder(CString()); }
};
} // namespace

TEST_F(SimpleParserTest, ScopesAndMessages)
{
    struct Case
    {
        const char* name;
        const char16_t* text;
        bool ok;
        const char* message; // the first message, or its beginning
        size_t count;
    } cases[] = {
        {"balanced", u"<s><t>x</t></s>", true, "", 0},
        // The scopes still open at the end are reported after the early close.
        {"early close, then open at the end", u"<s>\r\n\r\n<t>x\n</s>", false,
         "The tag t opened on line 3 must be closed before s. @4:5", 2},
        {"unclosed scope at the end", u"a\n<s>\r\nb", false, "The tag s is not closed. @2:-1", 1},
        {"end tag without a scope: reported, the parse goes on", u"x</s>", true,
         "The end tag s has no matching start tag. @1:6", 1},
        {"pending scope below is dropped silently", u"<s><p></s>", true, "", 0},
        {"text closes a pending scope", u"<s><p>text</s>", true, "", 0},
        {"a stopped parse gets one message", u"<s></s>\n<stop>", false, "The text could not be read. @2:", 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ScopeParser parser;
        EXPECT_EQ(SimpleParser::RunSimpleParse(parser, c.text, u"test", false), c.ok);
        const std::string first = parser.messages.empty() ? "" : parser.messages.front();
        EXPECT_EQ(first.rfind(c.message, 0), 0u) << first;
        EXPECT_EQ(parser.messages.size(), c.count);
    }
}

TEST_F(SimpleParserTest, RawContentDepthNeverGoesNegative)
{
    ScopeParser parser;
    // Extra end tags first: were the depth to go below 0, the script would not count as raw.
    SimpleParser::RunSimpleParse(parser, u"</script></style><script>x<b>y</script><b>", u"", false);
    EXPECT_EQ(parser.rawDepths, (std::vector<int>{1, 0}));
}

TEST_F(SimpleParserTest, SlicesAndNames)
{
    ScopeParser xml(true), html(false);
    SimpleParser::RunSimpleParse(xml, u"ab<mark>", u"", false);
    EXPECT_EQ(xml.slices, std::vector<std::string>{"<mark>"});

    const std::u16string text = u"a<![CDATA[x]]>b";
    struct Probe : ScopeParser
    {
        using ScopeParser::ScopeParser;
        std::string slice;
        bool AfterParse() override
        {
            slice = U8(SourceSlice(0, 100));
            return true;
        }
    };
    Probe xmlProbe(true), htmlProbe(false);
    SimpleParser::RunSimpleParse(xmlProbe, text, u"", false);
    SimpleParser::RunSimpleParse(htmlProbe, text, u"", false);
    EXPECT_EQ(xmlProbe.slice, "axb");
    EXPECT_EQ(htmlProbe.slice, U8(text));

    EXPECT_EQ(U8(SimpleParser::DisplayTagName(u"LXTemplate:If", false)), "<LXTemplate:If>");
    EXPECT_EQ(U8(SimpleParser::DisplayTagName(u"LXTInstance:Editable", true)), "</LXTInstance:Editable>");
    EXPECT_EQ(U8(SimpleParser::DisplayTagName(u"LXTemp:x", false)), "LXTemp:x");
    EXPECT_TRUE(SimpleParser::TrailerEndsEmpty(u" /"));
    EXPECT_FALSE(SimpleParser::TrailerEndsEmpty(u""));
}
