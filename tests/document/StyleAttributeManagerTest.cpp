#include "StyleEditTestSupport.h"

#include "document/StyleAttributeManager.h"
#include "runmodel/RunModelIds.h"

using namespace doctest;

namespace
{
std::u16string Page(const char16_t* sheet, const char16_t* body)
{
    return std::u16string(u"<html><head><style>") + sheet + u"</style></head><body>" + body +
           u"</body></html>";
}

std::vector<std::u16string> Classes(StyleAttributeManager& m)
{
    std::vector<std::u16string> out(static_cast<size_t>(m.GetClassCount()));
    for (size_t i = 0; i < out.size(); ++i)
        m.GetClassName(static_cast<int>(i), out[i]);
    return out;
}

std::vector<std::u16string> Ids(StyleAttributeManager& m)
{
    std::vector<std::u16string> out(static_cast<size_t>(m.GetIdCount()));
    for (size_t i = 0; i < out.size(); ++i)
        m.GetIdName(static_cast<int>(i), out[i]);
    return out;
}

class CountingListener
    : public Listener<StyleAttributeManager*, StyleAttributeManager::DataChangedNotification>
{
public:
    bool ListenToMessage(StyleAttributeManager*, StyleAttributeManager::DataChangedNotification) override
    {
        ++count;
        return false;
    }
    int count = 0;
};

struct StyleAttributeManagerTest : ::testing::Test
{
    ~StyleAttributeManagerTest() override { StyleAttributeManager::SetSelectionSource({}); }
    void Select(::Run* startRun, std::int64_t startOffset, ::Run* endRun, std::int64_t endOffset)
    {
        selection.Set(startRun, startOffset, endRun, endOffset, 1);
        StyleAttributeManager::SetSelectionSource([this](const KernoDoc*, RunRange& range) {
            range = selection;
            return true;
        });
    }
    RunRange selection;
};
} // namespace

TEST_F(StyleAttributeManagerTest, ListsHoldTheFirstClassAndIdOfEachSimpleSelector)
{
    StyledPage page(Page(u".a{color:red} p.b.c{} #y, div#x.a{} .a{}", u"<p>t</p>"));
    StyleAttributeManager manager(page.doc, page);
    EXPECT_EQ(StyleAttributeManager::GetStyleAttributeManager(&page.doc), &manager);
    EXPECT_EQ(Classes(manager), (std::vector<std::u16string>{u"a", u"b"}));
    EXPECT_EQ(Ids(manager), (std::vector<std::u16string>{u"x", u"y"}));

    std::u16string out = u"kept";
    manager.GetIdName(5, out);
    EXPECT_EQ(out, u"kept");
    manager.GetClassName(5, out);
    EXPECT_EQ(out, u"");
}

TEST_F(StyleAttributeManagerTest, NewNamesAreBroadcastOnceAndUnchangedListsNotAtAll)
{
    StyledPage page(Page(u".a{}", u"<p>t</p>"));
    StyleAttributeManager manager(page.doc, page);
    CountingListener listener;
    listener.ListenTo(&StyleAttributeManager::GetDataChangedBroadcaster());
    EXPECT_EQ(manager.GetClassCount(), 1);
    const int afterFirst = listener.count;

    // An edit that leaves the sheets' names alone says nothing.
    ASSERT_TRUE(manager.ApplyStyleAttribute(page.Find(tagid::P), attrid::ID, u"x", false, 0, false));
    EXPECT_EQ(manager.GetClassCount(), 1);
    EXPECT_EQ(listener.count, afterFirst);

    const std::u16string withNew = Page(u".a{} .z{}", u"<p>t</p>");
    page.doc.ReplaceSourceText(withNew.data(), withNew.size(), 0, FALSE);
    EXPECT_EQ(Classes(manager), (std::vector<std::u16string>{u"a", u"z"}));
    EXPECT_EQ(listener.count, afterFirst + 1);
}

TEST_F(StyleAttributeManagerTest, ClassesAndIdsGoOnElementsAsOneEdit)
{
    struct Case
    {
        const char* name;
        const char16_t* body;
        int classIndex; // 1-based; 0 removes
        bool toggle;
        bool selectParagraph; // else the paragraph is given as the element
        const char16_t* after;
    };
    // Classes of the sheet, sorted: a, b.
    const Case cases[] = {
        {"class added", u"<p id=q>t</p>", 1, false, false, u"<p id=q class=\"a\">t</p>"},
        {"class replaced", u"<p class=\"b\">t</p>", 1, false, false, u"<p class=\"a\">t</p>"},
        {"class removed", u"<p class=\"b\" id=q>t</p>", 0, false, false, u"<p id=q>t</p>"},
        {"toggle adds to the selection's classes", u"<p class=\"b\">t</p>", 1, true, true,
         u"<p class=\"b a\">t</p>"},
        {"toggle removes a class already there", u"<p class=\"b a\">t</p>", 1, true, true,
         u"<p class=\"b\">t</p>"},
        {"toggling the last one removes the attribute", u"<p class=\"a\">t</p>", 1, true, true, u"<p>t</p>"},
        {"inner SPAN with the same class unwrapped", u"<p>x<span class=\"a\">y</span>z</p>", 1, false, false,
         u"<p class=\"a\">xyz</p>"},
        {"inner SPAN keeps its other classes", u"<p>x<span class=\"a b\" >y</span></p>", 1, false, false,
         u"<p class=\"a\">x<span class=\"b\" >y</span></p>"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        StyledPage page(Page(u".b{} .a{}", c.body));
        StyleAttributeManager manager(page.doc, page);
        ::Run* p = page.Find(tagid::P);
        ASSERT_NE(p, nullptr);
        // The index is one of the list the menu showed.
        ASSERT_EQ(manager.GetClassCount(), 2);
        if (c.selectParagraph)
            Select(p, 0, p, -1);
        ASSERT_TRUE(
            manager.ApplyClassByIndex(c.classIndex, c.toggle, c.selectParagraph ? nullptr : p, 0, true));
        EXPECT_EQ(page.Source(), Page(u".b{} .a{}", c.after));
        EXPECT_EQ(page.history->undo.size(), 1u);
    }
}

TEST_F(StyleAttributeManagerTest, IdsByIndexAndRemoval)
{
    StyledPage page(Page(u"#x{} #y{}", u"<div id=\"x\">t</div>"));
    StyleAttributeManager manager(page.doc, page);
    ::Run* div = page.Find(tagid::DIV);
    EXPECT_FALSE(manager.ApplyIdByIndex(3, div));
    ASSERT_TRUE(manager.ApplyIdByIndex(2, div));
    EXPECT_EQ(page.Source(), Page(u"#x{} #y{}", u"<div id=\"y\">t</div>"));
    ASSERT_TRUE(manager.ApplyIdByIndex(0, page.Find(tagid::DIV)));
    EXPECT_EQ(page.Source(), Page(u"#x{} #y{}", u"<div>t</div>"));
}

TEST_F(StyleAttributeManagerTest, SelectionsFindTheirTarget)
{
    enum Where
    {
        kText, // offsets in the first text run of the first P
        kInB,  // a caret in the text of the B
        kWholeSpan,
    };
    struct Case
    {
        const char* name;
        const char16_t* body;
        Where where;
        int start;
        int end;
        int classIndex;
        const char16_t* after;
    };
    const Case cases[] = {
        {"part of a text gets a SPAN", u"<p>abcd</p>", kText, 1, 3, 1,
         u"<p>a<span class=\"a\">bc</span>d</p>"},
        {"a caret styles the block around it", u"<p>abcd</p>", kText, 2, 2, 1, u"<p class=\"a\">abcd</p>"},
        {"a caret in a styled inline element styles that element", u"<p>ab<b class=\"z\">cd</b></p>", kInB, 1,
         1, 1, u"<p>ab<b class=\"a\">cd</b></p>"},
        {"a whole SPAN takes the class", u"<p>a<span class=\"z\">bc</span>d</p>", kWholeSpan, 0, 0, 1,
         u"<p>a<span class=\"a\">bc</span>d</p>"},
        {"a SPAN left without its only attribute is unwrapped", u"<p>a<span class=\"a\">bc</span>d</p>",
         kWholeSpan, 0, 0, 0, u"<p>abcd</p>"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        StyledPage page(Page(u".a{}", c.body));
        StyleAttributeManager manager(page.doc, page);
        ASSERT_EQ(manager.GetClassCount(), 1);
        ::Run* text = ::Run::GetFirstChild(page.Find(tagid::P));
        if (c.where == kInB)
        {
            text = ::Run::GetFirstChild(page.Find(tagid::B));
            Select(text, c.start, text, c.end);
        }
        else if (c.where == kWholeSpan)
        {
            ::Run* span = page.Find(tagid::SPAN);
            Select(span, 0, span, -1);
        }
        else
            Select(text, c.start, text, c.end);
        ASSERT_TRUE(manager.ApplyClassByIndex(c.classIndex, false, nullptr, 0, true));
        EXPECT_EQ(page.Source(), Page(u".a{}", c.after));
    }
}
