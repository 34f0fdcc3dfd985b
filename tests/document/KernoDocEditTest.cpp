#include "DocumentTestSupport.h"

#include "document/DocumentEditHistory.h"
#include "document/DocumentEditTypes.h"

using namespace doctest;

namespace
{
struct KernoDocEditTest : ::testing::Test
{
    KernoDocEditTest()
    {
        auto h = std::make_unique<SpliceHistory>();
        history = h.get();
        doc.SetHistory(std::move(h));
    }
    std::u16string Source()
    {
        std::u16string s;
        doc.GetSource(s);
        return s;
    }
    KernoDoc doc;
    SpliceHistory* history = nullptr;
    std::vector<std::string> log;
};
} // namespace

TEST_F(KernoDocEditTest, NestedBracketsMakeOneStepAndOneRoundOfNotices)
{
    LoggingListener a("a", log);
    doc.AddEditListener(&a, 0, nullptr);
    const RunRange none;

    doc.BeginEdit(nullptr, EditDescriptor(DocEditType::kEditSource));
    EXPECT_TRUE(doc.IsOutermostEdit());
    doc.BeginEdit(nullptr, EditDescriptor(DocEditType::kTyping));
    EXPECT_FALSE(doc.IsOutermostEdit());
    EXPECT_EQ(doc.GetCurrentEditType(), DocEditType::kTyping);
    doc.WillChangeRange(none);
    EXPECT_FALSE(doc.CanEditNow());
    doc.DidChangeRange(none, FALSE, FALSE);
    EXPECT_TRUE(doc.CanEditNow());
    doc.EndEdit();
    EXPECT_EQ(doc.GetCurrentEditType(), DocEditType::kEditSource);
    EXPECT_TRUE(doc.IsInEdit());
    doc.EndEdit();

    EXPECT_FALSE(doc.IsInEdit());
    EXPECT_EQ(doc.GetEditPhase(), KernoDoc::kPhaseIdle);
    EXPECT_EQ(doc.GetCurrentEditType(), 0);
    EXPECT_EQ(doc.GetOuterEditType(), 0);
    EXPECT_EQ(history->opened, 1);
    EXPECT_EQ(history->open.nested, std::vector<int>{DocEditType::kTyping});
    EXPECT_EQ(history->nestedClosed, 1);
    EXPECT_EQ(log, (std::vector<std::string>{"a:begin", "a:will", "a:did", "a:after"}));

    // An unbalanced close is refused and leaves the document idle.
    EXPECT_EQ(doc.EndEdit(), E_UNEXPECTED);
    EXPECT_EQ(doc.GetEditDepth(), 0);
    // Change notices outside a bracket are refused too.
    EXPECT_EQ(doc.WillChangeRange(none), E_UNEXPECTED);
}

TEST_F(KernoDocEditTest, ListenersAreCalledInDescendingPriority)
{
    LoggingListener low("low", log), high("high", log), mid1("mid1", log), mid2("mid2", log);
    doc.AddEditListener(&low, -5, nullptr);
    doc.AddEditListener(&mid1, 10, nullptr);
    doc.AddEditListener(&high, 100, nullptr);
    doc.AddEditListener(&mid2, 10, nullptr);
    doc.BeginEdit(nullptr, EditDescriptor(DocEditType::kEditSource));
    doc.EndEdit();
    EXPECT_EQ(log, (std::vector<std::string>{"high:begin", "mid1:begin", "mid2:begin", "low:begin",
                                             "high:after", "mid1:after", "mid2:after", "low:after"}));
}

TEST_F(KernoDocEditTest, DeferredNoticesComeOnceAfterTheWholeEdit)
{
    LoggingListener a("a", log), b("b", log), c("c", log);
    a.willAnswer = EditListener::kWantsDeferredNotice;
    c.willAnswer = EditListener::kWantsDeferredNotice;
    doc.AddEditListener(&a, 3, nullptr);
    doc.AddEditListener(&b, 2, nullptr);
    doc.AddEditListener(&c, 1, nullptr);
    const RunRange none;
    doc.BeginEdit(nullptr, EditDescriptor(DocEditType::kEditSource));
    doc.WillChangeRange(none);
    doc.DidChangeRange(none, FALSE, FALSE);
    doc.WillChangeRange(none);
    doc.DidChangeRange(none, FALSE, FALSE);
    log.clear();
    doc.EndEdit();
    EXPECT_EQ(log, (std::vector<std::string>{"a:deferred", "c:deferred", "a:after", "b:after", "c:after"}));
}

TEST_F(KernoDocEditTest, ReplacementChangesOnlyTheDifferenceAndUndoRestoresIt)
{
    struct Case
    {
        const char* name;
        const char16_t* before;
        const char16_t* after;
        std::size_t offset;
        const char16_t* removed;
        const char16_t* inserted;
    };
    const Case cases[] = {
        {"insert in the middle", u"<p>ab</p>", u"<p>aXb</p>", 4, u"", u"X"},
        {"delete at the end", u"<p>ab</p>\r\n", u"<p>ab</p>", 9, u"\r\n", u""},
        {"replace a word", u"<b>old</b>", u"<b>new</b>", 3, u"old", u"new"},
        {"repeated text", u"aaaa", u"aaaaa", 4, u"", u"a"},
        {"everything", u"abc", u"", 0, u"abc", u""},
        {"from empty", u"", u"<html></html>", 0, u"", u"<html></html>"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        KernoDoc d;
        auto h = std::make_unique<SpliceHistory>();
        SpliceHistory* hist = h.get();
        d.SetHistory(std::move(h));
        d.ParseText(c.before, 0, 0, FALSE);
        const std::u16string after = c.after;
        d.ReplaceSourceText(after.data(), after.size(), 0, FALSE);
        std::u16string s;
        d.GetSource(s);
        EXPECT_EQ(s, after);
        EXPECT_TRUE(d.IsModified());
        ASSERT_EQ(hist->undo.size(), 1u);
        EXPECT_EQ(hist->undo[0].editType, DocEditType::kEditSource);
        ASSERT_EQ(hist->undo[0].splices.size(), 1u);
        const SourceSplice& sp = hist->undo[0].splices[0];
        EXPECT_EQ(sp.offset, c.offset);
        EXPECT_EQ(sp.removed, c.removed);
        EXPECT_EQ(sp.inserted, c.inserted);

        EXPECT_EQ(d.Undo(), S_OK);
        d.GetSource(s);
        EXPECT_EQ(s, c.before);
        EXPECT_EQ(d.Redo(), S_OK);
        d.GetSource(s);
        EXPECT_EQ(s, after);
    }
}

TEST_F(KernoDocEditTest, UnchangedTextMakesNoEdit)
{
    LoggingListener a("a", log);
    doc.AddEditListener(&a, 0, nullptr);
    doc.ParseText(u"<p>same</p>", 0, 0, FALSE);
    const std::u16string same = u"<p>same</p>";
    doc.ReplaceSourceText(same.data(), same.size(), 0, FALSE);
    EXPECT_TRUE(log.empty());
    EXPECT_FALSE(doc.IsModified());
    EXPECT_EQ(doc.Undo(), S_FALSE);

    // Forced, it is an edit all the same.
    doc.ReplaceSourceText(same.data(), same.size(), 0, TRUE);
    EXPECT_EQ(log.front(), "a:begin");
    EXPECT_EQ(log.back(), "a:after");
}

TEST_F(KernoDocEditTest, UndoDriverTellsListenersAndRefusesStaleRecords)
{
    LoggingListener a("a", log);
    doc.AddEditListener(&a, 0, nullptr);
    doc.SetDocumentSource(u"<p>one</p>", 0);
    doc.SetDocumentSource(u"<p>two</p>", 0);
    log.clear();
    EXPECT_EQ(doc.Undo(), S_OK);
    EXPECT_EQ(log, (std::vector<std::string>{"a:begin", "a:will", "a:did", "a:after"}));
    EXPECT_EQ(Source(), u"<p>one</p>");

    // A record that no longer matches the text is refused instead of corrupting it.
    SourceSplice stale{3, u"zzz", u"two"};
    EXPECT_FALSE(doc.ApplySplice(stale, false));
    EXPECT_EQ(Source(), u"<p>one</p>");

    // No undo from inside an edit.
    doc.BeginEdit(nullptr, EditDescriptor(DocEditType::kEditSource));
    EXPECT_EQ(doc.Undo(), E_UNEXPECTED);
    doc.EndEdit();
}

TEST_F(KernoDocEditTest, OpeningAnEmptyDocumentIsOneStep)
{
    LoggingListener a("a", log);
    doc.AddEditListener(&a, 0, nullptr);
    ASSERT_TRUE(doc.OnOpenDocument(PathText(Fixture("utf8-plain.html")).c_str()));
    EXPECT_EQ(history->opened, 1);
    EXPECT_EQ(log, (std::vector<std::string>{"a:begin", "a:did", "a:after"}));
    // A second open over the loaded page records none.
    ASSERT_TRUE(doc.OnOpenDocument(PathText(Fixture("utf8-plain.html")).c_str()));
    EXPECT_EQ(history->opened, 1);
}

TEST_F(KernoDocEditTest, CancelRollsBackTheOpenStep)
{
    doc.ParseText(u"<p>start</p>", 0, 0, FALSE);
    LoggingListener a("a", log);
    doc.AddEditListener(&a, 0, nullptr);
    doc.BeginEdit(nullptr, EditDescriptor(DocEditType::kEditSource));
    const std::u16string one = u"<p>start one</p>", two = u"<p>start one two</p>";
    doc.ReplaceSourceText(one.data(), one.size(), 0, FALSE);
    doc.ReplaceSourceText(two.data(), two.size(), 0, FALSE);
    log.clear();
    EXPECT_EQ(doc.CancelEdit(), S_OK);
    EXPECT_EQ(Source(), u"<p>start</p>");
    EXPECT_EQ(log, (std::vector<std::string>{"a:will", "a:did", "a:will", "a:did", "a:after"}));
    EXPECT_TRUE(doc.WasEditCancelled());
    EXPECT_FALSE(doc.IsInEdit());
    EXPECT_TRUE(history->undo.empty());
    EXPECT_EQ(doc.CancelEdit(), E_UNEXPECTED);
    // The next edit starts clean.
    doc.BeginEdit(nullptr, EditDescriptor(DocEditType::kEditSource));
    EXPECT_FALSE(doc.WasEditCancelled());
    doc.EndEdit();
}

TEST_F(KernoDocEditTest, SuspendedEditsResumeIntoTheSameStep)
{
    struct Case
    {
        const char* name;
        int suspendFlag;
        bool changeInBetween;
        int resumedType;
    };
    const Case cases[] = {
        {"copy of the open step", 0, false, DocEditType::kEditSource},
        {"script continues when the history says so", 1, false, DocEditType::kScriptContinue},
        {"copy once the history gained a step", 1, true, DocEditType::kEditSource},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        KernoDoc d;
        auto h = std::make_unique<SpliceHistory>();
        SpliceHistory* hist = h.get();
        hist->suspendFlag = c.suspendFlag;
        d.SetHistory(std::move(h));
        d.BeginEdit(nullptr, EditDescriptor(DocEditType::kEditSource));
        d.BeginEdit(nullptr, EditDescriptor(DocEditType::kTyping));
        const EditDescriptorInfo* info = d.SuspendEdits();
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->depth, 2);
        EXPECT_FALSE(d.IsInEdit());
        if (c.changeInBetween)
            hist->undo.push_back({});
        const EditDescriptorInfo copy = *info;
        EXPECT_EQ(d.ResumeEdits(&copy), S_OK);
        EXPECT_EQ(d.GetEditDepth(), 2);
        EXPECT_EQ(d.GetCurrentEditType(), c.resumedType);
        d.EndEdit();
        d.EndEdit();
        EXPECT_FALSE(d.IsInEdit());
    }
}

TEST_F(KernoDocEditTest, ResumingWithoutARecordStartsAScriptCommand)
{
    EXPECT_EQ(doc.ResumeEdits(nullptr), S_OK);
    EXPECT_EQ(doc.GetEditDepth(), 1);
    EXPECT_EQ(doc.GetCurrentEditType(), DocEditType::kScriptCommand);
    doc.EndEdit();
    // A record the queue no longer holds also starts afresh.
    EditDescriptorInfo stale;
    stale.editCounter = 12345;
    doc.BeginEdit(nullptr, EditDescriptor(DocEditType::kEditSource));
    ASSERT_NE(doc.SuspendEdits(), nullptr);
    EXPECT_EQ(doc.ResumeEdits(&stale), S_OK);
    EXPECT_EQ(doc.GetCurrentEditType(), DocEditType::kScriptCommand);
    doc.EndEdit();
}

TEST(KernoDocEditTypesTest, DefaultHistoryAnswersTheEditTypeTable)
{
    DocumentEditHistory h;
    EXPECT_TRUE(h.GetEditTypeFlags(DocEditType::kDocumentOpen) & DocEditTypeFlag::kLoad);
    EXPECT_EQ(h.GetEditTypeFlags(-5), 0u);
}

TEST_F(KernoDocEditTest, RevertReadsTheFileAgainAsOneWholeDocumentChange)
{
    const auto folder = ScratchFolder("revert");
    const auto page = folder / "page.html";
    WriteBytes(page, "<p>on disk</p>");
    ASSERT_TRUE(doc.OnOpenDocument(PathText(page).c_str()));
    doc.SetDocumentSource(u"<p>edited</p>", 0);
    ASSERT_TRUE(doc.IsModified());
    LoggingListener a("a", log);
    doc.AddEditListener(&a, 0, nullptr);

    EXPECT_TRUE(doc.RevertDocument());
    EXPECT_EQ(Source(), u"<p>on disk</p>");
    EXPECT_FALSE(doc.IsModified());
    EXPECT_EQ(log, (std::vector<std::string>{"a:begin", "a:willDoc", "a:did", "a:after"}));
    EXPECT_FALSE(doc.IsInEdit());
    // The records of the edits before the revert describe a page that is gone.
    EXPECT_FALSE(doc.CanUndo());

    // Reloading in a chosen encoding reads the same bytes another way.
    WriteBytes(page, "<p>\xc3\xa9</p>");
    doc.SetCodePage(1252);
    doc.SetEncodingReload(true);
    EXPECT_TRUE(doc.RevertDocument());
    doc.SetEncodingReload(false);
    EXPECT_EQ(doc.GetCodePage(), 1252);
    EXPECT_EQ(Source(), u"<p>\u00c3\u00a9</p>");

    KernoDoc untitled;
    EXPECT_FALSE(untitled.RevertDocument());
}
