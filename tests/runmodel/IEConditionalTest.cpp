#include "runmodel/IEConditional.h"
#include "RecordingContext.h"
#include "runmodel/HTMLParser.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// Keeps the text of every comment and declaration the tokenizer reports.
class DirectiveCollector : public RecordingContext
{
public:
    using RecordingContext::RecordingContext;
    BOOL AddDirective(int kind, const char16_t* text, int length, BOOL unclosed) override
    {
        if (kind == 0)
            directives.emplace_back(text ? text : u"", text ? static_cast<std::size_t>(length) : 0);
        return RecordingContext::AddDirective(kind, text, length, unclosed);
    }
    std::vector<std::u16string> directives;
};

std::vector<ConditionalCommentMark> MarksOfPage(const char* page)
{
    DirectiveCollector context(Widen(page));
    HTMLParser parser(&context, 0);
    parser.Parse();
    std::vector<ConditionalCommentMark> marks;
    for (const std::u16string& text : context.directives)
        marks.push_back(ClassifyConditionalDirective(text));
    return marks;
}
} // namespace

TEST(IEConditionalTest, DirectivesAreClassified)
{
    struct Case
    {
        const char* name;
        const char16_t* text;
        ConditionalCommentMark mark;
    };
    const Case cases[] = {
        {"revealed opener", u"[if IE]", kConditionalStart},
        {"hidden opener", u"--[if lt IE 7]", kConditionalStart},
        {"revealed closer", u"[endif]", kConditionalEnd},
        {"hidden closer read as a declaration", u"[ENDIF]--", kConditionalEnd},
        {"whole hidden comment", u"--[if IE 6]>x<![endif]--", kConditionalFull},
        {"whole revealed comment", u"[if !IE]>y<![endif]", kConditionalFull},
        {"revealed opener written as a comment", u"--[if IE]><!--", kConditionalStart},
        {"opener closed at once", u"--[if !IE]>--", kConditionalStart},
        {"closer written as a comment", u"--<![endif]--", kConditionalEnd},
        {"closer written as a comment, space before the end", u"--<![endif] \n--", kConditionalEnd},
        {"plain comment", u"-- [if IE]><!-- --", kNotConditional},
        {"comment holding a closer and more", u"--<![endif]--><p>--", kNotConditional},
        {"invalid condition closed at once", u"--[ifIE]><!--", kNotConditional},
        {"text after the opener", u"--[if IE]>x<!--", kNotConditional},
        {"declaration", u"DOCTYPE html", kNotConditional},
        {"empty", u"", kNotConditional},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ClassifyConditionalDirective(c.text), c.mark);
    }
}

TEST(IEConditionalTest, EveryFormOpensAndClosesAsTheTokenizerReadsIt)
{
    using M = ConditionalCommentMark;
    struct Case
    {
        const char* name;
        int mode;
        const char* page;
        std::vector<M> marks;
    };
    const Case cases[] = {
        {"revealed for other browsers",
         0,
         "<!--[if IE]><!--><style>p{}</style><!--<![endif]-->",
         {kConditionalStart, kConditionalEnd}},
        {"closed at once",
         0,
         "<!--[if !IE]>--><p>x</p><!--<![endif]-->",
         {kConditionalStart, kConditionalEnd}},
        {"hidden, downlevel", 0, "<!--[if IE]><p>x</p><![endif]-->", {kConditionalFull}},
        {"hidden, shown", 1, "<!--[if IE]><p>x</p><![endif]-->", {kConditionalStart}},
        {"revealed, hidden", 2, "<!--[if IE]><!--><p>x</p><!--<![endif]-->", {kConditionalFull}},
        {"plain comments", 0, "<!-- a --><!---->", {kNotConditional, kNotConditional}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SetConditionalCommentMode(c.mode);
        EXPECT_EQ(MarksOfPage(c.page), c.marks);
    }
    SetConditionalCommentMode(0);
}
