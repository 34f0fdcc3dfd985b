#include "RunTreeBuilder.h"

#include "mfc/CMemFile.h"
#include "runmodel/EntityCodec.h"
#include "runmodel/HTMLGenerator.h"
#include "runmodel/TagRules.h"

using zvtest::U16;
using zvtest::U8;

namespace
{
void SetPaste(int type, bool retainBreaks, int smartQuotes = 0)
{
    SetHTMLGeneratorServices({
        .preference =
            [smartQuotes](const char16_t*, const char16_t* key, int def) {
                return std::u16string_view(key) == u"External Paste Convert Smart Quotes" ? smartQuotes : def;
            },
        .pasteType = [type] { return type; },
        .pasteRetainsLineBreaks = [retainBreaks] { return retainBreaks; },
    });
}
} // namespace

class PlainTextToHTMLTest : public ::testing::Test
{
protected:
    ~PlainTextToHTMLTest() override { SetHTMLGeneratorServices({}); }
    std::string Convert(const std::u16string& text, bool verbatim = false, bool listItems = false)
    {
        CString out;
        EXPECT_TRUE(gen.TextToHTMLString(out, text.c_str(), verbatim, listItems));
        return U8(out.GetString());
    }

    EntityCodec codec{1252};
    HTMLGenerator gen{&TagInfoTable::DocumentTable(), &codec, nullptr, 10, true, false};
};

TEST_F(PlainTextToHTMLTest, LineBreaksBecomeStructureByPasteSettings)
{
    struct Case
    {
        const char* name;
        int pasteType;
        bool retain;
        bool listItems;
        const char* text;
        const char* html;
    };
    const Case cases[] = {
        {"single break kept as BR", 1, true, false, "a\nb", "a<BR>b"},
        {"single break as a blank", 1, false, false, "a\nb", "a b"},
        {"CR LF pairs make paragraphs", 1, true, false, "a\r\n\r\nb", "<P>a</P><P>b</P>"},
        {"four breaks add an empty paragraph", 1, true, false, "a\n\n\n\nb", "<P>a</P><P>&nbsp;</P><P>b</P>"},
        {"three breaks: paragraph and BR", 1, true, false, "a\n\n\nb", "<P>a<BR></P><P>b</P>"},
        {"text only: any run of breaks is one blank", 0, true, false, "a\n\nb", "a b"},
        {"no paste at all is text only", -1, true, false, "a\r\n\r\n\r\nb", "a b"},
        {"list items", 2, false, true, "a\n\nb", "<LI>a</LI><LI>b</LI>"},
        {"trailing breaks are dropped", 1, true, false, "a\n", "a"},
        {"special characters are encoded", 0, false, false, "x<y & z", "x&lt;y &amp; z"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SetPaste(c.pasteType, c.retain);
        EXPECT_EQ(Convert(U16(c.text), false, c.listItems), c.html);
    }
}

TEST_F(PlainTextToHTMLTest, VerbatimAndNul)
{
    SetPaste(1, true);
    EXPECT_EQ(Convert(u"a<\r\n\r\nb", true), "<P>a&lt;\n\nb</P>") << "verbatim keeps the breaks as line ends";
    std::u16string withNul = u"ab";
    withNul += u'\0';
    withNul += u"cd";
    CString out;
    ASSERT_TRUE(gen.TextToHTMLFile(nullptr, withNul.c_str(), false, false));
    CMemFile in;
    in.Write(withNul.data(), static_cast<UINT>(withNul.size() * 2));
    in.SeekToBegin();
    CMemFile html;
    ASSERT_TRUE(gen.TextFileToHTML(&html, &in, false, false));
    std::u16string result(static_cast<std::size_t>(html.GetLength() / 2), u'\0');
    html.SeekToBegin();
    html.Read(result.data(), static_cast<UINT>(result.size() * 2));
    EXPECT_EQ(U8(result), "ab");
}

TEST_F(PlainTextToHTMLTest, SmartQuotesOnlyFromFiles)
{
    SetPaste(0, false, 1);
    const std::u16string text = u"\u2018a\u2019 \u201Cb\u201D";
    EXPECT_EQ(Convert(text), "&lsquo;a&rsquo; &ldquo;b&rdquo;");
    CMemFile in;
    in.Write(text.data(), static_cast<UINT>(text.size() * 2));
    in.SeekToBegin();
    CMemFile html;
    ASSERT_TRUE(gen.TextFileToHTML(&html, &in, false, false));
    std::u16string result(static_cast<std::size_t>(html.GetLength() / 2), u'\0');
    html.SeekToBegin();
    html.Read(result.data(), static_cast<UINT>(result.size() * 2));
    EXPECT_EQ(U8(result), "'a' &quot;b&quot;");
}
