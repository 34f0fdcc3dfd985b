#include "DocumentTestSupport.h"

#include "document/ElementSourceEdit.h"
#include "runmodel/RunModelIds.h"

using namespace doctest;

namespace
{
Run* FindTag(Run* run, std::uint16_t tagId, int skip = 0)
{
    for (Run* c = Run::GetFirstChild(run); c; c = Run::GetNextSibling(c))
    {
        if (c->IsElement() && c->GetTagId() == tagId && skip-- == 0)
            return c;
        if (Run* found = FindTag(c, tagId, skip))
            return found;
    }
    return nullptr;
}

std::u16string Source(KernoDoc& doc)
{
    std::u16string s;
    doc.GetSource(s);
    return s;
}
} // namespace

TEST(ElementSourceEditTest, StartTagsAreReadAsWritten)
{
    const std::u16string s = u"<P  class=a  STYLE = 'x:\"1\"'  hidden title=\"t\"/>";
    StartTagText tag;
    ASSERT_TRUE(tag.Read(s, 0));
    ASSERT_EQ(tag.attributes.size(), 4u);
    const StartTagText::Attribute* style = tag.Find(s, u"style");
    ASSERT_NE(style, nullptr);
    EXPECT_EQ(s.substr(style->valueStart, style->valueEnd - style->valueStart), u"x:\"1\"");
    EXPECT_EQ(style->quote, u'\'');
    EXPECT_FALSE(tag.Find(s, u"hidden")->hasValue);
    EXPECT_EQ(s.substr(tag.close), u"/>");
    EXPECT_EQ(tag.Find(s, u"id"), nullptr);

    struct Bad
    {
        const char* name;
        const char16_t* text;
    };
    for (const Bad& b : {Bad{"no tag", u"p>"}, Bad{"unclosed quote", u"<p a=\"x>"}, Bad{"no end", u"<p a=1"},
                         Bad{"server markup", u"<p <%=x%>>"}, Bad{"no name", u"< p>"}})
    {
        SCOPED_TRACE(b.name);
        EXPECT_FALSE(tag.Read(b.text, 0));
    }
}

TEST(ElementSourceEditTest, AttributeEditsChangeOnlyTheirOwnText)
{
    struct Case
    {
        const char* name;
        const char16_t* before;
        std::uint16_t tag;
        const char16_t* attribute;
        const char16_t* value; // null removes
        const char16_t* after;
    };
    const Case cases[] = {
        {"value replaced", u"<p class=\"a\"  id=x>t</p>\r\n", tagid::P, u"CLASS", u"b c",
         u"<p class=\"b c\"  id=x>t</p>\r\n"},
        {"added last", u"<body>\n<p id=x>t</p></body>", tagid::P, u"class", u"k",
         u"<body>\n<p id=x class=\"k\">t</p></body>"},
        {"added before the slash of an empty tag", u"<img src=a.png />", tagid::IMG, u"style", u"left: 1px",
         u"<img src=a.png style=\"left: 1px\" />"},
        {"unquoted value quoted", u"<p id=x>t</p>", tagid::P, u"id", u"y z", u"<p id=\"y z\">t</p>"},
        {"single quotes kept", u"<p class='a'>t</p>", tagid::P, u"class", u"b'c\"",
         u"<p class='b&#39;c\"'>t</p>"},
        {"references for the quote and ampersand", u"<p>t</p>", tagid::P, u"title", u"a&\"b",
         u"<p title=\"a&amp;&quot;b\">t</p>"},
        {"removed with the space before", u"<p  class=\"a\" style=\"x\">t</p>", tagid::P, u"class", nullptr,
         u"<p style=\"x\">t</p>"},
        {"second element", u"<p>1</p><p style='a'>2</p>", tagid::P, u"style", nullptr, u"<p>1</p><p>2</p>"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        KernoDoc doc;
        doc.SetHistory(std::make_unique<SpliceHistory>());
        doc.ParseText(c.before, 0, 0, FALSE);
        ::Run* element = FindTag(doc.GetRoot(), c.tag, std::string_view(c.name) == "second element" ? 1 : 0);
        ASSERT_NE(element, nullptr);
        ElementSourceEdit edit(doc);
        ASSERT_TRUE(c.value ? edit.SetAttribute(element, c.attribute, c.value)
                            : edit.RemoveAttribute(element, c.attribute));
        ASSERT_TRUE(edit.Commit(106));
        EXPECT_EQ(Source(doc), c.after);
    }
}

TEST(ElementSourceEditTest, SeveralChangesLandAsOneUndoStep)
{
    KernoDoc doc;
    auto h = std::make_unique<SpliceHistory>();
    SpliceHistory* history = h.get();
    doc.SetHistory(std::move(h));
    const std::u16string before =
        u"<html><head><style>p{}</style></head><body><p style=\"color:red\">x</p></body></html>";
    doc.ParseText(before.c_str(), 0, 0, FALSE);
    ::Run* p = FindTag(doc.GetRoot(), tagid::P);
    ::Run* style = FindTag(doc.GetRoot(), tagid::STYLE);
    ASSERT_TRUE(p && style);

    ElementSourceEdit edit(doc);
    std::size_t outerStart, outerEnd, contentStart, contentEnd;
    ASSERT_TRUE(edit.GetElementSpans(style, outerStart, outerEnd, contentStart, contentEnd));
    EXPECT_EQ(before.substr(contentStart, contentEnd - contentStart), u"p{}");
    EXPECT_EQ(before.substr(outerStart, outerEnd - outerStart), u"<style>p{}</style>");
    std::u16string written;
    ASSERT_TRUE(edit.GetWrittenAttribute(p, u"style", written));
    EXPECT_EQ(written, u"color:red");

    edit.Replace(contentStart, contentEnd - contentStart, u"p{color:red}");
    edit.RemoveAttribute(p, u"style");
    edit.SetAttribute(p, u"class", u"c1");
    ASSERT_TRUE(edit.Commit(106));
    EXPECT_EQ(Source(doc),
              u"<html><head><style>p{color:red}</style></head><body><p class=\"c1\">x</p></body></html>");
    ASSERT_EQ(history->undo.size(), 1u);
    EXPECT_EQ(history->undo[0].editType, 106);
    EXPECT_EQ(doc.Undo(), S_OK);
    EXPECT_EQ(Source(doc), before);

    // Overlapping changes land nothing.
    ElementSourceEdit clash(doc);
    clash.Replace(2, 4, u"x");
    clash.Replace(3, 1, u"y");
    EXPECT_FALSE(clash.Commit(106));
    EXPECT_EQ(Source(doc), before);
}
