// Source formatting while editing: which edits get their ranges prepared, deferral, and
// the after-change step that formats new content and replaces the selection.

#include "SourceReformatterTestSupport.h"

#include "document/DocumentSourceFormatting.h"
#include "document/KernoDoc.h"
#include "editing/EditTypeTable.h"
#include "runmodel/EntityCodec.h"
#include "runmodel/HTMLGenerator.h"
#include "runmodel/RunModelIds.h"
#include "runmodel/RunScanner.h"
#include "runmodel/TagRules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
constexpr int kLayerMultiApplyAttr = 51;
constexpr int kInternalPostprocessWhiteSpace = 44;

class SourceReformatterEditingTest : public ::testing::Test
{
protected:
    SourceReformatterEditingTest()
    {
        doc.ParseText(u"<ul>\n  <li>a</li>\n</ul>\n", 0, 0, FALSE);
        root = doc.GetRoot();
        li = FindRunWithTag(ContentRange(root), tagid::LI);
        ul = FindRunWithTag(ContentRange(root), tagid::UL);
    }
    ~SourceReformatterEditingTest() override { SetReformatPreferences({}); }

    std::unique_ptr<DocumentSourceFormatting> Formatting(DocumentSourceFormatting::Notices notices = {})
    {
        return std::make_unique<DocumentSourceFormatting>(
            std::make_unique<ReformatSource>(nullptr, doc.GetRunFactory(), root, &profile, nullptr),
            std::move(notices));
    }

    std::string Written()
    {
        EntityCodec codec(65001);
        HTMLGenerator gen(&TagInfoTable::DocumentTable(), &codec, nullptr, 10, true, false);
        CString out;
        gen.GenerateRangeToString(out, ContentRange(root), 0);
        return out.ToUtf8();
    }

    // The edit: a new list item right after the first one.
    ::Run* AddItem()
    {
        RunTag* item = doc.GetRunFactory()->CreateTag(tagid::LI, nullptr, nullptr);
        RunList::AppendChild(item, doc.GetRunFactory()->CreateText(u"b"));
        ::Run::InsertAfter(item, li);
        return item;
    }

    KernoDoc doc;
    RunList* root = nullptr;
    ::Run* li = nullptr;
    ::Run* ul = nullptr;
    reformattest::TestTagLibrary lib;
    SourceFormatSettings settings;
    KernoSourceFormat profile{&settings, &lib};
};
} // namespace

TEST_F(SourceReformatterEditingTest, EditTypesDecideWhetherARangeIsPrepared)
{
    enum Outcome
    {
        kPrepared,
        // The older versions prepare the range but record no layout ahead of their walk.
        kPreparedUnrecorded,
        kMarkedOnly,
        kNothing,
    };
    struct Case
    {
        const char* name;
        int version;
        int current, outer;
        bool wholeTag;
        Outcome outcome;
    };
    const Case cases[] = {
        {"typing", 3, ET_TYPING, ET_TYPING, false, kPrepared},
        {"never formatted: only marked", 3, ET_EDIT_SOURCE_NO_REFORMAT, ET_EDIT_SOURCE_NO_REFORMAT, false,
         kMarkedOnly},
        {"a document-level edit", 3, ET_EDIT_SOURCE, ET_EDIT_SOURCE, false, kNothing},
        {"the reformatting itself", 3, ET_REFORMAT_SOURCE, ET_REFORMAT_SOURCE, false, kPrepared},
        {"attributes inside a layer edit", 3, ET_APPLY_ATTRIBUTES, kLayerMultiApplyAttr, true, kPrepared},
        {"attributes on their own", 3, ET_APPLY_ATTRIBUTES, ET_APPLY_ATTRIBUTES, true, kNothing},
        {"version 2: typing", 2, ET_TYPING, ET_TYPING, false, kPreparedUnrecorded},
        {"version 2: paste is not formatted", 2, ET_PASTE, ET_PASTE, false, kMarkedOnly},
        {"version 2: white-space post-processing", 2, kInternalPostprocessWhiteSpace, ET_PASTE, false,
         kPreparedUnrecorded},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SetReformatPreferences({.heuristicVersion = c.version});
        MarkRunsExisted(ContentRange(root), false);
        SetRunFormatFlags(li, 0);
        auto formatting = Formatting();
        const RunRange range = c.wholeTag ? WholeRunRange(li) : ContentRange(ul);
        formatting->NoteEditedRange(range, c.current, c.outer);
        EXPECT_EQ(SUCCEEDED(formatting->GetReformatter()->Init()),
                  c.outcome == kPrepared || c.outcome == kPreparedUnrecorded);
        EXPECT_EQ((GetRunFormatFlags(li) & kFormatExisted) != 0,
                  c.outcome == kPrepared || c.outcome == kMarkedOnly);
    }
}

TEST_F(SourceReformatterEditingTest, NewContentIsFormattedWhenTheBracketCloses)
{
    std::vector<std::string> log;
    auto formatting = Formatting({
        .willChangeRange = [&](const RunRange&) { log.push_back("will"); },
        .didChangeRange = [&](const RunRange&) { log.push_back("did"); },
        .setModified = [&] { log.push_back("modified"); },
    });
    formatting->OnBeginEdit(ET_TYPING, true, false, true);
    formatting->NoteEditedRange(ContentRange(ul), ET_TYPING, ET_TYPING);
    ::Run* item = AddItem();
    RunRange selection(item, -1, item, -1, 1);
    ASSERT_TRUE(formatting->FormatPendingRange(selection, true, false, root, nullptr));
    formatting->OnEndEdit();

    EXPECT_EQ(Written(), "<ul>\n  <li>a</li>\n  <LI>b</LI>\n</ul>\n");
    EXPECT_EQ(log, (std::vector<std::string>{"will", "modified", "did"}));
    EXPECT_TRUE(selection.IsCollapsed());
    // The step is spent: a second call formats nothing.
    EXPECT_FALSE(formatting->FormatPendingRange(selection, true, false, root, nullptr));
}

TEST_F(SourceReformatterEditingTest, DeferredFormattingFormatsNothing)
{
    auto formatting = Formatting();
    formatting->BeginDeferFormatting();
    formatting->NoteEditedRange(ContentRange(ul), ET_TYPING, ET_TYPING);
    ::Run* item = AddItem();
    RunRange selection = ContentRange(ul);
    EXPECT_FALSE(formatting->FormatPendingRange(selection, true, false, root, nullptr));
    EXPECT_EQ(Written(), "<ul>\n  <li>a</li><LI>b</LI>\n</ul>\n");
    // The new item stays new for a later formatting.
    EXPECT_FALSE(GetRunFormatFlags(item) & kFormatExisted);
    formatting->EndDeferFormatting();
    EXPECT_EQ(formatting->GetDeferCount(), 0);
}

TEST_F(SourceReformatterEditingTest, SuppressedFormattingOnlyMarksRuns)
{
    auto formatting = Formatting();
    SetRunFormatFlags(li, 0);
    formatting->SetSuppressFormatting(true);
    formatting->NoteEditedRange(ContentRange(ul), ET_TYPING, ET_TYPING);
    EXPECT_TRUE(GetRunFormatFlags(li) & kFormatExisted);
    EXPECT_FALSE(SUCCEEDED(formatting->GetReformatter()->Init()));
}

TEST_F(SourceReformatterEditingTest, TypingModeFollowsTheEditType)
{
    struct Case
    {
        const char* name;
        int editType;
        bool insideText, reachesRoot;
        BYTE typing;
    };
    const Case cases[] = {
        {"typing", ET_TYPING, true, false, 1},
        {"backspace inside a text run", ET_BACKSPACE, true, false, 1},
        {"backspace across runs", ET_BACKSPACE, false, false, 0},
        {"typing at the root", ET_TYPING, true, true, 0},
        {"a paste", ET_PASTE, true, false, 0},
    };
    auto formatting = Formatting();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        formatting->OnBeginEdit(c.editType, true, c.insideText, c.reachesRoot);
        EXPECT_EQ(formatting->GetReformatter()->GetTypingMode(), c.typing);
        formatting->OnEndEdit();
        EXPECT_EQ(formatting->GetReformatter()->GetTypingMode(), 0);
    }
}

TEST_F(SourceReformatterEditingTest, WithoutAReformatterNothingHappens)
{
    DocumentSourceFormatting formatting(nullptr);
    formatting.NoteEditedRange(ContentRange(ul), ET_TYPING, ET_TYPING);
    RunRange selection = ContentRange(ul);
    EXPECT_FALSE(formatting.FormatPendingRange(selection, true, false, root, nullptr));
    EXPECT_EQ(formatting.SetCssFormatMode(TRUE), FALSE);
    EXPECT_EQ(formatting.GetCssFormatMode(), FALSE);
}
