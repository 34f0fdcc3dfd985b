#include "foundationui/ElementViewManager.h"

#include "runmodel/Run.h"
#include "runmodel/RunFactory.h"
#include "runmodel/RunModelIds.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
class ElementViewManagerTest : public ::testing::Test
{
protected:
    ~ElementViewManagerTest() override
    {
        for (::Run* r : made)
            factory.FreeRun(r);
    }
    ::Run* Div(const char16_t* id, const char16_t* classes)
    {
        ::Run* run = factory.CreateTag(tagid::DIV, nullptr, nullptr);
        if (id)
            run->SetAttribute(attrid::ID, id);
        if (classes)
            run->SetAttribute(attrid::CLASS, classes);
        made.push_back(run);
        return run;
    }

    RunFactory factory{u"_RunFactory_ElementView", 0x10000};
    std::vector<::Run*> made;
};

TEST_F(ElementViewManagerTest, Selectors)
{
    struct Case
    {
        const char* name;
        const char16_t* id;
        const char16_t* classes;
        const char16_t* expected;
    };
    const Case cases[] = {
        {"id, trimmed", u"  top ", u"a b", u"#top"},
        {"first of two classes", nullptr, u" wide  box", u".wide"},
        {"blank id falls back to the class", u"   ", u"box", u".box"},
        {"neither", nullptr, u"  ", u"DIV"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CString selector(u"stale");
        ElementViewManager::GetSelector(Div(c.id, c.classes), selector);
        EXPECT_EQ(selector.ToUtf8(), CString(c.expected).ToUtf8());
    }
}

TEST_F(ElementViewManagerTest, ShowingAHiddenElementAndHidingItAgain)
{
    ElementViewManager manager;
    ::Run* element = Div(u"top", nullptr);
    const std::uint32_t notDisplayed = 2;
    EXPECT_EQ(manager.GetElementState(element, &notDisplayed), ElementViewManager::kViewHidden);

    // Kind 1 on an element in the normal state changes nothing.
    EXPECT_FALSE(
        manager.SetElementView(element, ElementViewManager::kViewNormal, ElementViewManager::kViewHidden));
    EXPECT_TRUE(manager.GetSheetText().IsEmpty());

    ASSERT_TRUE(
        manager.SetElementView(element, ElementViewManager::kViewHidden, ElementViewManager::kViewFull));
    EXPECT_EQ(manager.GetSheetText().ToUtf8(), "\r\n#top { display: inherit !important; }\r\n"
                                               "\r\n#top { overflow: visible !important; }\r\n");
    EXPECT_TRUE(manager.HasOverride(u"#TOP"));
    EXPECT_FALSE(manager.HasOverride(u"#to"));
    // Shown through the override sheet, the element displays again and counts as full.
    const std::uint32_t displayed = 1;
    EXPECT_EQ(manager.GetElementState(element, &displayed), ElementViewManager::kViewFull);

    // Another element's rules stay when this one's go.
    ::Run* other = Div(nullptr, u"box");
    ASSERT_TRUE(
        manager.SetElementView(other, ElementViewManager::kViewHidden, ElementViewManager::kViewFull));
    ASSERT_TRUE(
        manager.SetElementView(element, ElementViewManager::kViewFull, ElementViewManager::kViewHidden));
    EXPECT_FALSE(manager.HasOverride(u"#top"));
    EXPECT_TRUE(manager.HasOverride(u".box"));
    EXPECT_EQ(manager.GetElementState(element, &displayed), ElementViewManager::kViewNormal);
    EXPECT_FALSE(
        manager.SetElementView(element, ElementViewManager::kViewFull, ElementViewManager::kViewHidden));

    EXPECT_TRUE(manager.ResetAll(false));
    EXPECT_TRUE(manager.GetSheetText().IsEmpty());
    EXPECT_FALSE(manager.ResetAll(false));
    EXPECT_TRUE(manager.ResetAll(true));
}

TEST_F(ElementViewManagerTest, StatesFromTheStyleWord)
{
    ElementViewManager manager;
    ::Run* element = Div(u"x", nullptr);
    auto overflow = [](std::uint32_t kind, bool clipped) {
        return 1u | (kind << 24) | (clipped ? 1u << 27 : 0u);
    };
    struct Case
    {
        const char* name;
        std::uint32_t word;
        bool overridden;
        int expected;
    };
    const Case cases[] = {
        {"displayed", 1, false, ElementViewManager::kViewNormal},
        {"not displayed", 2, true, ElementViewManager::kViewHidden},
        {"clipped overflow", overflow(2, true), false, ElementViewManager::kViewHidden},
        {"overflow that clips nothing", overflow(4, false), false, ElementViewManager::kViewNormal},
        {"scrolling counts as visible", overflow(5, true), false, ElementViewManager::kViewNormal},
        {"visible overflow by the override", overflow(1, false), true, ElementViewManager::kViewFull},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        manager.ResetAll(true);
        if (c.overridden)
            manager.SetElementView(element, ElementViewManager::kViewHidden, ElementViewManager::kViewFull);
        EXPECT_EQ(manager.GetElementState(element, &c.word), c.expected);
    }
    EXPECT_EQ(manager.GetElementState(element, nullptr), ElementViewManager::kViewNormal);
    RunText* text = factory.CreateText(u"x");
    made.push_back(text);
    const std::uint32_t hidden = 2;
    EXPECT_EQ(manager.GetElementState(text, &hidden), ElementViewManager::kViewNormal);
}

TEST(ElementViewManagerUrlTest, EachManagerHasItsOwnSheet)
{
    const CString prefix(u"lxres://element_view_manager_");
    auto number = [&](const CString& url) {
        EXPECT_EQ(url.Left(prefix.GetLength()), prefix);
        EXPECT_EQ(url.Right(4), CString(u".css"));
        return std::stoi(url.Mid(prefix.GetLength()).ToUtf8());
    };
    ElementViewManager first, second;
    const int a = number(first.GetSheetURL());
    const int b = number(second.GetSheetURL());
    EXPECT_EQ(b, a + 1);
    // Made once: asking again gives the same URL.
    EXPECT_EQ(number(first.GetSheetURL()), a);
}
} // namespace
