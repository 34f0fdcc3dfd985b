#include "css/StyleMover.h"

#include "StyleFolderTestSupport.h"
#include "css/StyleFolder.h"

namespace css::testing
{
namespace
{

struct CommittingDocument : FakeDocument
{
    bool CommitStyleFolder(StyleFolder* folder, int32_t editType) override
    {
        commits.emplace_back(folder, editType);
        return true;
    }
    std::vector<std::pair<StyleFolder*, int32_t>> commits;
};

struct AnswerAll : IStyleMoverConflictResolver
{
    explicit AnswerAll(int answer) : answer(answer) {}
    int DecideOnTexts(const std::u16string&, const std::u16string&) override
    {
        ++asked;
        return answer;
    }
    int answer;
    int asked = 0;
};

class MoveRules : public StyleFolderFixture
{
protected:
    void SetUp() override { m_root = MakeRoot(m_document); }
    StyleFolder* AddStyle(FakeRun& run, std::string_view text)
    {
        int index = m_root->AddRunChild(&run, MakeSheet(text), false);
        return m_root->GetChild(static_cast<size_t>(index));
    }
    static std::vector<RuleKey> Keys(StyleFolder* folder, std::initializer_list<size_t> positions)
    {
        std::vector<RuleKey> keys;
        for (size_t position : positions)
            keys.emplace_back(folder->GetSheet()->GetRules()->GetItem(position), folder);
        return keys;
    }
    static std::u16string Text(StyleFolder* folder) { return folder->GetSheet()->GetWholeText(); }

    CommittingDocument m_document;
    StyleFolderDocRoot* m_root = nullptr;
    FakeRun m_first{kStyleTagId, {}}, m_second{kStyleTagId, {}};
};

TEST_F(MoveRules, MovingToIndexZeroKeepsTheGivenOrder)
{
    StyleFolder* source = AddStyle(m_first, ".a { color: red }\n.b { color: blue }\n.c {}\n");
    StyleFolder* target = AddStyle(m_second, ".t {}\n");
    StyleMover mover(Keys(source, {2, 0}));
    EXPECT_EQ(mover.Move(target, 0, nullptr, nullptr, false), 2);
    EXPECT_EQ(Text(target), u".c {}\n.a { color: red }\n.t {}\n");
    EXPECT_EQ(Text(source), u".b { color: blue }\n");
    ASSERT_EQ(mover.GetNewKeys().size(), 2u);
    EXPECT_EQ(mover.GetNewKeys()[1].ruleIndex, 1);
    EXPECT_EQ(m_document.commits,
              (std::vector<std::pair<StyleFolder*, int32_t>>{{target, 246}, {source, 246}}));
    StyleFolder* found = nullptr;
    int number = -1;
    EXPECT_TRUE(StyleFolder::FindSetBySelectorText(m_root, u".a", found, number, false));
    EXPECT_EQ(found, target);
}

TEST_F(MoveRules, MovingDownWithinOneSheet)
{
    StyleFolder* sheet = AddStyle(m_first, ".a{}\n.b{}\n.c{}\n.d{}\n");
    StyleMover mover(Keys(sheet, {0}));
    EXPECT_EQ(mover.Move(sheet, 3, nullptr, nullptr, false), 1);
    EXPECT_EQ(Text(sheet), u".b{}\n.c{}\n.a{}\n.d{}\n");
    EXPECT_EQ(m_document.commits.size(), 1u) << "one folder, committed once";
}

TEST_F(MoveRules, ConflictsAreAskedForEachSameSelector)
{
    struct Case
    {
        const char* name;
        int answer;
        int placed;
        std::u16string target;
    } cases[] = {
        {"continue", 0, 1, u".x{a:1}\n.y{}\n.x{b:2}\n.X { color: red }\n"},
        {"skip", 1, -1, u".x{a:1}\n.y{}\n.x{b:2}\n"},
        {"stop", 2, -1, u".x{a:1}\n.y{}\n.x{b:2}\n"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        FakeRun from(kStyleTagId, {}), to(kStyleTagId, {});
        StyleFolder* source = AddStyle(from, ".X { color: red }\n");
        StyleFolder* target = AddStyle(to, ".x{a:1}\n.y{}\n.x{b:2}\n");
        AnswerAll resolver(c.answer);
        StyleMover mover(Keys(source, {0}));
        EXPECT_EQ(mover.MoveToEnd(target, &resolver, nullptr), std::max(c.placed, 0));
        EXPECT_EQ(resolver.asked, c.answer == 0 ? 2 : 1);
        EXPECT_EQ(Text(target), c.target);
        m_root->DetachFromChildren();
    }

    int dialogs = 0;
    StyleMoverConflictResolver remembering(
        [&dialogs](const std::u16string&, const std::u16string&, bool& all) {
            ++dialogs;
            all = true;
            return 1;
        });
    EXPECT_EQ(remembering.DecideOnTexts(u"a", u"b"), 1);
    EXPECT_EQ(remembering.DecideOnTexts(u"a", u"b"), 1);
    EXPECT_EQ(dialogs, 1) << "apply to all answers later conflicts without a dialog";
}

TEST_F(MoveRules, CopyLeavesTheSourceAndRebasesURLs)
{
    ASSERT_EQ(m_root->AddSheetByURL(FixtureURL("shared.css"), 0), 0);
    StyleFolder* external = m_root->GetChild(0);
    ASSERT_EQ(external->ReplaceSheet(nullptr, u".bg { background: url(img/a.png) }\n"), 1);
    m_document.m_path = U16(FoldersDir()) + u"pages/page.html";
    StyleFolder* target = AddStyle(m_first, "");
    StyleMover mover(Keys(external, {0}));
    EXPECT_EQ(mover.Copy(target, -1, nullptr, nullptr), 1);
    EXPECT_EQ(Text(target), u".bg { background: url(../img/a.png) }\n");
    EXPECT_EQ(Text(external), u".bg { background: url(img/a.png) }\n");
    EXPECT_EQ(m_document.commits, (std::vector<std::pair<StyleFolder*, int32_t>>{{target, 246}}));

    struct Case
    {
        std::u16string text, expected;
    } cases[] = {
        {u"url('a.png')", u"url('../x/a.png')"},
        {u"URL( \"b/c.png\" )", u"URL( \"../x/b/c.png\" )"},
        {u"url(http://h/a.png) url(/root.png) url(#f)", u"url(http://h/a.png) url(/root.png) url(#f)"},
        {u"url(data:image/png;base64,AA)", u"url(data:image/png;base64,AA)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RebaseStyleURLs(c.text, u"file:///s/x/", u"file:///s/y/", u""), c.expected);
}

} // namespace
} // namespace css::testing
