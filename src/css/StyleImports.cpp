#include "css/StyleParser.h"
#include "css/StyleSheetElement.h"

#include <algorithm>

namespace css
{
namespace
{

bool isSpace(char16_t c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f';
}

} // namespace

std::u16string SplitUrlText(std::u16string_view input, std::u16string& prefix, std::u16string& suffix)
{
    std::u16string text;
    text.reserve(input.size());
    for (size_t i = 0; i < input.size();)
    {
        if (input[i] == u'/' && i + 1 < input.size() && input[i + 1] == u'*')
        {
            size_t close = input.find(u"*/", i + 2);
            if (close == std::u16string_view::npos)
                break;
            i = close + 2;
            continue;
        }
        text.push_back(input[i++]);
    }
    if (text.empty())
        return {};
    long start = 0;
    long end = static_cast<long>(text.size()) - 1;
    while (start < static_cast<long>(text.size()) && isSpace(text[start]))
        ++start;
    while (end > 0 && isSpace(text[end]))
        --end;
    if (start + 4 <= static_cast<long>(text.size()) &&
        EqualsNoCase(std::u16string_view(text).substr(start, 4), u"url("))
    {
        start += 4;
        if (text[end] == u')')
            --end;
    }
    auto quoteOrSpace = [](char16_t c) { return isSpace(c) || c == u'"' || c == u'\''; };
    while (start < static_cast<long>(text.size()) && quoteOrSpace(text[start]))
        ++start;
    while (end > 0 && quoteOrSpace(text[end]))
        --end;
    if (end < start)
        return {};
    prefix = text.substr(0, static_cast<size_t>(start));
    suffix = text.substr(static_cast<size_t>(end) + 1);
    return text.substr(static_cast<size_t>(start), static_cast<size_t>(end - start + 1));
}

std::u16string Import::GetLocation(std::u16string& prefix, std::u16string& suffix) const
{
    if (!m_location || !m_location->m_valueToken)
        return {};
    const StyleToken& t = m_location->m_valueToken->token;
    return SplitUrlText(t.text + t.trailing, prefix, suffix);
}

bool Import::SetLocationFromText(std::u16string_view text)
{
    if (!m_location)
        return false;
    StyleParser::UnderConstructionStack builder(text);
    std::unique_ptr<Value> location;
    if (!builder.ParseValue(location) || !builder.AtEnd())
        return false;
    int32_t type = location->m_valueToken->token.type;
    if (type != STRING && type != URI)
        return false;
    return ReplaceStyleElement(m_location.get(), std::move(location));
}

std::u16string StyleSheet::GetSourceTextAfterCharset() const
{
    if (!m_tokenList)
        return {};
    StyleTokenNode* first = m_tokenList->First();
    if (first && first->token.type == CHARSET_SYM)
    {
        first = StyleTokenList::Next(first);
        if (first && first->token.type == STRING)
            first = StyleTokenList::Next(first);
        if (first && first->token.type == u';')
            first = StyleTokenList::Next(first);
    }
    return first ? GetSpanText(first, m_tokenList->Last(), true) : std::u16string();
}

bool StyleSheet::ForEachImport(ImportCallback callback, ImportLoader loader, void* context)
{
    // Iterative walk with a set of entered sheets: an import cycle ends instead of looping,
    // and hostile nesting cannot overflow the stack.
    struct Frame
    {
        StyleSheet* sheet;
        size_t next;
    };
    std::vector<Frame> stack{{this, 0}};
    std::vector<const StyleSheet*> entered{this};
    while (!stack.empty())
    {
        Frame& frame = stack.back();
        ImportList* imports = frame.sheet->GetImports();
        if (!imports || frame.next >= imports->GetCount())
        {
            stack.pop_back();
            continue;
        }
        Import* import = imports->GetItem(frame.next++);
        std::u16string url = import->GetURL();
        if (!callback(url, context))
            return false;
        StyleSheet* child = loader ? loader(url, context) : nullptr;
        if (child && std::find(entered.begin(), entered.end(), child) == entered.end())
        {
            entered.push_back(child);
            stack.push_back({child, 0});
        }
    }
    return true;
}

bool SetMediaFromText(MediaQueryList* media, std::u16string_view text)
{
    if (!media)
        return false;
    StyleParser::UnderConstructionStack builder(text);
    std::unique_ptr<MediaQueryList> parsed;
    if (!builder.ParseMediaQueryList(parsed) || !builder.AtEnd())
        return false;
    return ReplaceStyleElement(media, std::move(parsed));
}

} // namespace css

namespace css
{

bool StyleSheet::MediaDependsOnView() const
{
    if (m_media && m_media->DependsOnView())
        return true;
    if (m_imports)
        for (size_t i = 0; i < m_imports->GetCount(); ++i)
            if (const MediaQueryList* media = m_imports->GetItem(i)->m_media.get();
                media && media->DependsOnView())
                return true;
    if (m_rules)
        for (size_t i = 0; i < m_rules->GetCount(); ++i)
            if (const MediaQueryList* media = m_rules->GetItem(i)->m_media.get();
                media && media->DependsOnView())
                return true;
    return false;
}

bool StyleSheet::ForEachSelectorInMedium(SelectorCallback callback, std::u16string_view medium,
                                         const MediaViewContext* view, void* context)
{
    if (!AppliesToMedium(medium, view) || !m_rules)
        return true;
    for (size_t i = 0; i < m_rules->GetCount(); ++i)
    {
        Rule* rule = m_rules->GetItem(i);
        if (!rule->AppliesToMedium(medium, view) || !rule->GetSelectors())
            continue;
        SelectorList* selectors = rule->GetSelectors();
        for (size_t k = 0; k < selectors->GetCount(); ++k)
            if (!callback(selectors->GetItem(k), rule->GetDeclarations(), context))
                return false;
    }
    return true;
}

} // namespace css
