#include "document/DocumentStyles.h"

#include "StyleDocumentSupport.h"
#include "document/KernoDoc.h"
#include "runmodel/RunModelIds.h"

#include <gtest/gtest.h>

using namespace styletest;

namespace
{
::Run* FirstParagraph(::Run* list)
{
    for (::Run* c = ::Run::GetFirstChild(list); c; c = ::Run::GetNextSibling(c))
    {
        if (c->IsElement() && c->m_tagId == tagid::P)
            return c;
        if (c->IsListRun())
            if (::Run* found = FirstParagraph(c))
                return found;
    }
    return nullptr;
}
} // namespace

TEST(DocumentStyles, PageTreeGetsItsStylesAndFollowsSourceEdits)
{
    KernoDoc doc;
    const std::u16string red = u"<html><head><style>p{color:red}</style></head><body><p>x</p></body></html>";
    const std::u16string blue =
        u"<html><head><style>p{color:blue}</style></head><body><p>x</p></body></html>";
    doc.ParseText(red.c_str(), static_cast<int>(red.size()), 0, FALSE);
    DocumentStyles styles(doc);
    RunStyleLookupTable& table = *styles.GetStyleLookupTable();
    table.Refresh();
    {
        SetRef set(table.GetStyleSetForRun(FirstParagraph(doc.GetRoot()), 0x23));
        EXPECT_EQ(Narrow(ValueOf(set.set, css::SP_COLOR)), "red");
    }

    ASSERT_EQ(doc.BeginEdit(nullptr, 0), S_OK);
    doc.ReplaceSourceText(blue.data(), blue.size(), 0, FALSE);
    ASSERT_EQ(doc.EndEdit(), S_OK);
    // The document rebuilt its tree from the new text; the styles follow it.
    styles.GetUpkeep().RequestRefresh();
    styles.GetUpkeep().EditEnded();
    SetRef set(table.GetStyleSetForRun(FirstParagraph(doc.GetRoot()), 0x23));
    EXPECT_EQ(Narrow(ValueOf(set.set, css::SP_COLOR)), "blue");
    EXPECT_EQ(styles.GetStyleFolder()->GetChildCount(), 1u);
}

// The document's own styles follow its text without being told: the table it hands out
// answers for the page as it is after the edit.
TEST(DocumentStyles, DocumentRefreshesItsStylesAfterAnEdit)
{
    KernoDoc doc;
    const std::u16string red = u"<html><head><style>p{color:red}</style></head><body><p>x</p></body></html>";
    const std::u16string blue =
        u"<html><head><style>p{color:blue}</style></head><body><p>x</p></body></html>";
    doc.ParseText(red.c_str(), static_cast<int>(red.size()), 0, FALSE);
    {
        RunStyleLookupTable& table = *doc.GetStyleLookupTable();
        SetRef set(table.GetStyleSetForRun(FirstParagraph(doc.GetRoot()), 0x23));
        EXPECT_EQ(Narrow(ValueOf(set.set, css::SP_COLOR)), "red");
    }
    ASSERT_EQ(doc.BeginEdit(nullptr, 0), S_OK);
    doc.ReplaceSourceText(blue.data(), blue.size(), 0, FALSE);
    ASSERT_EQ(doc.EndEdit(), S_OK);
    RunStyleLookupTable& table = *doc.GetStyleLookupTable();
    SetRef set(table.GetStyleSetForRun(FirstParagraph(doc.GetRoot()), 0x23));
    EXPECT_EQ(Narrow(ValueOf(set.set, css::SP_COLOR)), "blue");
}
