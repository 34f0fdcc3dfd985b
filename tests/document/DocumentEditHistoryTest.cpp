#include "DocumentTestSupport.h"

#include "document/DocumentEditHistory.h"
#include "document/DocumentEditTypes.h"
#include "runmodel/Run.h"

#include <set>
#include <utility>

using namespace doctest;

namespace
{
std::u16string Source(KernoDoc& doc)
{
    std::u16string s;
    doc.GetSource(s);
    return s;
}

void Replace(KernoDoc& doc, const std::u16string& text, int editType = 0)
{
    doc.ReplaceSourceText(text.data(), text.size(), editType, FALSE);
}

std::u16string NumberedLines(int from, int to)
{
    std::u16string text;
    for (int i = from; i < to; ++i)
    {
        const std::string line = "<p>" + std::to_string(i) + "</p>\n";
        text.append(line.begin(), line.end());
    }
    return text;
}
} // namespace

TEST(DocumentEditHistoryTest, NestedBracketsAreOneUndoStepWithNoticesInOrder)
{
    KernoDoc doc;
    doc.ParseText(u"<p>a</p>\n", 0, 0, FALSE);
    std::vector<std::string> log;
    LoggingListener a("a", log);
    doc.AddEditListener(&a, 0, nullptr);

    doc.BeginEdit(nullptr, EditDescriptor(ET_SCRIPT_COMMAND));
    Replace(doc, u"<p>ab</p>\n", ET_TYPING);
    // The command step takes on the first edit that ran inside it...
    EXPECT_EQ(doc.GetUndoHistory()->GetOpenDescriptor()->GetEditType(), ET_TYPING);
    doc.BeginEdit(nullptr, EditDescriptor(ET_INSERT));
    Replace(doc, u"<p>ab</p>\n<hr>\n", ET_EDIT_SOURCE);
    doc.EndEdit();
    doc.EndEdit();

    EXPECT_EQ(log, (std::vector<std::string>{"a:begin", "a:will", "a:did", "a:will", "a:did", "a:after"}));
    EXPECT_EQ(doc.GetUndoHistory()->GetUndoCount(), 1);
    EditDescriptor top;
    ASSERT_TRUE(doc.GetUndoHistory()->GetUndoDescriptor(top));
    // ...and becomes a combined command once a second one joins it.
    EXPECT_EQ(top.GetEditType(), ET_SCRIPT_COMMAND);

    log.clear();
    ASSERT_EQ(doc.Undo(), S_OK);
    EXPECT_EQ(Source(doc), u"<p>a</p>\n");
    EXPECT_EQ(log.front(), "a:begin");
    EXPECT_EQ(log.back(), "a:after");
    EXPECT_FALSE(doc.CanUndo());
    ASSERT_EQ(doc.Redo(), S_OK);
    EXPECT_EQ(Source(doc), u"<p>ab</p>\n<hr>\n");
}

// Scripts of edits: "t<c>" types a character at the end, "s<text>" replaces the source,
// "u" undoes, "r" redoes, "l<n>" sets the undo limit, "v" marks the saved state.
TEST(DocumentEditHistoryTest, UndoRedoLimitAndMergeThroughTheDocument)
{
    struct Case
    {
        const char* name;
        std::vector<std::string> script;
        const char16_t* source;
        int undoCount;
        int redoCount;
        bool modified;
    };
    const Case cases[] = {
        {"typing merges into one step", {"ta", "tb", "tc"}, u"xabc", 1, 0, true},
        {"one undo takes the merged typing back", {"ta", "tb", "u"}, u"x", 0, 1, false},
        {"source edits stay apart", {"sx1", "sx2", "u"}, u"x1", 1, 1, true},
        {"redo gives the edit back", {"sx1", "sx2", "u", "u", "r"}, u"x1", 1, 1, true},
        {"a new edit drops the redo list", {"sx1", "u", "sx2"}, u"x2", 1, 0, true},
        {"nothing to undo changes nothing", {"u", "u"}, u"x", 0, 0, false},
        {"the limit keeps the newest steps", {"l1", "s1", "s2", "s3", "u", "u", "u"}, u"1", 0, 2, true},
        {"undo back to the saved text is unmodified", {"s1", "v", "s2", "u"}, u"1", 1, 1, false},
        {"redo back to the saved text is unmodified", {"s1", "v", "u", "r"}, u"1", 1, 0, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        KernoDoc doc;
        doc.ParseText(u"x", 0, 0, FALSE);
        for (const std::string& op : c.script)
        {
            const std::u16string arg(op.begin() + 1, op.end());
            switch (op[0])
            {
            case 't':
                Replace(doc, Source(doc) + arg, ET_TYPING);
                break;
            case 's':
                Replace(doc, arg);
                break;
            case 'u':
                doc.Undo();
                break;
            case 'r':
                doc.Redo();
                break;
            case 'l':
                doc.SetUndoLimit(std::stoi(op.substr(1)));
                break;
            case 'v':
                doc.GetHistory().SetSavedPoint();
                doc.SetModifiedFlag(FALSE);
                break;
            }
        }
        EXPECT_EQ(Source(doc), c.source);
        EXPECT_EQ(doc.GetUndoHistory()->GetUndoCount(), c.undoCount);
        EXPECT_EQ(doc.GetUndoHistory()->GetRedoCount(), c.redoCount);
        EXPECT_EQ(doc.IsModified() != FALSE, c.modified);
    }
}

TEST(DocumentEditHistoryTest, ReplacementUndoesAndRedoesExactly)
{
    struct Case
    {
        const char* name;
        std::u16string before;
        std::u16string after;
    };
    const Case cases[] = {
        {"one word in the middle line", u"<p>1</p>\n<p>2</p>\n<p>3</p>\n",
         u"<p>1</p>\n<p>two</p>\n<p>3</p>\n"},
        {"a line break added", u"a\nb\nc\n", u"a\nb1\nb2\nc\n"},
        {"crlf line ends and no final break", u"a\r\nb\r\nc", u"a\r\nB\r\nc"},
        {"text appended at the end", u"a\nb", u"a\nbc\nd"},
        {"everything removed", u"a\nb\n", u""},
        {"from empty", u"", u"a\nb\n"},
        {"a long paste", NumberedLines(0, 10),
         NumberedLines(0, 5) + NumberedLines(100, 1300) + NumberedLines(5, 10)},
        {"many lines removed", NumberedLines(0, 1300), NumberedLines(0, 3) + NumberedLines(1297, 1300)},
        {"a line of the middle of a long page", NumberedLines(0, 2000),
         NumberedLines(0, 1000) + u"<p>changed</p>\n" + NumberedLines(1001, 2000)},
        {"nul, kept bytes and surrogate pairs", std::u16string(u"a\n\0b\n", 5) + u"\xDC80\U0001F600\n",
         std::u16string(u"a\n\0c\n", 5) + u"\xDC80\U0001F600\n"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        KernoDoc doc;
        doc.ParseText(c.before.data(), static_cast<int>(c.before.size()), 0, FALSE);
        Replace(doc, c.after);
        ASSERT_EQ(Source(doc), c.after);

        ASSERT_EQ(doc.Undo(), S_OK);
        EXPECT_EQ(Source(doc), c.before);
        ASSERT_EQ(doc.Redo(), S_OK);
        EXPECT_EQ(Source(doc), c.after);
    }
}

TEST(DocumentEditHistoryTest, CancelRollsBackOnlyWhatTheEditDid)
{
    KernoDoc doc;
    doc.ParseText(u"x", 0, 0, FALSE);
    Replace(doc, u"xa", ET_TYPING);

    // A typing edit merged into the previous step: cancelling it keeps the earlier typing.
    doc.BeginEdit(nullptr, EditDescriptor(ET_TYPING));
    Replace(doc, u"xab", ET_TYPING);
    doc.BeginEdit(nullptr, EditDescriptor(ET_TYPING));
    Replace(doc, u"xabc\n", ET_TYPING);
    // A nested cancel only closes its level.
    EXPECT_EQ(doc.CancelEdit(), S_OK);
    EXPECT_EQ(Source(doc), u"xabc\n");
    EXPECT_EQ(doc.GetEditDepth(), 1);
    EXPECT_EQ(doc.CancelEdit(), S_OK);
    EXPECT_EQ(Source(doc), u"xa");
    EXPECT_FALSE(doc.IsInEdit());
    EXPECT_EQ(doc.GetUndoHistory()->GetUndoCount(), 1);

    ASSERT_EQ(doc.Undo(), S_OK);
    EXPECT_EQ(Source(doc), u"x");
}

TEST(DocumentEditHistoryTest, SuspendedEditResumesIntoTheSameStep)
{
    KernoDoc doc;
    doc.ParseText(u"x", 0, 0, FALSE);
    doc.BeginEdit(nullptr, EditDescriptor(ET_SCRIPT_COMMAND));
    Replace(doc, u"x1");
    const EditDescriptorInfo* info = doc.SuspendEdits();
    ASSERT_NE(info, nullptr);
    const EditDescriptorInfo copy = *info;
    EXPECT_FALSE(doc.IsInEdit());
    ASSERT_EQ(doc.ResumeEdits(&copy), S_OK);
    EXPECT_EQ(doc.GetCurrentEditType(), ET_SCRIPT_CONTINUE);
    Replace(doc, u"x12");
    doc.EndEdit();

    EXPECT_EQ(doc.GetUndoHistory()->GetUndoCount(), 1);
    ASSERT_EQ(doc.Undo(), S_OK);
    EXPECT_EQ(Source(doc), u"x");
}

TEST(DocumentEditHistoryTest, ReloadingTheTextOutsideAnEditEmptiesTheHistory)
{
    KernoDoc doc;
    doc.ParseText(u"a\n", 0, 0, FALSE);
    Replace(doc, u"b\n");
    ASSERT_TRUE(doc.CanUndo());
    // The same text again keeps the records; another text makes them void.
    doc.ParseText(u"b\n", 0, 0, FALSE);
    EXPECT_TRUE(doc.CanUndo());
    doc.ParseText(u"c\n", 0, 0, FALSE);
    EXPECT_FALSE(doc.CanUndo());
    Replace(doc, u"d\n");
    ASSERT_EQ(doc.Undo(), S_OK);
    EXPECT_EQ(Source(doc), u"c\n");
}

TEST(DocumentEditHistoryTest, UndoingBackToTheOpenedOrSavedFileClearsTheModifiedFlag)
{
    const auto folder = ScratchFolder("undo-saved");
    const auto page = folder / "page.html";
    WriteBytes(page, "<p>disk</p>\n");
    KernoDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(PathText(page).c_str()));
    Replace(doc, u"<p>disk!</p>\n");
    ASSERT_EQ(doc.Undo(), S_OK);
    EXPECT_EQ(Source(doc), u"<p>disk</p>\n");
    EXPECT_FALSE(doc.IsModified());

    ASSERT_EQ(doc.Redo(), S_OK);
    EXPECT_TRUE(doc.IsModified());
    ASSERT_TRUE(doc.SaveDocument(PathText(page).c_str(), FALSE));
    ASSERT_EQ(doc.Undo(), S_OK);
    EXPECT_TRUE(doc.IsModified());
    ASSERT_EQ(doc.Redo(), S_OK);
    EXPECT_FALSE(doc.IsModified());
}

TEST(DocumentEditHistoryTest, SplicesAppliedInsideAnEditAreUndoable)
{
    KernoDoc doc;
    doc.ParseText(u"ab", 0, 0, FALSE);
    // Outside an edit nobody would hear of the change: refused.
    EXPECT_FALSE(doc.ApplySplice(SourceSplice{1, u"", u"x"}, false));
    EXPECT_EQ(Source(doc), u"ab");

    doc.BeginEdit(nullptr, EditDescriptor(ET_TYPING));
    EXPECT_TRUE(doc.ApplySplice(SourceSplice{1, u"", u"x"}, false));
    EXPECT_TRUE(doc.ApplySplice(SourceSplice{0, u"a", u"A"}, false));
    doc.EndEdit();
    EXPECT_EQ(Source(doc), u"Axb");
    // A later whole-text replacement still lines up with what was recorded.
    Replace(doc, u"Axb\nc");
    ASSERT_EQ(doc.Undo(), S_OK);
    ASSERT_EQ(doc.Undo(), S_OK);
    EXPECT_EQ(Source(doc), u"ab");
}

// Each splice of a step is undone in reverse and redone in order, also where splices
// overlap, so the text comes back exactly at every point.
TEST(DocumentEditHistoryTest, SplicesOfOneStepUndoInReverseAndRedoInOrder)
{
    struct Case
    {
        const char* name;
        std::vector<SourceSplice> splices;
        std::u16string after;
    };
    const std::u16string nulAndLoneSurrogate(u"\0\xD800", 2);
    const Case cases[] = {
        {"apart", {{0, u"a", u"A"}, {5, u"f", u"FF"}, {3, u"", u"-"}}, u"Abc-deFF"},
        {"one place over and over",
         {{2, u"", u"x"}, {2, u"x", u"yy"}, {3, u"y", u""}, {2, u"y", u"z\r\n"}},
         u"abz\r\ncdef"},
        {"a removal swallowing earlier insertions",
         {{1, u"", u"12"}, {4, u"", u"3"}, {0, u"a12b3cd", u""}},
         u"ef"},
        {"everything and back", {{0, u"abcdef", u""}, {0, u"", nulAndLoneSurrogate}}, nulAndLoneSurrogate},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        KernoDoc doc;
        doc.ParseText(u"abcdef", 0, 0, FALSE);
        doc.BeginEdit(nullptr, EditDescriptor(ET_SCRIPT_COMMAND));
        for (const SourceSplice& s : c.splices)
            ASSERT_TRUE(doc.ApplySplice(s, false));
        doc.EndEdit();
        const std::u16string& after = c.after;
        ASSERT_EQ(Source(doc), after);
        ASSERT_EQ(doc.Undo(), S_OK);
        EXPECT_EQ(Source(doc), u"abcdef");
        EXPECT_FALSE(doc.CanUndo());
        ASSERT_EQ(doc.Redo(), S_OK);
        EXPECT_EQ(Source(doc), after);
        ASSERT_EQ(doc.Undo(), S_OK);
        EXPECT_EQ(Source(doc), u"abcdef");
    }
}

// Opening a page into an empty document replaces the whole text inside the open step: one
// undo step takes the document back to empty, and redo brings the page again.
TEST(DocumentEditHistoryTest, OpeningIntoAnEmptyDocumentIsOneStep)
{
    const auto folder = ScratchFolder("undo-open");
    const auto page = folder / "page.html";
    WriteBytes(page, "<p>one</p>\n<p>two</p>\n");
    KernoDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(PathText(page).c_str()));
    Replace(doc, u"<p>one</p>\n<p>2</p>\n");
    ASSERT_EQ(doc.Undo(), S_OK);
    EXPECT_EQ(Source(doc), u"<p>one</p>\n<p>two</p>\n");
    ASSERT_TRUE(doc.CanUndo());
    ASSERT_EQ(doc.Undo(), S_OK);
    EXPECT_EQ(Source(doc), u"");
    ASSERT_EQ(doc.Redo(), S_OK);
    EXPECT_EQ(Source(doc), u"<p>one</p>\n<p>two</p>\n");
}

// Opening a file over an edited page compares it with the text it replaces, which the
// open puts aside meanwhile: the same text keeps the records, another voids them.
TEST(DocumentEditHistoryTest, ReopeningTheSameTextKeepsTheHistory)
{
    const auto folder = ScratchFolder("undo-reopen");
    const auto page = folder / "page.html";
    WriteBytes(page, "<p>one</p>\n");
    KernoDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(PathText(page).c_str()));
    Replace(doc, u"<p>two</p>\n");
    WriteBytes(page, "<p>two</p>\n");
    ASSERT_TRUE(doc.OnOpenDocument(PathText(page).c_str()));
    ASSERT_TRUE(doc.CanUndo());
    ASSERT_EQ(doc.Undo(), S_OK);
    EXPECT_EQ(Source(doc), u"<p>one</p>\n");
    ASSERT_EQ(doc.Redo(), S_OK);

    WriteBytes(page, "<p>three</p>\n");
    ASSERT_TRUE(doc.OnOpenDocument(PathText(page).c_str()));
    EXPECT_EQ(Source(doc), u"<p>three</p>\n");
    EXPECT_FALSE(doc.CanUndo());
}

// Undo and redo report the type of the step they went through, newest first.
TEST(DocumentEditHistoryTest, UndoAndRedoReportTheTypeOfTheStepWalked)
{
    KernoDoc doc;
    doc.ParseText(u"x", 0, 0, FALSE);
    Replace(doc, u"xa", ET_TYPING);
    Replace(doc, u"xa1", ET_EDIT_SOURCE);
    IDocumentHistory& history = doc.GetHistory();
    EXPECT_EQ(history.GetLastStepEditType(), 0);
    const std::pair<char, int> walk[] = {{'u', ET_EDIT_SOURCE}, {'u', ET_TYPING}, {'r', ET_TYPING}};
    for (const auto& [op, type] : walk)
    {
        ASSERT_EQ(op == 'u' ? doc.Undo() : doc.Redo(), S_OK);
        EXPECT_EQ(history.GetLastStepEditType(), type);
    }
    EXPECT_EQ(Source(doc), u"xa");
}
