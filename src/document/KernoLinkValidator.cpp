#include "document/KernoLinkValidator.h"

#include "foundation/U16Bridge.h"
#include "foundation/URLEscaping.h"
#include "foundation/URLPathConversions.h"

#include <algorithm>
#include <vector>

namespace
{
bool StartsWith(const CString& s, const char16_t* prefix)
{
    const std::u16string_view p(prefix);
    return static_cast<std::size_t>(s.GetLength()) >= p.size() &&
           std::u16string_view(s.GetString(), p.size()) == p;
}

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

std::vector<std::u16string> Segments(std::u16string_view path)
{
    std::vector<std::u16string> out;
    std::size_t start = 0;
    while (start <= path.size())
    {
        const std::size_t slash = path.find(u'/', start);
        const std::size_t end = slash == std::u16string_view::npos ? path.size() : slash;
        out.emplace_back(path.substr(start, end - start));
        if (slash == std::u16string_view::npos)
            break;
        start = slash + 1;
    }
    return out;
}

// The attributes that hold links, by tag.
struct TagLinks
{
    const char16_t* tag;
    const char16_t* attributes[4];
};
constexpr TagLinks kTagLinks[] = {
    {u"a", {u"href"}},
    {u"area", {u"href"}},
    {u"base", {u"href"}},
    {u"link", {u"href"}},
    {u"applet", {u"codebase"}},
    {u"bgsound", {u"src"}},
    {u"frame", {u"src"}},
    {u"script", {u"src"}},
    {u"blockquote", {u"cite"}},
    {u"del", {u"cite"}},
    {u"ins", {u"cite"}},
    {u"q", {u"cite"}},
    {u"body", {u"background", u"tracingsrc"}},
    {u"embed", {u"src"}},
    {u"form", {u"action"}},
    {u"head", {u"profile"}},
    {u"iframe", {u"src", u"poster"}},
    {u"img", {u"src", u"lowsrc", u"usemap"}},
    {u"input", {u"src", u"usemap"}},
    {u"ilayer", {u"src", u"background"}},
    {u"layer", {u"src", u"background"}},
    {u"object", {u"classid", u"codebase", u"data", u"usemap"}},
    {u"table", {u"background"}},
    {u"td", {u"background"}},
    {u"th", {u"background"}},
    {u"tr", {u"background"}},
};

const TagLinks* FindTag(const std::u16string& name)
{
    for (const TagLinks& t : kTagLinks)
        if (name == t.tag)
            return &t;
    return nullptr;
}

struct AttrSpan
{
    std::u16string name;
    std::size_t valueStart = 0;
    std::size_t valueEnd = 0;
    bool hasValue = false;
};

// Attributes of the start tag whose name ends at `at`; answers the end of the tag.
std::size_t ReadTag(const std::u16string& s, std::size_t at, std::vector<AttrSpan>& attrs)
{
    std::size_t i = at;
    while (i < s.size())
    {
        while (i < s.size() && (IsSpace(s[i]) || s[i] == u'/'))
            ++i;
        if (i >= s.size() || s[i] == u'>' || s[i] == u'<')
            return i;
        AttrSpan a;
        const std::size_t nameStart = i;
        while (i < s.size() && !IsSpace(s[i]) && s[i] != u'=' && s[i] != u'>' && s[i] != u'/' && s[i] != u'<')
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
                const std::size_t close = s.find(s[j], j + 1);
                if (close == std::u16string::npos)
                    return s.size(); // an unterminated value: leave the tag alone
                a.valueStart = j + 1;
                a.valueEnd = close;
                i = close + 1;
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
        if (i == nameStart)
            ++i;
        attrs.push_back(std::move(a));
    }
    return i;
}
} // namespace

CString MakeDocumentRelativeLink(const CString& folderURL, const CString& targetURL)
{
    const std::u16string folder = zv::ToU16(folderURL);
    const std::u16string target = zv::ToU16(targetURL);
    const std::u16string_view scheme = u"file:///";
    if (folder.compare(0, scheme.size(), scheme) != 0 || target.compare(0, scheme.size(), scheme) != 0)
        return targetURL;
    std::vector<std::u16string> from = Segments(std::u16string_view(folder).substr(scheme.size()));
    if (!from.empty() && from.back().empty())
        from.pop_back(); // the folder URL's trailing "/"
    const std::vector<std::u16string> to = Segments(std::u16string_view(target).substr(scheme.size()));
    std::size_t common = 0;
    while (common < from.size() && common + 1 < to.size() && from[common] == to[common])
        ++common;
    if (common == 0)
        return targetURL;
    std::u16string link;
    for (std::size_t i = common; i < from.size(); ++i)
        link += u"../";
    for (std::size_t i = common; i < to.size(); ++i)
    {
        link += to[i];
        if (i + 1 < to.size())
            link += u'/';
    }
    return zv::ToCString(link);
}

void KernoLinkValidator::SetRecord(const CString& newFolder, const CString& oldFolder,
                                   const CString& oldSiteRoot, const CString& newSiteRoot,
                                   bool rewriteRootRelative, int callerFlag)
{
    m_newFolder = newFolder;
    m_oldFolder = oldFolder;
    m_oldSiteRoot = oldSiteRoot;
    m_newSiteRoot = newSiteRoot;
    m_rewriteRootRelative = rewriteRootRelative;
    m_callerFlag = callerFlag;
    m_changed = false;
}

bool KernoLinkValidator::RewriteDecoded(const CString& decoded, CString& result)
{
    // The query and fragment ride along unchanged.
    const std::u16string text = zv::ToU16(decoded);
    const std::size_t cut = text.find_first_of(u"?#");
    const std::u16string path = text.substr(0, cut);
    const std::u16string tail = cut == std::u16string::npos ? std::u16string() : text.substr(cut);
    if (path.empty())
        return false;
    CString target;
    if (ResolveURL(m_oldFolder, m_oldSiteRoot, zv::ToCString(path).GetString(), target) != kResolvedLocal)
        return false;
    CString link = MakeDocumentRelativeLink(m_newFolder, target);
    if (path.back() == u'/' && (link.IsEmpty() || link.GetString()[link.GetLength() - 1] != u'/'))
        link += u"/";
    link += zv::ToCString(tail);
    if (link == decoded)
        return false;
    CString escaped;
    EscapeURL(link, escaped, 0, 65001);
    result = escaped;
    return true;
}

bool KernoLinkValidator::RewriteURL(const CString& link, CString& result, bool rootRelativeAware,
                                    const CString& /*serverModelName*/)
{
    result = link;
    if (link.IsEmpty() || StartsWith(link, u"ZVConfiguration/") || StartsWith(link, u"#") || link == u"./")
        return false;
    if (StartsWith(link, u"/"))
    {
        const bool sameRoot = m_newFolder.GetLength() >= m_oldSiteRoot.GetLength() &&
                              m_newFolder.Left(m_oldSiteRoot.GetLength()) == m_oldSiteRoot;
        if (!m_rewriteRootRelative && !(rootRelativeAware && !sameRoot))
            return false;
    }
    CString decoded;
    int serverMarkup = -1;
    UnescapeURL(link, decoded, &serverMarkup, -1);
    // Links built by server code are left to it.
    if (serverMarkup >= 0)
        return false;
    if (!RewriteDecoded(decoded, result))
    {
        result = link;
        return false;
    }
    return true;
}

bool KernoLinkValidator::RewriteSimpleURL(const CString& link, CString& result)
{
    result = link;
    if (link.IsEmpty() || StartsWith(link, u"#"))
        return false;
    if (!m_rewriteRootRelative && StartsWith(link, u"/"))
        return false;
    CString decoded;
    int serverMarkup = -1;
    UnescapeURL(link, decoded, &serverMarkup, -1);
    if (serverMarkup >= 0)
        return false;
    if (!RewriteDecoded(decoded, result))
    {
        result = link;
        return false;
    }
    return true;
}

bool KernoLinkValidator::RewriteLinksInSource(std::u16string& source)
{
    struct Change
    {
        std::size_t start;
        std::size_t end;
        std::u16string text;
    };
    std::vector<Change> changes;
    const std::u16string lower = Lower(source);
    std::size_t i = 0;
    while ((i = source.find(u'<', i)) != std::u16string::npos)
    {
        if (source.compare(i, 4, u"<!--") == 0)
        {
            const std::size_t end = source.find(u"-->", i + 4);
            i = end == std::u16string::npos ? source.size() : end + 3;
            continue;
        }
        std::size_t n = i + 1;
        while (n < source.size() && (zv::IsAsciiAlpha(source[n]) || zv::IsAsciiDigit(source[n])))
            ++n;
        const std::u16string name = Lower(std::u16string_view(source).substr(i + 1, n - i - 1));
        std::vector<AttrSpan> attrs;
        const std::size_t tagEnd = ReadTag(source, n, attrs);
        if (const TagLinks* t = name.empty() ? nullptr : FindTag(name))
        {
            for (const char16_t* attr : t->attributes)
            {
                if (!attr)
                    break;
                for (const AttrSpan& a : attrs)
                {
                    if (a.name != attr || !a.hasValue)
                        continue;
                    const CString value = zv::ToCString(
                        std::u16string_view(source).substr(a.valueStart, a.valueEnd - a.valueStart));
                    CString rewritten;
                    if (RewriteURL(value, rewritten, false))
                        changes.push_back({a.valueStart, a.valueEnd, zv::ToU16(rewritten)});
                    break;
                }
            }
        }
        // Script and style content is not markup.
        if (name == u"script" || name == u"style")
        {
            const std::size_t close = lower.find(u"</" + name, tagEnd);
            i = close == std::u16string::npos ? source.size() : close + 2;
            continue;
        }
        i = std::max(tagEnd, i + 1);
    }
    for (auto it = changes.rbegin(); it != changes.rend(); ++it)
        source.replace(it->start, it->end - it->start, it->text);
    if (!changes.empty())
        m_changed = true;
    return !changes.empty();
}
