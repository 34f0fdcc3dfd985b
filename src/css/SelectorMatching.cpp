#include "css/SelectorMatching.h"

#include "css/StyleSheetElement.h"

#include <algorithm>
#include <map>
#include <memory>

namespace css
{
namespace
{

std::vector<std::u16string>& currentPseudoClasses()
{
    static std::vector<std::u16string> list{u"link"};
    return list;
}

bool isBlank(char16_t c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r';
}

std::u16string_view stripLeading(std::u16string_view text, char16_t c)
{
    while (!text.empty() && text.front() == c)
        text.remove_prefix(1);
    return text;
}

bool sameText(std::u16string_view a, std::u16string_view b, bool caseSensitive)
{
    return caseSensitive ? a == b : EqualsNoCase(a, b);
}

bool startsWithNoCase(std::u16string_view text, std::u16string_view prefix)
{
    return text.size() >= prefix.size() && EqualsNoCase(text.substr(0, prefix.size()), prefix);
}

bool endsWithNoCase(std::u16string_view text, std::u16string_view suffix)
{
    return text.size() >= suffix.size() && EqualsNoCase(text.substr(text.size() - suffix.size()), suffix);
}

bool containsNoCase(std::u16string_view text, std::u16string_view part)
{
    std::u16string t = LowerAscii(text);
    return t.find(LowerAscii(part)) != std::u16string::npos;
}

bool sameTag(const SimpleSelector& selector, const StyleMatchElement& element)
{
    if (selector.m_tagId && element.GetTagId())
        return selector.m_tagId == element.GetTagId();
    return EqualsNoCase(selector.GetElementName(), element.GetTagName());
}

bool matchesAttribute(const AttributeSelector& condition, const StyleMatchElement& element)
{
    std::u16string actual;
    if (!element.GetAttribute(GetTokenText(condition.m_nameToken), actual))
        return false;
    if (condition.m_operator == 0)
        return true;
    std::u16string wanted;
    if (!condition.GetValue(wanted))
        return false;
    switch (condition.m_operator)
    {
    case 1:
        return EqualsNoCase(actual, wanted);
    case 2: {
        for (const std::u16string& word : GetClassNameList(actual))
            if (EqualsNoCase(word, wanted))
                return true;
        return false;
    }
    case 3:
        return startsWithNoCase(actual, wanted);
    case 4:
        return containsNoCase(actual, wanted);
    case 5:
        return endsWithNoCase(actual, wanted);
    case 6:
        return EqualsNoCase(actual, wanted) ||
               (startsWithNoCase(actual, wanted) && actual.size() > wanted.size() &&
                actual[wanted.size()] == u'-');
    default:
        return false;
    }
}

} // namespace

uint32_t PseudoElementFromName(std::u16string_view name, bool firstLetterAlone)
{
    while (!name.empty() && isBlank(name.front()))
        name.remove_prefix(1);
    while (!name.empty() && isBlank(name.back()))
        name.remove_suffix(1);
    name = stripLeading(name, u':');
    if (EqualsNoCase(name, u"first-line"))
        return PE_FIRST_LINE;
    if (EqualsNoCase(name, u"first-letter"))
        return firstLetterAlone ? PE_FIRST_LETTER : PE_FIRST_LETTER_LINE;
    if (EqualsNoCase(name, u"before"))
        return PE_BEFORE;
    if (EqualsNoCase(name, u"after"))
        return PE_AFTER;
    return 0;
}

std::u16string PseudoElementName(uint32_t flags)
{
    switch (flags)
    {
    case PE_FIRST_LINE:
        return u"first-line";
    case PE_FIRST_LETTER:
    case PE_FIRST_LETTER_LINE:
        return u"first-letter";
    case PE_BEFORE:
        return u"before";
    case PE_AFTER:
        return u"after";
    default:
        return {};
    }
}

const std::vector<std::u16string>& GetCurrentPseudoClasses()
{
    return currentPseudoClasses();
}

void SetCurrentPseudoClasses(std::u16string_view text)
{
    std::vector<std::u16string>& list = currentPseudoClasses();
    list.clear();
    std::u16string cleaned;
    for (char16_t c : text)
        if (c != u':')
            cleaned.push_back(c);
    cleaned = LowerAscii(cleaned);
    size_t i = 0;
    while (i < cleaned.size())
    {
        while (i < cleaned.size() && isBlank(cleaned[i]))
            ++i;
        size_t start = i;
        while (i < cleaned.size() && !isBlank(cleaned[i]))
            ++i;
        if (i > start)
            list.push_back(cleaned.substr(start, i - start));
    }
}

bool IsCurrentPseudoClass(std::u16string_view name)
{
    std::u16string key = LowerAscii(stripLeading(name, u':'));
    const auto& list = currentPseudoClasses();
    return std::find(list.begin(), list.end(), key) != list.end();
}

namespace
{

std::map<std::u16string, std::unique_ptr<std::vector<std::u16string>>, std::less<>>& classNameCache()
{
    static std::map<std::u16string, std::unique_ptr<std::vector<std::u16string>>, std::less<>> cache;
    return cache;
}

} // namespace

void ReleaseClassNameLists()
{
    classNameCache().clear();
}

const std::vector<std::u16string>& GetClassNameList(std::u16string_view text)
{
    auto& cache = classNameCache();
    auto it = cache.find(text);
    if (it != cache.end())
        return *it->second;
    auto words = std::make_unique<std::vector<std::u16string>>();
    size_t i = 0;
    bool blanks = std::any_of(text.begin(), text.end(), isBlank);
    if (!blanks)
        words->emplace_back(text);
    else
        while (i < text.size())
        {
            while (i < text.size() && isBlank(text[i]))
                ++i;
            size_t start = i;
            while (i < text.size() && !isBlank(text[i]))
                ++i;
            if (i > start)
                words->emplace_back(text.substr(start, i - start));
        }
    auto& stored = cache.emplace(std::u16string(text), std::move(words)).first->second;
    return *stored;
}

bool MatchesSimpleSelector(const SimpleSelector& selector, const StyleMatchElement& element,
                           bool ignorePseudoClasses, bool caseSensitive)
{
    std::u16string value;
    if (!selector.m_ids.empty())
    {
        if (!element.GetAttribute(u"id", value) || value.empty())
            return false;
        std::u16string_view first = stripLeading(selector.m_ids[0]->token.text, u'#');
        for (size_t i = 1; i < selector.m_ids.size(); ++i)
            if (!sameText(stripLeading(selector.m_ids[i]->token.text, u'#'), first, caseSensitive))
                return false;
        if (!sameText(value, first, caseSensitive))
            return false;
    }
    if (!ignorePseudoClasses && !selector.m_pseudoClasses.empty())
    {
        if (!EqualsNoCase(element.GetTagName(), u"a") || !element.GetAttribute(u"href", value) ||
            value.empty())
            return false;
        for (size_t i = 0; i < selector.m_pseudoClasses.size(); ++i)
            if (!IsCurrentPseudoClass(selector.GetPseudoClassName(i)))
                return false;
    }
    if (selector.m_elementToken && selector.m_tagId != kAnyTagId && selector.GetElementName() != u"*" &&
        !sameTag(selector, element))
        return false;
    if (!selector.m_classes.empty())
    {
        if (!element.GetAttribute(u"class", value) || value.empty())
            return false;
        const std::vector<std::u16string>& names = GetClassNameList(value);
        for (StyleTokenNode* cls : selector.m_classes)
        {
            std::u16string_view wanted = std::u16string_view(cls->token.text).substr(1);
            bool found = std::any_of(names.begin(), names.end(), [&](const std::u16string& n) {
                return sameText(n, wanted, caseSensitive);
            });
            if (!found)
                return false;
        }
    }
    if (!selector.m_attributes.empty())
    {
        if (element.GetAttributeCount() < selector.m_attributes.size())
            return false;
        for (const AttributeSelector* condition : selector.m_attributes)
            if (!matchesAttribute(*condition, element))
                return false;
    }
    return true;
}

bool MatchesFullSelector(const FullSelector& selector, const StyleMatchElement& element,
                         bool allowCombinators, bool ignorePseudoClasses, uint32_t pseudoFlags,
                         bool caseSensitive)
{
    size_t count = selector.GetCount();
    if (count == 0 || (!allowCombinators && count > 1))
        return false;
    if (!selector.m_pseudoElement)
    {
        if (pseudoFlags >= PE_FIRST_LINE)
            return false;
    }
    else
    {
        std::u16string name = selector.GetPseudoElementName();
        if (pseudoFlags & PE_FIRST_LETTER)
        {
            if (name != u"first-letter")
                return false;
        }
        else if (pseudoFlags == 0 || name != PseudoElementName(pseudoFlags))
            return false;
    }
    if (!MatchesSimpleSelector(*selector.GetItem(count - 1), element, ignorePseudoClasses, caseSensitive))
        return false;
    const StyleMatchElement* r = &element;
    for (size_t i = count - 1; i-- > 0;)
    {
        const SimpleSelector& part = *selector.GetItem(i);
        int32_t combinator = i < selector.m_combinators.size() ? selector.m_combinators[i] : 0;
        auto matches = [&](const StyleMatchElement* e) {
            return MatchesSimpleSelector(part, *e, ignorePseudoClasses, caseSensitive);
        };
        switch (combinator)
        {
        case FullSelector::Child:
            r = r->GetMatchParent();
            if (!r || !matches(r))
                return false;
            break;
        case FullSelector::Adjacent:
        case FullSelector::General: {
            if (!r->GetMatchParent())
                return false;
            const StyleMatchElement* s = r;
            for (;;)
            {
                s = s->GetPreviousSibling();
                if (!s)
                    return false;
                if (s->IsElementLike() && matches(s))
                    break;
                if (combinator == FullSelector::Adjacent && (s->IsElementLike() || !s->GetMatchParent()))
                    return false;
            }
            r = s;
            break;
        }
        default:
            for (;;)
            {
                r = r->GetMatchParent();
                if (!r)
                    return false;
                if (matches(r))
                    break;
            }
            break;
        }
    }
    return true;
}

bool IsTagOnlySelector(const FullSelector& selector, std::u16string_view tagName,
                       std::u16string_view pseudoClass)
{
    if (selector.GetCount() != 1)
        return false;
    const SimpleSelector& s = *selector.GetItem(0);
    if (!s.m_elementToken || !EqualsNoCase(s.GetElementName(), tagName) || !s.m_ids.empty() ||
        !s.m_classes.empty() || !s.m_attributes.empty())
        return false;
    if (pseudoClass.empty())
        return s.m_pseudoClasses.empty();
    return !s.m_pseudoClasses.empty() && EqualsNoCase(s.GetPseudoClassName(0), pseudoClass);
}

} // namespace css
