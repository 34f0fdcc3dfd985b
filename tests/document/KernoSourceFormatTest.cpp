#include "DocumentTestSupport.h"

#include "document/KernoSourceFormat.h"
#include "runmodel/TagIds.h"

using namespace doctest;

namespace
{
// One library tag ("blockquote", formatted and indented) with one attribute ("cite").
class OneTagLibrary : public ITagFormatSource
{
public:
    bool FindTag(const DocTypeContext*, std::uint64_t tagId, TagLibraryTag& out) override
    {
        if (tagId != LookupTagId(u"blockquote", false))
            return false;
        out.name = u"BlockQuote";
        out.format = TagFormat{{2, 1, 3, 1, 0, 1, 1, 0, 1, 2, 1, 3}};
        out.formatContents = true;
        out.indentContents = true;
        out.inHTMLLibrary = true;
        return true;
    }
    bool FindTagForMarkup(const DocTypeContext*, const std::u16string& markup, TagLibraryTag& out) override
    {
        return markup.rfind(u"blockquote", 0) == 0 &&
               FindTag(nullptr, LookupTagId(u"blockquote", false), out);
    }
    bool FindAttribute(const DocTypeContext*, std::uint64_t, const std::u16string& attribute,
                       TagLibraryAttribute& out) override
    {
        if (Lower(attribute) != u"cite")
            return false;
        out.name = u"Cite";
        out.entityEncode = 2;
        return true;
    }
    int GetLanguageId(const DocTypeContext*) override { return languageId; }
    bool IsCaseSensitiveMarkup(const DocTypeContext*) override { return caseSensitive; }

    int languageId = 0;
    bool caseSensitive = false;

private:
    static std::u16string Lower(std::u16string s)
    {
        for (auto& c : s)
            if (c >= u'A' && c <= u'Z')
                c = static_cast<char16_t>(c + 32);
        return s;
    }
};

std::vector<int> Bytes(const TagFormat& f)
{
    return std::vector<int>(std::begin(f.bytes), std::end(f.bytes));
}
} // namespace

TEST(KernoSourceFormatTest, TagFormatsByWhoKnowsTheTag)
{
    OneTagLibrary library;
    KernoSourceFormat profile(nullptr, &library);
    struct Case
    {
        const char* name;
        std::uint64_t tagId;
        HRESULT result;
        const char16_t* spelling;
        unsigned flags;
        std::vector<int> format;
        int indent;
    };
    const std::vector<int> none(12, 0);
    const std::vector<int> ownLines = {1, 1, 1, 0, 0, 0, 0, 0, 0, 1, 1, 1};
    const Case cases[] = {
        {"library tag",
         LookupTagId(u"blockquote", false),
         S_OK,
         u"BlockQuote",
         0,
         {2, 1, 3, 1, 0, 1, 1, 0, 1, 2, 1, 3},
         1},
        {"built-in tag no library knows", LookupTagId(u"p", false), S_FALSE, u"p", 0x20, none, 0},
        {"last built-in id", 4096, S_FALSE, nullptr, 0x20, none, 0},
        {"dynamic tag", 4097, S_FALSE, nullptr, 0x20, ownLines, 1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const char16_t* name = nullptr;
        unsigned flags = 99;
        TagFormat format;
        int indent = 99;
        EXPECT_EQ(profile.GetTagFormat(nullptr, c.tagId, name, flags, format, indent), c.result);
        if (c.spelling)
        {
            EXPECT_EQ(std::u16string(name), c.spelling);
        }
        EXPECT_EQ(flags, c.flags);
        EXPECT_EQ(Bytes(format), c.format);
        EXPECT_EQ(indent, c.indent);
    }
    // Case-sensitive markup takes the HTML library's spelling in lower case.
    library.caseSensitive = true;
    const char16_t* name = nullptr;
    unsigned flags = 0;
    EXPECT_EQ(profile.GetTagNameAndFlags(nullptr, LookupTagId(u"blockquote", false), name, flags), S_OK);
    EXPECT_EQ(std::u16string(name), u"blockquote");
}

TEST(KernoSourceFormatTest, CachedNamesFollowTheTagCasePreference)
{
    SourceFormatSettings settings;
    KernoSourceFormat profile(&settings, nullptr);
    const std::uint64_t p = LookupTagId(u"p", false);
    const std::uint64_t href = LookupAttrId(u"href", false, false);
    const char16_t* name = nullptr;
    unsigned flags = 0;
    int encode = -1;

    profile.GetTagNameAndFlags(nullptr, p, name, flags);
    EXPECT_EQ(std::u16string(name), u"p");
    settings.tagsUpperCase = true;
    profile.GetTagNameAndFlags(nullptr, p, name, flags);
    EXPECT_EQ(std::u16string(name), u"P");
    EXPECT_EQ(profile.GetAttributeName(nullptr, p, href, name, encode), S_FALSE);
    EXPECT_EQ(std::u16string(name), u"HREF");
    // "Attrs Upper Case" does not steer the attribute-name cache.
    settings.tagsUpperCase = false;
    settings.attrsUpperCase = true;
    profile.GetAttributeName(nullptr, p, href, name, encode);
    EXPECT_EQ(std::u16string(name), u"href");
    // The locked-code attribute keeps its mixed case whatever the preference.
    settings.tagsUpperCase = true;
    profile.GetAttributeName(nullptr, p, 53, name, encode);
    EXPECT_EQ(std::u16string(name), u"codeOutsideHTMLIsLocked");
    EXPECT_EQ(encode, 0);
}

TEST(KernoSourceFormatTest, AttributeNamesFromLibrariesAndLanguages)
{
    OneTagLibrary library;
    KernoSourceFormat profile(nullptr, &library);
    const std::uint64_t quote = LookupTagId(u"blockquote", false);
    const std::uint64_t cite = LookupAttrId(u"cite", false, false);
    const char16_t* name = nullptr;
    int encode = -1;
    EXPECT_EQ(profile.GetAttributeName(nullptr, quote, cite, name, encode), S_OK);
    EXPECT_EQ(std::u16string(name), u"Cite");
    EXPECT_EQ(encode, 2);
    library.caseSensitive = true;
    profile.GetAttributeName(nullptr, quote, cite, name, encode);
    EXPECT_EQ(std::u16string(name), u"cite");
    library.languageId = 1;
    EXPECT_EQ(profile.GetAttributeName(nullptr, quote, cite, name, encode), S_OK);
    EXPECT_EQ(std::u16string(name), std::u16string(GetAttrName(cite)));
    EXPECT_EQ(encode, 0);
}

TEST(KernoSourceFormatTest, SettingsOverrideAndMarkupFormats)
{
    SourceFormatSettings settings;
    settings.useTabs = true;
    settings.forceTagCase = true;
    settings.attrsUpperCase = true;
    OneTagLibrary library;
    KernoSourceFormat profile(&settings, &library);
    int v = 0;
    profile.GetIndentOptions(v);
    EXPECT_EQ(v, 1 | 2);
    profile.GetTagCaseOptions(v);
    EXPECT_EQ(v, 2);
    profile.GetAttributeCaseOptions(v);
    EXPECT_EQ(v, 1);
    profile.GetLineBreakType(v);
    EXPECT_EQ(v, 0x0D0A);
    profile.SetLineBreakOverride(10);
    settings.lineBreakType = 13;
    profile.GetLineBreakType(v);
    EXPECT_EQ(v, 10);
    profile.ClearLineBreakOverride();
    profile.GetLineBreakType(v);
    EXPECT_EQ(v, 13);

    TagFormat f;
    profile.GetMarkupFormat(nullptr, u"<blockquote cite=x>", f);
    EXPECT_EQ(Bytes(f), (std::vector<int>{2, 1, 3, 1, 0, 1, 1, 0, 1, 2, 1, 3}));
    profile.GetMarkupFormat(nullptr, u"<unknown>", f);
    EXPECT_EQ(Bytes(f), (std::vector<int>{1, 1, 1, 0, 0, 0, 0, 0, 0, 1, 1, 1}));
}
