#include "document/EncodingDeclarations.h"

#include "foundation/U16Bridge.h"

#include <algorithm>
#include <vector>

namespace
{
bool IsSpace(char16_t c)
{
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u'\f';
}

std::u16string Lower(std::u16string_view text)
{
    std::u16string out(text);
    for (char16_t& c : out)
        c = zv::AsciiLower(c);
    return out;
}

bool StartsWithNoCase(const std::u16string& text, std::size_t at, std::u16string_view word)
{
    if (at + word.size() > text.size())
        return false;
    for (std::size_t i = 0; i < word.size(); ++i)
        if (zv::AsciiLower(text[at + i]) != word[i])
            return false;
    return true;
}

// One attribute of a start tag: where its value lies in the source.
struct TagAttribute
{
    std::u16string name; // lower case
    std::size_t valueStart = 0;
    std::size_t valueEnd = 0;
    bool hasValue = false;
    char16_t quote = 0;
};

// Reads the attributes of the start tag whose name ends at `at`; answers where the tag ends
// (the offset of its ">" or the end of the text).
std::size_t ReadAttributes(const std::u16string& s, std::size_t at, std::vector<TagAttribute>& attrs)
{
    std::size_t i = at;
    while (i < s.size())
    {
        while (i < s.size() && (IsSpace(s[i]) || s[i] == u'/'))
            ++i;
        if (i >= s.size() || s[i] == u'>')
            return i;
        TagAttribute a;
        const std::size_t nameStart = i;
        while (i < s.size() && !IsSpace(s[i]) && s[i] != u'=' && s[i] != u'>' && s[i] != u'/')
            ++i;
        a.name = Lower(std::u16string_view(s).substr(nameStart, i - nameStart));
        std::size_t j = i;
        while (j < s.size() && IsSpace(s[j]))
            ++j;
        if (j < s.size() && s[j] == u'=')
        {
            ++j;
            while (j < s.size() && IsSpace(s[j]))
                ++j;
            a.hasValue = true;
            if (j < s.size() && (s[j] == u'"' || s[j] == u'\''))
            {
                a.quote = s[j];
                a.valueStart = j + 1;
                const std::size_t close = s.find(a.quote, a.valueStart);
                a.valueEnd = close == std::u16string::npos ? s.size() : close;
                i = close == std::u16string::npos ? s.size() : close + 1;
            }
            else
            {
                a.valueStart = j;
                while (j < s.size() && !IsSpace(s[j]) && s[j] != u'>')
                    ++j;
                a.valueEnd = j;
                i = j;
            }
        }
        if (!a.name.empty())
            attrs.push_back(std::move(a));
        else if (i == nameStart)
            ++i;
    }
    return i;
}

const TagAttribute* FindAttribute(const std::vector<TagAttribute>& attrs, std::u16string_view name)
{
    for (const auto& a : attrs)
        if (a.name == name)
            return &a;
    return nullptr;
}

struct Edit
{
    std::size_t start;
    std::size_t end;
    std::u16string text;
};

std::u16string ValueText(const std::u16string& s, const TagAttribute& a)
{
    return s.substr(a.valueStart, a.valueEnd - a.valueStart);
}

// The charset META: the first META with a charset attribute or an http-equiv Content-Type.
bool RewriteMeta(const std::u16string& s, const std::u16string& name, const EncodingDeclarationOptions& o,
                 std::vector<Edit>& edits)
{
    const std::u16string lower = Lower(s);
    for (std::size_t at = lower.find(u"<meta"); at != std::u16string::npos; at = lower.find(u"<meta", at + 5))
    {
        if (at + 5 < s.size() && !IsSpace(s[at + 5]) && s[at + 5] != u'/' && s[at + 5] != u'>')
            continue;
        std::vector<TagAttribute> attrs;
        ReadAttributes(s, at + 5, attrs);
        const TagAttribute* charset = FindAttribute(attrs, u"charset");
        const TagAttribute* equiv = FindAttribute(attrs, u"http-equiv");
        const TagAttribute* content = FindAttribute(attrs, u"content");
        if (charset && charset->hasValue)
        {
            edits.push_back({charset->valueStart, charset->valueEnd, name});
            return true;
        }
        if (equiv && equiv->hasValue && Lower(ValueText(s, *equiv)) == u"content-type" && content &&
            content->hasValue)
        {
            edits.push_back({content->valueStart, content->valueEnd, o.contentPrefix + name});
            return true;
        }
    }
    return false;
}

bool AddMeta(const std::u16string& s, const std::u16string& name, const EncodingDeclarationOptions& o,
             std::vector<Edit>& edits)
{
    const std::u16string lower = Lower(s);
    const std::size_t headEnd = lower.find(u"</head");
    if (headEnd == std::u16string::npos)
        return false;
    const bool html5 = lower.find(u"<!doctype html>") != std::u16string::npos;
    std::u16string meta =
        html5 ? u"<meta charset=\"" + name + u"\">"
              : u"<meta http-equiv=\"" + o.httpEquiv + u"\" content=\"" + o.contentPrefix + name + u"\">";
    edits.push_back({headEnd, headEnd, meta});
    return true;
}

// The XML declaration that opens the page.
void RewriteXmlDeclaration(const std::u16string& s, const std::u16string& name, std::vector<Edit>& edits)
{
    std::size_t at = 0;
    while (at < s.size() && IsSpace(s[at]))
        ++at;
    if (!StartsWithNoCase(s, at, u"<?xml") || at + 5 >= s.size() || !IsSpace(s[at + 5]))
        return;
    const std::size_t close = s.find(u"?>", at);
    const std::size_t end = close == std::u16string::npos ? s.find(u'>', at) : close;
    if (end == std::u16string::npos)
        return;
    const std::u16string decl = Lower(std::u16string_view(s).substr(at, end - at));
    const std::size_t enc = decl.find(u"encoding=");
    if (enc == std::u16string::npos)
    {
        edits.push_back({end, end, u" encoding=\"" + name + u"\""});
        return;
    }
    const std::size_t from = at + enc + 9;
    std::size_t open = s.find(u'"', from);
    if (open == std::u16string::npos || open >= end)
        open = s.find(u'\'', from);
    if (open == std::u16string::npos || open >= end)
        return;
    std::size_t closing = s.find(s[open], open + 1);
    if (closing == std::u16string::npos || closing > end)
        return;
    // A backslash just before the closing quote belongs to the server markup around it.
    const std::size_t valueEnd = (closing > open + 1 && s[closing - 1] == u'\\') ? closing - 1 : closing;
    edits.push_back({open + 1, valueEnd, name});
}

void RewriteCharsetRule(const std::u16string& s, const std::u16string& name, bool addMissing,
                        std::vector<Edit>& edits)
{
    std::size_t i = 0;
    while (i < s.size() && IsSpace(s[i]))
        ++i;
    if (s.size() - i <= 8)
        return;
    if (s.compare(i, 8, u"@charset") == 0)
    {
        std::size_t j = i + 8;
        while (j < s.size() && IsSpace(s[j]))
            ++j;
        if (j >= s.size() || (s[j] != u'"' && s[j] != u'\''))
            return;
        const char16_t quote = s[j];
        const std::size_t start = j + 1;
        std::size_t k = start;
        while (k < s.size() && k - start < 41 && s[k] != quote && !IsSpace(s[k]))
            ++k;
        if (k < s.size() && s[k] == quote)
            edits.push_back({start, k, name});
        return;
    }
    if (addMissing)
        edits.push_back({0, 0, u"@charset \"" + name + u"\";\n"});
}
} // namespace

std::u16string RewriteEncodingDeclarations(const std::u16string& source, const std::u16string& charsetName,
                                           const EncodingDeclarationOptions& options)
{
    std::vector<Edit> edits;
    if (options.styleSheet)
        RewriteCharsetRule(source, charsetName, options.addMissing, edits);
    else
    {
        RewriteXmlDeclaration(source, charsetName, edits);
        if (!RewriteMeta(source, charsetName, options, edits) && options.addMissing)
            AddMeta(source, charsetName, options, edits);
    }
    std::sort(edits.begin(), edits.end(), [](const Edit& a, const Edit& b) { return a.start > b.start; });
    std::u16string out = source;
    for (const Edit& e : edits)
        out.replace(e.start, e.end - e.start, e.text);
    return out;
}

bool HasCharsetValue(const std::u16string& text)
{
    const std::u16string lower = Lower(text);
    const std::size_t at = lower.find(u"charset=");
    return at != std::u16string::npos && at + 8 < lower.size() && !IsSpace(lower[at + 8]);
}

std::u16string FindCharsetInContent(const std::u16string& text)
{
    const std::u16string lower = Lower(text);
    std::size_t at = std::min(lower.find(u"charset="), lower.find(u"charset:"));
    if (at == std::u16string::npos)
        return {};
    at += 8;
    while (at < text.size() && IsSpace(text[at]))
        ++at;
    std::size_t end = at;
    while (end < text.size() && !IsSpace(text[end]))
        ++end;
    while (end > at && (IsSpace(text[end - 1]) || text[end - 1] == u'\'' || text[end - 1] == u'"'))
        --end;
    return text.substr(at, end - at);
}
