#pragma once
// A small tag library for the reformatter tests: the line-break rules and indentation of
// the common HTML tags, as a "tagformat" table would give them.

#include "document/KernoSourceFormat.h"
#include "runmodel/TagIds.h"

#include <map>
#include <string>

namespace reformattest
{
// (count, minimum, maximum) before the tag, before the contents, after the contents, after
// the tag; then whether the contents are indented and formatted.
struct TagRow
{
    const char16_t* name;
    BYTE format[12];
    bool indent;
    bool formatContents;
};

// Block containers put their contents on lines of their own and indent them; paragraphs
// and list items stand on their own line; inline tags ask for nothing.
inline constexpr TagRow kTagRows[] = {
    {u"HTML", {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}, false, true},
    {u"HEAD", {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}, true, true},
    {u"BODY", {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}, false, true},
    {u"TITLE", {1, 1, 1, 0, 0, 0, 0, 0, 0, 1, 1, 1}, false, true},
    {u"META", {1, 1, 1, 0, 0, 0, 0, 0, 0, 1, 1, 1}, false, true},
    {u"LINK", {1, 1, 1, 0, 0, 0, 0, 0, 0, 1, 1, 1}, false, true},
    {u"STYLE", {1, 1, 1, 0, 0, 0, 0, 0, 0, 1, 1, 1}, false, false},
    {u"SCRIPT", {1, 1, 1, 0, 0, 0, 0, 0, 0, 1, 1, 1}, false, false},
    {u"DIV", {1, 1, 2, 1, 1, 1, 1, 1, 1, 1, 1, 2}, true, true},
    {u"UL", {1, 1, 2, 1, 1, 1, 1, 1, 1, 1, 1, 2}, true, true},
    {u"OL", {1, 1, 2, 1, 1, 1, 1, 1, 1, 1, 1, 2}, true, true},
    {u"TABLE", {1, 1, 2, 1, 1, 1, 1, 1, 1, 1, 1, 2}, true, true},
    {u"TR", {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}, true, true},
    {u"TD", {1, 1, 1, 0, 0, 0, 0, 0, 0, 1, 1, 1}, false, true},
    {u"TH", {1, 1, 1, 0, 0, 0, 0, 0, 0, 1, 1, 1}, false, true},
    {u"LI", {1, 1, 1, 0, 0, 0, 0, 0, 0, 1, 1, 1}, false, true},
    {u"P", {1, 1, 2, 0, 0, 0, 0, 0, 0, 1, 1, 2}, false, true},
    {u"H1", {1, 1, 2, 0, 0, 0, 0, 0, 0, 1, 1, 2}, false, true},
    {u"PRE", {1, 1, 1, 0, 0, 0, 0, 0, 0, 1, 1, 1}, false, false},
    {u"BR", {0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1}, false, true},
};

class TestTagLibrary : public ITagFormatSource
{
public:
    TestTagLibrary()
    {
        for (const TagRow& row : kTagRows)
        {
            TagLibraryTag tag;
            tag.name = row.name;
            std::copy(std::begin(row.format), std::end(row.format), tag.format.bytes);
            tag.indentContents = row.indent;
            tag.formatContents = row.formatContents;
            tag.inHTMLLibrary = true;
            m_tags[LookupTagId(row.name, false)] = tag;
        }
    }
    void SetFormat(const char16_t* name, const TagFormat& format, bool indentContents)
    {
        TagLibraryTag& tag = m_tags[LookupTagId(name, false)];
        tag.name = name;
        tag.format = format;
        tag.indentContents = indentContents;
        tag.formatContents = true;
        tag.inHTMLLibrary = true;
    }
    bool FindTag(const DocTypeContext*, std::uint64_t tagId, TagLibraryTag& out) override
    {
        auto it = m_tags.find(tagId);
        if (it == m_tags.end())
            return false;
        out = it->second;
        return true;
    }
    bool FindTagForMarkup(const DocTypeContext*, const std::u16string&, TagLibraryTag&) override
    {
        return false;
    }
    bool FindAttribute(const DocTypeContext*, std::uint64_t, const std::u16string&,
                       TagLibraryAttribute&) override
    {
        return false;
    }
    int GetLanguageId(const DocTypeContext*) override { return 0; }
    bool IsCaseSensitiveMarkup(const DocTypeContext*) override { return false; }

private:
    std::map<std::uint64_t, TagLibraryTag> m_tags;
};
} // namespace reformattest
