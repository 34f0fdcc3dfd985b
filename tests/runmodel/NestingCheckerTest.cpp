#include "runmodel/NestingChecker.h"

#include "RunTreeBuilder.h"
#include "runmodel/Run.h"
#include "runmodel/RunPosition.h"

#include <gtest/gtest.h>

namespace
{
using zvtest::RunTreeTest;

class NestingCheckerTest : public RunTreeTest
{
protected:
    // The innermost run of a chain built from the description ("HTML(BODY(P))" gives the P).
    ::Run* Innermost(const std::string& desc)
    {
        ::Run* r = Build(desc);
        while (::Run* c = ::Run::GetFirstChild(r))
            r = c;
        return r;
    }

    static std::int64_t Id(const char16_t* name)
    {
        return static_cast<std::int64_t>(LookupTagId(name, false));
    }
};

TEST_F(NestingCheckerTest, ChildrenFollowTheRulesOfTheOpenElements)
{
    struct Case
    {
        const char* name;
        const char* chain;
        const char16_t* child;
        bool documentRules;
        bool allowed;
    } cases[] = {
        {"li in li, rule set A", "UL(LI)", u"LI", true, false},
        {"li in li, rule set B", "UL(LI)", u"LI", false, false},
        {"li in a list inside li, rule set B", "UL(LI(OL))", u"LI", false, true},
        {"form in form at any depth", "FORM(TABLE(TR(TD)))", u"FORM", true, false},
        {"text directly in a table", "BODY(TABLE)", u"{CDATA}", true, false},
        {"white space anywhere", "BODY(TABLE)", u"{ANY}", true, true},
        {"tr directly in a table", "BODY(TABLE)", u"TR", true, true},
        {"div in span judged by body, rule set B", "BODY(SPAN)", u"DIV", false, true},
        {"div in span, rule set A", "BODY(SPAN)", u"DIV", true, false},
        {"undefined tag anywhere", "BODY(TABLE)", u"my-widget", true, true},
        {"param inside applet by inclusion", "BODY(APPLET(B))", u"PARAM", true, true},
        {"a inside a", "BODY(A(SPAN))", u"A", true, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TagInfoTable& table =
            c.documentRules ? TagInfoTable::DocumentTable() : TagInfoTable::PermissiveTable();
        NestingChecker checker(table);
        ::Run* inner = Innermost(c.chain);
        ASSERT_TRUE(checker.Reset(RunPosition(inner, kOffsetInsideEnd), 289, false));
        EXPECT_EQ(checker.IsChildAllowed(Id(c.child)), c.allowed);
        factory.FreeChildren(&root);
    }
}

TEST_F(NestingCheckerTest, ImpliedTags)
{
    NestingChecker checker(TagInfoTable::DocumentTable());
    ValidTagInfo implied;
    ASSERT_TRUE(checker.Reset(RunPosition(), 289, false));
    EXPECT_EQ(checker.CurrentRecord().tagId, 289u);
    EXPECT_FALSE(checker.IsChildAllowed(284));
    ASSERT_TRUE(checker.FindImpliedTag(284, &implied, tagflag::ImpliedStart));
    EXPECT_EQ(implied.tagId, 28u) << "text at the top needs a BODY";
    ASSERT_TRUE(checker.FindImpliedTag(Id(u"TITLE"), &implied, tagflag::ImpliedStart));
    EXPECT_EQ(implied.tagId, 103u) << "a TITLE needs a HEAD";

    ::Run* table = Innermost("BODY(TABLE)");
    ASSERT_TRUE(checker.Reset(RunPosition(table, kOffsetInsideEnd), 289, false));
    EXPECT_FALSE(checker.FindImpliedTag(284, &implied, tagflag::ImpliedStart));
    EXPECT_FALSE(checker.FindImpliedTag(Id(u"my-widget"), &implied, tagflag::ImpliedStart));
}

TEST_F(NestingCheckerTest, PushAndPopRestoreTheRules)
{
    NestingChecker checker(TagInfoTable::DocumentTable());
    ::Run* p = Innermost("BODY(FORM(P))");
    ::Run* form = ::Run::GetParent(p);
    ::Run* body = ::Run::GetParent(form);
    ASSERT_TRUE(checker.Reset(RunPosition(body, kOffsetInsideEnd), 289, false));
    EXPECT_TRUE(checker.IsChildAllowed(90));
    ASSERT_TRUE(checker.PushOpenTag(form));
    ASSERT_TRUE(checker.PushOpenTag(p));
    EXPECT_EQ(checker.InnermostOpen(), p);
    EXPECT_EQ(checker.FindOpenTag(90), form);
    EXPECT_FALSE(checker.IsChildAllowed(90));
    EXPECT_FALSE(checker.IsChildAllowed(Id(u"DIV")));
    EXPECT_EQ(checker.PopOpenTag(), p);
    EXPECT_EQ(checker.PopOpenTag(), form);
    EXPECT_TRUE(checker.IsChildAllowed(90)) << "the exclusion of FORM went with it";
    EXPECT_EQ(checker.CurrentRecord().tagId, 28u);
    EXPECT_EQ(checker.FindOpenTag(90), nullptr);
    while (checker.PopOpenTag())
    {}
    EXPECT_EQ(checker.PopOpenTag(), nullptr);
    EXPECT_EQ(checker.CurrentRecord().tagId, 289u);
}
} // namespace
