#include "css/StyleSheetElement.h"

#include "css/StyleParser.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>

namespace css
{
namespace
{

TagIdResolver g_tagIdResolver = nullptr;

template <class T, class Parse>
std::unique_ptr<StyleSheetElement> cloneBy(const StyleSheetElement& self, Parse parse)
{
    StyleParser::UnderConstructionStack builder(self.GetSourceText());
    std::unique_ptr<T> out;
    if (!(builder.*parse)(out))
        return nullptr;
    return out;
}

bool setTokenListOf(StyleSheetElement* element, void* list)
{
    element->SetTokenList(static_cast<StyleTokenList*>(list));
    return true;
}

template <class T>
bool visitOwned(const std::unique_ptr<T>& child, StyleElementCallback callback, void* context)
{
    return !child || callback(child.get(), context);
}

template <class T>
bool replaceOwned(std::unique_ptr<T>& slot, StyleSheetElement* old, StyleSheetElement* replacement)
{
    if (slot.get() != old || replacement->GetType() != old->GetType())
        return false;
    slot.reset(static_cast<T*>(replacement));
    replacement->SetParent(nullptr);
    return true;
}

} // namespace

const char16_t* GetStyleElementKindName(int32_t kind)
{
    static constexpr const char16_t* kNames[] = {
        u"StyleSheet",     u"ImportList",         u"Import",         u"RuleList",
        u"Rule",           u"SelectorList",       u"FullSelector",   u"AttributeSelector",
        u"SimpleSelector", u"ValueList",          u"Value",          u"MediaQueryList",
        u"MediaQuery",     u"MediaQueryExprList", u"MediaQueryExpr", u"DeclarationList",
        u"Declaration"};
    return kind >= 1 && kind <= 17 ? kNames[kind - 1] : u"Unknown";
}

void SetStyleTagIdResolver(TagIdResolver resolver)
{
    g_tagIdResolver = resolver;
}

// ---------------------------------------------------------------- base

StyleSheetElement::~StyleSheetElement()
{
    if (m_tokenList)
        m_tokenList->Release();
}

std::u16string StyleSheetElement::GetSourceText() const
{
    if (!m_tokenList)
        return {};
    if (!m_first)
        return m_parent ? std::u16string() : m_tokenList->GetLooseText();
    return GetSpanText(m_first, m_last, true);
}

std::u16string StyleSheetElement::GetNormalizedText() const
{
    if (!m_tokenList || !m_first)
        return {};
    return GetSpanText(m_first, m_last, false);
}

void StyleSheetElement::OnTokensRemoved(StyleTokenNode* first, StyleTokenNode* last)
{
    if (!first || !last || !m_first)
        return;
    if (last == m_last)
    {
        if (first == m_first)
            m_first = m_last = nullptr;
        else
            m_last = StyleTokenList::Prev(first);
    }
    else if (first == m_first)
        m_first = StyleTokenList::Next(last);
    else
        return;
    if (m_parent)
        m_parent->OnTokensRemoved(first, last);
}

void StyleSheetElement::OnTokensInserted(StyleTokenNode* first, StyleTokenNode* last)
{
    if (!first)
        return;
    if (!m_first)
    {
        m_first = first;
        m_last = last ? last : first;
    }
    else
    {
        bool changed = false;
        if (!StyleTokenList::IsAtOrBefore(m_first, first))
        {
            m_first = first;
            changed = true;
        }
        if (last && !StyleTokenList::IsAtOrBefore(last, m_last))
        {
            m_last = last;
            changed = true;
        }
        if (!changed)
            return;
    }
    if (m_parent)
        m_parent->OnTokensInserted(first, last);
}

bool StyleSheetElement::AppliesToMedium(std::u16string_view medium, const MediaViewContext* view) const
{
    return m_parent ? m_parent->AppliesToMedium(medium, view) : true;
}

void StyleSheetElement::SetTokenList(StyleTokenList* list)
{
    if (list == m_tokenList)
        return;
    if (list)
        list->AddRef();
    if (m_tokenList)
        m_tokenList->Release();
    m_tokenList = list;
}

void StyleSheetElement::AdoptTokens(StyleTokenList* list, StyleTokenNode* after)
{
    if (!list)
        return;
    if (m_tokenList && m_tokenList != list)
        list->SpliceAfter(after, *m_tokenList);
    VisitTree(this, setTokenListOf, list);
}

StyleSheet* StyleSheetElement::GetStyleSheet()
{
    return static_cast<StyleSheet*>(FindAncestorOfKind(this, SET_STYLE_SHEET));
}

bool VisitTree(StyleSheetElement* element, StyleElementCallback callback, void* context)
{
    // Iterative: hostile input cannot make the walk overflow the stack.
    std::vector<StyleSheetElement*> pending{element};
    bool stopped = false;
    struct Gather
    {
        std::vector<StyleSheetElement*> children;
    };
    while (!pending.empty() && !stopped)
    {
        StyleSheetElement* e = pending.back();
        pending.pop_back();
        if (!e)
            continue;
        if (!callback(e, context))
        {
            stopped = true;
            break;
        }
        Gather gather;
        e->ForEachChild(
            [](StyleSheetElement* child, void* ctx) {
                static_cast<Gather*>(ctx)->children.push_back(child);
                return true;
            },
            &gather);
        for (auto it = gather.children.rbegin(); it != gather.children.rend(); ++it)
            pending.push_back(*it);
    }
    return !stopped;
}

bool CompareText(const StyleSheetElement* a, const StyleSheetElement* b, bool caseSensitive)
{
    std::u16string ta = a ? a->GetNormalizedText() : std::u16string();
    std::u16string tb = b ? b->GetNormalizedText() : std::u16string();
    return caseSensitive ? ta == tb : EqualsNoCase(ta, tb);
}

bool CompareTextNoCase(const StyleSheetElement* a, const StyleSheetElement* b)
{
    return CompareText(a, b, false);
}

StyleSheetElement* FindAncestorOfKind(StyleSheetElement* element, int32_t kind)
{
    for (StyleSheetElement* e = element; e; e = e->GetParent())
        if (e->GetType() == kind)
            return e;
    return nullptr;
}

StyleTokenNode* GetTokenBefore(const StyleSheetElement* element)
{
    return element && element->GetFirstToken() ? StyleTokenList::Prev(element->GetFirstToken()) : nullptr;
}

// ---------------------------------------------------------------- arrays

StyleSheetElementArrayBase::~StyleSheetElementArrayBase()
{
    for (StyleSheetElement* item : m_items)
        delete item;
}

int StyleSheetElementArrayBase::IndexOf(const StyleSheetElement* item) const
{
    auto it = std::find(m_items.begin(), m_items.end(), item);
    return it == m_items.end() ? -1 : static_cast<int>(it - m_items.begin());
}

bool StyleSheetElementArrayBase::ForEachChild(StyleElementCallback callback, void* context)
{
    for (StyleSheetElement* item : m_items)
        if (!callback(item, context))
            return false;
    return true;
}

bool StyleSheetElementArrayBase::ReplaceChild(StyleSheetElement* old, StyleSheetElement* replacement)
{
    int index = IndexOf(old);
    if (index < 0)
        return false;
    ReplaceAt(static_cast<size_t>(index), replacement);
    return true;
}

bool StyleSheetElementArrayBase::GetInsertAfterToken(StyleTokenNode*& after) const
{
    after = m_last;
    return m_last != nullptr;
}

void StyleSheetElementArrayBase::AppendParsed(StyleSheetElement* item)
{
    item->SetParent(this);
    m_items.push_back(item);
}

int StyleSheetElementArrayBase::InsertItemBase(StyleSheetElement* item, StyleTokenNode* after)
{
    return InsertItemAtBase(item, after, m_items.size());
}

int StyleSheetElementArrayBase::InsertItemAtBase(StyleSheetElement* item, StyleTokenNode* after, size_t index)
{
    InvalidateCachedText();
    if (!item)
        return -1;
    index = std::min(index, m_items.size());
    if (!after && index < m_items.size() && m_items[index]->GetFirstToken())
    {
        // In front of an existing child: its tokens go right before that child's, at the very
        // front of the token list when the child opens it.
        after = GetTokenBefore(m_items[index]);
    }
    else if (!after)
    {
        bool ruleWithoutSelectors =
            m_parent && m_parent->GetType() == SET_RULE && !static_cast<Rule*>(m_parent)->m_selectors;
        if (!ruleWithoutSelectors)
            GetInsertAfterToken(after);
    }
    StyleTokenList* own = item->GetTokenList();
    if (!own)
    {
        own = new StyleTokenList();
        item->SetTokenList(own);
    }
    // A separator goes before the item when the child before it does not end with one; the
    // first child has none before it.
    if (index > 0 && !m_items[index - 1]->IsDisabled())
    {
        StyleTokenList separator(GetSeparator());
        StyleTokenNode* sepFirst = separator.First();
        bool alreadySeparated = after && sepFirst && IsSeparatorToken(after->token);
        if (sepFirst && !alreadySeparated)
            own->PrependTokens(separator);
    }
    bool endsWithSeparator = own->Last() && IsSeparatorToken(own->Last()->token);
    if (item->NeedsSeparatorAfter(endsWithSeparator))
    {
        StyleTokenList separator(GetSeparator());
        StyleTokenNode* at = item->GetLastToken() ? item->GetLastToken() : own->Last();
        own->SpliceAfter(at, separator);
    }
    StyleTokenNode* first = own->First();
    StyleTokenNode* last = own->Last();
    if (m_tokenList)
        item->AdoptTokens(m_tokenList, after);
    else
        SetTokenList(own);
    item->SetParent(this);
    m_items.insert(m_items.begin() + static_cast<std::ptrdiff_t>(index), item);
    OnTokensInserted(first, last);
    return static_cast<int>(index);
}

bool StyleSheetElementArrayBase::RemoveAt(size_t index)
{
    if (index >= m_items.size())
        return false;
    InvalidateCachedText();
    StyleSheetElement* item = m_items[index];
    StyleTokenNode* first = item->GetFirstToken();
    StyleTokenNode* last = item->GetLastToken();
    StyleTokenNode* separatorBefore = nullptr;
    if (first && last && HasSeparatorTokens())
    {
        // One separator goes with the child: for a later child the one before it (a disabled
        // child has none of its own), for the first the one after it, for the only child both.
        auto isSeparator = [this](StyleTokenNode* node) {
            return node && m_first && IsSeparatorToken(node->token) &&
                   StyleTokenList::IsAtOrBefore(m_first, node) && StyleTokenList::IsAtOrBefore(node, m_last);
        };
        StyleTokenNode* next = StyleTokenList::Next(last);
        StyleTokenNode* prev = StyleTokenList::Prev(first);
        if (m_items.size() == 1)
        {
            if (isSeparator(next))
                last = next;
            if (isSeparator(prev))
                first = separatorBefore = prev;
        }
        else if (index == 0)
        {
            if (isSeparator(next))
                last = next;
        }
        else if (!item->IsDisabled())
        {
            if (isSeparator(prev))
                first = separatorBefore = prev;
            else if (isSeparator(next))
                last = next;
        }
    }
    m_items.erase(m_items.begin() + static_cast<std::ptrdiff_t>(index));
    if (first && last && m_tokenList)
    {
        // Comments in front of the child (say, the one before a rule) and after a separator
        // taken before it are no part of it: they stay.
        auto hasComment = [](const std::u16string& trivia) {
            return trivia.find(u"/*") != std::u16string::npos;
        };
        StyleTokenNode* after = StyleTokenList::Next(last);
        StyleTokenNode* before = StyleTokenList::Prev(first);
        std::u16string kept;
        if (separatorBefore)
        {
            // The separator after the child then ends the line as the removed one did.
            const std::u16string& trailing = separatorBefore->token.trailing;
            if (hasComment(trailing) && after && IsSeparatorToken(after->token) &&
                !hasComment(after->token.trailing))
                after->token.trailing = trailing;
            else if (hasComment(separatorBefore->token.leading + trailing))
                kept = separatorBefore->token.leading + trailing;
        }
        const std::u16string& leading = item->GetFirstToken()->token.leading;
        if (hasComment(leading))
            kept += leading;
        if (!kept.empty())
        {
            if (after)
                after->token.leading = kept + after->token.leading;
            else if (before)
                before->token.trailing += kept;
        }
        OnTokensRemoved(first, last);
        item->SetTokens(nullptr, nullptr);
        m_tokenList->RemoveRange(first, last);
    }
    delete item;
    return true;
}

StyleSheetElement* StyleSheetElementArrayBase::DetachAt(size_t index)
{
    if (index >= m_items.size())
        return nullptr;
    StyleSheetElement* item = m_items[index];
    m_items.erase(m_items.begin() + static_cast<std::ptrdiff_t>(index));
    item->SetParent(nullptr);
    return item;
}

void StyleSheetElementArrayBase::ReplaceAt(size_t index, StyleSheetElement* item)
{
    InvalidateCachedText();
    delete m_items[index];
    m_items[index] = item;
    item->SetParent(this);
}

void StyleSheetElementArrayBase::RemoveBlockItems(StyleSheetElement* block, int32_t number)
{
    InvalidateCachedText();
    if (!block)
        return;
    StyleTokenNode* first = block->GetFirstToken();
    StyleTokenNode* last = block->GetLastToken();
    OnTokensRemoved(first, last);
    size_t write = 0;
    bool destroyed = false;
    bool ended = false;
    for (size_t read = 0; read < m_items.size(); ++read)
    {
        StyleSheetElement* item = m_items[read];
        const auto& contexts = item->GetMediaContexts();
        if (!ended && !contexts.empty())
        {
            if (contexts.front().number == number)
            {
                // The block's tokens go below; keep the item from touching them.
                item->SetTokens(nullptr, nullptr);
                delete item;
                destroyed = true;
                continue;
            }
            if (destroyed)
                ended = true;
        }
        m_items[write++] = item;
    }
    m_items.resize(write);
    if (first && last && m_tokenList)
        m_tokenList->RemoveRange(first, last);
    // The block's tokens are gone, so the sheet's entry for it (which owns it) goes too.
    if (m_parent && m_parent->GetType() == SET_STYLE_SHEET)
    {
        auto& entries = m_parent->GetMediaContexts();
        for (auto it = entries.begin(); it != entries.end(); ++it)
            if (it->block == block)
            {
                delete it->block;
                entries.erase(it);
                break;
            }
    }
}

// ---------------------------------------------------------------- values

Value::~Value() = default;

std::unique_ptr<StyleSheetElement> Value::Clone() const
{
    return cloneBy<Value>(*this, &StyleParser::UnderConstructionStack::ParseValue);
}

bool Value::ForEachChild(StyleElementCallback callback, void* context)
{
    return true;
}

namespace
{

int hexDigit(char16_t c)
{
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    return -1;
}

double leadingNumber(std::u16string_view text)
{
    std::string ascii;
    for (char16_t c : text)
    {
        if ((c >= u'0' && c <= u'9') || c == u'.')
            ascii.push_back(static_cast<char>(c));
        else
            break;
    }
    if (ascii.empty())
        return 0.0;
    // from_chars reads the same digits as strtod in the "C" locale, many times faster;
    // what it refuses (no digits, out of range) goes to strtod as before.
    double value = 0;
    auto [end, error] = std::from_chars(ascii.data(), ascii.data() + ascii.size(), value);
    (void)end;
    return error == std::errc() ? value : std::strtod(ascii.c_str(), nullptr);
}

// Length and time unit codes of a value, by dimension token code.
int32_t valueUnitOfDimension(int32_t kind, STYLE_VALUE_ID& valueKind)
{
    static constexpr int32_t kUnits[] = {1, 2, 3, 4, 5, 8, 15, 16, 9, 10, 11, 12, 13, 14};
    if (kind >= DIM_FIRST && kind < DIM_FIRST + 14)
    {
        valueKind = SV_LENGTH;
        return kUnits[kind - DIM_FIRST];
    }
    if (kind == 284 || kind == 285)
    {
        valueKind = SV_TIME;
        return kind == 285 ? 17 : 18;
    }
    valueKind = SV_NUMBER;
    return 0;
}

} // namespace

void Value::Classify()
{
    if (!m_valueToken)
        return;
    const StyleToken& t = m_valueToken->token;
    switch (t.type)
    {
    case IDENT:
        m_kind = LookupStyleValueId(t.text);
        break;
    case STRING:
        m_kind = SV_STRING;
        break;
    case URI:
        m_kind = SV_URL;
        break;
    case NUMBER:
        m_kind = SV_NUMBER;
        m_number = leadingNumber(t.text);
        break;
    case PERCENTAGE:
        m_kind = SV_PERCENTAGE;
        m_number = leadingNumber(t.text);
        break;
    case HASH:
    case HASH_ATTACHED: {
        m_kind = SV_HASH_COLOR;
        std::u16string_view hex = std::u16string_view(t.text).substr(t.text.find_first_not_of(u'#'));
        bool valid = hex.size() == 3 || hex.size() == 6;
        for (char16_t c : hex)
            valid = valid && hexDigit(c) >= 0;
        if (valid)
        {
            for (int i = 0; i < 3; ++i)
            {
                int v = hex.size() == 3 ? hexDigit(hex[i]) * 17
                                        : hexDigit(hex[2 * i]) * 16 + hexDigit(hex[2 * i + 1]);
                m_colour[i] = static_cast<float>(v) / 255.0f;
            }
            m_colour[3] = 1;
        }
        break;
    }
    case RECT:
        m_kind = SV_FUNCTION;
        break;
    case RGB:
    case RGBA:
    case HSL:
    case HSLA: {
        m_kind = SV_FUNCTION_COLOR;
        // The scanner lets through only numbers (a percent sign after each at most), commas
        // and spaces between the brackets, so the parts are read straight off the text.
        size_t open = t.text.find(u'(');
        std::u16string_view inner = std::u16string_view(t.text).substr(open + 1, t.text.size() - open - 2);
        bool hsl = t.type == HSL || t.type == HSLA;
        float parts[4] = {0, 0, 0, 1};
        int k = 0;
        size_t i = 0;
        while (k < 4)
        {
            while (i < inner.size() && (inner[i] == u',' || inner[i] == u' ' || inner[i] == u'\t' ||
                                        inner[i] == u'\n' || inner[i] == u'\r' || inner[i] == u'\f'))
                ++i;
            if (i >= inner.size())
                break;
            size_t start = i;
            while (i < inner.size() && ((inner[i] >= u'0' && inner[i] <= u'9') || inner[i] == u'.'))
                ++i;
            float n = static_cast<float>(leadingNumber(inner.substr(start, i - start)));
            bool percentage = i < inner.size() && inner[i] == u'%';
            if (percentage)
                ++i;
            if (k < 3 && !hsl)
                parts[k] = percentage ? n / 100.0f : n / 255.0f;
            else if (k < 3)
                parts[k] = k == 0 ? n : n / 100.0f;
            else
                parts[k] = percentage ? n / 100.0f : n;
            ++k;
        }
        std::copy(std::begin(parts), std::end(parts), std::begin(m_colour));
        break;
    }
    case FUNCTION:
        m_kind = SV_FUNCTION;
        break;
    case u',':
        m_kind = SV_COMMA;
        break;
    case u'/':
        m_kind = SV_SLASH;
        break;
    default:
        if (t.type >= DIM_FIRST && t.type <= DIM_LAST)
        {
            m_unit = valueUnitOfDimension(t.type, m_kind);
            m_number = leadingNumber(t.text);
        }
        else
            m_kind = 0;
        break;
    }
    if (m_signToken && m_signToken->token.text == u"-")
        m_number = -m_number;
}

std::unique_ptr<StyleSheetElement> ValueList::Clone() const
{
    return cloneBy<ValueList>(*this, &StyleParser::UnderConstructionStack::ParseValueList);
}

// ---------------------------------------------------------------- declarations

Declaration::~Declaration() = default;

std::unique_ptr<StyleSheetElement> Declaration::Clone() const
{
    auto clone = cloneBy<Declaration>(*this, &StyleParser::UnderConstructionStack::ParseDeclaration);
    if (clone && m_filter)
        static_cast<Declaration*>(clone.get())->m_filter = std::make_unique<BrowserFilter>(*m_filter);
    return clone;
}

bool Declaration::ForEachChild(StyleElementCallback callback, void* context)
{
    return visitOwned(m_values, callback, context);
}

bool Declaration::ReplaceChild(StyleSheetElement* old, StyleSheetElement* replacement)
{
    if (!replaceOwned(m_values, old, replacement))
        return false;
    replacement->SetParent(this);
    return true;
}

std::u16string Declaration::GetValueText() const
{
    return m_values ? m_values->GetNormalizedText() : std::u16string();
}

bool Declaration::SetValueText(std::u16string_view text)
{
    if (!m_values || !m_values->GetLastToken())
        return false;
    std::u16string full(text);
    full += m_values->GetLastToken()->token.trailing;
    StyleParser::UnderConstructionStack builder(full);
    std::unique_ptr<ValueList> values;
    if (!builder.ParseValueList(values) || !builder.AtEnd())
        return false;
    // The new text may not carry its own trivia before the values: keep the old spacing.
    if (StyleTokenNode* newFirst = values->GetFirstToken())
        newFirst->token.leading = m_values->GetFirstToken()->token.leading;
    return ReplaceStyleElement(m_values.get(), std::move(values));
}

std::unique_ptr<StyleSheetElement> DeclarationList::Clone() const
{
    StyleParser::UnderConstructionStack builder(GetSourceText());
    return builder.BuildDeclarationList();
}

bool DeclarationList::GetInsertAfterToken(StyleTokenNode*& after) const
{
    if (m_last)
    {
        after = m_last;
        return true;
    }
    after = nullptr;
    auto* rule = m_parent && m_parent->GetType() == SET_RULE ? static_cast<Rule*>(m_parent) : nullptr;
    if (!rule || !rule->m_selectors)
        return false;
    for (StyleTokenNode* n = rule->m_selectors->GetLastToken(); n; n = StyleTokenList::Next(n))
        if (n->token.type == u'{')
        {
            after = n;
            break;
        }
    return true;
}

bool HasStandardLinearGradient(std::u16string_view text)
{
    std::u16string lower = LowerAscii(text);
    constexpr std::u16string_view function = u"linear-gradient(";
    constexpr std::u16string_view repeating = u"repeating-";
    for (size_t at = lower.find(function); at != std::u16string::npos; at = lower.find(function, at + 1))
    {
        size_t start = at;
        if (start >= repeating.size() &&
            lower.compare(start - repeating.size(), repeating.size(), repeating) == 0)
            start -= repeating.size();
        char16_t before = start > 0 ? lower[start - 1] : u' ';
        bool nameChar = (before >= u'a' && before <= u'z') || (before >= u'0' && before <= u'9') ||
                        before == u'-' || before == u'_';
        if (!nameChar)
            return true;
    }
    return false;
}

Declaration* DeclarationList::FindGradientDeclaration(int* index) const
{
    if (index)
        *index = -1;
    for (size_t i = m_items.size(); i-- > 0;)
    {
        auto* d = static_cast<Declaration*>(m_items[i]);
        if (d->m_property == SP_BACKGROUND_IMAGE && HasStandardLinearGradient(d->GetValueText()))
        {
            if (index)
                *index = static_cast<int>(i);
            return d;
        }
    }
    return nullptr;
}

Declaration* DeclarationList::FindDeclaration(STYLE_PROPERTY_ID property, int* index) const
{
    if (index)
        *index = -1;
    if (property == 0)
        return nullptr;
    if (property == SP_BACKGROUND_IMAGE)
        if (Declaration* gradient = FindGradientDeclaration(index))
            return gradient;
    Declaration* best = nullptr;
    for (size_t i = m_items.size(); i-- > 0;)
    {
        auto* d = static_cast<Declaration*>(m_items[i]);
        if (d->m_property != property)
            continue;
        bool better = !best || (best->m_disabled && !d->m_disabled) ||
                      (best->m_disabled == d->m_disabled && !best->m_important && d->m_important);
        if (better)
        {
            best = d;
            if (index)
                *index = static_cast<int>(i);
        }
    }
    return best;
}

bool DeclarationList::HasPropertyValue(STYLE_PROPERTY_ID property, std::u16string_view text) const
{
    Declaration* d = FindDeclaration(property);
    if (text.empty())
        return d == nullptr;
    return d && d->GetValueText() == text;
}

bool DeclarationList::IsPropertyDisabled(STYLE_PROPERTY_ID property) const
{
    Declaration* d = FindDeclaration(property);
    return d && d->m_disabled;
}

bool DeclarationList::IsImportant(STYLE_PROPERTY_ID property) const
{
    Declaration* d = FindDeclaration(property);
    return d && d->m_important;
}

bool DeclarationList::SetDeclarationValue(STYLE_PROPERTY_ID property, std::u16string_view text,
                                          StyleTokenNode* afterToken, int index, bool forceNew)
{
    // A changed container is laid out again so the edited rule follows the user's format;
    // everything outside it keeps its bytes.
    bool changed = ChangeDeclarationValue(property, text, afterToken, index, forceNew);
    if (changed)
        Reformat(0);
    return changed;
}

bool DeclarationList::ChangeDeclarationValue(STYLE_PROPERTY_ID property, std::u16string_view text,
                                             StyleTokenNode* afterToken, int index, bool forceNew)
{
    int found = -1;
    Declaration* existing = forceNew ? nullptr : FindDeclaration(property, &found);
    if (text.empty())
    {
        if (!existing)
            return false;
        return RemoveAt(static_cast<size_t>(found));
    }
    if (existing)
    {
        if (existing->GetValueText() == text)
            return false;
        return existing->SetValueText(text);
    }
    const char16_t* name =
        property > 0 && property != kStylePropertyNone ? GetStylePropertyName(property) : nullptr;
    if (!name)
        return false;
    std::u16string declarationText = name;
    declarationText += u": ";
    declarationText += text;
    StyleParser::UnderConstructionStack builder(declarationText);
    std::unique_ptr<Declaration> declaration;
    if (!builder.ParseDeclaration(declaration) || !declaration || !builder.AtEnd())
        return false;
    if (afterToken && index >= 0)
        return InsertItemAtBase(declaration.release(), afterToken, static_cast<size_t>(index)) >= 0;
    return InsertItem(std::move(declaration)) >= 0;
}

bool DeclarationList::SameDeclarations(const DeclarationList* a, const DeclarationList* b)
{
    if (!a || !b)
        return a == b;
    if (a->GetCount() != b->GetCount())
        return false;
    for (size_t i = 0; i < a->GetCount(); ++i)
    {
        Declaration* d = a->GetItem(i);
        std::u16string value = d->GetValueText();
        Declaration* other = b->FindDeclaration(d->m_property);
        if (value.empty() ? other != nullptr : (!other || other->GetValueText() != value))
            return false;
    }
    return true;
}

// ---------------------------------------------------------------- selectors

std::unique_ptr<StyleSheetElement> AttributeSelector::Clone() const
{
    return cloneBy<AttributeSelector>(*this, &StyleParser::UnderConstructionStack::ParseAttributeSelector);
}

bool AttributeSelector::GetValue(std::u16string& out) const
{
    if (!m_valueToken)
        return false;
    out = m_valueToken->token.text;
    if (m_valueToken->token.type == STRING && out.size() >= 2)
        out = out.substr(1, out.size() - 2);
    return true;
}

SimpleSelector::~SimpleSelector()
{
    for (AttributeSelector* a : m_attributes)
        delete a;
}

std::unique_ptr<StyleSheetElement> SimpleSelector::Clone() const
{
    return cloneBy<SimpleSelector>(*this, &StyleParser::UnderConstructionStack::ParseSimpleSelector);
}

bool SimpleSelector::ForEachChild(StyleElementCallback callback, void* context)
{
    for (AttributeSelector* a : m_attributes)
        if (!callback(a, context))
            return false;
    return true;
}

void SimpleSelector::SetElementToken(StyleTokenNode* node)
{
    m_elementToken = node;
    if (!node)
        m_tagId = 0;
    else if (node->token.text == u"*")
        m_tagId = kAnyTagId;
    else
        m_tagId = g_tagIdResolver ? g_tagIdResolver(node->token.text) : 0;
    InvalidateCache();
}

void SimpleSelector::AddAttributeSelector(AttributeSelector* attribute)
{
    attribute->SetParent(this);
    m_attributes.push_back(attribute);
    InvalidateCache();
}

std::u16string SimpleSelector::GetPseudoClassName(size_t index) const
{
    std::u16string name = GetPseudoClass(index);
    size_t paren = name.find(u'(');
    if (paren != std::u16string::npos)
        name.resize(paren);
    return LowerAscii(name);
}

void SimpleSelector::InvalidateCache()
{
    m_canonical[0].clear();
    m_canonical[1].clear();
}

const std::u16string& SimpleSelector::CanonicalText(bool caseSensitive) const
{
    std::u16string& out = m_canonical[caseSensitive ? 1 : 0];
    if (!out.empty())
        return out;
    if (m_elementToken)
    {
        // Without a tag table the lower-cased name stands in for the tag id.
        out = m_tagId ? std::u16string() : LowerAscii(m_elementToken->token.text);
        if (m_tagId)
        {
            std::string n = std::to_string(m_tagId);
            out.assign(n.begin(), n.end());
        }
        out += u' ';
    }
    if (!m_classes.empty())
    {
        std::vector<std::u16string> classes;
        for (auto* c : m_classes)
            classes.push_back(c->token.text);
        std::sort(classes.begin(), classes.end(), [](const std::u16string& a, const std::u16string& b) {
            return LowerAscii(a) < LowerAscii(b);
        });
        for (auto& c : classes)
            out += c;
        out += u' ';
    }
    if (!m_ids.empty())
        out += (caseSensitive ? m_ids[0]->token.text.str() : LowerAscii(m_ids[0]->token.text)) + u' ';
    if (!m_pseudoClasses.empty())
        out += LowerAscii(m_pseudoClasses[0]->token.text) + u' ';
    if (!m_atKeywords.empty())
        out += LowerAscii(m_atKeywords[0]->token.text) + u' ';
    for (AttributeSelector* a : m_attributes)
    {
        std::string op = std::to_string(a->m_operator);
        out.append(op.begin(), op.end());
        out += LowerAscii(GetTokenText(a->m_nameToken));
        std::u16string value;
        if (a->GetValue(value))
            out += u'"' + LowerAscii(value);
        out += u' ';
    }
    if (out.empty())
        out = u" ";
    return out;
}

FullSelector::~FullSelector() = default;

std::unique_ptr<StyleSheetElement> FullSelector::Clone() const
{
    auto clone = cloneBy<FullSelector>(*this, &StyleParser::UnderConstructionStack::ParseFullSelector);
    if (clone && m_filter)
        static_cast<FullSelector*>(clone.get())->m_filter = std::make_unique<BrowserFilter>(*m_filter);
    return clone;
}

void FullSelector::InvalidateCachedText()
{
    m_canonical[0].clear();
    m_canonical[1].clear();
}

const std::u16string& FullSelector::CanonicalText(bool caseSensitive) const
{
    std::u16string& out = m_canonical[caseSensitive ? 1 : 0];
    if (!out.empty())
        return out;
    for (size_t i = 0; i < m_items.size(); ++i)
    {
        out += static_cast<char16_t>(u'0' + (i < m_combinators.size() ? m_combinators[i] : 0));
        out += u' ';
        out += GetItem(i)->CanonicalText(caseSensitive);
        out += u' ';
    }
    if (m_pseudoElement)
        out += LowerAscii(m_pseudoElement->token.text);
    return out;
}

std::unique_ptr<StyleSheetElement> SelectorList::Clone() const
{
    return cloneBy<SelectorList>(*this, &StyleParser::UnderConstructionStack::ParseSelectorList);
}

// ---------------------------------------------------------------- media

std::unique_ptr<StyleSheetElement> MediaQueryExpr::Clone() const
{
    return cloneBy<MediaQueryExpr>(*this, &StyleParser::UnderConstructionStack::ParseMediaQueryExpr);
}

bool MediaQueryExpr::ForEachChild(StyleElementCallback callback, void* context)
{
    return visitOwned(m_value, callback, context);
}

bool MediaQueryExpr::ReplaceChild(StyleSheetElement* old, StyleSheetElement* replacement)
{
    if (!replaceOwned(m_value, old, replacement))
        return false;
    replacement->SetParent(this);
    return true;
}

namespace
{

bool g_matchAllMedia = false;
int g_displayColourBits = 24;
double g_defaultFontSize = 16;

long roundHalfUp(double v)
{
    return static_cast<long>(std::floor(v + 0.5));
}

// A length value in pixels; false when the value is no length (the number 0 is one).
bool lengthInPixels(const Value& v, const MediaViewContext& view, double& px)
{
    px = v.m_number;
    if (v.m_kind == SV_NUMBER && v.m_unit == 0)
        return v.m_number == 0;
    if (v.m_kind != SV_LENGTH)
        return false;
    switch (v.m_unit)
    {
    case 1:
        px = px * 96 / 72;
        break;
    case 2:
        px = px * 96 / 25.4;
        break;
    case 3:
        px = px * 96 / 2.54;
        break;
    case 4:
        px = px * 16;
        break;
    case 5:
        px = px * 96;
        break;
    case 9:
        px = px * view.width / 100;
        break;
    case 10:
        px = px * view.height / 100;
        break;
    case 11:
        px = px * std::min(view.width, view.height) / 100;
        break;
    case 12:
        px = px * std::max(view.width, view.height) / 100;
        break;
    case 13:
    case 15:
        px = px * g_defaultFontSize;
        break;
    case 14:
    case 16:
        px = px * g_defaultFontSize / 2;
        break;
    default:
        break;
    }
    return true;
}

template <class T> bool compareBy(uint8_t comparison, T actual, T wanted)
{
    switch (comparison)
    {
    case 1:
        return actual >= wanted;
    case 2:
        return wanted >= actual;
    default:
        return actual == wanted;
    }
}

} // namespace

void SetMediaMatchAll(bool matchAll)
{
    g_matchAllMedia = matchAll;
}

void SetMediaDisplay(int colourBits, double defaultFontSize)
{
    g_displayColourBits = colourBits;
    if (defaultFontSize > 0)
        g_defaultFontSize = defaultFontSize;
}

std::u16string RemoveEscapes(std::u16string_view text)
{
    std::u16string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i)
    {
        if (text[i] == u'\\')
        {
            if (i + 1 < text.size() && text[i + 1] == u'\\')
                out.push_back(text[++i]);
            continue;
        }
        out.push_back(text[i]);
    }
    return out;
}

void MediaQueryExpr::SetFeatureToken(StyleTokenNode* token)
{
    m_featureToken = token;
    m_comparison = 0;
    std::u16string name = RemoveEscapes(GetTokenText(token));
    std::u16string_view rest = name;
    if (name.size() > 4 && EqualsNoCase(rest.substr(0, 4), u"min-"))
        m_comparison = 1;
    else if (name.size() > 4 && EqualsNoCase(rest.substr(0, 4), u"max-"))
        m_comparison = 2;
    if (m_comparison)
        rest.remove_prefix(4);
    m_feature = static_cast<uint8_t>(LookupMediaQueryFeatureId(rest));
}

bool MediaQueryExpr::DependsOnView() const
{
    switch (m_feature)
    {
    case 1:
    case 4:
    case 5:
    case 7:
    case 9:
    case 12:
    case 18:
        return (m_flags & 1) != 0;
    default:
        return false;
    }
}

bool MediaQueryExpr::MatchesMedia(std::u16string_view medium, const MediaViewContext* view)
{
    if (!(m_flags & 1))
        return false;
    size_t count = m_value ? m_value->GetCount() : 0;
    const Value* first = count ? m_value->GetItem(0) : nullptr;
    switch (m_feature)
    {
    case 1:   // aspect-ratio
    case 4: { // device-aspect-ratio
        if (!view)
            return false;
        if (count != 3 || m_value->GetItem(1)->m_kind != SV_SLASH || first->m_kind != SV_NUMBER ||
            m_value->GetItem(2)->m_kind != SV_NUMBER || m_value->GetItem(2)->m_number <= 0)
        {
            m_flags &= ~1; // stays unevaluable until parsed again
            return false;
        }
        // a/b against w/h, compared without division.
        double lhs = first->m_number * view->height;
        double rhs = m_value->GetItem(2)->m_number * view->width;
        return compareBy(m_comparison, rhs, lhs);
    }
    case 2:    // color
    case 10: { // monochrome
        int bits = m_feature == 2 ? g_displayColourBits : 0;
        if (count == 0)
            return bits != 0;
        if (count > 1 || first->m_kind != SV_NUMBER)
            return false;
        return compareBy(m_comparison, static_cast<long>(bits), roundHalfUp(first->m_number));
    }
    case 6: { // device-pixel-ratio, always 1 here
        if (count != 1 || first->m_kind != SV_NUMBER)
            return false;
        long x = roundHalfUp(first->m_number);
        return m_comparison == 1 ? x < 2 : m_comparison == 2 ? x > 0 : x == 1;
    }
    case 5:
    case 7:
    case 9:
    case 18: {
        if (!view)
            return false;
        if (count == 0)
            return true;
        double px = 0;
        if (count > 1 || !lengthInPixels(*first, *view, px))
            return false;
        long a = (m_feature == 7 || m_feature == 18) ? view->width : view->height;
        return compareBy(m_comparison, a, roundHalfUp(px));
    }
    case 12: { // orientation
        if (!view || count != 1)
            return false;
        std::u16string word = first->GetNormalizedText();
        bool landscape = view->width > view->height;
        return EqualsNoCase(word, landscape ? u"landscape" : u"portrait");
    }
    default:
        return false;
    }
}

std::unique_ptr<StyleSheetElement> MediaQueryExprList::Clone() const
{
    return cloneBy<MediaQueryExprList>(*this, &StyleParser::UnderConstructionStack::ParseMediaQueryExprList);
}

std::unique_ptr<StyleSheetElement> MediaQuery::Clone() const
{
    return cloneBy<MediaQuery>(*this, &StyleParser::UnderConstructionStack::ParseMediaQuery);
}

bool MediaQuery::ForEachChild(StyleElementCallback callback, void* context)
{
    return visitOwned(m_mediaType, callback, context) && visitOwned(m_expressions, callback, context);
}

bool MediaQuery::ReplaceChild(StyleSheetElement* old, StyleSheetElement* replacement)
{
    if (replaceOwned(m_mediaType, old, replacement) || replaceOwned(m_expressions, old, replacement))
    {
        replacement->SetParent(this);
        return true;
    }
    return false;
}

bool MediaQuery::MatchesMedia(std::u16string_view medium, const MediaViewContext* view) const
{
    if (g_matchAllMedia)
        return true;
    if (!m_complete)
        return false;
    if (m_mediaType)
    {
        std::u16string type = GetTokenText(m_mediaType->m_valueToken);
        if (!EqualsNoCase(type, medium) && !EqualsNoCase(type, u"all"))
            return m_not;
    }
    bool m = !m_expressions || m_expressions->MatchesMedia(medium, view);
    return m_not ? !m : m;
}

bool MediaQuery::DependsOnView() const
{
    return m_complete && m_expressions && m_expressions->DependsOnView();
}

bool MediaQueryExprList::MatchesMedia(std::u16string_view medium, const MediaViewContext* view) const
{
    for (size_t i = 0; i < m_items.size(); ++i)
        if (!GetItem(i)->MatchesMedia(medium, view))
            return false;
    return true;
}

bool MediaQueryExprList::DependsOnView() const
{
    for (size_t i = 0; i < m_items.size(); ++i)
        if (GetItem(i)->DependsOnView())
            return true;
    return false;
}

std::unique_ptr<StyleSheetElement> MediaQueryList::Clone() const
{
    return cloneBy<MediaQueryList>(*this, &StyleParser::UnderConstructionStack::ParseMediaQueryList);
}

bool MediaQueryList::MatchesMedia(std::u16string_view medium, const MediaViewContext* view) const
{
    if (m_items.empty())
        return true;
    for (size_t i = 0; i < m_items.size(); ++i)
        if (GetItem(i)->MatchesMedia(medium, view))
            return true;
    return false;
}

bool MediaQueryList::DependsOnView() const
{
    for (size_t i = 0; i < m_items.size(); ++i)
        if (GetItem(i)->DependsOnView())
            return true;
    return false;
}

bool MediaBlock::ForEachChild(StyleElementCallback callback, void* context)
{
    return visitOwned(m_media, callback, context);
}

// ---------------------------------------------------------------- rules, imports, sheet

Rule::~Rule() = default;

std::unique_ptr<StyleSheetElement> Rule::Clone() const
{
    auto clone = cloneBy<Rule>(*this, &StyleParser::UnderConstructionStack::ParseRule);
    if (clone && m_filter)
        static_cast<Rule*>(clone.get())->m_filter = std::make_unique<BrowserFilter>(*m_filter);
    return clone;
}

bool Rule::ForEachChild(StyleElementCallback callback, void* context)
{
    return visitOwned(m_media, callback, context) && visitOwned(m_selectors, callback, context) &&
           visitOwned(m_declarations, callback, context);
}

bool Rule::ReplaceChild(StyleSheetElement* old, StyleSheetElement* replacement)
{
    if (replaceOwned(m_selectors, old, replacement) || replaceOwned(m_declarations, old, replacement) ||
        replaceOwned(m_media, old, replacement))
    {
        replacement->SetParent(this);
        return true;
    }
    return false;
}

bool Rule::AppliesToMedium(std::u16string_view medium, const MediaViewContext* view) const
{
    return !m_media || m_media->MatchesMedia(medium, view);
}

void Rule::SetMedia(std::unique_ptr<MediaQueryList> media)
{
    m_media = std::move(media);
    if (m_media)
        m_media->SetParent(this);
}

bool Rule::Contains(const StyleSheetElement* element) const
{
    for (const StyleSheetElement* e = element; e; e = e->GetParent())
        if (e == this)
            return true;
    return false;
}

bool RuleList::GetInsertAfterToken(StyleTokenNode*& after) const
{
    after = m_last;
    if (!after)
    {
        if (!m_parent)
            return false;
        after = m_parent->GetLastToken();
    }
    if (after && after->token.type == MARKUP_CLOSE)
        after = StyleTokenList::Prev(after);
    return true;
}

bool ImportList::GetInsertAfterToken(StyleTokenNode*& after) const
{
    after = m_last;
    if (!after)
        return m_parent != nullptr;
    if (after->token.type == MARKUP_CLOSE)
        after = StyleTokenList::Prev(after);
    return true;
}

std::unique_ptr<StyleSheetElement> Import::Clone() const
{
    return cloneBy<Import>(*this, &StyleParser::UnderConstructionStack::ParseImport);
}

bool Import::ForEachChild(StyleElementCallback callback, void* context)
{
    return visitOwned(m_media, callback, context) && visitOwned(m_location, callback, context);
}

bool Import::ReplaceChild(StyleSheetElement* old, StyleSheetElement* replacement)
{
    if (replaceOwned(m_location, old, replacement) || replaceOwned(m_media, old, replacement))
    {
        replacement->SetParent(this);
        return true;
    }
    return false;
}

bool Import::AppliesToMedium(std::u16string_view medium, const MediaViewContext* view) const
{
    return !m_media || m_media->MatchesMedia(medium, view);
}

std::u16string Import::GetURL() const
{
    if (!m_location || !m_location->m_valueToken)
        return {};
    std::u16string_view t = m_location->m_valueToken->token.text;
    if (m_location->m_valueToken->token.type == URI)
    {
        t = t.substr(4, t.size() - 5);
        while (!t.empty() && (t.front() == u' ' || t.front() == u'\t' || t.front() == u'\n' ||
                              t.front() == u'\r' || t.front() == u'\f'))
            t.remove_prefix(1);
        while (!t.empty() && (t.back() == u' ' || t.back() == u'\t' || t.back() == u'\n' ||
                              t.back() == u'\r' || t.back() == u'\f'))
            t.remove_suffix(1);
    }
    if (t.size() >= 2 && (t.front() == u'"' || t.front() == u'\'') && t.back() == t.front())
        t = t.substr(1, t.size() - 2);
    return std::u16string(t);
}

void Import::SetLocation(std::unique_ptr<Value> location)
{
    m_location = std::move(location);
    if (m_location)
        m_location->SetParent(this);
}

void Import::SetMedia(std::unique_ptr<MediaQueryList> media)
{
    m_media = std::move(media);
    if (m_media)
        m_media->SetParent(this);
}

StyleSheet::~StyleSheet()
{
    m_imports.reset();
    m_rules.reset();
    for (MediaContextEntry& entry : m_mediaContexts)
        delete entry.block;
    m_mediaContexts.clear();
    m_media.reset();
    m_filter.reset();
}

std::unique_ptr<StyleSheetElement> StyleSheet::Clone() const
{
    StyleParser::UnderConstructionStack builder(GetWholeText());
    std::unique_ptr<StyleSheet> clone = builder.BuildStyleSheet();
    if (clone && m_filter)
        clone->m_filter = std::make_unique<BrowserFilter>(*m_filter);
    return clone;
}

bool StyleSheet::ForEachChild(StyleElementCallback callback, void* context)
{
    return visitOwned(m_media, callback, context) && visitOwned(m_imports, callback, context) &&
           visitOwned(m_rules, callback, context);
}

bool StyleSheet::AppliesToMedium(std::u16string_view medium, const MediaViewContext* view) const
{
    return !m_media || m_media->MatchesMedia(medium, view);
}

std::u16string StyleSheet::GetWholeText() const
{
    return m_tokenList ? m_tokenList->GetText() : std::u16string();
}

void StyleSheet::SetMedia(std::unique_ptr<MediaQueryList> media)
{
    m_media = std::move(media);
    if (m_media)
        m_media->SetParent(this);
}

bool ReplaceStyleElement(StyleSheetElement* old, std::unique_ptr<StyleSheetElement> replacement)
{
    if (!old || !replacement)
        return false;
    StyleSheetElement* parent = old->GetParent();
    StyleTokenList* list = old->GetTokenList();
    if (!parent || !list)
        return false;
    StyleTokenNode* oldFirst = old->GetFirstToken();
    StyleTokenNode* oldLast = old->GetLastToken();
    StyleTokenNode* after = oldFirst ? StyleTokenList::Prev(oldFirst) : nullptr;
    StyleSheetElement* incoming = replacement.get();
    StyleTokenNode* newFirst = incoming->GetTokenList() ? incoming->GetTokenList()->First() : nullptr;
    StyleTokenNode* newLast = incoming->GetTokenList() ? incoming->GetTokenList()->Last() : nullptr;
    // The white space and comments around the old element stay where they were.
    if (oldFirst && newFirst && newFirst->token.leading.empty())
        newFirst->token.leading = oldFirst->token.leading;
    if (oldLast && newLast && newLast->token.trailing.empty())
        newLast->token.trailing = oldLast->token.trailing;
    // When `old` alone holds its list (a rule's own copy of its block's media), deleting it
    // would free the list the replacement is about to join.
    list->AddHold();
    if (!parent->ReplaceChild(old, incoming))
    {
        list->ReleaseHold();
        return false; // `old` was deleted only on success
    }
    replacement.release();
    incoming->AdoptTokens(list, after);
    incoming->SetParent(parent);
    parent->OnTokensInserted(newFirst, newLast);
    if (oldFirst && oldLast)
    {
        parent->OnTokensRemoved(oldFirst, oldLast);
        list->RemoveRange(oldFirst, oldLast);
    }
    list->ReleaseHold();
    return true;
}

} // namespace css
