#include "css/StyleFolder.h"

#include "StyleFolderTestSupport.h"
#include "css/StyleSet.h"
#include "css/StyleSheetDiff.h"

#include <filesystem>
#include <fstream>

namespace css::testing
{
namespace
{

std::string TempDir(const char* name)
{
    const char* base = std::getenv("ZV_TEST_TMP");
    std::string dir = std::string(base ? base : "/tmp") + "/folders-" + name;
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

void WriteFile(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

struct Listener : IStylesChangeListener
{
    bool OnStylesChanged(StyleFolder* folder, int32_t notification) override
    {
        heard.push_back({folder, notification});
        return false;
    }
    std::vector<std::pair<StyleFolder*, int32_t>> heard;
};

using StyleFolderTree = StyleFolderFixture;

TEST_F(StyleFolderTree, LinkToImportCycleBuildsEachSheetOnce)
{
    FakeDocument document;
    StyleFolderDocRoot* root = MakeRoot(document);
    FakeRun link = LinkRun("cycle-a.css");
    ASSERT_EQ(root->AddRunChild(&link, nullptr, false), 0);

    StyleFolder* a = root->GetChild(0);
    ASSERT_EQ(a->GetChildCount(), 1u);
    StyleFolder* b = a->GetChild(0);
    EXPECT_EQ(b->GetURL(), FixtureURL("cycle-b.css"));
    EXPECT_EQ(b->GetChildCount(), 0u) << "the import back to cycle-a.css closes a cycle";
    EXPECT_EQ(b->GetDepth(), 2);
    EXPECT_EQ(StyleFolder::GetAllFolders().size(), 3u);

    StyleFolder* found = nullptr;
    int number = -1;
    EXPECT_TRUE(StyleFolder::FindSetBySelectorText(root, u".b", found, number, false));
    EXPECT_EQ(found, b);
    EXPECT_TRUE(StyleFolder::FindSetBySelectorText(root, u".a", found, number, false));
    EXPECT_EQ(found, a);
}

TEST_F(StyleFolderTree, SelfImportAndDeepChainsAreRefused)
{
    FakeDocument document;
    StyleFolderDocRoot* root = MakeRoot(document);
    ASSERT_EQ(root->AddSheetByURL(FixtureURL("self.css"), 0), 0);
    StyleFolder* self = root->GetChild(0);
    EXPECT_EQ(self->GetChildCount(), 0u);
    try
    {
        StyleFolder::GetExternalFolder(FixtureURL("self.css"), self, nullptr, 0);
        ADD_FAILURE() << "a sheet importing itself must throw";
    }
    catch (const StyleFolder::Exception& e)
    {
        EXPECT_EQ(e.code, 15);
    }
    EXPECT_EQ(self->GetParents()->size(), 1u) << "the refused importer is not left as a parent";

    // chain1 imports chain2 ... chain12: nothing deeper than 10 is attached.
    std::string dir = TempDir("chain");
    for (int i = 1; i <= 12; ++i)
        WriteFile(dir + "/chain" + std::to_string(i) + ".css",
                  "@import \"chain" + std::to_string(i + 1) + ".css\";\n.c" + std::to_string(i) + " {}\n");
    ASSERT_EQ(root->AddSheetByURL(u"file://" + U16(dir) + u"/chain1.css", 0), 1);
    StyleFolder* deepest = root->GetChild(1);
    while (deepest->GetChildCount() == 1)
        deepest = deepest->GetChild(0);
    EXPECT_EQ(deepest->GetDepth(), 10);
    EXPECT_EQ(deepest->GetDisplayName(), u"chain10.css");
}

TEST_F(StyleFolderTree, RepeatedImportsAreWalkedOnce)
{
    // Each level imports the next eight times: walks that followed every path would take 8^10 steps.
    std::string dir = TempDir("repeated");
    for (int i = 1; i <= 11; ++i)
    {
        std::string imports;
        for (int k = 0; k < 8; ++k)
            imports += "@import \"level" + std::to_string(i + 1) + ".css\";\n";
        WriteFile(dir + "/level" + std::to_string(i) + ".css", imports + ".l" + std::to_string(i) + " {}\n");
    }
    FakeDocument document;
    StyleFolderDocRoot* root = MakeRoot(document);
    ASSERT_EQ(root->AddSheetByURL(u"file://" + U16(dir) + u"/level1.css", 0), 0);
    EXPECT_EQ(root->GetChild(0)->GetChildCount(), 8u);
    EXPECT_EQ(StyleFolder::GetAllFolders().size(), 11u);

    std::set<std::u16string> names;
    root->GetNames(names, 0);
    EXPECT_EQ(names.size(), 10u);
    StyleFolder* deepest = root;
    while (deepest->GetChildCount())
        deepest = deepest->GetChild(0);
    deepest->Invalidate();
    std::u16string url;
    EXPECT_TRUE(root->FindSheetDefiningClass(u".l10", url));
    EXPECT_FALSE(root->RenameClassInSelectors(u".l10", u".renamed"));
    root->GetNames(names, 0);
    EXPECT_EQ(names.count(u".renamed"), 1u);
}

TEST_F(StyleFolderTree, SharedFolderIsParkedAndReleasedOrTakenBack)
{
    FakeDocument first("one.html"), second("two.html");
    StyleFolderDocRoot* rootOne = MakeRoot(first);
    StyleFolderDocRoot* rootTwo = MakeRoot(second);
    FakeRun linkOne = LinkRun("shared.css"), linkTwo = LinkRun("shared.css");
    ASSERT_EQ(rootOne->AddRunChild(&linkOne, nullptr, false), 0);
    ASSERT_EQ(rootTwo->AddRunChild(&linkTwo, nullptr, false), 0);
    StyleFolder* shared = rootOne->GetChild(0);
    EXPECT_EQ(rootTwo->GetChild(0), shared);
    EXPECT_EQ(shared->GetParents()->size(), 2u);
    EXPECT_EQ(shared->GetRefCount(), 2);
    EXPECT_EQ(shared->GetRunInDocument(&first), &linkOne);
    EXPECT_EQ(shared->GetChild(0)->GetRunInDocument(&first), nullptr) << "an import has no LINK run";

    rootOne->DetachFromChildren();
    EXPECT_EQ(shared->GetParents()->size(), 1u);
    EXPECT_FALSE(shared->HasFlag(StyleFolder::kParked));
    rootTwo->DetachFromChildren();
    EXPECT_TRUE(shared->HasFlag(StyleFolder::kParked));

    // A rebuild takes the parked folder back without a second folder for the URL.
    ASSERT_EQ(rootTwo->AddRunChild(&linkTwo, nullptr, false), 0);
    EXPECT_EQ(rootTwo->GetChild(0), shared);
    EXPECT_FALSE(shared->HasFlag(StyleFolder::kParked));
    EXPECT_EQ(StyleFolder::FindExternalFolders(FixtureURL("shared.css"), 0).size(), 1u);

    rootTwo->DetachFromChildren();
    StyleFolder::ReleaseParkedFolders();
    EXPECT_EQ(StyleFolder::FindExternalFolder(FixtureURL("shared.css"), 0, nullptr), nullptr);
}

TEST_F(StyleFolderTree, MediaListsDecideChildrenAndFolders)
{
    FakeDocument document;
    StyleFolderDocRoot* root = MakeRoot(document);
    FakeRun plain = LinkRun("shared.css"), screen = LinkRun("shared.css", "screen"),
            print = LinkRun("shared.css", "print");
    EXPECT_EQ(root->AddRunChild(&plain, nullptr, false), 0);
    EXPECT_EQ(root->AddRunChild(&screen, nullptr, false), 1);
    EXPECT_NE(root->GetChild(0), root->GetChild(1)) << "another media list is another folder";
    EXPECT_EQ(StyleFolder::FindExternalFolders(FixtureURL("shared.css"), 0).size(), 2u);
    EXPECT_EQ(root->AddRunChild(&print, nullptr, false), -1);

    StyleFolder::SetListStylesForAllMediaTypes(true);
    EXPECT_EQ(root->AddRunChild(&print, nullptr, false), 2);
}

TEST_F(StyleFolderTree, StyleElementsOutsideHtmlAndEmptiness)
{
    FakeDocument document;
    StyleFolderDocRoot* root = MakeRoot(document);
    FakeRun link = LinkRun("shared.css");
    FakeRun empty(kStyleTagId, {}), after(kStyleTagId, {}, false);
    ASSERT_EQ(root->AddRunChild(&link, nullptr, false), 0);
    ASSERT_EQ(root->AddRunChild(&empty, MakeSheet("/* nothing */"), false), 1);
    EXPECT_TRUE(root->IsEmpty()) << "linked sheets do not count";

    EXPECT_EQ(root->AddRunChild(&after, MakeSheet(".late { color: red }"), false), -1);
    EXPECT_EQ(root->GetInactiveFolderCount(), 1u);
    EXPECT_TRUE(root->IsEmpty());

    FakeRun full(kStyleTagId, {});
    ASSERT_EQ(root->AddRunChild(&full, MakeSheet(".x { color: red }"), false), 2);
    EXPECT_FALSE(root->IsEmpty());
    EXPECT_EQ(StyleFolder::FindEmbeddedFolder(&full), root->GetChild(2));
    EXPECT_EQ(root->GetChild(2)->GetDepth(), 1);
}

TEST_F(StyleFolderTree, SheetImportedUnderTwoMediaIsFiledAgain)
{
    FakeDocument document;
    StyleFolderDocRoot* root = MakeRoot(document);
    FakeRun screen(kStyleTagId, {{kMediaAttributeId, u"screen"}}),
        all(kStyleTagId, {{kMediaAttributeId, u"all"}});
    root->AddRunChild(&screen, MakeSheet("@import 'shared.css';"), false);
    StyleFolder* shared = root->GetChild(0)->GetChild(0);
    StyleFolder* imported = shared->GetChild(0);
    root->AddRunChild(&all, MakeSheet("@import 'shared.css';"), false);
    ASSERT_EQ(root->GetChild(1)->GetChild(0), shared);
    EXPECT_EQ(shared->GetParents()->size(), 2u);
    EXPECT_EQ(shared->GetChild(0), imported) << "the import is taken back, not read again";
    EXPECT_EQ(shared->GetChildCount(), 1u);
    StyleFolder* found = nullptr;
    int number = -1;
    EXPECT_TRUE(StyleFolder::FindSetBySelectorText(root, u"#main", found, number, false));
    EXPECT_EQ(found, shared);
}

TEST_F(StyleFolderTree, InvalidateAndNotifyReachEveryRootOnce)
{
    FakeDocument first("one.html"), second("two.html");
    StyleFolderDocRoot* rootOne = MakeRoot(first);
    StyleFolderDocRoot* rootTwo = MakeRoot(second);
    FakeRun linkOne = LinkRun("shared.css"), linkTwo = LinkRun("shared.css");
    rootOne->AddRunChild(&linkOne, nullptr, false);
    rootTwo->AddRunChild(&linkTwo, nullptr, false);
    StyleFolder* imported = rootOne->GetChild(0)->GetChild(0);
    ASSERT_EQ(imported->GetDisplayName(), u"imported.css");

    first.staleMarks = second.staleMarks = 0;
    imported->Invalidate();
    EXPECT_GT(first.staleMarks, 0);
    EXPECT_GT(second.staleMarks, 0);

    Listener listener;
    StyleFolder::AddStylesChangeListener(&listener);
    StyleChangeSet everything(SCL_EVERYTHING);
    imported->NotifyChanged(everything, 1, 0);
    StyleFolder::RemoveStylesChangeListener(&listener);
    EXPECT_EQ(first.styleChanges, 1);
    EXPECT_EQ(second.styleChanges, 1);
    ASSERT_FALSE(listener.heard.empty());
    EXPECT_EQ(listener.heard.back(), std::make_pair(imported, 1));
}

TEST_F(StyleFolderTree, ReplaceSheetOnlyWhenTheTextChanged)
{
    FakeDocument document;
    StyleFolderDocRoot* root = MakeRoot(document);
    ASSERT_EQ(root->AddSheetByURL(FixtureURL("imported.css"), 0), 0);
    StyleFolder* folder = root->GetChild(0);
    StyleSheet* before = folder->GetSheet();
    std::u16string text = before->GetWholeText();

    EXPECT_EQ(folder->ReplaceSheet(nullptr, text), 0);
    EXPECT_EQ(folder->GetSheet(), before);
    EXPECT_EQ(folder->ReplaceSheet(nullptr, u".other { color: red }"), 1);
    EXPECT_EQ(StyleFolder::FromStyleSheetElement(folder->GetSheet()->GetRules()->GetItem(0)), folder);
    StyleFolder* found = nullptr;
    int number = -1;
    EXPECT_FALSE(StyleFolder::FindSetBySelectorText(root, u".imported", found, number, false));
    EXPECT_TRUE(StyleFolder::FindSetBySelectorText(root, u".other", found, number, false));
    EXPECT_EQ(folder->GetLoadedText(), u".other { color: red }");
}

TEST_F(StyleFolderTree, ChangedFileIsReadAgainWhenTakenBack)
{
    std::string dir = TempDir("stale");
    WriteFile(dir + "/s.css", ".before { color: red }\n");
    FakeDocument document;
    StyleFolderDocRoot* root = MakeRoot(document);
    std::u16string url = u"file://" + U16(dir) + u"/s.css";
    ASSERT_EQ(root->AddSheetByURL(url, 0), 0);
    root->DetachFromChildren();
    WriteFile(dir + "/s.css", ".after { color: blue; margin: 0 }\n");
    ASSERT_EQ(root->AddSheetByURL(url, 0), 0);
    StyleFolder* found = nullptr;
    int number = -1;
    EXPECT_TRUE(StyleFolder::FindSetBySelectorText(root, u".after", found, number, false));
}

TEST_F(StyleFolderTree, EditingOneDeclarationKeepsEveryOtherByte)
{
    FakeDocument document;
    StyleFolderDocRoot* root = MakeRoot(document);
    ASSERT_EQ(root->AddSheetByURL(FixtureURL("shared.css"), 0), 0);
    StyleFolder* folder = root->GetChild(0);
    std::u16string before = folder->GetSheet()->GetWholeText();
    Rule* rule = folder->FindRuleBySelectorText(u".shared");
    ASSERT_NE(rule, nullptr);
    ASSERT_TRUE(rule->GetDeclarations()->GetItem(0)->SetValueText(u"purple"));
    std::u16string after = folder->GetSheet()->GetWholeText();
    size_t at = before.find(u"green");
    ASSERT_NE(at, std::u16string::npos);
    EXPECT_EQ(after, before.substr(0, at) + u"purple" + before.substr(at + 5));
}

TEST(StyleFolderFiles, ReadSheetFileRefusesWhatIsNoSheet)
{
    struct Case
    {
        const char* name;
        int code; // 0: read
        std::u16string text;
    } cases[] = {
        {"bom.css", 0, u".bom { color: red }\n"},
        {"binary.css", 16, u""},
        {"page.css", 17, u""},
        {"html-in-first-comment.css", 17, u""},
        {"html-in-later-comment.css", 0,
         u"/* first */ /* <html> kept in a later comment */\n.ok { color: red }\n"},
        {"missing.css", 0, u""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::u16string path = U16(FoldersDir()) + U16(c.name);
        int code = 0;
        std::u16string text;
        try
        {
            text = StyleFolder::ReadSheetFile(path, true);
        }
        catch (const StyleFolder::Exception& e)
        {
            code = e.code;
        }
        EXPECT_EQ(code, c.code);
        EXPECT_EQ(text, c.text);
        EXPECT_EQ(StyleFolder::ReadSheetFile(path, false), c.text) << "without exceptions a refusal is empty";
    }
}

TEST(StyleFolderFiles, ResolvesReferences)
{
    struct Case
    {
        const char* name;
        std::u16string base, siteRoot, reference, expected;
    } cases[] = {
        {"relative", u"file:///s/css/main.css", u"", u"a.css", u"file:///s/css/a.css"},
        {"parent", u"file:///s/css/", u"", u"../x/./b.css", u"file:///s/x/b.css"},
        {"above root", u"file:///s/", u"", u"../../../c.css", u"file:///c.css"},
        {"site root", u"file:///s/css/p.html", u"file:///s/", u"/d.css?v=1", u"file:///s/d.css?v=1"},
        {"server root", u"http://h.example/a/b.html", u"", u"/e.css", u"http://h.example/e.css"},
        {"absolute", u"file:///s/", u"", u"https://cdn.example/f.css", u"https://cdn.example/f.css"},
        {"network path", u"https://h.example/", u"", u"//cdn.example/g.css", u"https://cdn.example/g.css"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(StyleResolveURL(c.base, c.siteRoot, c.reference), c.expected);
    }
    EXPECT_EQ(StyleFileURLToPath(u"file:///a%20b/c.css"), u"/a b/c.css");
    EXPECT_EQ(StyleFileURLToPath(u"http://h/c.css"), u"");
}

TEST_F(StyleFolderTree, SheetTextOfARoot)
{
    FakeDocument document;
    StyleFolderDocRoot* root = MakeRoot(document);
    FakeRun one(kStyleTagId, {}), two(kStyleTagId, {}), three(kStyleTagId, {});
    root->AddRunChild(&one, MakeSheet("\n\n<!--\n.a { color: red }\n-->\n\n"), false);
    root->AddRunChild(&two, MakeSheet("  "), false);
    root->AddRunChild(&three, MakeSheet(".c{}"), false);
    std::u16string text;
    ASSERT_TRUE(root->GetSheetText(u"|", text));
    EXPECT_EQ(text, u".a { color: red }|||.c{}|");
}

// A page whose root holds the sheet of a STYLE element prepared for new rules, not yet written.
struct PreparingDocument : FakeDocument
{
    bool IsPreparedSheet(const StyleSheet* sheet) const override { return sheet && sheet == prepared; }
    void DiscardPreparedSheet() override
    {
        discards += prepared != nullptr;
        prepared = nullptr;
    }
    const StyleSheet* prepared = nullptr;
    int discards = 0;
};

// Until it is committed, a prepared sheet is no part of the page: committed-only questions and
// the page's sheet text pass it over, and refreshing the sheet list (as a cancelled dialog
// does) takes it out of the root. Once committed it stays.
TEST_F(StyleFolderTree, APreparedSheetCountsOnlyOnceCommitted)
{
    struct Case
    {
        const char* name;
        bool committed;
        bool refreshThroughChild;
    } cases[] = {
        {"prepared, list refreshed at the root", false, false},
        {"prepared, list refreshed through its folder", false, true},
        {"committed", true, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        PreparingDocument document;
        StyleFolderDocRoot* root = MakeRoot(document);
        FakeRun page(kStyleTagId, {}), prepared(kStyleTagId, {});
        root->AddRunChild(&page, MakeSheet(".a{}"), false);
        StyleSheet* sheet = MakeSheet(".n { color: red }");
        root->AddRunChild(&prepared, sheet, false);
        ASSERT_EQ(root->GetChildCount(), 2u);
        StyleFolder* folder = root->GetChild(1);
        if (!c.committed)
            document.prepared = sheet;

        EXPECT_EQ(folder->GetStyleSheet(false), sheet);
        EXPECT_EQ(folder->GetStyleSheet(true), c.committed ? sheet : nullptr);
        EXPECT_EQ(root->GetChild(0)->GetStyleSheet(true), root->GetChild(0)->GetSheet());
        std::u16string text;
        EXPECT_EQ(folder->GetSheetText(u"|", text), c.committed);
        ASSERT_TRUE(root->GetSheetText(u"|", text));
        EXPECT_EQ(text, c.committed ? u".a{}|||.n { color: red }|" : u".a{}|");

        const int stale = document.staleMarks;
        (c.refreshThroughChild ? folder : root)->RefreshSheetList();
        EXPECT_GT(document.staleMarks, stale);
        EXPECT_EQ(root->GetChildCount(), c.committed ? 2u : 1u);
        EXPECT_EQ(root->GetChild(0)->GetSheet()->GetSourceText(), u".a{}");
        EXPECT_EQ(document.discards, c.committed ? 0 : 1);
        for (StyleFolderDocRoot* made : m_roots)
        {
            made->DetachFromChildren();
            made->Release();
        }
        m_roots.clear();
    }
}

// Saving a renamed sheet file refreshes the root's list, which lets go of a prepared sheet's
// folder while the rename still has it to visit.
TEST_F(StyleFolderTree, RenameSavingASheetFileOutlivesThePreparedFolder)
{
    const std::string dir = TempDir("rename-prepared");
    WriteFile(dir + "/linked.css", ".old {}");
    PreparingDocument document;
    StyleFolderDocRoot* root = MakeRoot(document);
    ASSERT_EQ(root->AddSheetByURL(u"file://" + U16(dir) + u"/linked.css", 0), 0);
    FakeRun prepared(kStyleTagId, {});
    StyleSheet* sheet = MakeSheet(".old { color: red }");
    root->AddRunChild(&prepared, sheet, false);
    document.prepared = sheet;

    root->RenameClassInSelectors(u".old", u".new");
    std::ifstream in(dir + "/linked.css", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), ".new {}");
    EXPECT_EQ(root->GetChildCount(), 1u);
    EXPECT_EQ(document.discards, 1);
    root->DetachFromChildren();
    root->Release();
    m_roots.clear();
}

TEST_F(StyleFolderTree, BuiltInSheetsAndSheetDocuments)
{
    FakeDocument document;
    StyleFolderDocRoot* root = MakeRoot(document);
    ASSERT_EQ(root->AddSheetByURL(u"LXRES://user_interface_refinfo.css", 3), 0);
    StyleFolder* reference = root->GetChild(0);
    EXPECT_EQ(reference->GetSheet()->GetRules()->GetCount(), 11u);
    EXPECT_EQ(reference->GetOrigin(), 3);
    ASSERT_EQ(root->AddSheetByURL(u"lxres://other.css", 3), 1);
    EXPECT_TRUE(root->GetChild(1)->IsEmpty());

    struct Case
    {
        std::u16string pathOrTitle, defaultExtension;
        bool sheet;
    } cases[] = {
        {u"/a/b.CSS", u".html", true}, {u"/a.css/b", u"", false}, {u"", u".css", true},
        {u"", u".html", false},        {u"", u"", true},          {u"Untitled-1", u".css", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StyleFolder::IsStyleSheetDocument(c.pathOrTitle, c.defaultExtension), c.sheet)
            << std::string(c.pathOrTitle.begin(), c.pathOrTitle.end());
}

} // namespace
} // namespace css::testing
