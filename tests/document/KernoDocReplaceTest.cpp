#include "DocumentTestSupport.h"

#include "document/DocumentEditTypes.h"
#include "runmodel/Run.h"
#include "runmodel/RunTreeDiff.h"
#include "runmodel/ValidRunPtr.h"

#include <memory>

namespace
{
std::vector<Run*> AllRuns(Run* root)
{
    std::vector<Run*> runs;
    for (Run* r = Run::GetFirstChild(root); r;)
    {
        runs.push_back(r);
        if (Run* child = Run::GetFirstChild(r))
        {
            r = child;
            continue;
        }
        while (r && r != root && !Run::GetNextSibling(r))
            r = Run::GetParent(r);
        r = r && r != root ? Run::GetNextSibling(r) : nullptr;
    }
    return runs;
}

// The tree as text: kinds, tags, attribute values and texts, enough to tell two trees apart.
std::string Dump(Run* root)
{
    std::string out;
    for (Run* r : AllRuns(root))
    {
        int depth = 0;
        for (Run* p = Run::GetParent(r); p && p != root; p = Run::GetParent(p))
            ++depth;
        out += std::string(static_cast<std::size_t>(depth), ' ') + std::to_string(r->m_kind) + ":" +
               std::to_string(r->m_tagId);
        if (const char16_t* cls = r->GetAttributeByName(u"class", nullptr))
            out += " class=" + CString(cls).ToUtf8();
        if (const RunText* t = AsRunText(r))
            out += " \"" + CString(std::u16string(t->GetTextView()).c_str()).ToUtf8() + "\"";
        out += "\n";
    }
    return out;
}

Run* FindText(Run* root, std::u16string_view text)
{
    for (Run* r : AllRuns(root))
        if (const RunText* t = AsRunText(r); t && t->GetTextView() == text)
            return r;
    return nullptr;
}

const char16_t kPage[] = u"<html><head><title>T</title></head>\r\n<body>\r\n<p class=\"a\">one</p>\r\n"
                         u"<p>two</p>\r\n<div><p>three</p></div>\r\n<p>four</p>\r\n</body></html>\r\n";
} // namespace

// The code view hands back the whole text; the tree catches up by changing only the runs
// that differ, so what views hold of the rest of the page stays valid.
TEST(KernoDocReplaceTest, OnlyTheRunsThatDifferChangeAndUndoGivesBackTheText)
{
    struct Case
    {
        const char* name;
        const char16_t* from;
        const char16_t* to;
    };
    const Case cases[] = {
        {"text of one paragraph", u"<p>two</p>", u"<p>TWO</p>"},
        {"an attribute", u"<p class=\"a\">", u"<p class=\"b\">"},
        {"a paragraph inserted", u"<p>four</p>", u"<p>new</p><p>four</p>"},
        {"a nested paragraph removed", u"<div><p>three</p></div>", u"<div></div>"},
        {"markup left open", u"<p>two</p>", u"<p><b>two</p>"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::u16string original = kPage;
        KernoDoc doc;
        doc.ParseText(original.c_str(), static_cast<int>(original.size()), 0, FALSE);
        RunList* root = doc.GetRoot();
        std::vector<std::unique_ptr<ValidRunPtr<>>> pins;
        const std::vector<::Run*> before = AllRuns(root);
        for (::Run* r : before)
            pins.push_back(std::make_unique<ValidRunPtr<>>(r));
        ::Run* const firstTitle = FindText(root, u"T");
        ::Run* const four = FindText(root, u"four");
        ::Run* const body = doc.GetStructureRecords().body;
        ASSERT_TRUE(firstTitle && four && body);

        std::u16string next = original;
        next.replace(next.find(c.from), std::char_traits<char16_t>::length(c.from), c.to);
        doc.ReplaceSourceText(next.data(), next.size(), DocEditType::kEditSource, FALSE);
        root = doc.GetRoot();

        // The same tree as a fresh parse of the new text.
        KernoDoc fresh;
        fresh.ParseText(next.c_str(), static_cast<int>(next.size()), 0, FALSE);
        EXPECT_EQ(Dump(root), Dump(fresh.GetRoot()));
        // Runs away from the change are the very same objects.
        EXPECT_EQ(FindText(root, u"T"), firstTitle);
        EXPECT_EQ(FindText(root, u"four"), four);
        EXPECT_EQ(doc.GetStructureRecords().body, body);
        std::size_t survived = 0;
        for (auto& p : pins)
            survived += p->IsValid() ? 1 : 0;
        EXPECT_GE(survived + 4, pins.size()) << "only runs at the change are replaced";

        // Undo restores the exact text, and the tree follows without losing the rest.
        ASSERT_EQ(doc.Undo(), S_OK);
        std::u16string source;
        doc.GetSource(source);
        EXPECT_EQ(source, original);
        root = doc.GetRoot();
        KernoDoc originalDoc;
        originalDoc.ParseText(original.c_str(), static_cast<int>(original.size()), 0, FALSE);
        EXPECT_EQ(Dump(root), Dump(originalDoc.GetRoot()));
        EXPECT_EQ(FindText(root, u"four"), four);
        EXPECT_EQ(doc.GetStructureRecords().body, body);
    }
}

TEST(KernoDocReplaceTest, AnEmptyTextReplacesTheWholeTree)
{
    const std::u16string original = kPage;
    KernoDoc doc;
    doc.ParseText(original.c_str(), static_cast<int>(original.size()), 0, FALSE);
    ValidRunPtr<> four(FindText(doc.GetRoot(), u"four"));
    doc.ReplaceSourceText(u"", 0, DocEditType::kEditSource, FALSE);
    RunList* root = doc.GetRoot();
    EXPECT_FALSE(four.IsValid());
    EXPECT_EQ(FindText(root, u"four"), nullptr);
    // Still a page: the implied structure is there.
    EXPECT_NE(doc.GetStructureRecords().body, nullptr);
    ASSERT_EQ(doc.Undo(), S_OK);
    std::u16string source;
    doc.GetSource(source);
    EXPECT_EQ(source, original);
    EXPECT_NE(FindText(doc.GetRoot(), u"four"), nullptr);
}

namespace
{
class CatchUpDocument : public IRunTreeDiffDocument
{
public:
    explicit CatchUpDocument(IKernoRunFactory* factory) : m_factory(factory) {}
    IKernoRunFactory* GetRunFactory() override { return m_factory; }

private:
    IKernoRunFactory* m_factory;
};

// The tree of `before` caught up with `after` by its differences alone, as a dump. Both
// trees carry the implied structure, as the document's do; nothing falls back to a whole
// parse here, so a difference the comparison misses shows.
std::string CaughtUp(const std::u16string& before, const std::u16string& after)
{
    KernoDoc a;
    a.ParseText(before.c_str(), static_cast<int>(before.size()), 0, FALSE);
    KernoDoc b;
    b.ParseText(after.c_str(), static_cast<int>(after.size()), 0, FALSE);
    RunList* root = a.GetRoot();
    RunList fresh;
    if (a.GetRunFactory()->CloneChildren(b.GetRoot(), &fresh, false) != S_OK)
        return "clone failed";
    CatchUpDocument catchUp(a.GetRunFactory());
    RunTreeDiff diff;
    RunRange changed;
    std::vector<RunDiffChange> changes;
    RunTreeDiff::Prepare(diff, root, &fresh);
    if (RunTreeDiff::Compare(diff, changed, changes, &catchUp))
        RunTreeDiff::ApplyChanges(diff, changed, changes, &catchUp);
    a.GetRunFactory()->FreeChildren(&fresh);
    return Dump(root);
}
} // namespace

// Whatever the edit, the tree that catches up by differences is the tree a fresh parse of
// the text gives.
TEST(KernoDocReplaceTest, CatchingUpByDifferencesEqualsAFreshParse)
{
    const char16_t* const pieces[] = {
        u"<p>",    u"</p>", u"<b>",        u"</b>",   u"text ", u"<div class=\"k\">",
        u"</div>", u"<br>", u"<!-- c -->", u"&amp;",  u"\r\n",  u"<table><tr><td>",
        u"</td>",  u"<li>", u"<head>",     u"<body>", u"<",     u"\""};
    // 4242 reaches a page whose implied HEAD gives way to one typed later in the text.
    for (std::uint32_t seed : {12345u, 4242u})
    {
        SCOPED_TRACE(seed);
        std::u16string page = kPage;
        for (int i = 0; i < 6; ++i)
            page += u"<ul><li>item</li><li>other <i>it</i></li></ul>\r\n<p>para " +
                    std::u16string(1, u'a' + i) + u"</p>\r\n";
        KernoDoc doc;
        doc.ParseText(page.c_str(), static_cast<int>(page.size()), 0, FALSE);
        doc.GetRoot();
        auto next = [&seed](std::uint32_t n) {
            seed = seed * 1103515245u + 12345u;
            return (seed >> 8) % n;
        };
        for (int step = 0; step < 150; ++step)
        {
            SCOPED_TRACE(step);
            const std::u16string before = page;
            const std::size_t at = next(static_cast<std::uint32_t>(page.size() + 1));
            const std::size_t removed = std::min<std::size_t>(next(12), page.size() - at);
            page.replace(at, removed, pieces[next(std::size(pieces))]);
            doc.ReplaceSourceText(page.data(), page.size(), DocEditType::kEditSource, FALSE);
            KernoDoc fresh;
            fresh.ParseText(page.c_str(), static_cast<int>(page.size()), 0, FALSE);
            const std::string expected = Dump(fresh.GetRoot());
            ASSERT_EQ(Dump(doc.GetRoot()), expected);
            // The document's own catch-up got there by differences, not by its fallback.
            ASSERT_EQ(doc.GetTreeFallbackCount(), 0);
            ASSERT_EQ(CaughtUp(before, page), expected);
        }
    }
}
