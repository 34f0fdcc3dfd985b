#pragma once
// Parse a page with the repairs off, write the unmodified tree back, and describe a tree
// completely enough to tell two parses apart. Shared by the tests, the fuzz target and the
// lossless check of the parser benchmark; no test framework here.

#include "runmodel/EntityCodec.h"
#include "runmodel/HTMLGenerator.h"
#include "runmodel/HTMLParserContext.h"
#include "runmodel/Run.h"
#include "runmodel/RunFactory.h"
#include "runmodel/TagRules.h"

#include <string>
#include <string_view>

namespace zvtest
{
// The line-end mode a page is written in: its first line end decides.
inline int LineEndModeOf(std::u16string_view text)
{
    std::size_t i = text.find_first_of(u"\r\n");
    if (i == std::u16string_view::npos || text[i] == u'\n')
        return 10;
    return i + 1 < text.size() && text[i + 1] == u'\n' ? 3338 : 13;
}

// The input as the writer gives it back: every CR LF, CR and LF becomes the mode's line end.
inline std::u16string WithLineEnds(std::u16string_view text, int mode)
{
    const std::u16string_view lineEnd = mode == 3338 ? u"\r\n" : mode == 13 ? u"\r" : u"\n";
    std::u16string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i)
    {
        if (text[i] == u'\r' || text[i] == u'\n')
        {
            if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
                ++i;
            out += lineEnd;
        }
        else
            out += text[i];
    }
    return out;
}

// While one lives, attribute values are written as stored: with the repairs off nothing is
// rewritten.
class StNoRewriting
{
public:
    StNoRewriting()
    {
        SetHTMLGeneratorServices({.preference = [](const char16_t*, const char16_t* key, int def) {
            return std::u16string_view(key) == u"Encode Entities in Attribute Values" ? 0 : def;
        }});
    }
    ~StNoRewriting() { SetHTMLGeneratorServices({}); }
    StNoRewriting(const StNoRewriting&) = delete;
    StNoRewriting& operator=(const StNoRewriting&) = delete;
};

inline int ParseWithoutRepairs(IKernoRunFactory& factory, RunList& root, EntityCodec& codec,
                               std::u16string_view text)
{
    HTMLParserContext context(nullptr, nullptr, &codec, factory);
    context.settings.fixInvalidNesting = 0;
    context.settings.throwAwayExtraEndTags = 0;
    context.settings.warnRewrite = 0;
    return context.ParseText(text.data(), static_cast<int>(text.size()), &root, 0, 0, false);
}

inline std::u16string WriteTree(RunList& root, EntityCodec& codec, int lineEndMode)
{
    HTMLGenerator gen(&TagInfoTable::DocumentTable(), &codec, nullptr, lineEndMode, true, false);
    CString out;
    gen.GenerateRangeToString(out, RunRange(&root, kOffsetInsideStart, &root, kOffsetInsideEnd, 2), 0);
    return out.GetString();
}

// Every run in document order with its kind, id, text, attributes and recorded markup. The
// walk is iterative: pages may nest far deeper than the stack allows.
inline std::u16string DescribeTree(const Run* root)
{
    std::u16string out;
    auto number = [&out](std::int64_t n) {
        for (char c : std::to_string(n))
            out += static_cast<char16_t>(c);
    };
    auto describe = [&](const Run* r) {
        out += u'(';
        number(r->m_kind);
        out += u' ';
        number(r->m_tagId);
        if (const RunText* t = AsRunText(r))
            out.append(u" \"").append(t->GetTextView()).append(u"\"");
        if (const RunVerbatim* v = AsRunVerbatim(r))
            out.append(u" \"").append(v->GetText()).append(u"\"");
        if (const AttrTriple* p = r->m_attrs.block)
            for (; p->id != -1; ++p)
                if (p->id != -2)
                {
                    out += u" a";
                    number(p->id);
                    out.append(u"=").append(GetAtomString(p->value, u""));
                    if (p->source != kNoAtom)
                        out.append(u"|").append(GetAtomString(p->source, u""));
                }
        PairEntry* cursor = r->m_props.list;
        std::int64_t key, atom;
        while (cursor && TranslatedValueList::NextPair(cursor, key, atom))
        {
            out += u" p";
            number(key);
            out.append(u"=").append(r->GetProperty(key, u""));
        }
    };
    const Run* r = Run::GetFirstChild(root);
    while (r)
    {
        describe(r);
        if (const Run* child = Run::GetFirstChild(r))
        {
            r = child;
            continue;
        }
        while (r && r != root)
        {
            out += u')';
            if (const Run* next = Run::GetNextSibling(r))
            {
                r = next;
                break;
            }
            r = Run::GetParent(r);
        }
        if (r == root)
            break;
    }
    return out;
}
} // namespace zvtest
