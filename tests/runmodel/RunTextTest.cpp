#include "RunTreeBuilder.h"

#include "runmodel/RunModelIds.h"
#include "runmodel/RunPosition.h"

class RunTextTest : public zvtest::RunTreeTest
{
protected:
    RunText* Text(const char16_t* s)
    {
        RunText* t = factory.CreateText(s);
        RunList::AppendChild(&root, t);
        return t;
    }
};

TEST_F(RunTextTest, SubtypeFollowsContentButEntitiesKeepTheirs)
{
    RunText* t = Text(nullptr);
    EXPECT_EQ(t->m_tagId, kTextWhiteSpace);
    EXPECT_EQ(t->InsertText(-1, u"ab"), 2);
    EXPECT_EQ(t->m_tagId, kTextContent);
    EXPECT_EQ(t->DeleteText(0, -1), 2);
    EXPECT_EQ(t->m_tagId, kTextWhiteSpace);
    RunText* entity = Text(u"&");
    entity->m_tagId = kTextEntity;
    entity->InsertText(0, u"  ");
    EXPECT_EQ(entity->m_tagId, kTextEntity);
}

TEST_F(RunTextTest, BufferGrowsByNeedPlus32AndKeepsTerminator)
{
    RunText* t = Text(u"0123456789");
    EXPECT_EQ(t->m_capacity, 42);
    const char16_t* before = t->m_text;
    t->InsertText(-1, std::u16string(32, u'x').c_str());
    EXPECT_EQ(t->m_text, before) << "42 characters still fit";
    t->InsertText(-1, u"y");
    EXPECT_NE(t->m_text, before);
    EXPECT_EQ(t->m_capacity, 43 + 32);
    EXPECT_EQ(t->m_text[t->m_length], 0);
}

// Exact reserves of up to nine units stay inside the run; growing, copying and freeing must
// treat that buffer like a pooled one.
TEST_F(RunTextTest, ShortReservedTextsGrowCopyAndFreeLikePooledOnes)
{
    struct Case
    {
        const char* name;
        const char16_t* text;
    };
    const Case cases[] = {{"one unit", u"a"},
                          {"seven units", u"abcdefg"},
                          {"eight units", u"abcdefgh"},
                          {"nine units", u"abcdefghi"},
                          {"ten units", u"abcdefghij"}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::u16string text = c.text;
        const auto n = static_cast<std::int64_t>(text.size());
        RunText* t = Text(nullptr);
        ASSERT_NE(t->ReserveExactCapacity(n), nullptr);
        EXPECT_EQ(t->m_capacity, n);
        EXPECT_EQ(t->InsertText(0, text.c_str(), n), n);
        EXPECT_EQ(t->GetTextView(), text);
        EXPECT_EQ(t->m_text[n], 0);

        ::Run* copy = nullptr;
        ASSERT_EQ(factory.CloneRun(t, &copy, true, false), S_OK);
        ASSERT_NE(copy, nullptr);
        RunText* ct = AsRunText(copy);
        ASSERT_NE(ct, nullptr);
        EXPECT_NE(ct->m_text, t->m_text);
        EXPECT_EQ(ct->GetTextView(), text);

        EXPECT_EQ(t->InsertText(-1, u"XYZ"), 3);
        EXPECT_EQ(t->GetTextView(), text + u"XYZ");
        EXPECT_EQ(t->m_capacity, n + 3 + 32);
        EXPECT_EQ(t->DeleteText(0, n), n);
        EXPECT_EQ(t->GetTextView(), u"XYZ");
        EXPECT_EQ(ct->GetTextView(), text) << "the copy keeps its own characters";
        factory.FreeRun(copy);
        factory.FreeRun(::Run::Unlink(t));
    }
}

// A run made with its text in one step must be the run reserving and inserting would make.
TEST_F(RunTextTest, TextMadeAtItsLengthMatchesReserveAndInsert)
{
    struct Case
    {
        const char* name;
        std::u16string text;
    };
    const Case cases[] = {{"nothing", u""},
                          {"one unit", u"a"},
                          {"two units", u"ab"},
                          {"four units", u"abcd"},
                          {"five units, white inside", u"a b\tc"},
                          {"seven white units", u" \t\r\n   "},
                          {"eight units", u"abcdefgh"},
                          {"nine units", u"abcdefghi"},
                          {"nine white units, content last", u"        x"},
                          {"ten units", u"abcdefghij"},
                          {"white then content", std::u16string(40, u' ') + u"x"},
                          {"a NUL inside", std::u16string(u"a\0b", 3)}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const auto n = static_cast<std::int64_t>(c.text.size());
        RunText* made = factory.CreateTextOfLength(c.text.data(), n);
        ASSERT_NE(made, nullptr);
        RunList::AppendChild(&root, made);
        RunText* ref = Text(nullptr);
        ref->ReserveExactCapacity(n);
        ref->InsertText(0, c.text.data(), n);

        EXPECT_EQ(made->GetTextView(), c.text);
        EXPECT_EQ(made->m_length, ref->m_length);
        EXPECT_EQ(made->m_capacity, ref->m_capacity);
        EXPECT_EQ(made->m_tagId, ref->m_tagId);
        EXPECT_EQ(made->m_stateFlags, ref->m_stateFlags);
        EXPECT_EQ(made->m_text == made->m_inline, ref->m_text == ref->m_inline);
        EXPECT_EQ(made->m_text == nullptr, ref->m_text == nullptr);
        if (made->m_text)
        {
            EXPECT_EQ(made->m_text[n], 0);
        }
        // Both buffers must go back to the pool the same way.
        factory.FreeRun(::Run::Unlink(made));
        factory.FreeRun(::Run::Unlink(ref));
    }

    // A run that already has text takes the new text in front, as InsertText at 0 does.
    RunText* t = Text(u"tail");
    t->m_tagId = kTextEntity;
    EXPECT_EQ(t->TakeFirstText(u"head ", 5), 5);
    EXPECT_EQ(t->GetTextView(), u"head tail");
    EXPECT_EQ(t->m_tagId, kTextEntity);
}

// A run's counts are 32 bits: a longer text is refused, as when the pool has no memory, and the
// refusal comes before a unit of it is read.
TEST_F(RunTextTest, TextLongerThanARunHoldsIsRefusedUnread)
{
    const char16_t few[] = u"abc";
    const std::int64_t tooLong = RunText::kMaxLength + 1;
    RunText* made = factory.CreateTextOfLength(few, tooLong);
    ASSERT_NE(made, nullptr);
    RunList::AppendChild(&root, made);
    EXPECT_EQ(made->GetLength(), 0);
    EXPECT_EQ(made->m_text, nullptr);

    RunText* t = Text(nullptr);
    EXPECT_EQ(t->ReserveExactCapacity(tooLong), nullptr);
    EXPECT_EQ(t->InsertText(0, few, tooLong), 0);
    EXPECT_EQ(t->InsertText(0, few, std::int64_t{1} << 40), 0);
    EXPECT_EQ(t->GetLength(), 0);

    RunText* full = Text(u"abc");
    EXPECT_EQ(full->InsertText(-1, few, RunText::kMaxLength - 2), 0) << "the sum is too long";
    EXPECT_EQ(full->GetTextView(), u"abc");
}

TEST_F(RunTextTest, InsertAndDeleteRejectOutOfRangeArguments)
{
    RunText* t = Text(u"abc");
    t->m_stateFlags = 0xFF;
    struct Case
    {
        const char* name;
        std::int64_t offset;
        std::int64_t count;
        std::int64_t deleted;
    };
    const Case deletes[] = {
        {"negative offset", -2, 1, 0}, {"past the end", 4, 1, 0}, {"count too large", 1, 5, 0}};
    for (const Case& c : deletes)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(t->DeleteText(c.offset, c.count), c.deleted);
    }
    EXPECT_EQ(t->InsertText(4, u"z"), 0);
    EXPECT_EQ(t->m_stateFlags, 0xFFu) << "nothing changed";
    EXPECT_EQ(t->InsertText(1, u"Z"), 1);
    EXPECT_EQ(t->m_stateFlags, 0xF6u) << "bits 0 and 3 clear on a change";
    EXPECT_EQ(std::u16string(t->GetTextView()), u"aZbc");
}

TEST_F(RunTextTest, SpansAndOffsets)
{
    RunText* t = Text(u"abc");
    const char16_t* p = nullptr;
    EXPECT_EQ(t->GetTextSpan(5, &p, -1), 0);
    EXPECT_EQ(p, t->m_text + 3);
    EXPECT_EQ(t->GetTextSpan(1, &p, 1), 1);
    EXPECT_EQ(*p, u'b');
    EXPECT_EQ(t->TextLengthFrom(1), 2);
    EXPECT_EQ(t->NextOffset(1, -5), 2);
    EXPECT_EQ(t->NextOffset(2, 1), -1);
    RunText* empty = Text(nullptr);
    EXPECT_EQ(empty->GetTextSpan(0, &p, -1), 0);
    EXPECT_EQ(p, nullptr);
}

TEST_F(RunTextTest, NextWordTakesTheHyphen)
{
    RunText* t = Text(u"  well-known x");
    std::int64_t offset = 0;
    const char16_t* word = nullptr;
    char16_t first = 0, following = 0;
    EXPECT_EQ(t->NextWord(offset, &word, &first, &following), 5);
    EXPECT_EQ(std::u16string(word, 5), u"well-");
    EXPECT_EQ(first, u' ');
    EXPECT_EQ(following, u'-');
    EXPECT_EQ(offset, 7);
    offset = 99;
    EXPECT_EQ(t->NextWord(offset, &word, &first, &following), 0);
    EXPECT_EQ(offset, -1);
}

TEST_F(RunTextTest, MoveLineBreakToFront)
{
    RunText* t = Text(u"ab\n  cd");
    RunRange r(t, 1, t, 6, 2);
    std::int64_t moved = 0;
    EXPECT_TRUE(t->MoveLineBreakToFront(moved, false, &r));
    EXPECT_EQ(moved, 3);
    EXPECT_EQ(std::u16string(t->GetTextView()), u"\n  ab cd");
    EXPECT_EQ(r.start.offset, 5) << "before the break: moved past it and the space";
    EXPECT_EQ(r.end.offset, 7);

    RunText* plain = Text(u"xy");
    RunText* next = Text(u"\t\nrest");
    EXPECT_TRUE(plain->MoveLineBreakToFront(moved, true, nullptr));
    EXPECT_EQ(moved, 2);
    EXPECT_EQ(std::u16string(plain->GetTextView()), u"\t\nxy");
    EXPECT_EQ(std::u16string(next->GetTextView()), u" rest");
    RunText* none = Text(u"z");
    EXPECT_FALSE(none->MoveLineBreakToFront(moved, false, nullptr));
    EXPECT_EQ(moved, 0);
}

TEST_F(RunTextTest, WhiteSpaceTests)
{
    RunText* t = Text(u"  a ");
    EXPECT_TRUE(t->IsWhiteBefore(2));
    EXPECT_FALSE(t->IsWhiteBefore(3));
    EXPECT_FALSE(t->IsWhiteBefore(9));
    EXPECT_TRUE(t->IsWhiteAfter(3));
    EXPECT_FALSE(t->IsWhiteAfter(-1));
    EXPECT_EQ(t->CountNonWhite(), 1);
    EXPECT_EQ(t->RecountNonWhite(), 0);
    EXPECT_EQ(t->m_nonWhite, 1);
}

TEST_F(RunTextTest, DirectiveTextClampsInsteadOfFailing)
{
    RunDirective* d = factory.CreateDirective();
    RunList::AppendChild(&root, d);
    d->SetText(u"<!--x-->");
    d->m_stateFlags = 0xFF;
    EXPECT_EQ(d->InsertText(-5, u"!"), 1);
    EXPECT_EQ(d->m_stateFlags, 0xFFu) << "appending changes nothing else";
    EXPECT_EQ(d->InsertText(0, u"?"), 1);
    EXPECT_EQ(d->m_stateFlags, 0xF6u);
    EXPECT_EQ(d->DeleteText(8, 50), 2);
    EXPECT_EQ(d->GetText(), u"?<!--x--");
    EXPECT_EQ(d->DeleteText(99, 1), 0);
    EXPECT_EQ(d->TextLengthFrom(-1), 0);

    RunInvalidMarkup* m = factory.CreateInvalidMarkup();
    RunList::AppendChild(&root, m);
    m->SetDisplayText(u"a\x01\tb\x7f");
    EXPECT_EQ(m->m_displayText, u"ab");
}
