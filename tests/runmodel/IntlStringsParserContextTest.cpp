#include "runmodel/IntlStringsParserContext.h"

#include "RecordingContext.h"
#include "runmodel/HTMLParser.h"

#include <gtest/gtest.h>

namespace
{
std::u16string TestStrings(const std::u16string& key)
{
    if (key == u"greet")
        return u"<b>Hi</b>";
    if (key == u"label")
        return u"Name";
    return std::u16string();
}

std::string Localize(const char* input)
{
    IntlStringsParserContext::SetLocalizer(&TestStrings);
    RecordingContext inner(Widen(input));
    std::string trace;
    {
        IntlStringsParserContext wrapper(&inner);
        HTMLParser parser(&wrapper, 0);
        parser.Parse();
    }
    IntlStringsParserContext::SetLocalizer(nullptr);
    return inner.trace;
}

TEST(IntlStringsParserContextTest, ReplacesLocalizedMarkup)
{
    struct Case
    {
        const char* name;
        const char* input;
        const char* trace;
    } cases[] = {
        {"no namespace: nothing changes", "<p>x<lxstring:loadstring id=\"greet\"/></p>",
         "F | <p | > | c:x | F | <lxstring:loadstring | @id=greet{ id=\"} | >/ | F | </p | end() | F | EOF"},
        {"empty element with an id",
         "<html xmlns:lxstring=\"u\"><lxstring:loadstring id=\"greet\"/> there</html>",
         "F | <html | @xmlns:lxstring=u{ xmlns:lxstring=\"} | > | F | F | <b | > | c:Hi | F | </b | end() | "
         "c: there "
         "| F | </html | end() | F | EOF"},
        {"text as key without translation",
         "<html xmlns:lxstring=\"u\"><lxstring:loadstring>Key</lxstring:loadstring>!</html>",
         "F | <html | @xmlns:lxstring=u{ xmlns:lxstring=\"} | > | F | c:Key! | F | </html | end() | F | EOF"},
        {"localized attribute", "<html xmlns:lxstring=\"u\"><input lxstring:value=\"label\"></html>",
         "F | <html | @xmlns:lxstring=u{ xmlns:lxstring=\"} | > | F | <input | @value=Name{ value=\"} | > | "
         "F | "
         "</html | end() | F | EOF"},
        {"namespace in a comment", "<!-- xmlns:lxstring --><lxstring:loadstring id=\"label\"/>",
         "F | d0:-- xmlns:lxstring -- | F | c:Name | F | EOF"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Localize(c.input), c.trace);
    }
}

TEST(IntlStringsParserContextTest, LocaleUtilities)
{
    EXPECT_EQ(CharsetToCodePage(1), 1200);
    EXPECT_EQ(CharsetToCodePage(128), 932);
    EXPECT_EQ(CharsetToCodePage(7), 1252);
    EXPECT_EQ(CodePageToCharset(65001), 1);
    EXPECT_EQ(CodePageToCharset(1252), 0);
    EXPECT_EQ(CodePageToCharset(1251), 204);

    struct Case
    {
        const char16_t* in;
        bool single;
        bool cjk;
        const char16_t* out;
    } cases[] = {
        {u" Times New Roman ,Arial,  sans-serif ", false, false, u"\"Times New Roman\", Arial, sans-serif"},
        {u"'My Font', Arial", false, false, u"'My Font', Arial"},
        {u"Font2,Courier", true, false, u"'Font2', Courier"},
        {u"\u5b8b\u4f53,SimSun", false, true, u"\"\u5b8b\u4f53\", SimSun"},
        {u"a,,b", false, false, u"a, , b"},
    };
    for (const Case& c : cases)
    {
        std::u16string text = c.in;
        FormatFontFamilyList(text, c.single, c.cjk);
        EXPECT_EQ(Narrow(text), Narrow(c.out));
    }

    AddShortcutTranslation(u"Ctrl", u"Strg");
    ASSERT_NE(FindShortcutTranslation(u"Ctrl"), nullptr);
    EXPECT_EQ(*FindShortcutTranslation(u"Ctrl"), u"Strg");
    EXPECT_EQ(*FindShortcutName(u"Strg"), u"Ctrl");
    ClearShortcutTranslations();
    EXPECT_EQ(FindShortcutTranslation(u"Ctrl"), nullptr);
}
} // namespace
