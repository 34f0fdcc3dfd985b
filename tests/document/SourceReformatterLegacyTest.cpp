// The older heuristic versions: a single walk that owes line breaks after tags and writes
// them, with the indentation of the nesting level, before the next output. It only adds
// white space; what the page already holds counts towards what is owed.

#include "DocumentTestSupport.h"
#include "SourceReformatterTestSupport.h"

#include "document/KernoDoc.h"
#include "document/ReformatSource.h"
#include "runmodel/RunModelIds.h"
#include "runmodel/RunScanner.h"

#include <cstdlib>
#include <filesystem>
#include <utility>
#include <vector>

namespace
{
namespace fs = std::filesystem;

std::string Utf8(const std::u16string& text)
{
    return CString(text.c_str()).ToUtf8();
}

SourceFormatSettings Settings(bool tabs = false, bool indent = true)
{
    SourceFormatSettings s;
    s.lineBreakType = 10;
    s.useTabs = tabs;
    s.indentSize = tabs ? 1 : 2;
    s.indentEnabled = indent;
    return s;
}

// Sets the reformatter preferences for one test and restores them afterwards.
class SourceReformatterLegacyTest : public ::testing::Test
{
protected:
    ~SourceReformatterLegacyTest() override { SetReformatPreferences({}); }

    static void Use(int version, bool ignoreInCell = true)
    {
        ReformatPreferences prefs;
        prefs.heuristicVersion = version;
        prefs.ignoreInCell = ignoreInCell;
        SetReformatPreferences(prefs);
    }

    static std::u16string Source(KernoDoc& d)
    {
        std::u16string text;
        d.GenerateSource(text);
        return text;
    }

    static std::string Format(const char* page, const SourceFormatSettings& settings)
    {
        reformattest::TestTagLibrary lib;
        KernoSourceFormat profile(&settings, &lib);
        KernoDoc d;
        const std::u16string input = CString::FromUtf8(page).GetString();
        d.ParseText(input.c_str(), static_cast<int>(input.size()), 0, FALSE);
        ApplySourceFormatting(d, nullptr, profile);
        return Utf8(Source(d));
    }
};
} // namespace

TEST_F(SourceReformatterLegacyTest, OlderVersionsFormatInOneWalk)
{
    struct Case
    {
        const char* name;
        int version;
        SourceFormatSettings settings;
        const char* input;
        const char* expected;
    };
    const Case cases[] = {
        {"a new paragraph gets its line and level", 2, Settings(), "<div><p>a</p><p>b</p></div>",
         "<div>\n  <p>a</p>\n  <p>b</p>\n</div>\n"},
        {"levels as tabs", 2, Settings(true), "<ul><li>a</li><li>b</li></ul>",
         "<ul>\n\t<li>a</li>\n\t<li>b</li>\n</ul>\n"},
        {"a part-indented line is filled to the tab stop", 2, Settings(true), "<div>\n <p>a</p></div>",
         "<div>\n \t<p>a</p>\n</div>\n"},
        {"a part-indented line gets the missing spaces", 1, Settings(), "<div>\n <p>a</p></div>",
         "<div>\n  <p>a</p>\n</div>\n"},
        {"indentation disabled", 2, Settings(false, false), "<div><p>a</p></div>",
         "<div>\n<p>a</p>\n</div>\n"},
        {"preformatted content keeps its white space", 2, Settings(), "<div><pre>  k\n  l</pre></div>",
         "<div>\n  <pre>  k\n  l</pre>\n</div>\n"},
        {"blank lines already there count", 2, Settings(), "<p>a</p>\n\n\n<p>b</p>",
         "<p>a</p>\n\n\n<p>b</p>\n"},
        {"white space is never removed", 1, Settings(), "<p>a</p>   <p>b</p>", "<p>a</p>   \n<p>b</p>\n"},
        {"version 3 removes it", 3, Settings(), "<p>a</p>   <p>b</p>", "<p>a</p>\n<p>b</p>\n"},
        {"any other version walks", 7, Settings(), "<p>a</p>   <p>b</p>", "<p>a</p>   \n<p>b</p>\n"},
        {"cell contents stay on the cell's line", 2, Settings(),
         "<table><tr><td><p>x</p></td><td>y</td></tr></table>",
         "<table>\n  <tr>\n    <td><p>x</p></td>\n    <td>y</td>\n  </tr>\n</table>\n"},
        {"comments, empty tags and text", 2, Settings(),
         "<div><!-- c --><br><span>s</span> t<p>q &amp; r</p></div>",
         "<div>\n  <!-- c -->\n  <br>\n  <span>s</span> t\n  <p>q &amp; r</p>\n</div>\n"},
        {"owed breaks go into the following text", 2, Settings(), "<div><br>text</div>",
         "<div>\n  <br>\n  text\n</div>\n"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Use(c.version);
        EXPECT_EQ(Format(c.input, c.settings), c.expected);
    }
}

TEST_F(SourceReformatterLegacyTest, IgnoreInCellOffBreaksInsideCells)
{
    Use(2, false);
    EXPECT_EQ(Format("<table><tr><td><p>x</p></td></tr></table>", Settings()),
              "<table>\n  <tr>\n    <td>\n    <p>x</p>\n    </td>\n  </tr>\n</table>\n");
}

TEST_F(SourceReformatterLegacyTest, PagesMatchTheirGoldenFiles)
{
    struct Case
    {
        const char* page;
        int version;
        const char* setting;
        SourceFormatSettings format;
    };
    SourceFormatSettings tabs;
    tabs.useTabs = true;
    tabs.indentSize = 1;
    const Case cases[] = {
        {"laidout", 2, "default", SourceFormatSettings{}},
        {"laidout", 1, "tabs", tabs},
    };
    // ZV_UPDATE_GOLDEN=1 writes the expected files instead of comparing them.
    const bool update = std::getenv("ZV_UPDATE_GOLDEN") != nullptr;
    const fs::path folder = fs::path(ZV_FIXTURES_DIR) / "document" / "reformat";
    for (const Case& c : cases)
    {
        const std::string name = std::string(c.page) + ".v" + std::to_string(c.version) + "." + c.setting;
        SCOPED_TRACE(name);
        Use(c.version);
        reformattest::TestTagLibrary lib;
        KernoSourceFormat profile(&c.format, &lib);
        KernoDoc d;
        const std::u16string input =
            CString::FromUtf8(doctest::ReadBytes(folder / (std::string(c.page) + ".html"))).GetString();
        d.ParseText(input.c_str(), static_cast<int>(input.size()), 0, FALSE);

        ASSERT_EQ(ApplySourceFormatting(d, nullptr, profile), S_OK);
        const std::string formatted = Utf8(Source(d));
        const fs::path expected = folder / (name + ".html");
        if (update)
            doctest::WriteBytes(expected, formatted);
        else
            EXPECT_EQ(formatted, doctest::ReadBytes(expected));

        // What the walk wrote already counts: a second run owes nothing.
        EXPECT_EQ(ApplySourceFormatting(d, nullptr, profile), S_FALSE);
        ASSERT_EQ(d.Undo(), S_OK);
        EXPECT_EQ(Utf8(Source(d)), Utf8(input));
    }
}

TEST_F(SourceReformatterLegacyTest, ARangeChangesNothingOutsideIt)
{
    Use(2);
    reformattest::TestTagLibrary lib;
    const SourceFormatSettings settings = Settings();
    KernoSourceFormat profile(&settings, &lib);
    KernoDoc d;
    d.ParseText(u"<div><p>a</p><p>b</p></div><ul><li>x</li><li>y</li></ul>", 0, 0, FALSE);
    ::Run* ul = FindRunWithTag(ContentRange(d.GetRoot()), tagid::UL);
    ASSERT_NE(ul, nullptr);
    RunRange range = ContentRange(ul);
    ASSERT_EQ(ApplySourceFormatting(d, &range, profile), S_OK);
    EXPECT_EQ(Utf8(Source(d)), "<div><p>a</p><p>b</p></div><ul>\n  <li>x</li>\n  <li>y</li>\n</ul>");
}

TEST_F(SourceReformatterLegacyTest, ACaretAfterAStartTagMovesOntoTheNewLine)
{
    struct Case
    {
        const char* name;
        std::uint16_t tag;
        bool moves;
    };
    // A DIV puts its contents on a new line; a SPAN asks for nothing.
    const Case cases[] = {{"div", tagid::DIV, true}, {"span", tagid::SPAN, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Use(2);
        reformattest::TestTagLibrary lib;
        const SourceFormatSettings settings = Settings();
        KernoSourceFormat profile(&settings, &lib);
        KernoDoc d;
        const std::u16string page = std::u16string(u"<") + CString::FromUtf8(c.name).GetString() +
                                    u"><b>x</b></" + CString::FromUtf8(c.name).GetString() + u">";
        d.ParseText(page.c_str(), 0, 0, FALSE);
        ::Run* element = FindRunWithTag(ContentRange(d.GetRoot()), c.tag);
        ASSERT_NE(element, nullptr);

        // The start tag was just inserted; the caret stands just inside it.
        ReformatSource rf(nullptr, d.GetRunFactory(), d.GetRoot(), &profile, nullptr);
        rf.PrepareRange(RunRange(element, 0, element, kOffsetInsideStart, 2));
        const RunRange caret(element, kOffsetInsideStart, element, kOffsetInsideStart, 1);
        rf.SetRange(caret, false, nullptr);
        ASSERT_EQ(rf.Init(), S_OK);
        ASSERT_EQ(rf.Execute(), S_OK);
        RunRange result;
        rf.GetResultRange(result);
        EXPECT_EQ(rf.WasCaretMoved(), c.moves);
        if (!c.moves)
            continue;
        RunText* text = AsRunText(result.start.run);
        ASSERT_NE(text, nullptr);
        EXPECT_TRUE(result.IsCollapsed());
        // Just past the line feed, where typing continues on the new line.
        EXPECT_EQ(Utf8(std::u16string(text->GetTextView().substr(0, result.start.offset))), "\n");
    }
}

TEST_F(SourceReformatterLegacyTest, OtherPagesAndBrokenMarkupOnlyGainWhiteSpace)
{
    std::vector<std::pair<std::string, std::u16string>> pages;
    for (const auto& entry : fs::directory_iterator(fs::path(ZV_FIXTURES_DIR) / "runmodel" / "pages"))
        pages.emplace_back(entry.path().filename().string(),
                           CString::FromUtf8(doctest::ReadBytes(entry.path())).GetString());
    for (const char* broken : {"<p>unclosed <b>bold <i>both</p> tail", "<div><div><div>deep", "</div></p>",
                               "<ul><li>a<li>b<ul><li>c</ul></ul><table><td>x<tr><td>y</table>",
                               "<!-- never closed <p>", "a < b && c > d <", "<p>\t\t</p>\n\n\n"})
        pages.emplace_back(broken, CString::FromUtf8(broken).GetString());
    auto strip = [](const std::u16string& text) {
        std::u16string out;
        for (char16_t c : text)
            if (c != u' ' && c != u'\t' && c != u'\r' && c != u'\n')
                out += c;
        return out;
    };
    reformattest::TestTagLibrary lib;
    for (int version : {1, 2})
        for (const SourceFormatSettings& settings : {Settings(), Settings(true)})
            for (const auto& [name, input] : pages)
            {
                SCOPED_TRACE(name + " / version " + std::to_string(version));
                Use(version);
                KernoSourceFormat profile(&settings, &lib);
                KernoDoc d;
                d.ParseText(input.c_str(), static_cast<int>(input.size()), 0, FALSE);
                const HRESULT first = ApplySourceFormatting(d, nullptr, profile);
                EXPECT_TRUE(first == S_OK || first == S_FALSE);
                const std::u16string formatted = Source(d);
                EXPECT_EQ(Utf8(strip(formatted)), Utf8(strip(input)));
                EXPECT_EQ(ApplySourceFormatting(d, nullptr, profile), S_FALSE);
                EXPECT_EQ(Utf8(Source(d)), Utf8(formatted));
            }
}
