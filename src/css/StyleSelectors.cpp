// Selector comparison, naming queries and selector-list edits.
#include "css/StyleParser.h"
#include "css/StyleSheetElement.h"

#include <algorithm>

namespace css
{
namespace
{

std::u16string& autoStylePrefix()
{
    static std::u16string prefix = u".style";
    return prefix;
}

std::u16string_view trim(std::u16string_view s)
{
    auto blank = [](char16_t c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f'; };
    while (!s.empty() && blank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && blank(s.back()))
        s.remove_suffix(1);
    return s;
}

// The source text without the trivia before the first token and after the last, so that
// a comment in front of a rule does not hide its first selector.
std::u16string innerSourceText(const StyleSheetElement& element)
{
    std::u16string text = element.GetSourceText();
    if (StyleTokenNode* first = element.GetFirstToken())
        text.erase(0, first->token.leading.size());
    if (StyleTokenNode* last = element.GetLastToken())
        text.resize(text.size() - std::min(text.size(), last->token.trailing.size()));
    return text;
}

} // namespace

int32_t HashText(std::u16string_view text)
{
    uint32_t weight = 1;
    uint32_t first = 0, second = 0, last = 0;
    size_t i = 0;
    for (; i + 1 < text.size(); i += 2)
    {
        first += weight * text[i];
        second += 2 * weight * text[i + 1];
        weight *= 4;
    }
    if (i < text.size())
        last = weight * text[i];
    auto total = static_cast<int32_t>(first + second + last);
    if (total == 0)
        return -1;
    return total > 0 ? -total : total;
}

void SetAutoStylePrefix(std::u16string prefix)
{
    autoStylePrefix() = std::move(prefix);
}

const std::u16string& GetAutoStylePrefix()
{
    return autoStylePrefix();
}

bool IsAutoStyleName(std::u16string_view name)
{
    const std::u16string& prefix = autoStylePrefix();
    if (name.substr(0, prefix.size()) != prefix)
        return false;
    for (size_t i = 1; i < name.size(); ++i)
        if (name[i] == u'.' || name[i] == u'#' || name[i] == u' ' || name[i] == u'\t')
            return false;
    for (size_t i = prefix.size(); i < name.size(); ++i)
        if (name[i] < u'0' || name[i] > u'9')
            return false;
    return true;
}

int32_t SimpleSelector::Hash(bool caseSensitive) const
{
    return HashText(CanonicalText(caseSensitive));
}

bool SimpleSelector::Equals(const SimpleSelector& other, bool caseSensitive) const
{
    return Hash(caseSensitive) == other.Hash(caseSensitive) &&
           CanonicalText(caseSensitive) == other.CanonicalText(caseSensitive);
}

bool SimpleSelector::SameClassSet(const SimpleSelector& other) const
{
    if (m_classes.size() != other.m_classes.size())
        return false;
    for (const StyleTokenNode* c : other.m_classes)
        if (std::none_of(m_classes.begin(), m_classes.end(),
                         [&](const StyleTokenNode* mine) { return mine->token.text == c->token.text; }))
            return false;
    return true;
}

std::u16string SimpleSelector::JoinClassNames() const
{
    std::u16string out;
    for (const StyleTokenNode* c : m_classes)
    {
        std::u16string_view name = std::u16string_view(c->token.text).substr(1);
        if (name.size() <= 1)
            continue;
        if (!out.empty())
            out += u' ';
        out += name;
    }
    return out;
}

int32_t FullSelector::Hash(bool caseSensitive) const
{
    return HashText(CanonicalText(caseSensitive));
}

bool FullSelector::Equals(const FullSelector& other, bool caseSensitive) const
{
    if (Hash(caseSensitive) != other.Hash(caseSensitive) || GetCount() != other.GetCount())
        return false;
    for (size_t i = 0; i < GetCount(); ++i)
    {
        auto combinatorAt = [](const FullSelector& s, size_t k) {
            return k < s.m_combinators.size() ? s.m_combinators[k] : Descendant;
        };
        if (combinatorAt(*this, i) != combinatorAt(other, i) ||
            !GetItem(i)->Equals(*other.GetItem(i), caseSensitive))
            return false;
    }
    if (!m_pseudoElement || !other.m_pseudoElement)
        return !m_pseudoElement && !other.m_pseudoElement;
    return EqualsNoCase(m_pseudoElement->token.text, other.m_pseudoElement->token.text);
}

bool FullSelector::GetClassesOrId(std::u16string& text, bool& isClass) const
{
    for (size_t i = GetCount(); i-- > 0;)
    {
        const SimpleSelector* part = GetItem(i);
        if (!part->m_classes.empty())
        {
            text = part->JoinClassNames();
            isClass = true;
            return true;
        }
        if (!part->m_ids.empty())
        {
            text = part->GetId(0).substr(1);
            isClass = false;
            return true;
        }
    }
    return false;
}

bool SelectorList::RemoveSelectorByText(std::u16string_view text)
{
    if (text.empty())
        return false;
    for (size_t i = 0; i < GetCount(); ++i)
        if (trim(GetItem(i)->GetSourceText()) == text || innerSourceText(*GetItem(i)) == text)
            return RemoveAt(i);
    return false;
}

bool SelectorList::ReplaceSelector(std::u16string_view oldText, std::u16string_view newText, int& newIndex)
{
    int old = -1;
    for (size_t i = 0; i < GetCount() && old < 0; ++i)
        if (GetItem(i)->GetSourceText() == oldText || innerSourceText(*GetItem(i)) == oldText)
            old = static_cast<int>(i);
    if (old < 0 || newText.empty())
        return false;
    StyleParser::UnderConstructionStack builder(newText);
    std::unique_ptr<FullSelector> selector;
    if (!builder.ParseFullSelector(selector) || !builder.AtEnd())
        return false;
    int added = InsertItem(std::move(selector));
    if (added < 0)
        return false;
    RemoveAt(static_cast<size_t>(old));
    newIndex = added > old ? added - 1 : added;
    return true;
}

bool Rule::GetAutoStyleClassName(std::u16string& name) const
{
    if (!m_selectors || m_selectors->GetCount() != 1 || m_selectors->GetItem(0)->GetCount() != 1)
        return false;
    const SimpleSelector* part = m_selectors->GetItem(0)->GetItem(0);
    if (part->m_classes.empty() || part->m_elementToken || !part->m_ids.empty() ||
        !part->m_pseudoClasses.empty())
        return false;
    if (!IsAutoStyleName(part->GetClass(0)))
        return false;
    name = part->GetClass(0);
    return true;
}

bool Rule::GetSimpleNames(std::u16string& text, bool autoOnly, bool wantIds, bool withElement,
                          bool allSelectors) const
{
    text.clear();
    if (!m_selectors || (!allSelectors && m_selectors->GetCount() != 1))
        return false;
    size_t count = allSelectors ? m_selectors->GetCount() : 1;
    bool any = false;
    for (size_t i = 0; i < count; ++i)
    {
        const FullSelector* selector = m_selectors->GetItem(i);
        if (selector->GetCount() != 1)
            continue;
        const SimpleSelector* part = selector->GetItem(0);
        if (!part->m_pseudoClasses.empty() || (part->m_elementToken && !withElement))
            continue;
        bool fits = wantIds ? (!part->m_ids.empty() && part->m_classes.empty())
                            : (!part->m_classes.empty() && part->m_ids.empty());
        if (!fits)
            continue;
        std::u16string name = wantIds ? part->GetId(0) : part->GetClass(0);
        if (autoOnly && !IsAutoStyleName(name))
            continue;
        if (withElement && part->m_elementToken)
            name = part->GetElementName() + (wantIds ? u"#" : u".") + name.substr(1);
        if (any)
            text += u", ";
        text += name;
        any = true;
    }
    return any;
}

bool Rule::SetSelectorsFromText(std::u16string_view text)
{
    if (!m_selectors || !m_selectors->GetLastToken())
        return false;
    // The white space between the selectors and "{" stays as it was.
    std::u16string full(trim(text));
    full += m_selectors->GetLastToken()->token.trailing;
    StyleParser::UnderConstructionStack builder(full);
    std::unique_ptr<SelectorList> selectors;
    if (!builder.ParseSelectorList(selectors) || !builder.AtEnd())
        return false;
    if (StyleTokenNode* first = selectors->GetFirstToken())
        first->token.leading = m_selectors->GetFirstToken()->token.leading;
    return ReplaceStyleElement(m_selectors.get(), std::move(selectors));
}

int StyleSheet::LowerCaseElementNames()
{
    int changed = 0;
    if (!m_rules)
        return 0;
    for (size_t r = 0; r < m_rules->GetCount(); ++r)
    {
        SelectorList* selectors = m_rules->GetItem(r)->GetSelectors();
        for (size_t s = 0; selectors && s < selectors->GetCount(); ++s)
        {
            FullSelector* selector = selectors->GetItem(s);
            for (size_t p = 0; p < selector->GetCount(); ++p)
            {
                SimpleSelector* part = selector->GetItem(p);
                if (!part->m_elementToken)
                    continue;
                std::u16string lower = LowerAscii(part->m_elementToken->token.text);
                if (lower == part->m_elementToken->token.text)
                    continue;
                part->m_elementToken->token.text = lower;
                part->InvalidateCache();
                selector->InvalidateCachedText();
                ++changed;
            }
        }
    }
    return changed;
}

} // namespace css
