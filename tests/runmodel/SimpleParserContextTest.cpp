#include "runmodel/SimpleParserContext.h"

#include "runmodel/RunModelIds.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// Records, at each text character, whether the tokenizer is told the content is script
// text, and whether it is in a server expression context.
class Probe : public SimpleParserContext
{
public:
    Probe() : SimpleParserContext(nullptr, DocTypeContext()) {}
    char16_t AddChar(char16_t ch) override
    {
        if (ch != u' ')
            seen += std::string(1, static_cast<char>(ch)) + (IsScriptTextContent() ? "S" : "") +
                    (InServerExpressionContext() ? "Q" : "");
        return ch;
    }
    std::string seen;
};
} // namespace

TEST(SimpleParserContextTest, ContentFollowsTheOpenElements)
{
    struct Case
    {
        const char* name;
        const char16_t* text;
        const char* seen;
        size_t open;
    } cases[] = {
        {"script content until its end tag", u"<p>a<script>b</script>c</p>", "abSc", 0},
        {"unknown end tag empties the list", u"<div><p>a</zz>b", "ab", 0},
        {"end tag of an empty element changes nothing", u"<div>a</br>b", "ab", 1},
        {"server output element", u"<gqoutput>a</gqoutput>b", "aQb", 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Probe probe;
        probe.ParseString(c.text, 0);
        EXPECT_EQ(probe.seen, c.seen);
        EXPECT_EQ(probe.Scopes().size(), c.open);
    }
}

TEST(SimpleParserContextTest, LinesAndRootFlags)
{
    Probe probe;
    const std::uint32_t rootFlags = probe.CurrentFlags();
    probe.ParseString(u"\n<div>\r\n<p>x</p>\r</div>", 0);
    EXPECT_EQ(probe.CurrentLine(), 4);
    EXPECT_EQ(probe.CurrentFlags(), rootFlags);
    EXPECT_TRUE(probe.Scopes().empty());
}
