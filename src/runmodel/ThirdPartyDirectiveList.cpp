#include "runmodel/ThirdPartyDirectiveList.h"

#include "runmodel/Run.h"

namespace
{
const ThirdPartyDirectiveList* g_directives = nullptr;
const ThirdPartyTagMap* g_tagMap = nullptr;

bool IsSpecial(char16_t c)
{
    return c == u'#' || c == u'<' || c == u'>' || c == u'"' || c == u'\'' || c == u'&' || c == u'/';
}
} // namespace

const ThirdPartyDirective*
ThirdPartyDirectiveList::DirectiveTrieNode::FindDirective(const std::u16string& serverModel) const
{
    if (cacheValid && cachedModel == serverModel)
        return cachedDirective;
    const ThirdPartyDirective* found = nullptr;
    for (const ThirdPartyDirective* d : directives)
    {
        if (d->serverModel.empty() || d->serverModel == serverModel)
        {
            found = d;
            break;
        }
    }
    cachedModel = serverModel;
    cachedDirective = found;
    cacheValid = true;
    return found;
}

ThirdPartyDirectiveList::ThirdPartyDirectiveList() : m_nodes(1)
{}

bool ThirdPartyDirectiveList::Add(const std::u16string& start, ThirdPartyDirective directive)
{
    if (start.empty() || directive.endDelimiter.empty())
        return false;
    for (char16_t c : start)
        if (c >= 128)
            return false;
    std::uint16_t node = 0;
    for (char16_t c : start)
    {
        if (!m_nodes[node].children[c])
        {
            if (m_nodes.size() >= 0xFFFF)
                return false;
            m_nodes.emplace_back();
            m_nodes[node].children[c] = static_cast<std::uint16_t>(m_nodes.size() - 1);
        }
        node = m_nodes[node].children[c];
    }
    for (const auto& quote : directive.quotes)
        if (!quote.first.empty() && quote.first[0] < 128)
            directive.quoteFirst[quote.first[0]] = true;
    m_directives.push_back(std::move(directive));
    const ThirdPartyDirective& added = m_directives.back();
    std::u16string lowered;
    for (char16_t c : added.name)
        lowered.push_back(FoldNameChar(c));
    if (lowered == u"asp")
        m_aspTagId = added.tagId;
    else if (lowered == u"php")
        m_phpTagId = added.tagId;
    // The newest directive of a start string comes first.
    auto& list = m_nodes[node].directives;
    list.insert(list.begin(), &added);
    for (DirectiveTrieNode& n : m_nodes)
        n.cacheValid = false;
    if (start[0] != u'<')
        m_anywhere = true;
    return true;
}

bool ThirdPartyDirectiveList::IsOrdinary(char16_t c) const
{
    return c >= 128 || (!IsSpecial(c) && !CanStart(c));
}

const ThirdPartyDirectiveList& ThirdPartyDirectiveList::Current()
{
    static const ThirdPartyDirectiveList empty;
    return g_directives ? *g_directives : empty;
}

void ThirdPartyDirectiveList::SetCurrent(const ThirdPartyDirectiveList* list)
{
    g_directives = list;
}

void ThirdPartyTagMap::Define(KERNO_TAG_ID id, ThirdPartyTagSpec definition)
{
    definition.tagId = id;
    if (const char16_t* name = GetTagName(id))
    {
        std::u16string folded;
        for (const char16_t* c = name; *c; ++c)
            folded.push_back(FoldNameChar(*c));
        m_byFoldedName[folded] = id;
    }
    auto& list = m_specs[id];
    list.insert(list.begin(), std::move(definition));
}

const ThirdPartyTagSpec* ThirdPartyTagMap::Lookup(KERNO_TAG_ID id, const std::u16string* model) const
{
    auto it = m_specs.find(id);
    if (it == m_specs.end() || it->second.empty())
        return nullptr;
    const ThirdPartyTagSpec& newest = it->second.front();
    if (!model || newest.serverModel.empty())
        return &newest;
    for (const ThirdPartyTagSpec& definition : it->second)
        if (definition.serverModel.empty() || definition.serverModel == *model)
            return &definition;
    return nullptr;
}

KERNO_TAG_ID ThirdPartyTagMap::GetEquivalentTag(KERNO_TAG_ID id) const
{
    const ThirdPartyTagSpec* definition = Lookup(id);
    return definition ? definition->equivalentTag : id;
}

bool ThirdPartyTagMap::IsBlockModelTag(KERNO_TAG_ID id) const
{
    const ThirdPartyTagSpec* definition = Lookup(id);
    return definition && definition->ContentKindOf() == ThirdPartyTagSpec::BlockModel;
}

bool ThirdPartyTagMap::IsOtherModelTag(KERNO_TAG_ID id) const
{
    const ThirdPartyTagSpec* definition = Lookup(id);
    return definition && definition->ContentKindOf() == ThirdPartyTagSpec::OtherModel;
}

bool ThirdPartyTagMap::IsMarkerTag(KERNO_TAG_ID id) const
{
    const ThirdPartyTagSpec* definition = Lookup(id);
    return definition && (definition->ContentKindOf() == ThirdPartyTagSpec::MarkerModel ||
                    definition->ContentKindOf() == ThirdPartyTagSpec::BodyMarkerModel);
}

bool ThirdPartyTagMap::IsBodyMarkerTag(KERNO_TAG_ID id) const
{
    const ThirdPartyTagSpec* definition = Lookup(id);
    return definition && definition->ContentKindOf() == ThirdPartyTagSpec::BodyMarkerModel;
}

bool ThirdPartyTagMap::RendersContents(KERNO_TAG_ID id) const
{
    const ThirdPartyTagSpec* definition = Lookup(id);
    return definition && (definition->flags & ThirdPartyTagSpec::kRendersContents);
}

bool ThirdPartyTagMap::HidesContents(KERNO_TAG_ID id) const
{
    const ThirdPartyTagSpec* definition = Lookup(id);
    return definition && !(definition->flags & ThirdPartyTagSpec::kRendersContents);
}

bool ThirdPartyTagMap::ParsesAttributes(KERNO_TAG_ID id) const
{
    const ThirdPartyTagSpec* definition = Lookup(id);
    return !definition || (definition->flags & ThirdPartyTagSpec::kParseAttributes);
}

bool ThirdPartyTagMap::AllowsInAttribute(const char16_t* name, bool* noEndTag) const
{
    *noEndTag = false;
    if (!name || !*name)
        return false;
    // Defined tags have dynamic ids already; looking a name up never enters it here.
    std::u16string folded;
    for (const char16_t* c = name; *c; ++c)
        folded.push_back(FoldNameChar(*c));
    auto found = m_byFoldedName.find(folded);
    const ThirdPartyTagSpec* definition = found == m_byFoldedName.end() ? nullptr : Lookup(found->second);
    if (definition)
    {
        *noEndTag = (definition->flags & ThirdPartyTagSpec::kNoEndTag) != 0;
        return (definition->flags & ThirdPartyTagSpec::kInAttribute) != 0;
    }
    if (name[0] == u'@' || IsGqTagName(name))
    {
        *noEndTag = true;
        return true;
    }
    return false;
}

const ThirdPartyTagMap& ThirdPartyTagMap::Current()
{
    static const ThirdPartyTagMap empty;
    return g_tagMap ? *g_tagMap : empty;
}

void ThirdPartyTagMap::SetCurrent(const ThirdPartyTagMap* map)
{
    g_tagMap = map;
}

std::u16string GetDirectivePseudoTagName(const std::u16string& name)
{
    return u"{#XDIRECTIVE-" + name + u"}";
}

void ThirdPartyDirectiveList::AddDirectiveBlocks(
    ThirdPartyDirective& directive, const std::vector<std::pair<std::u16string, std::u16string>>& blocks)
{
    for (const auto& block : blocks)
    {
        if (block.first.empty() || block.first[0] >= 128)
            continue;
        bool known = false;
        for (const auto& q : directive.quotes)
            known = known || q.first == block.first;
        if (known)
            continue;
        directive.quotes.push_back(block);
        directive.quoteFirst[block.first[0]] = true;
    }
}

const ThirdPartyDirective* ThirdPartyDirectiveList::FindDirective(KERNO_TAG_ID tagId) const
{
    for (const ThirdPartyDirective& d : m_directives)
        if (d.tagId == tagId)
            return &d;
    return nullptr;
}

std::int64_t ThirdPartyDirectiveList::MatchServerMarkupAt(const Run* run, const std::u16string& text,
                                                          std::u16string& out, std::int64_t p,
                                                          std::int64_t limit,
                                                          const std::u16string& serverModel) const
{
    const std::int64_t size = static_cast<std::int64_t>(text.size());
    if (text.empty() || p < 0 || p >= size)
        return -1;
    const std::int64_t end = (limit != -1 && p + limit < size) ? p + limit : size;
    std::int64_t r = MatchDirectiveInAttribute(text, out, p, end, serverModel);
    if (r >= 0)
        return r;
    if (text[p] == u'<')
        return MatchDefinedTagInAttribute(text, out, p, end);
    if (text[p] == u'#')
        return MatchGQExpression(run, text, out, p, limit);
    return -1;
}

std::int64_t ThirdPartyDirectiveList::MatchDirectiveInAttribute(const std::u16string& text,
                                                                std::u16string& out, std::int64_t p,
                                                                std::int64_t end,
                                                                const std::u16string& serverModel) const
{
    if (text[p] >= 128 || !CanStart(text[p]))
        return -1;
    std::uint16_t node = 0;
    const ThirdPartyDirective* found = nullptr;
    std::int64_t last = -1;
    for (std::int64_t i = p; i < end; ++i)
    {
        char16_t c = text[i];
        if (c >= 128 || !m_nodes[node].children[c])
            break;
        node = m_nodes[node].children[c];
        if (const ThirdPartyDirective* d = m_nodes[node].FindDirective(serverModel))
        {
            found = d;
            last = i;
        }
    }
    if (!found || !found->insideTags)
        return -1;
    out.append(text, p, last + 1 - p);
    std::size_t f =
        found->endDelimiter.empty() ? std::u16string::npos : text.find(found->endDelimiter, last + 1);
    if (f == std::u16string::npos || static_cast<std::int64_t>(f + found->endDelimiter.size()) > end)
    {
        out.append(text, last + 1, end - (last + 1));
        return end;
    }
    std::int64_t after = static_cast<std::int64_t>(f + found->endDelimiter.size());
    out.append(text, last + 1, after - (last + 1));
    return after;
}

std::int64_t ThirdPartyDirectiveList::MatchDefinedTagInAttribute(const std::u16string& text,
                                                                 std::u16string& out, std::int64_t p,
                                                                 std::int64_t end)
{
    auto nameChar = [](char16_t c) {
        return c >= 128 || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
               c == u'-' || c == u'.' || c == u':' || c == u'_';
    };
    std::int64_t q = p + 1;
    std::u16string name;
    if (q < end && (nameChar(text[q]) || text[q] == u'$' || text[q] == u'@') &&
        !(text[q] >= u'0' && text[q] <= u'9') && text[q] != u'-' && text[q] != u'.')
    {
        const char16_t first = text[q];
        name.push_back(text[q++]);
        while (q < end)
        {
            if (nameChar(text[q]))
                name.push_back(text[q++]);
            else if (text[q] == first && (first == u'$' || first == u'@'))
                name.push_back(text[q++]);
            else
                break;
        }
    }
    if (name.empty())
        return -1;
    bool noEndTag = false;
    const ThirdPartyTagMap& map = ThirdPartyTagMap::Current();
    if (!map.AllowsInAttribute(name.c_str(), &noEndTag))
        return -1;
    std::int64_t stop = end;
    if (!noEndTag)
    {
        // Runs to the matching end tag, or to the end of the search.
        std::u16string close = u"</" + name;
        for (std::int64_t i = q; i + static_cast<std::int64_t>(close.size()) <= end; ++i)
        {
            bool same = true;
            for (std::size_t k = 0; k < close.size() && same; ++k)
                same = FoldNameChar(text[i + k]) == FoldNameChar(close[k]);
            if (!same)
                continue;
            std::int64_t after = i + static_cast<std::int64_t>(close.size());
            if (after < end && nameChar(text[after]))
                continue;
            std::size_t gt = text.find(u'>', after);
            stop = (gt == std::u16string::npos || static_cast<std::int64_t>(gt) >= end)
                       ? end
                       : static_cast<std::int64_t>(gt) + 1;
            break;
        }
    }
    else
    {
        char16_t quote = 0;
        for (std::int64_t i = q; i < end; ++i)
        {
            char16_t c = text[i];
            if (quote)
            {
                if (c == quote)
                    quote = 0;
            }
            else if (c == u'"' || c == u'\'')
                quote = c;
            else if (c == u'>')
            {
                stop = i + 1;
                break;
            }
        }
    }
    out.append(text, p, stop - p);
    return stop;
}

std::int64_t ThirdPartyDirectiveList::MatchGQExpression(const Run* run, const std::u16string& text,
                                                        std::u16string& out, std::int64_t p,
                                                        std::int64_t limit)
{
    if (run)
    {
        const char16_t* name = run->IsTagRun() ? GetTagName(run->GetTagId()) : nullptr;
        bool inGq = name && IsGqTagName(name);
        for (const Run* r = run; r && !inGq; r = Run::GetParent(r))
        {
            const char16_t* n = r->IsTagRun() ? GetTagName(r->GetTagId()) : nullptr;
            if (!n)
                continue;
            std::u16string lowered;
            for (const char16_t* c = n; *c; ++c)
                lowered.push_back(FoldNameChar(*c));
            inGq = lowered == u"gqoutput" || lowered == u"gqmail";
        }
        if (!inGq)
            return -1;
    }
    const std::int64_t size = static_cast<std::int64_t>(text.size());
    const std::int64_t end = (limit >= 0 && limit < size) ? limit : size;
    if (p < 0 || p >= size || text[p] != u'#')
        return -1;
    // Nested expressions are scanned with an explicit stack of their states.
    struct State
    {
        int depth = 0;
        bool single = false;
        bool dbl = false;
    };
    std::vector<State> stack(1);
    for (std::int64_t i = p + 1; i < end; ++i)
    {
        State& s = stack.back();
        char16_t c = text[i];
        switch (c)
        {
        case u'#':
            if (s.depth == 0)
            {
                stack.pop_back();
                if (stack.empty())
                {
                    out.append(text, p, i + 1 - p);
                    return i + 1;
                }
            }
            else
                stack.emplace_back();
            break;
        case u'"':
            if (s.depth == 0)
                return -1;
            if (!s.single)
                s.dbl = !s.dbl;
            break;
        case u'\'':
            if (s.depth == 0)
                return -1;
            if (!s.dbl)
                s.single = !s.single;
            break;
        case u'(':
            if (!s.single && !s.dbl)
                ++s.depth;
            break;
        case u')':
            if (!s.single && !s.dbl && s.depth > 0)
                --s.depth;
            break;
        case u'%':
        case u'&':
        case u';':
        case u'<':
        case u'>':
            if (!s.single && !s.dbl)
                return -1;
            break;
        default:
            break;
        }
    }
    return -1;
}

bool ThirdPartyDirectiveList::ContainsServerMarkup(const Run* run, const std::u16string& text,
                                                   std::u16string& out,
                                                   const std::u16string& serverModel) const
{
    const std::int64_t size = static_cast<std::int64_t>(text.size());
    for (std::int64_t p = 0; p < size; ++p)
    {
        if (MatchDirectiveInAttribute(text, out, p, size, serverModel) >= 0)
            return true;
        if (text[p] == u'<' && MatchDefinedTagInAttribute(text, out, p, size) >= 0)
            return true;
        if (text[p] == u'#' && MatchGQExpression(run, text, out, p, -1) >= 0)
            return true;
    }
    return false;
}
