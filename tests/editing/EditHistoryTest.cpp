#include "editing/EditHistory.h"

#include "runmodel/RunFactory.h"
#include "runmodel/TagIds.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace
{
std::string Narrow(std::u16string_view s)
{
    return std::string(s.begin(), s.end());
}

// A page as the edit driver sees it: a root list of paragraphs holding text. Each edit
// opens a step, saves what it is about to change and changes it, as the document does.
class EditHistoryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        root = factory.CreateList(kRunList, 0, nullptr, nullptr);
        AddParagraph(u"x");
        history = std::make_unique<EditHistory>(&factory);
    }
    void TearDown() override
    {
        history.reset();
        factory.FreeRun(root);
    }

    RunTag* AddParagraph(const char16_t* text)
    {
        RunTag* p = factory.CreateTag(static_cast<std::uint16_t>(LookupTagId(u"p", false)), nullptr, nullptr);
        RunList::AppendChild(p, factory.CreateText(text));
        RunList::AppendChild(root, p);
        return p;
    }
    ::Run* Paragraph(int index) const
    {
        ::Run* p = ::Run::PlainFirstChild(root);
        for (int i = 0; p && i < index; ++i)
            p = ::Run::PlainNextSibling(p);
        return p;
    }
    RunText* TextOf(int paragraph) const { return AsRunText(::Run::PlainFirstChild(Paragraph(paragraph))); }

    std::string Dump(const ::Run* run) const
    {
        std::string out;
        for (::Run* c = ::Run::PlainFirstChild(run); c; c = ::Run::PlainNextSibling(c))
        {
            if (const RunText* t = AsRunText(c))
                out += Narrow(t->GetTextView());
            else
                out +=
                    (out.empty() ? "" : " ") + Narrow(GetTagNameLower(c->GetTagId())) + "(" + Dump(c) + ")";
        }
        return out;
    }
    std::string Doc() const { return Dump(root); }

    RunRange Caret(int paragraph) const
    {
        RunText* t = TextOf(paragraph);
        RunRange r;
        r.Set(t, t->GetLength(), t, t->GetLength(), 1);
        return r;
    }
    RunRange InsertedParagraphRange() const
    {
        RunRange end;
        end.Set(root, kOffsetInsideEnd, root, kOffsetInsideEnd, 1);
        return end;
    }
    RunRange Top() const
    {
        RunRange r;
        r.Set(root, kOffsetInsideStart, root, kOffsetInsideStart, 1);
        return r;
    }

    // Typing one character at the end of a paragraph; a moved caret does not continue the last step.
    void Type(char16_t c, bool caretMoved = false, int paragraph = 0)
    {
        RunRange affected = Caret(paragraph);
        RunRange expected = affected;
        if (caretMoved)
            expected.start.offset = expected.end.offset = 0;
        EditDescriptor d(ET_TYPING);
        const char16_t text[2] = {c, 0};
        d.FormatReplayScript({text});
        ASSERT_TRUE(history->BeginStep(affected, d, expected, false));
        ASSERT_EQ(1, history->SaveAffectedRange(affected));
        TextOf(paragraph)->InsertText(TextOf(paragraph)->GetLength(), text, 1);
        EXPECT_EQ(1, history->EndStep(false));
    }
    void InsertParagraph(const char16_t* text)
    {
        RunRange end;
        end.Set(root, kOffsetInsideEnd, root, kOffsetInsideEnd, 1);
        EditDescriptor d(ET_INSERT);
        d.FormatReplayScript({text});
        ASSERT_TRUE(history->BeginStep(end, d, end, false));
        ASSERT_EQ(1, history->SaveAffectedRange(end));
        AddParagraph(text);
        EXPECT_EQ(1, history->EndStep(false));
    }
    void MarkerStep()
    {
        ASSERT_TRUE(history->BeginStep(Top(), EditDescriptor(ET_NONE), Top(), false));
        history->AddMarker();
        EXPECT_EQ(1, history->EndStep(false));
    }
    bool Undo()
    {
        if (!history->BeginUndo(Top()))
            return false;
        while (history->NextUndoRecord())
            history->UndoRecord();
        history->EndUndo();
        return true;
    }
    bool Redo()
    {
        if (!history->BeginRedo(Top()))
            return false;
        while (history->NextRedoRecord())
            history->RedoRecord();
        history->EndRedo();
        return true;
    }

    // Runs a space-separated list of operations: tC type C, jC type C after moving the caret,
    // iT insert a paragraph T, u undo, r redo, s save, m empty step, LN set the limit,
    // N / n enter / leave no-merge.
    void Apply(const std::string& ops)
    {
        std::istringstream in(ops);
        std::string op;
        while (in >> op)
        {
            SCOPED_TRACE(op);
            const char16_t arg = op.size() > 1 ? static_cast<char16_t>(op[1]) : u'?';
            switch (op[0])
            {
            case 't':
                Type(arg);
                break;
            case 'j':
                Type(arg, true);
                break;
            case 'i': {
                std::u16string text(op.begin() + 1, op.end());
                InsertParagraph(text.c_str());
                break;
            }
            case 'u':
                EXPECT_TRUE(Undo());
                break;
            case 'r':
                EXPECT_TRUE(Redo());
                break;
            case 's':
                history->MarkSaved();
                break;
            case 'm':
                MarkerStep();
                break;
            case 'L':
                history->SetLimit(std::stoi(op.substr(1)));
                break;
            case 'N':
                history->EnterNoMerge();
                break;
            case 'n':
                history->LeaveNoMerge();
                break;
            default:
                FAIL() << "unknown operation";
            }
        }
    }

    RunFactory factory{u"_editing_test", 0x10000};
    RunList* root = nullptr;
    std::unique_ptr<EditHistory> history;
};

struct CountingListener : EditDescriptor::EventListener
{
    std::vector<int> events;
    bool ListenToMessage(EditDescriptor*, EditDescriptor::DescriptorEvent event) override
    {
        events.push_back(event);
        return false;
    }
};
} // namespace

TEST_F(EditHistoryTest, UndoRedoMergeAndSavedState)
{
    struct Case
    {
        const char* name;
        const char* ops;
        const char* doc;
        int undoSteps;
        int redoSteps;
        int dropped;
        bool saved;
    };
    const Case cases[] = {
        {"typing merges", "ta tb tc", "p(xabc)", 1, 0, 0, false},
        {"moved caret starts a step", "ta tb jc td", "p(xabcd)", 2, 0, 0, false},
        {"no-merge keeps steps apart", "N ta tb n", "p(xab)", 2, 0, 0, false},
        {"undo back to the opened state", "ta tb u", "p(x)", 0, 1, 0, true},
        {"redo", "ta tb u r", "p(xab)", 1, 0, 0, false},
        {"insert, undo, redo", "i1 i2 u", "p(x) p(1)", 1, 1, 0, false},
        {"undo all, redo all", "i1 i2 u u r r", "p(x) p(1) p(2)", 2, 0, 0, false},
        {"a new edit clears redo", "i1 i2 u i3", "p(x) p(1) p(3)", 2, 0, 0, false},
        {"nothing to undo", "", "p(x)", 0, 0, 0, true},
        {"lowered limit trims at once", "i1 i2 i3 i4 i5 L2", "p(x) p(1) p(2) p(3) p(4) p(5)", 2, 0, 3, false},
        {"limit below 2 ignored", "i1 i2 i3 L1", "p(x) p(1) p(2) p(3)", 3, 0, 0, false},
        {"limit applies to new steps", "L2 i1 i2 i3", "p(x) p(1) p(2) p(3)", 2, 0, 1, false},
        {"saved", "i1 i2 s", "p(x) p(1) p(2)", 2, 0, 0, true},
        {"undone past saved", "i1 i2 s u", "p(x) p(1)", 1, 1, 0, false},
        {"redone to saved", "i1 i2 s u r", "p(x) p(1) p(2)", 2, 0, 0, true},
        {"undone back to saved", "s ta u", "p(x)", 0, 1, 0, true},
        {"branch below saved is unreachable", "i1 i2 i3 s u i4", "p(x) p(1) p(2) p(4)", 3, 0, 0, false},
        {"unreachable stays after undo", "i1 i2 i3 s u i4 u", "p(x) p(1) p(2)", 2, 1, 0, false},
        {"typing into the saved step", "ta s tb", "p(xab)", 1, 0, 0, false},
        {"empty step keeps saved", "i1 i2 i3 s m", "p(x) p(1) p(2) p(3)", 4, 0, 0, true},
        {"saved step trimmed away", "L2 i1 i2 s i3 i4", "p(x) p(1) p(2) p(3) p(4)", 2, 0, 2, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        Apply(c.ops);
        EXPECT_EQ(c.doc, Doc());
        EXPECT_EQ(c.undoSteps, history->GetUndoCount());
        EXPECT_EQ(c.redoSteps, history->GetRedoCount());
        EXPECT_EQ(c.dropped, history->GetDroppedCount());
        EXPECT_EQ(c.undoSteps + c.dropped, history->StepNumber());
        EXPECT_EQ(c.saved, history->IsAtSavedState());
        EXPECT_EQ(0, history->GetNestingDepth());
        EXPECT_EQ(0, history->GetCurrentEditType());
    }
}

TEST_F(EditHistoryTest, MergedTypingScriptAndSealing)
{
    Apply("ta tb tc");
    EditDescriptor d;
    ASSERT_TRUE(history->GetUndoDescriptor(d));
    EXPECT_EQ(u"zv.getDocumentDOM().insertText('abc');", std::u16string(d.GetScript().GetString()));
    EXPECT_EQ(0, d.IsSealed());
    Apply("jd");
    ASSERT_EQ(2, history->GetUndoCount());
    EXPECT_EQ(1, history->GetCurrentDescriptor()->IsSealed() ? 0 : 1) << "the new step is open to merging";
    EditDescriptorArray undoArray, redoArray;
    std::int32_t dropped = -1;
    history->FillDescriptorArrays(undoArray, redoArray, dropped);
    ASSERT_EQ(2, undoArray.GetSize());
    EXPECT_EQ(1, undoArray[0].IsSealed()) << "a moved caret seals the previous step";
    EXPECT_EQ(u"zv.getDocumentDOM().insertText('d');", std::u16string(undoArray[1].GetScript().GetString()));
}

TEST_F(EditHistoryTest, LimitOf500)
{
    for (int i = 0; i < 501; ++i)
        InsertParagraph(u"n");
    EXPECT_EQ(500, history->GetUndoCount());
    EXPECT_EQ(1, history->GetDroppedCount());
    EXPECT_EQ(501, history->StepNumber());
    while (Undo())
    {}
    EXPECT_EQ(500, history->GetRedoCount());
    EXPECT_EQ(1, history->StepNumber());
    EXPECT_EQ("p(x) p(n)", Doc()) << "the dropped step stays done";
}

TEST_F(EditHistoryTest, StepAtTwoPlacesUndoesBothAndRestoresSelection)
{
    AddParagraph(u"y");
    const RunRange begin = Caret(0);
    ASSERT_TRUE(history->BeginStep(begin, EditDescriptor(ET_REPLACE_RANGE), begin, false));
    ASSERT_EQ(1, history->SaveAffectedRange(Caret(0)));
    TextOf(0)->InsertText(1, u"1", 1);
    ASSERT_EQ(1, history->SaveAffectedRange(Caret(1)));
    TextOf(1)->InsertText(0, u"2", 1);
    ASSERT_EQ(1, history->SaveAffectedRange(Caret(0))) << "already saved: nothing new";
    TextOf(0)->InsertText(0, u"3", 1);
    ASSERT_EQ(1, history->EndStep(false));
    EXPECT_EQ("p(3x1) p(2y)", Doc());

    ASSERT_TRUE(Undo());
    EXPECT_EQ("p(x) p(y)", Doc());
    const RunRange& selection = history->GetAffectedRange();
    EXPECT_EQ(TextOf(0), selection.start.run) << "selection goes back to where the step began";
    EXPECT_EQ(1, selection.start.offset);

    ASSERT_TRUE(Redo());
    EXPECT_EQ("p(3x1) p(2y)", Doc());
    ASSERT_TRUE(Undo());
    EXPECT_EQ("p(x) p(y)", Doc());
}

TEST_F(EditHistoryTest, WideningAndNestedSaves)
{
    // A later save next to the first one widens it; a save inside it adds nothing.
    AddParagraph(u"y");
    AddParagraph(u"z");
    AddParagraph(u"w");
    ASSERT_TRUE(history->BeginStep(Top(), EditDescriptor(ET_REPLACE_RANGE), Top(), false));
    RunRange first;
    first.SetWholeRuns(Paragraph(0), Paragraph(0));
    ASSERT_EQ(1, history->SaveAffectedRange(first));
    TextOf(0)->InsertText(0, u"a", 1);
    RunRange last;
    last.SetWholeRuns(Paragraph(3), Paragraph(3));
    ASSERT_EQ(1, history->SaveAffectedRange(last));
    TextOf(3)->InsertText(0, u"b", 1);
    ASSERT_EQ(1, history->SaveAffectedRange(Caret(2)));
    TextOf(2)->InsertText(0, u"c", 1);
    RunRange all;
    all.Set(root, kOffsetInsideStart, root, kOffsetInsideEnd, 1);
    ASSERT_EQ(1, history->SaveAffectedRange(all));
    ::Run::Unlink(Paragraph(1));
    ASSERT_EQ(1, history->EndStep(false));
    EXPECT_EQ("p(ax) p(cz) p(bw)", Doc());
    ASSERT_TRUE(Undo());
    EXPECT_EQ("p(x) p(y) p(z) p(w)", Doc());
    ASSERT_TRUE(Redo());
    EXPECT_EQ("p(ax) p(cz) p(bw)", Doc());
    ASSERT_TRUE(Undo());
    EXPECT_EQ("p(x) p(y) p(z) p(w)", Doc());
}

TEST_F(EditHistoryTest, NestedEditsInsideCommandStep)
{
    struct Case
    {
        const char* name;
        std::vector<int> inner;
        int type;
        const char16_t* script;
    };
    const Case cases[] = {
        {"first inner edit taken over", {ET_INSERT}, ET_INSERT, u"zv.getDocumentDOM().insertHTML('i');"},
        {"second inner edit of another type combines",
         {ET_INSERT, ET_PASTE},
         ET_SCRIPT_COMMAND,
         u"zv.getDocumentDOM().insertHTML('i');;\nzv.getDocumentDOM().clipPaste();"},
        {"inner edits of one mergeable type merge",
         {ET_TYPING, ET_TYPING},
         ET_TYPING,
         u"zv.getDocumentDOM().insertText('ii');"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        EditDescriptor command(ET_SCRIPT_COMMAND);
        ASSERT_FALSE(command.HasScript());
        ASSERT_TRUE(history->BeginStep(Top(), command, Top(), false));
        for (int type : c.inner)
        {
            EditDescriptor inner(type);
            inner.FormatReplayScript({u"i"});
            ASSERT_TRUE(history->BeginStep(Caret(0), inner, Caret(0), false));
            ASSERT_EQ(1, history->SaveAffectedRange(Caret(0)));
            TextOf(0)->InsertText(0, u"i", 1);
            EXPECT_EQ(1, history->EndStep(false));
        }
        ASSERT_EQ(1, history->EndStep(false));
        EditDescriptor d;
        ASSERT_TRUE(history->GetUndoDescriptor(d));
        EXPECT_EQ(c.type, d.GetEditType());
        EXPECT_EQ(std::u16string(c.script), std::u16string(d.GetScript().GetString()));
        EXPECT_EQ(0, d.IsAbsorbing());
        EXPECT_EQ(1, history->GetUndoCount());
    }
}

TEST_F(EditHistoryTest, ScriptContinueJoinsUnlessSealed)
{
    InsertParagraph(u"1");
    EditDescriptor cont(ET_SCRIPT_CONTINUE);
    ASSERT_TRUE(history->BeginStep(Top(), cont, Caret(0), false)) << "joins although the ranges differ";
    ASSERT_EQ(1, history->SaveAffectedRange(Caret(0)));
    TextOf(0)->InsertText(0, u"c", 1);
    ASSERT_EQ(1, history->EndStep(false));
    EXPECT_EQ(1, history->GetUndoCount());
    EXPECT_EQ(ET_INSERT, history->GetNewestUndoDescriptor()->GetEditType());
    ASSERT_TRUE(Undo());
    EXPECT_EQ("p(x)", Doc()) << "one step";

    InsertParagraph(u"2");
    history->GetNewestUndoDescriptor()->Seal();
    ASSERT_TRUE(history->BeginStep(Top(), cont, Top(), false));
    ASSERT_EQ(1, history->SaveAffectedRange(Caret(0)));
    TextOf(0)->InsertText(0, u"c", 1);
    ASSERT_EQ(1, history->EndStep(false));
    EXPECT_EQ(2, history->GetUndoCount());
}

TEST_F(EditHistoryTest, FluidEditMakesNoStep)
{
    EXPECT_FALSE(history->BeginStep(Top(), EditDescriptor(ET_DUMMY_FLUIDEDIT), Top(), false));
    EXPECT_EQ(ET_DUMMY_FLUIDEDIT, history->GetCurrentEditType());
    EXPECT_EQ(0, history->SaveAffectedRange(Caret(0)));
    EXPECT_EQ(1, history->EndStep(false));
    EXPECT_EQ(0, history->GetUndoCount());
    EXPECT_EQ(0, history->GetCurrentEditType());
    EXPECT_EQ(0, history->EndStep(false)) << "nothing open";
}

TEST_F(EditHistoryTest, StepWithoutChangesIsDropped)
{
    InsertParagraph(u"1");
    ASSERT_TRUE(history->BeginStep(Top(), EditDescriptor(ET_INSERT), Top(), false));
    EXPECT_EQ(0, history->EndStep(false));
    EXPECT_EQ(1, history->GetUndoCount());
    EXPECT_FALSE(history->BeginRedo(Top())) << "redo list untouched and empty";
}

TEST_F(EditHistoryTest, CancelRollsBackOnlyTheCancelledEdit)
{
    Type(u'a');
    auto listener = std::make_shared<CountingListener>();
    RunRange caret = Caret(0);
    EditDescriptor typing(ET_TYPING);
    typing.FormatReplayScript({u"b"});
    ASSERT_TRUE(history->BeginStep(caret, typing, caret, false));
    listener->ListenTo(history->GetOpenDescriptor()->GetBroadcaster());
    ASSERT_EQ(1, history->SaveAffectedRange(InsertedParagraphRange()));
    AddParagraph(u"b");
    EXPECT_EQ("p(xa) p(b)", Doc());

    ASSERT_EQ(1, history->BeginCancel());
    EXPECT_EQ(ET_CANCEL_EDIT, history->GetCurrentEditType());
    while (history->CancelNextRecord())
    {}
    history->CancelStep();
    EXPECT_EQ("p(xa)", Doc());
    EXPECT_EQ(std::vector<int>{EditDescriptor::kCancelled}, listener->events);
    EXPECT_EQ(1, history->GetUndoCount()) << "the typing before stays undoable";
    EXPECT_EQ(u"zv.getDocumentDOM().insertText('a');",
              std::u16string(history->GetNewestUndoDescriptor()->GetScript().GetString()));
    ASSERT_TRUE(Undo());
    EXPECT_EQ("p(x)", Doc());
}

TEST_F(EditHistoryTest, UndoEventsAndExtraData)
{
    struct Record : EditExtraData
    {
    };
    history->PrepareSourceStep(false, Top());
    ASSERT_TRUE(history->BeginStep(Top(), EditDescriptor(ET_EDIT_SOURCE), Top(), false));
    ASSERT_EQ(1, history->SaveAffectedRange(Caret(0)));
    TextOf(0)->InsertText(0, u"s", 1);
    EXPECT_EQ(1, history->EndStep(false));
    EXPECT_EQ(0, history->GetUndoCount()) << "the commit stores it";
    history->CommitSourceStep(std::make_unique<Record>(), true);
    ASSERT_EQ(1, history->GetUndoCount());
    EXPECT_TRUE(history->UndoHeadHasExtraData());

    auto listener = std::make_shared<CountingListener>();
    AttachToCurrentStep(listener.get(), history.get());
    ASSERT_TRUE(Undo());
    ASSERT_TRUE(Redo());
    EXPECT_EQ((std::vector<int>{0, 1, 2, 3}), listener->events);
    EXPECT_TRUE(history->GetNewestUndoDescriptor()->WasUndoneOnce());

    std::unique_ptr<EditExtraData> taken;
    EXPECT_TRUE(history->TakeExtraData(taken)) << "extra data travels with undo and redo";
    EXPECT_TRUE(taken);
    EXPECT_TRUE(history->GetNewestUndoDescriptor()->CarriesData());
    EXPECT_FALSE(history->TakeExtraData(taken));
}

TEST_F(EditHistoryTest, DiscardedReusedSourceStepStaysUndoable)
{
    history->PrepareSourceStep(false, Top());
    ASSERT_TRUE(history->BeginStep(Top(), EditDescriptor(ET_EDIT_SOURCE), Top(), false));
    ASSERT_EQ(1, history->SaveAffectedRange(Caret(0)));
    TextOf(0)->InsertText(0, u"s", 1);
    history->EndStep(false);
    history->CommitPreparedStep(nullptr);
    history->PrepareSourceStep(true, Top());
    EXPECT_EQ(0, history->GetUndoCount()) << "reused";
    history->DiscardPreparedStep();
    EXPECT_EQ(1, history->GetUndoCount());
    ASSERT_TRUE(Undo());
    EXPECT_EQ("p(x)", Doc());
}

TEST_F(EditHistoryTest, DescriptorArraysFollowTheLists)
{
    Apply("i1 i2 i3 u");
    EditDescriptorArray undoArray, redoArray;
    std::int32_t dropped = -1;
    EXPECT_TRUE(history->FillDescriptorArrays(undoArray, redoArray, dropped));
    ASSERT_EQ(2, undoArray.GetSize());
    ASSERT_EQ(1, redoArray.GetSize());
    EXPECT_EQ(u"1", std::u16string(undoArray[0].GetArgumentText().GetString())) << "oldest first";
    EXPECT_EQ(u"3", std::u16string(redoArray[0].GetArgumentText().GetString()));
    EXPECT_EQ(0, dropped);
    EXPECT_FALSE(history->FillDescriptorArrays(undoArray, redoArray, dropped)) << "nothing changed";

    Apply("u");
    EXPECT_TRUE(history->FillDescriptorArrays(undoArray, redoArray, dropped));
    ASSERT_EQ(1, undoArray.GetSize());
    ASSERT_EQ(2, redoArray.GetSize());
    EXPECT_EQ(2, undoArray[0].GetDisplayState()) << "became the newest";
    EXPECT_EQ(u"2", std::u16string(redoArray[0].GetArgumentText().GetString())) << "next to redo first";
    EXPECT_EQ(u"3", std::u16string(redoArray[1].GetArgumentText().GetString()));
}

namespace
{
struct RelatedServices : EditingServices
{
    std::vector<EditHistory*> related;
    std::int32_t textPosition = -1;
    bool IsUnifiedUndo() override { return true; }
    std::vector<EditHistory*> GetRelatedHistories() override { return related; }
    bool GetTextUndoPosition(std::int32_t& position) override
    {
        position = textPosition;
        return textPosition >= 0;
    }
};
} // namespace

TEST_F(EditHistoryTest, UnifiedUndoOfRelatedDocuments)
{
    RelatedServices services;
    SetEditingServices(&services);
    EditHistory other(&factory);
    services.related = {history.get(), &other};

    // The other document's redo list holds an undone step.
    RunList* otherRoot = factory.CreateList(kRunList, 0, nullptr, nullptr);
    RunRange otherTop;
    otherTop.Set(otherRoot, kOffsetInsideStart, otherRoot, kOffsetInsideStart, 1);
    ASSERT_TRUE(other.BeginStep(otherTop, EditDescriptor(ET_INSERT), otherTop, false));
    ASSERT_EQ(1, other.SaveAffectedRange(otherTop));
    RunList::AppendChild(otherRoot, factory.CreateText(u"o"));
    ASSERT_EQ(1, other.EndStep(false));
    std::int32_t firstSerial = -1;
    ASSERT_TRUE(other.UndoHeadSerial(firstSerial));
    ASSERT_TRUE(other.BeginUndo(otherTop));
    while (other.NextUndoRecord())
        other.UndoRecord();
    other.EndUndo();
    ASSERT_TRUE(other.CanRedo(false));

    services.textPosition = 7;
    InsertParagraph(u"1");
    std::int32_t serial = -1;
    ASSERT_TRUE(history->UndoHeadSerial(serial));
    EXPECT_GT(serial, firstSerial) << "one counter for all documents";
    std::int32_t index = -1;
    EXPECT_TRUE(history->UndoHeadTextUndoIndex(index));
    EXPECT_EQ(7, index);
    EXPECT_TRUE(history->UndoHeadHasTextUndo());
    history->SetNoTextUndo(true);
    EXPECT_FALSE(history->UndoHeadHasTextUndo());
    EXPECT_FALSE(other.CanRedo(false)) << "an edit here clears the other's redo list";

    SetEditingServices(nullptr);
    other.Clear();
    factory.FreeRun(otherRoot);
}

TEST_F(EditHistoryTest, GroupedEditsContinueTheNewestStep)
{
    InsertParagraph(u"1");
    history->EnterGroup();
    for (char16_t c : std::u16string(u"ab"))
    {
        const char16_t text[2] = {c, 0};
        ASSERT_TRUE(history->BeginStep(Caret(0), EditDescriptor(ET_PASTE), Top(), false));
        EXPECT_EQ(ET_INSERT, history->GetOpenDescriptor()->GetEditType()) << "the descriptor is not used";
        ASSERT_EQ(1, history->SaveAffectedRange(Caret(0)));
        TextOf(0)->InsertText(0, text, 1);
        EXPECT_EQ(1, history->EndStep(false));
    }
    history->LeaveGroup();
    EXPECT_EQ(1, history->GetUndoCount());
    EXPECT_EQ("p(bax) p(1)", Doc());
    ASSERT_TRUE(Undo());
    EXPECT_EQ("p(x)", Doc());
}

TEST_F(EditHistoryTest, TakeOverAndNoFold)
{
    struct Case
    {
        const char* name;
        bool takeOver;
        bool noFold;
        int type;
    };
    const Case cases[] = {
        {"outer kept", false, false, ET_REPLACE_RANGE},
        {"take-over replaces the outer descriptor", true, false, ET_INSERT},
        {"no-fold keeps the outer descriptor", true, true, ET_REPLACE_RANGE},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        EditDescriptor outer(ET_REPLACE_RANGE);
        outer.SetTakeOver(c.takeOver ? 1 : 0);
        if (c.noFold)
            history->EnterNoFold();
        ASSERT_TRUE(history->BeginStep(Top(), outer, Top(), false));
        auto listener = std::make_shared<CountingListener>();
        listener->ListenTo(history->GetOpenDescriptor()->GetBroadcaster());
        ASSERT_TRUE(history->BeginStep(Caret(0), EditDescriptor(ET_INSERT), Caret(0), false));
        EXPECT_EQ(1, history->GetNestedDescriptors().GetSize());
        ASSERT_EQ(1, history->SaveAffectedRange(Caret(0)));
        TextOf(0)->InsertText(0, u"i", 1);
        EXPECT_EQ(1, history->EndStep(false));
        EXPECT_EQ(0, history->GetNestedDescriptors().GetSize());
        ASSERT_EQ(1, history->EndStep(false));
        if (c.noFold)
            history->LeaveNoFold();
        EXPECT_EQ(c.type, history->GetNewestUndoDescriptor()->GetEditType());
        ASSERT_TRUE(Undo());
        EXPECT_EQ(std::vector<int>({0, 1}), listener->events) << "the step keeps its own broadcaster";
    }
}

TEST_F(EditHistoryTest, TreeChangedOutsideTheHistoryIsNotSwapped)
{
    AddParagraph(u"y");
    RunRange second = Caret(1);
    ASSERT_TRUE(history->BeginStep(second, EditDescriptor(ET_INSERT), second, false));
    ASSERT_EQ(1, history->SaveAffectedRange(second));
    TextOf(1)->InsertText(0, u"i", 1);
    ASSERT_EQ(1, history->EndStep(false));

    ::Run* gone = ::Run::Unlink(Paragraph(1)); // not recorded
    ASSERT_TRUE(history->BeginUndo(Top()));
    EXPECT_TRUE(history->NextUndoRecord());
    EXPECT_EQ(0, history->GetResultRange().kind) << "no range for an unresolved record";
    EXPECT_TRUE(history->UndoRecord());
    EXPECT_FALSE(history->NextUndoRecord());
    history->EndUndo();
    EXPECT_EQ("p(x)", Doc());
    factory.FreeRun(gone);
}

TEST_F(EditHistoryTest, EmptyStepsAreSkippedByQueries)
{
    Apply("i1 m");
    EXPECT_TRUE(history->CanUndo(false));
    EXPECT_TRUE(history->CanUndo(true));
    EXPECT_TRUE(history->UndoHeadIsEmpty());
    EditDescriptor d;
    ASSERT_TRUE(history->GetUndoDescriptor(d));
    EXPECT_EQ(ET_INSERT, d.GetEditType()) << "the newest step that is not empty";
    Apply("u u");
    EXPECT_EQ("p(x)", Doc());
    EXPECT_FALSE(history->CanUndo(false));
    EXPECT_TRUE(history->CanRedo(true));
    EXPECT_FALSE(history->RedoHeadIsEmpty()) << "the insert is next to redo";

    TearDown();
    SetUp();
    Apply("m");
    EXPECT_FALSE(history->CanUndo(true));
    EXPECT_FALSE(history->GetUndoDescriptor(d));
    history->SetSkipEmptySteps(false);
    EXPECT_FALSE(history->IsAtSavedState()) << "counted as a change without skipping";
}

// Random edits at random places, several per step; undoing and redoing every step must
// give back each state exactly.
TEST_F(EditHistoryTest, RandomEditsUndoAndRedoExactly)
{
    std::mt19937 random(20261217);
    auto pick = [&random](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    auto paragraphs = [this] {
        int n = 0;
        for (::Run* p = ::Run::PlainFirstChild(root); p; p = ::Run::PlainNextSibling(p))
            ++n;
        return n;
    };
    const std::uint16_t bold = static_cast<std::uint16_t>(LookupTagId(u"b", false));
    std::vector<std::string> states{Doc()};
    for (int step = 0; step < 150; ++step)
    {
        SCOPED_TRACE(step);
        if (step % 17 == 16)
        {
            ASSERT_TRUE(Undo());
            states.pop_back();
            ASSERT_EQ(states.back(), Doc());
            continue;
        }
        const int before = history->GetUndoCount();
        if (pick(4) == 0)
        {
            Type(static_cast<char16_t>(u'a' + pick(26)), pick(3) == 0, 0);
        }
        else
        {
            ASSERT_TRUE(history->BeginStep(Top(), EditDescriptor(ET_REPLACE_RANGE), Top(), false));
            for (int change = 1 + pick(4); change > 0; --change)
            {
                const int k = pick(paragraphs());
                ::Run* p = Paragraph(k);
                RunRange whole;
                whole.SetWholeRuns(p, p);
                int kind = pick(4);
                if (kind == 2 && paragraphs() == 1)
                    kind = 0; // the last paragraph stays
                switch (kind)
                {
                case 0:
                    ASSERT_EQ(1, history->SaveAffectedRange(Caret(k)));
                    TextOf(k)->InsertText(0, u"t", 1);
                    break;
                case 1: {
                    ASSERT_EQ(1, history->SaveAffectedRange(whole));
                    RunTag* added = factory.CreateTag(p->GetTagId(), nullptr, nullptr);
                    RunList::AppendChild(added, factory.CreateText(u"n"));
                    RunList::InsertChildAfter(root, added, p);
                    break;
                }
                case 2:
                    ASSERT_EQ(1, history->SaveAffectedRange(whole));
                    factory.FreeRun(::Run::Unlink(p));
                    break;
                default: {
                    RunRange inside;
                    inside.Set(p, kOffsetInsideEnd, p, kOffsetInsideEnd, 1);
                    ASSERT_EQ(1, history->SaveAffectedRange(inside));
                    RunTag* b = factory.CreateTag(bold, nullptr, nullptr);
                    RunList::AppendChild(b, factory.CreateText(u"b"));
                    RunList::AppendChild(static_cast<RunList*>(p), b);
                    break;
                }
                }
            }
            ASSERT_EQ(1, history->EndStep(false));
        }
        if (history->GetUndoCount() == before)
            states.back() = Doc(); // merged into the newest step
        else
            states.push_back(Doc());
        ASSERT_EQ(static_cast<size_t>(history->GetUndoCount()) + 1, states.size());
    }
    const std::vector<std::string> done = states;
    for (size_t n = states.size() - 1; n > 0; --n)
    {
        ASSERT_TRUE(Undo());
        ASSERT_EQ(states[n - 1], Doc()) << "undo to step " << n - 1;
    }
    for (size_t n = 1; n < done.size(); ++n)
    {
        ASSERT_TRUE(Redo());
        ASSERT_EQ(done[n], Doc()) << "redo to step " << n;
    }
}

TEST_F(EditHistoryTest, CancelledSourceEdit)
{
    struct Case
    {
        const char* name;
        bool reuse;
        const char* doc;
        int undoSteps;
    };
    const Case cases[] = {
        {"new source step goes", false, "p(sx)", 1},
        {"reused source step keeps its earlier edit", true, "p(sx)", 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        history->PrepareSourceStep(false, Top());
        ASSERT_TRUE(history->BeginStep(Top(), EditDescriptor(ET_EDIT_SOURCE), Top(), false));
        ASSERT_EQ(1, history->SaveAffectedRange(Caret(0)));
        TextOf(0)->InsertText(0, u"s", 1);
        history->EndStep(false);
        history->CommitPreparedStep(nullptr);

        history->PrepareSourceStep(c.reuse, Top());
        ASSERT_TRUE(history->BeginStep(Top(), EditDescriptor(ET_EDIT_SOURCE), Top(), false));
        ASSERT_EQ(1, history->SaveAffectedRange(Caret(0)));
        TextOf(0)->InsertText(0, u"t", 1);
        ASSERT_EQ(1, history->BeginCancel());
        while (history->CancelNextRecord())
        {}
        history->CancelStep();
        history->CommitPreparedStep(nullptr); // only clears after a cancel
        EXPECT_EQ(c.doc, Doc());
        EXPECT_EQ(c.undoSteps, history->GetUndoCount());
        ASSERT_TRUE(Undo());
        EXPECT_EQ("p(x)", Doc());
    }
}
