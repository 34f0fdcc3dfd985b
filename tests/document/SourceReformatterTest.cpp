// Apply Source Formatting on whole pages: golden files per page and Source Format setting,
// one undo step that restores the exact text, and a second run that changes nothing.

#include "DocumentTestSupport.h"
#include "SourceReformatterTestSupport.h"

#include "document/DocumentEditTypes.h"
#include "document/KernoDoc.h"
#include "document/ReformatSource.h"
#include "runmodel/RunModelIds.h"
#include "runmodel/RunScanner.h"

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <utility>
#include <vector>

namespace
{
namespace fs = std::filesystem;

// A Source Format setting and, for some, a change of the tag rules.
struct Setting
{
    const char* name;
    SourceFormatSettings format;
    std::function<void(reformattest::TestTagLibrary&)> tagRules;
};

SourceFormatSettings Format(bool indent, bool tabs, bool tabsAsSpaces, int indentSize, int tabSize)
{
    SourceFormatSettings s;
    s.indentEnabled = indent;
    s.useTabs = tabs;
    s.insertTabsAsSpaces = tabsAsSpaces;
    s.indentSize = indentSize;
    s.tabSize = tabSize;
    return s;
}

const Setting kSettings[] = {
    {"default", Format(true, false, false, 2, 4), nullptr},
    {"noindent", Format(false, false, false, 2, 4), nullptr},
    {"tabs", Format(true, true, false, 1, 4), nullptr},
    {"tabsasspaces", Format(true, true, true, 1, 4), nullptr},
    // List items and cells run on in their parent's line.
    {"inlineitems", Format(true, false, false, 2, 4),
     [](reformattest::TestTagLibrary& lib) {
         for (const char16_t* name : {u"LI", u"TD", u"TH"})
             lib.SetFormat(name, TagFormat{}, false);
     }},
};

const char* const kPages[] = {"compact", "laidout", "loose", "crlf"};

fs::path ReformatFolder()
{
    return fs::path(ZV_FIXTURES_DIR) / "document" / "reformat";
}

std::u16string ReadPage(const fs::path& path)
{
    return CString::FromUtf8(doctest::ReadBytes(path)).GetString();
}

std::string Utf8(const std::u16string& text)
{
    return CString(text.c_str()).ToUtf8();
}

class SourceReformatterTest : public ::testing::Test
{
protected:
    std::u16string Source()
    {
        std::u16string text;
        doc.GenerateSource(text);
        return text;
    }

    KernoDoc doc;
};
} // namespace

TEST_F(SourceReformatterTest, PagesMatchTheirGoldenFilesForEachSetting)
{
    // ZV_UPDATE_GOLDEN=1 writes the expected files instead of comparing them.
    const bool update = std::getenv("ZV_UPDATE_GOLDEN") != nullptr;
    for (const char* page : kPages)
        for (const Setting& setting : kSettings)
        {
            SCOPED_TRACE(std::string(page) + " / " + setting.name);
            reformattest::TestTagLibrary lib;
            if (setting.tagRules)
                setting.tagRules(lib);
            KernoSourceFormat profile(&setting.format, &lib);
            KernoDoc d;
            const std::u16string input = ReadPage(ReformatFolder() / (std::string(page) + ".html"));
            d.ParseText(input.c_str(), static_cast<int>(input.size()), 0, FALSE);

            ASSERT_EQ(ApplySourceFormatting(d, nullptr, profile), S_OK);
            std::u16string formatted;
            d.GenerateSource(formatted);
            const fs::path expected = ReformatFolder() / (std::string(page) + "." + setting.name + ".html");
            if (update)
                doctest::WriteBytes(expected, Utf8(formatted));
            else
                EXPECT_EQ(Utf8(formatted), doctest::ReadBytes(expected));

            // Formatting a formatted page changes nothing and opens no undo step.
            const bool couldRedo = d.CanRedo();
            EXPECT_EQ(ApplySourceFormatting(d, nullptr, profile), S_FALSE);
            std::u16string again;
            d.GenerateSource(again);
            EXPECT_EQ(Utf8(again), Utf8(formatted));
            EXPECT_EQ(d.CanRedo(), couldRedo);

            // One undo restores the page exactly, one redo formats it again.
            ASSERT_EQ(d.Undo(), S_OK);
            std::u16string undone;
            d.GenerateSource(undone);
            EXPECT_EQ(Utf8(undone), Utf8(input));
            EXPECT_FALSE(d.CanUndo());
            ASSERT_EQ(d.Redo(), S_OK);
            std::u16string redone;
            d.GenerateSource(redone);
            EXPECT_EQ(Utf8(redone), Utf8(formatted));
        }
}

TEST_F(SourceReformatterTest, OnlyWhiteSpaceChanges)
{
    // Whatever the setting, removing all white space from both texts gives the same text.
    auto strip = [](const std::u16string& s) {
        std::u16string out;
        for (char16_t c : s)
            if (c != u' ' && c != u'\t' && c != u'\r' && c != u'\n')
                out += c;
        return out;
    };
    for (const char* page : kPages)
        for (const Setting& setting : kSettings)
        {
            SCOPED_TRACE(std::string(page) + " / " + setting.name);
            reformattest::TestTagLibrary lib;
            if (setting.tagRules)
                setting.tagRules(lib);
            KernoSourceFormat profile(&setting.format, &lib);
            KernoDoc d;
            const std::u16string input = ReadPage(ReformatFolder() / (std::string(page) + ".html"));
            d.ParseText(input.c_str(), static_cast<int>(input.size()), 0, FALSE);
            ApplySourceFormatting(d, nullptr, profile);
            std::u16string formatted;
            d.GenerateSource(formatted);
            EXPECT_EQ(Utf8(strip(formatted)), Utf8(strip(input)));
        }
}

TEST_F(SourceReformatterTest, OtherPagesAndBrokenMarkupSettleAfterOneRun)
{
    // The parser's own sample pages and broken markup: white space only, and a second run
    // finds nothing to do.
    std::vector<std::pair<std::string, std::u16string>> pages;
    for (const auto& entry : fs::directory_iterator(fs::path(ZV_FIXTURES_DIR) / "runmodel" / "pages"))
        pages.emplace_back(entry.path().filename().string(), ReadPage(entry.path()));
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
    for (const Setting& setting : kSettings)
        for (const auto& [name, input] : pages)
        {
            SCOPED_TRACE(name + " / " + setting.name);
            KernoSourceFormat profile(&setting.format, &lib);
            KernoDoc d;
            d.ParseText(input.c_str(), static_cast<int>(input.size()), 0, FALSE);
            const HRESULT first = ApplySourceFormatting(d, nullptr, profile);
            EXPECT_TRUE(first == S_OK || first == S_FALSE);
            std::u16string formatted;
            d.GenerateSource(formatted);
            EXPECT_EQ(Utf8(strip(formatted)), Utf8(strip(input)));
            EXPECT_EQ(ApplySourceFormatting(d, nullptr, profile), S_FALSE);
        }
}

TEST_F(SourceReformatterTest, ARangeChangesNothingOutsideIt)
{
    reformattest::TestTagLibrary lib;
    SourceFormatSettings settings;
    KernoSourceFormat profile(&settings, &lib);
    doc.ParseText(u"<div><p>a</p><p>b</p></div><ul><li>x</li><li>y</li></ul>", 0, 0, FALSE);
    RunList* root = doc.GetRoot();
    ::Run* ul = FindRunWithTag(ContentRange(root), tagid::UL);
    ASSERT_NE(ul, nullptr);
    RunRange range = ContentRange(ul);

    ASSERT_EQ(ApplySourceFormatting(doc, &range, profile), S_OK);
    EXPECT_EQ(Utf8(Source()), "<div><p>a</p><p>b</p></div><ul>\r\n  <li>x</li>\r\n  <li>y</li>\r\n</ul>");
}

TEST_F(SourceReformatterTest, PagesWithoutLineEndsTakeTheLineBreakType)
{
    struct Case
    {
        const char* name;
        int lineBreakType;
        const char* expected;
    };
    const Case cases[] = {
        {"CR LF", 0x0D0A, "<p>a</p>\r\n<p>b</p>\r\n"},
        {"LF", 10, "<p>a</p>\n<p>b</p>\n"},
        {"CR", 13, "<p>a</p>\r<p>b</p>\r"},
    };
    reformattest::TestTagLibrary lib;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SourceFormatSettings settings;
        settings.lineBreakType = c.lineBreakType;
        KernoSourceFormat profile(&settings, &lib);
        KernoDoc d;
        d.ParseText(u"<p>a</p><p>b</p>", 0, 0, FALSE);
        ASSERT_EQ(ApplySourceFormatting(d, nullptr, profile), S_OK);
        std::u16string text;
        d.GenerateSource(text);
        EXPECT_EQ(Utf8(text), c.expected);
    }
}

TEST_F(SourceReformatterTest, AnEmptyPageIsLeftAlone)
{
    reformattest::TestTagLibrary lib;
    SourceFormatSettings settings;
    KernoSourceFormat profile(&settings, &lib);
    doc.ParseText(u"", 0, 0, FALSE);
    EXPECT_EQ(ApplySourceFormatting(doc, nullptr, profile), S_FALSE);
    EXPECT_EQ(Source(), u"");
    EXPECT_FALSE(doc.CanUndo());
}
