#include "runmodel/RunTextHelpers.h"

#include "runmodel/EntityCodec.h"
#include "runmodel/Run.h"
#include "runmodel/RunFactory.h"
#include "runmodel/RunModelIds.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace
{
std::string U8(const CString& s)
{
    return s.ToUtf8();
}

TEST(RunTextHelpersTest, EncodeEntities)
{
    struct Case
    {
        const char* name;
        int codePage;
        const char16_t* input;
        bool keepASCII;
        bool doNotPreserve;
        const char* expected;
    };
    const Case cases[] = {
        {"markup characters", 65001, u"a<b & \"c\"", false, false, "a&lt;b &amp; &quot;c&quot;"},
        {"keep ASCII copies markup", 65001, u"a<b&c", true, false, "a<b&c"},
        {"existing named reference kept", 65001, u"&amp; &copy;", false, false, "&amp; &copy;"},
        {"decimal and hex references kept", 65001, u"&#169; &#xA9; &#XA9;", false, false,
         "&#169; &#xA9; &#XA9;"},
        {"unknown name is encoded", 65001, u"&bogus;", false, false, "&amp;bogus;"},
        {"five digits are too many", 65001, u"&#12345;", false, false, "&amp;#12345;"},
        {"reference without digits", 65001, u"&#;", false, false, "&amp;#;"},
        {"unterminated reference", 65001, u"&#169 x", false, false, "&amp;#169 x"},
        {"do not preserve encodes the ampersand", 65001, u"&amp;", false, true, "&amp;amp;"},
        {"Latin-1 page names accented letters", 1252, u"\u00e9", false, false, "&eacute;"},
        {"UTF-8 page keeps accented letters", 65001, u"\u00e9", false, false, "\xc3\xa9"},
        {"keep ASCII still encodes above 127", 1252, u"<\u00e9", true, false, "<&eacute;"},
        {"empty", 1252, u"", false, false, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CString out(u"stale");
        EncodeEntities(out, c.codePage, CString(c.input), c.keepASCII, c.doNotPreserve);
        EXPECT_EQ(U8(out), c.expected);
    }
}

TEST(RunTextHelpersTest, GetDecodedAttributeValue)
{
    RunFactory factory(u"_RunFactory_Helpers", 0x10000);
    RunEmptyTag* lock = factory.CreateEmptyTag(tagid::LX_BEGINLOCK, nullptr, nullptr, false);
    CString out(u"unchanged");
    EXPECT_FALSE(GetDecodedAttributeValue(lock, out, 65001));
    EXPECT_EQ(U8(out), "unchanged");
    EXPECT_FALSE(GetDecodedAttributeValue(nullptr, out, 65001));

    // Server markup is decoded like any other text here; %3A stays encoded.
    lock->SetAttribute(258, u"%3Cb%3E%C3%A9%3A%3C%3Fphp%20x%20%3F%3E");
    ASSERT_TRUE(GetDecodedAttributeValue(lock, out, 65001));
    EXPECT_EQ(U8(out), "<b>\xc3\xa9%3A<?php x ?>");
    factory.FreeRun(lock);
}
} // namespace
