#include "css/StyleFormatting.h"

#include "css/StyleParser.h"
#include "css/StyleSheetElement.h"

namespace css
{
namespace
{

CssSourceFormat g_format;

bool isSpace(char16_t c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f';
}

void trimRight(std::u16string& s)
{
    while (!s.empty() && isSpace(s.back()))
        s.pop_back();
}

void trimRight(StyleTrivia& s)
{
    std::u16string text = s.str();
    trimRight(text);
    s = text;
}

bool onlySpace(std::u16string_view s)
{
    for (char16_t c : s)
        if (!isSpace(c))
            return false;
    return true;
}

void collapseSpace(StyleTrivia& s)
{
    if (!s.empty() && onlySpace(s))
        s = u" ";
}

std::u16string_view trim(std::u16string_view s)
{
    while (!s.empty() && isSpace(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && isSpace(s.back()))
        s.remove_suffix(1);
    return s;
}

void replaceAll(std::u16string& text, std::u16string_view from, std::u16string_view to)
{
    for (size_t at = text.find(from); at != std::u16string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

constexpr std::u16string_view kDisabledMarker = u"/* [disabled]";

} // namespace

const CssSourceFormat& GetCssSourceFormat()
{
    return g_format;
}

void SetCssSourceFormat(const CssSourceFormat& format)
{
    g_format = format;
}

std::u16string IndentString()
{
    const CssSourceFormat& f = g_format;
    if (!f.indentEnabled)
        return {};
    std::u16string unit =
        f.useTabs ? (f.tabsAsSpaces ? std::u16string(static_cast<size_t>(std::max(f.tabSize, 0)), u' ')
                                    : std::u16string(u"\t"))
                  : std::u16string(u" ");
    std::u16string out;
    for (int i = 0; i < f.indentSize; ++i)
        out += unit;
    return out;
}

void SetTrailingText(StyleTokenNode* token, std::u16string_view suffix)
{
    if (!token)
        return;
    trimRight(token->token.trailing);
    token->token.trailing += suffix;
}

void SetLeadingText(const StyleSheetElement* element, StyleTokenNode* token, std::u16string_view prefix)
{
    if (!token)
        return;
    std::u16string_view old = token->token.leading;
    while (!old.empty() && isSpace(old.front()))
        old.remove_prefix(1);
    std::u16string s(prefix);
    s += old;
    // A comment on its own line keeps its line; the token starts afresh after it.
    size_t commentEnd = s.rfind(u"*/");
    size_t lineBreak = s.find_last_of(u"\n\r");
    if (commentEnd != std::u16string::npos && lineBreak != std::u16string::npos && commentEnd < lineBreak)
    {
        s.resize(lineBreak + 1);
        if (element && element->GetType() == SET_DECLARATION_LIST)
            s += prefix;
    }
    token->token.leading = std::move(s);
}

void NormalizeWhitespace(StyleSheetElement& element)
{
    for (StyleTokenNode* n = element.GetFirstToken(); n; n = StyleTokenList::Next(n))
    {
        StyleTokenNode* prev = StyleTokenList::Prev(n);
        switch (GetTokenKind(n->token))
        {
        case u',':
            if (prev)
                trimRight(prev->token.trailing);
            SetLeadingText(&element, n, u"");
            SetTrailingText(n, u" ");
            break;
        case u':':
            break;
        case u';':
            if (prev)
                trimRight(prev->token.trailing);
            SetLeadingText(&element, n, u"");
            SetTrailingText(n, u"\n");
            break;
        case u'{':
            SetTrailingText(prev, u" ");
            SetLeadingText(&element, n, u"");
            SetTrailingText(n, u"\n");
            break;
        case u'}':
        case MARKUP_OPEN:
        case MARKUP_CLOSE:
            if (prev)
            {
                SetTrailingText(prev, u"\n");
                SetLeadingText(&element, n, u"");
            }
            else
                SetLeadingText(&element, n, u"\n");
            SetTrailingText(n, u"\n");
            break;
        default:
            collapseSpace(n->token.leading);
            collapseSpace(n->token.trailing);
            break;
        }
    }
}

void FormatSelectors(SelectorList& list, size_t declarationCount, bool level)
{
    const CssSourceFormat& f = g_format;
    if (list.GetCount() == 0)
        return;
    if (StyleTokenNode* first = list.GetItem(0)->GetFirstToken())
    {
        std::u16string leading = first->token.leading;
        if (leading.find(u"/*") == std::u16string::npos)
        {
            while (!leading.empty() && (leading.back() == u' ' || leading.back() == u'\t'))
                leading.pop_back();
            first->token.leading = leading;
        }
    }
    std::u16string separator;
    if (list.GetCount() > 1)
        separator = f.selectorsOnNewLine ? u"\n" : u" ";
    StyleTokenNode* lastHandled = nullptr;
    for (size_t i = 0; i < list.GetCount(); ++i)
    {
        StyleTokenNode* last = list.GetItem(i)->GetLastToken();
        if (!last)
            continue;
        lastHandled = last;
        StyleTokenNode* next = StyleTokenList::Next(last);
        if (next && next->token.type == u',')
        {
            trimRight(last->token.trailing);
            for (; next && next->token.type == u','; next = StyleTokenList::Next(next))
            {
                SetTrailingText(next, separator);
                lastHandled = next;
            }
        }
    }
    bool breakBeforeBrace =
        f.propsOnNewLine && f.openBraceOnNewLine && !(f.singlePropOnOneLine && declarationCount < 2);
    SetTrailingText(list.GetItem(list.GetCount() - 1)->GetLastToken(), breakBeforeBrace ? u"\n" : u" ");
    (void)lastHandled;
    (void)level;
}

void FormatDeclarations(DeclarationList& list, const std::u16string& indent, bool level)
{
    const CssSourceFormat& f = g_format;
    StyleSheetElement* parent = list.GetParent();
    bool inRule = parent && parent->GetType() == SET_RULE;
    bool inside = level || inRule;
    std::u16string ind, brk = u" ";
    if (inside)
    {
        brk = u"\n";
        ind = indent;
        if (!f.propsOnNewLine || (f.singlePropOnOneLine && list.GetCount() <= 1))
        {
            ind.clear();
            brk = u" ";
        }
    }
    StyleTokenNode* before = nullptr;
    if (list.GetCount() > 0)
        before = GetTokenBefore(list.GetItem(0));
    else if (inRule)
        list.GetInsertAfterToken(before);
    if (before && (list.GetCount() > 0 || before->token.type == u'{'))
        SetTrailingText(before, brk);

    for (size_t i = 0; i < list.GetCount(); ++i)
    {
        Declaration* d = list.GetItem(i);
        StyleTokenNode* first = d->GetFirstToken();
        StyleTokenNode* last = d->GetLastToken();
        if (!first || !last)
            continue;
        SetLeadingText(&list, first, ind);
        bool opened = false;
        StyleTokenNode* tokenBefore = StyleTokenList::Prev(first);
        if (d->m_disabled && first->token.type != DISABLED_OPEN &&
            !(tokenBefore && tokenBefore->token.type == DISABLED_OPEN))
        {
            first->token.leading += kDisabledMarker;
            opened = true;
        }
        StyleTokenNode* colon = StyleTokenList::Next(first);
        StyleTokenNode* afterColon = StyleTokenList::Next(colon);
        if (colon && colon->token.type == u':' && afterColon && onlySpace(colon->token.trailing) &&
            onlySpace(afterColon->token.leading))
        {
            colon->token.trailing.clear();
            afterColon->token.leading = u" ";
        }
        StyleTokenNode* reached = last;
        StyleTokenNode* next = StyleTokenList::Next(last);
        if (next && next->token.type == u';')
        {
            trimRight(last->token.trailing);
            if (opened)
                SetTrailingText(next, u"*/");
            reached = next;
            for (StyleTokenNode* more = StyleTokenList::Next(next); more && more->token.type == u';';
                 more = StyleTokenList::Next(more))
            {
                SetTrailingText(reached, brk);
                SetLeadingText(&list, more, ind);
                reached = more;
            }
        }
        else if (!inside && opened)
            SetTrailingText(last, u"*/");
        bool lastDeclaration = i + 1 == list.GetCount();
        StyleTokenNode* following = StyleTokenList::Next(reached);
        bool suppress =
            lastDeclaration &&
            (!following || !inside ||
             (following->token.type == u'}' && following->token.leading.find(brk) != std::u16string::npos));
        if (!suppress)
            SetTrailingText(reached, brk);
    }
}

void FormatRule(Rule& rule, const std::u16string& indent, bool level)
{
    const CssSourceFormat& f = g_format;
    SetLeadingText(&rule, rule.GetFirstToken(), f.emptyLineBetweenStyles ? u"\n" : u"");
    size_t declarations = rule.GetDeclarations() ? rule.GetDeclarations()->GetCount() : 0;
    if (rule.GetSelectors())
        FormatSelectors(*rule.GetSelectors(), declarations, level);
    if (rule.GetDeclarations())
        FormatDeclarations(*rule.GetDeclarations(), indent, level);
    SetTrailingText(rule.GetLastToken(), u"\n");
}

bool ToggleDisabledText(const StyleSheetElement* element, std::u16string& text, bool disable, bool textIsBare)
{
    std::u16string leading, trailing;
    if (!textIsBare && element)
    {
        if (StyleTokenNode* first = element->GetFirstToken())
            if (text.compare(0, first->token.leading.size(), first->token.leading) == 0)
            {
                leading = first->token.leading;
                text.erase(0, leading.size());
            }
        if (StyleTokenNode* last = element->GetLastToken())
        {
            const std::u16string& t = last->token.trailing;
            if (text.size() >= t.size() && text.compare(text.size() - t.size(), t.size(), t) == 0)
            {
                trailing = t;
                text.resize(text.size() - t.size());
            }
        }
    }
    std::u16string_view trimmed = trim(text);
    if (disable)
    {
        if (trimmed.substr(0, kDisabledMarker.size()) == kDisabledMarker)
        {
            text = leading + text + trailing;
            return false;
        }
        // Comments inside a disabled declaration are written so they cannot close it.
        replaceAll(text, u"/*", u"|*");
        replaceAll(text, u"*/", u"*|");
        std::u16string body = text;
        trimRight(body);
        std::u16string out(kDisabledMarker);
        out += text;
        if (body.empty() || body.back() != u';')
            out += u"; ";
        out += u"*/";
        text = out;
    }
    else
    {
        if (trimmed.substr(0, kDisabledMarker.size()) != kDisabledMarker ||
            trimmed.size() < kDisabledMarker.size() + 2 || trimmed.substr(trimmed.size() - 2) != u"*/")
        {
            text = leading + text + trailing;
            return false;
        }
        std::u16string inner(
            trimmed.substr(kDisabledMarker.size(), trimmed.size() - kDisabledMarker.size() - 2));
        trimRight(inner);
        replaceAll(inner, u"|*", u"/*");
        replaceAll(inner, u"*|", u"*/");
        text = inner;
    }
    text = leading + text + trailing;
    return true;
}

} // namespace css

namespace css
{

void DeclarationList::Reformat(int mode)
{
    FormatDeclarations(*this, IndentString(), mode != 0);
}

void Rule::Reformat(int mode)
{
    FormatRule(*this, IndentString(), mode != 0);
}

void MediaBlock::Reformat(int)
{
    SetLeadingText(this, m_first, u"\n");
    SetTrailingText(m_last, u"\n");
}

void StyleSheet::Reformat(int mode)
{
    NormalizeWhitespace(*this);
    std::u16string indent = IndentString();
    if (m_rules)
        for (size_t i = 0; i < m_rules->GetCount(); ++i)
            FormatRule(*m_rules->GetItem(i), indent, mode != 0);
    for (MediaContextEntry& entry : m_mediaContexts)
        if (entry.block)
            entry.block->Reformat(mode);
    SetLeadingText(this, m_first, u"\n");
    SetTrailingText(m_last, u"\n");
}

} // namespace css

namespace css
{
namespace
{

// Rewrites the declaration at `index` disabled or enabled, in place.
bool rewriteDisabled(DeclarationList& list, size_t index, bool disable)
{
    Declaration* old = list.GetItem(index);
    StyleTokenList* tokens = list.GetTokenList();
    if (!old->GetFirstToken() || !tokens)
        return false;
    // The text to toggle runs to the ";" after the declaration, when there is one.
    StyleTokenNode* last = old->GetLastToken();
    StyleTokenNode* next = StyleTokenList::Next(last);
    bool withSeparator =
        next && next->token.type == u';' && StyleTokenList::IsAtOrBefore(next, list.GetLastToken());
    if (withSeparator)
        last = next;
    std::u16string text = GetSpanText(old->GetFirstToken(), last, true);
    std::u16string leading = old->GetFirstToken()->token.leading;
    std::u16string trailing = last->token.trailing;
    text = text.substr(leading.size(), text.size() - leading.size() - trailing.size());
    if (!ToggleDisabledText(nullptr, text, disable, true))
        return false;
    StyleParser::UnderConstructionStack builder(text);
    std::unique_ptr<DeclarationList> parsed = builder.BuildDeclarationList();
    if (parsed->GetCount() != 1 || parsed->GetItem(0)->IsDisabled() != disable || !parsed->GetFirstToken())
        return false;
    // Splice the new tokens in where the old ones stood, with the old trivia around them.
    StyleTokenList* fresh = parsed->GetTokenList();
    fresh->First()->token.leading = leading;
    fresh->Last()->token.trailing = trailing;
    StyleTokenNode* before = StyleTokenList::Prev(old->GetFirstToken());
    StyleTokenNode* oldFirst = old->GetFirstToken();
    StyleTokenNode* newFirst = fresh->First();
    StyleTokenNode* newLast = fresh->Last();
    Declaration* replacement = static_cast<Declaration*>(parsed->DetachAt(0));
    replacement->AdoptTokens(tokens, before);
    list.ReplaceAt(index, replacement);
    list.OnTokensInserted(newFirst, newLast);
    list.OnTokensRemoved(oldFirst, last);
    tokens->RemoveRange(oldFirst, last);
    return true;
}

} // namespace

bool DeclarationList::SetPropertyDisabledAll(STYLE_PROPERTY_ID property, bool disable)
{
    for (size_t i = m_items.size(); i-- > 0;)
    {
        Declaration* d = GetItem(i);
        if (d->m_property == property && d->IsDisabled() != disable && !rewriteDisabled(*this, i, disable))
            return false;
    }
    return true;
}

bool DeclarationList::SetPropertyDisabled(STYLE_PROPERTY_ID property, bool disable)
{
    int index = -1;
    Declaration* d = FindDeclaration(property, &index);
    if (!d || d->IsDisabled() == disable)
        return false;
    return rewriteDisabled(*this, static_cast<size_t>(index), disable);
}

} // namespace css
