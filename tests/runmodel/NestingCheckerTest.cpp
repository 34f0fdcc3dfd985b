#include "runmodel/NestingChecker.h"

#include "RunTreeBuilder.h"
#include "runmodel/Run.h"
#include "runmodel/RunPosition.h"

#include <gtest/gtest.h>

#include <vector>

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

    // One step of pushing (or, with a null run, popping) an element, and which of three tags a
    // DIV pushed on top may then hold: only the held exclusions can forbid them.
    struct ExclusionStep
    {
        ::Run* push;
        bool allowed[3];
    };

    void PlayExclusionSteps(const char16_t* const (&tags)[3], std::initializer_list<ExclusionStep> steps)
    {
        NestingChecker checker(TagInfoTable::DocumentTable());
        ::Run* div = Innermost("BODY(DIV)");
        ASSERT_TRUE(checker.Reset(RunPosition(div, kOffsetInsideEnd), 289, false));
        std::size_t i = 0;
        for (const ExclusionStep& step : steps)
        {
            SCOPED_TRACE(i++);
            if (step.push)
                ASSERT_TRUE(checker.PushOpenTag(step.push));
            else
                ASSERT_NE(checker.PopOpenTag(), nullptr);
            for (int t = 0; t < 3; ++t)
            {
                EXPECT_TRUE(checker.PushOpenTag(div));
                EXPECT_EQ(checker.IsChildAllowed(Id(tags[t])), step.allowed[t]);
                EXPECT_EQ(checker.PopOpenTag(), div);
            }
        }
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

// One checker asked many questions in many states (as while parsing a page) must answer each
// as a fresh checker would: a remembered answer may not leak into another state.
TEST_F(NestingCheckerTest, ImpliedTagsAnswerAsAFreshChecker)
{
    // The same innermost element under other elements differs only in the exclusions and
    // inclusions those bring.
    const char* chains[] = {"HTML",
                            "PRE(HTML)",
                            "HTML",
                            "FORM(HTML)",
                            "HTML",
                            "A(HTML)",
                            "HTML",
                            "APPLET(HTML)",
                            "HTML",
                            "BODY(DIV)",
                            "BODY(FORM(DIV))",
                            "BODY(SPAN)",
                            "BODY(A(SPAN))",
                            "BODY(TABLE)",
                            "BODY(UL(LI))",
                            "BODY(FORM(TABLE(TR(TD))))",
                            "BODY(PRE)",
                            "BODY(APPLET(B))",
                            "BODY(DIV)",
                            "HTML"};
    const char16_t* tags[] = {u"{CDATA}", u"TITLE", u"TR",    u"TD",  u"LI",     u"FORM",     u"A",
                              u"P",       u"DIV",   u"PARAM", u"BIG", u"OPTION", u"my-widget"};
    for (bool documentRules : {true, false})
    {
        TagInfoTable& table = documentRules ? TagInfoTable::DocumentTable() : TagInfoTable::PermissiveTable();
        NestingChecker reused(table);
        for (int pass = 0; pass < 2; ++pass)
            for (const char* chain : chains)
            {
                ::Run* inner = Innermost(chain);
                const RunPosition at(inner, kOffsetInsideEnd);
                ASSERT_TRUE(reused.Reset(at, 289, false));
                for (const char16_t* tag : tags)
                {
                    SCOPED_TRACE(std::string(chain) + " < " +
                                 std::string(tag, tag + std::char_traits<char16_t>::length(tag)));
                    NestingChecker fresh(table);
                    ASSERT_TRUE(fresh.Reset(at, 289, false));
                    ValidTagInfo a, b;
                    const bool foundA = reused.FindImpliedTag(Id(tag), &a, tagflag::ImpliedStart);
                    const bool foundB = fresh.FindImpliedTag(Id(tag), &b, tagflag::ImpliedStart);
                    ASSERT_EQ(foundA, foundB);
                    if (foundA)
                    {
                        EXPECT_EQ(a.tagId, b.tagId);
                    }
                    EXPECT_EQ(reused.IsChildAllowed(Id(tag)), fresh.IsChildAllowed(Id(tag)));
                }
                factory.FreeChildren(&root);
            }
    }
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

TEST_F(NestingCheckerTest, AnswersOnTheWayInAndOutAreThoseOfAFreshChecker)
{
    // Each level is asked everything when it is pushed and again when the one inside it is
    // popped: an answer kept from one level must not outlive it nor come back to another.
    const char* chains[] = {"BODY(UL(LI(A(SPAN))))", "BODY(TABLE(TR(TD(P))))", "BODY(DIV(A(PRE(B))))",
                            "BODY(FORM(DIV(FORM(B))))"};
    const std::int64_t ids[] = {283,       284,       Id(u"A"),  Id(u"P"),    Id(u"DIV"),
                                Id(u"LI"), Id(u"TD"), Id(u"TR"), Id(u"FORM"), Id(u"SPAN")};
    for (const char* chain : chains)
    {
        SCOPED_TRACE(chain);
        std::vector<::Run*> levels; // BODY first
        for (::Run* r = Innermost(chain); r && r != &root; r = ::Run::GetParent(r))
            levels.insert(levels.begin(), r);
        NestingChecker reused(TagInfoTable::DocumentTable());
        ASSERT_TRUE(reused.Reset(RunPosition(levels[0], kOffsetInsideEnd), 289, false));
        auto askAll = [&](::Run* at) {
            SCOPED_TRACE(zvtest::RunTreeBuilder::Dump(at).substr(0, 8));
            NestingChecker fresh(TagInfoTable::DocumentTable());
            ASSERT_TRUE(fresh.Reset(RunPosition(at, kOffsetInsideEnd), 289, false));
            for (std::int64_t id : ids)
                EXPECT_EQ(reused.IsChildAllowed(id), fresh.IsChildAllowed(id)) << "tag " << id;
        };
        askAll(levels[0]);
        for (std::size_t i = 1; i < levels.size(); ++i)
        {
            ASSERT_TRUE(reused.PushOpenTag(levels[i]));
            askAll(levels[i]);
        }
        for (std::size_t i = levels.size() - 1; i > 0; --i)
        {
            ASSERT_EQ(reused.PopOpenTag(), levels[i]);
            askAll(levels[i - 1]);
        }
        factory.FreeChildren(&root);
    }
}

TEST_F(NestingCheckerTest, ExclusionsHeldTwiceOrReleasedOutOfOrderStayCounted)
{
    // SCRIPT excludes SCRIPT among many others; A and FORM exclude themselves.
    ::Run* a1 = Build("A");
    ::Run* script = Build("SCRIPT");
    ::Run* form = Build("FORM");
    ::Run* a2 = Build("A");
    PlayExclusionSteps({u"A", u"SCRIPT", u"FORM"},
                       {
                           {a1, {false, true, true}},
                           {script, {false, false, true}},
                           {form, {false, false, false}},
                           {nullptr, {false, false, true}},
                           {a2, {false, false, true}},
                           {nullptr, {false, false, true}},
                           {nullptr, {false, true, true}},
                           {form, {false, true, false}},
                           {nullptr, {false, true, true}},
                           {nullptr, {true, true, true}},
                       });
}

TEST_F(NestingCheckerTest, ExclusionsOfOneListAtATimeComeAndGoWhole)
{
    // A list pushed on an empty set and popped on its own, nested in itself, or after one of
    // another element leaves exactly the exclusions still held.
    ::Run* script1 = Build("SCRIPT");
    ::Run* script2 = Build("SCRIPT");
    ::Run* a = Build("A");
    PlayExclusionSteps({u"A", u"SCRIPT", u"STYLE"},
                       {
                           {script1, {true, false, false}},
                           {nullptr, {true, true, true}},
                           {a, {false, true, true}},
                           {nullptr, {true, true, true}},
                           {script1, {true, false, false}},
                           {script2, {true, false, false}},
                           {nullptr, {true, false, false}},
                           {nullptr, {true, true, true}},
                           {a, {false, true, true}},
                           {script1, {false, false, false}},
                           {nullptr, {false, true, true}},
                           {nullptr, {true, true, true}},
                           // Another list merged and released over a whole one.
                           {script1, {true, false, false}},
                           {a, {false, false, false}},
                           {nullptr, {true, false, false}},
                           {nullptr, {true, true, true}},
                           {a, {false, true, true}},
                           {nullptr, {true, true, true}},
                       });
}

TEST_F(NestingCheckerTest, ALongListMergedAfterAShortOneStaysWhole)
{
    // A's one exclusion makes the first slots; SCRIPT's many do not fit in them at first.
    ::Run* a = Build("A");
    ::Run* script = Build("SCRIPT");
    PlayExclusionSteps({u"A", u"SCRIPT", u"STYLE"},
                       {
                           {a, {false, true, true}},
                           {nullptr, {true, true, true}},
                           {script, {true, false, false}},
                           {nullptr, {true, true, true}},
                           {script, {true, false, false}},
                           {a, {false, false, false}},
                           {nullptr, {true, false, false}},
                           {nullptr, {true, true, true}},
                       });
}
} // namespace
