#include "document/StyleEditUpkeep.h"

#include "StyleDocumentSupport.h"
#include "runmodel/RunModelIds.h"
#include "runmodel/RunScanner.h"

#include <gtest/gtest.h>

using namespace styletest;

namespace
{
const char16_t* const kPage = u"<html><head><style>p{color:red} .k{color:blue}</style></head>"
                              u"<body><p>one</p><p style=\"font-size:9px\">two</p></body></html>";

std::u16string ColorOf(ParsedStyleDocument& doc, ::Run* run, const char16_t* property = u"color")
{
    SetRef set(doc.GetStyleLookupTable()->GetStyleSetForRun(run, 0x23));
    return ValueOf(set.set, Property(property));
}
} // namespace

TEST(StyleEditUpkeep, EditsOfTheSheetRefreshWhenTheEditEnds)
{
    ParsedStyleDocument doc;
    doc.Load(kPage);
    StyleEditUpkeep upkeep(doc.GetStyleLookupTable());
    ::Run* p = doc.Find(tagid::P);
    ASSERT_EQ(Narrow(ColorOf(doc, p)), "red");

    RunText* sheet = doc.FindText(u"p{color:red}");
    sheet->DeleteText(8, 3);
    sheet->InsertText(8, u"lime", 4);
    upkeep.RangeChanged(WholeRunRange(sheet));
    EXPECT_TRUE(upkeep.IsRefreshPending());
    EXPECT_TRUE(doc.GetStyleLookupTable()->GetSheetsChanged());
    upkeep.EditEnded();
    EXPECT_FALSE(upkeep.IsRefreshPending());
    EXPECT_FALSE(doc.GetStyleLookupTable()->GetSheetsChanged());
    EXPECT_EQ(Narrow(ColorOf(doc, p)), "lime");
}

TEST(StyleEditUpkeep, AttributeEditsDropCachedAnswers)
{
    ParsedStyleDocument doc;
    doc.Load(kPage);
    StyleEditUpkeep upkeep(doc.GetStyleLookupTable());
    ::Run* p = doc.Find(tagid::P);
    ASSERT_EQ(Narrow(ColorOf(doc, p)), "red");
    p->SetAttribute(attrid::CLASS, u"k");
    upkeep.RangeChanged(WholeRunRange(p));
    EXPECT_FALSE(upkeep.IsRefreshPending());
    EXPECT_FALSE(upkeep.IsRescanPending());
    EXPECT_EQ(Narrow(ColorOf(doc, p)), "blue");

    ::Run* styled = doc.Find(tagid::P, 1);
    styled->SetAttribute(attrid::STYLE, u"font-size:12px");
    upkeep.RangeChanged(WholeRunRange(styled));
    EXPECT_TRUE(upkeep.IsRescanPending());
    upkeep.EditEnded();
    EXPECT_EQ(Narrow(ColorOf(doc, styled, u"font-size")), "12px");
}

TEST(StyleEditUpkeep, ParseHostGivesRunsTheirStyleData)
{
    ParsedStyleDocument doc;
    RunStyleParseHost host(doc.GetStyleLookupTable());
    doc.LoadThroughParseHost(kPage, host);
    EXPECT_EQ(doc.GetStyleFolder()->GetChildCount(), 1u) << "the STYLE element attached while parsing";
    EXPECT_EQ(Narrow(ColorOf(doc, doc.Find(tagid::P))), "red");
    EXPECT_EQ(Narrow(ColorOf(doc, doc.Find(tagid::P, 1), u"font-size")), "9px");
}
