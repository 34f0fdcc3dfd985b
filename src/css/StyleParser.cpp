#include "css/StyleParser.h"

#include <algorithm>
#include <array>

namespace css
{
namespace
{

constexpr std::array<std::u16string_view, 25> kPseudoClasses = {u"active",
                                                                u"checked",
                                                                u"contains",
                                                                u"disabled",
                                                                u"empty",
                                                                u"enabled",
                                                                u"first-child",
                                                                u"first-of-type",
                                                                u"focus",
                                                                u"hover",
                                                                u"indeterminate",
                                                                u"lang",
                                                                u"last-child",
                                                                u"last-of-type",
                                                                u"link",
                                                                u"not",
                                                                u"nth-child",
                                                                u"nth-last-child",
                                                                u"nth-last-of-type",
                                                                u"nth-of-type",
                                                                u"only-child",
                                                                u"only-of-type",
                                                                u"root",
                                                                u"target",
                                                                u"visited"};
constexpr std::array<std::u16string_view, 5> kPseudoElements = {u"after", u"before", u"first-letter",
                                                                u"first-line", u"selection"};

bool isValueToken(int32_t t)
{
    return t >= IDENT && t <= 303 && t != CLASS_ATTACHED && t != CLASS && t != PREFIXMATCH &&
           t != SUFFIXMATCH;
}

int32_t kindOf(const StyleTokenNode* n)
{
    return n ? GetTokenKind(n->token) : 0;
}

bool isTrim(char16_t c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f';
}

std::u16string_view trim(std::u16string_view s)
{
    while (!s.empty() && isTrim(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && isTrim(s.back()))
        s.remove_suffix(1);
    return s;
}

// A name with its backslashes taken out ("\\" gives one backslash).
std::u16string unescapeName(std::u16string_view text)
{
    std::u16string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i)
    {
        if (text[i] == u'\\' && i + 1 < text.size())
            ++i;
        else if (text[i] == u'\\')
            continue;
        out.push_back(text[i]);
    }
    return out;
}

// Name of an identifier or function token, up to "(", lower-cased.
std::u16string pseudoName(const StyleTokenNode* n)
{
    std::u16string name = LowerAscii(n->token.text);
    if (n->token.type == FUNCTION && !name.empty())
        name.pop_back();
    return name;
}

// Copies a media query list that stands alone on its token list (as a clone does): the
// copy gets a token list of its own holding copies of those tokens, exactly what parsing
// the same text again gives, at a fraction of the cost. Every rule of an @media block
// carries such a copy. Null when the tree holds anything this does not copy.
class MediaTreeCopier
{
public:
    static constexpr size_t kMostTokens = 64;

    static std::unique_ptr<MediaQueryList> Copy(const MediaQueryList& model)
    {
        StyleTokenList* from = model.GetTokenList();
        if (!from || from->IsEmpty() || from->GetCount() > kMostTokens ||
            model.GetFirstToken() != from->First() || model.GetLastToken() != from->Last())
            return nullptr;
        MediaTreeCopier copier(*from);
        std::unique_ptr<MediaQueryList> out(copier.list(model));
        copier.m_list->ReleaseHold();
        if (copier.m_failed)
            return nullptr;
        return out;
    }

private:
    explicit MediaTreeCopier(const StyleTokenList& from) : m_list(new StyleTokenList), m_fromList(&from)
    {
        m_list->AddHold();
        m_list->Reserve(from.GetCount());
        for (StyleTokenNode* n = from.First(); n && m_count < kMostTokens; n = StyleTokenList::Next(n))
        {
            m_old[m_count] = n;
            m_new[m_count++] = m_list->AppendCopy(n->token);
        }
    }

    StyleTokenNode* map(const StyleTokenNode* node)
    {
        if (!node)
            return nullptr;
        for (size_t i = 0; i < m_count; ++i)
            if (m_old[i] == node)
                return m_new[i];
        m_failed = true;
        return nullptr;
    }

    void base(const StyleSheetElement& from, StyleSheetElement& to)
    {
        if (from.GetPeer() || !from.GetMediaContexts().empty() || from.GetTokenList() != m_fromList)
            m_failed = true;
        to.SetTokenList(m_list);
        to.SetTokens(map(from.GetFirstToken()), map(from.GetLastToken()));
    }

    Value* value(const Value& from)
    {
        auto* to = new Value;
        base(from, *to);
        to->m_signToken = map(from.m_signToken);
        to->m_valueToken = map(from.m_valueToken);
        to->m_kind = from.m_kind;
        to->m_unit = from.m_unit;
        std::copy(std::begin(from.m_colour), std::end(from.m_colour), std::begin(to->m_colour));
        to->m_number = from.m_number;
        return to;
    }

    ValueList* values(const ValueList& from)
    {
        auto* to = new ValueList;
        base(from, *to);
        for (size_t i = 0; i < from.GetCount(); ++i)
            to->AppendParsed(value(*from.GetItem(i)));
        return to;
    }

    MediaQueryExpr* expression(const MediaQueryExpr& from)
    {
        auto* to = new MediaQueryExpr;
        base(from, *to);
        to->m_comparison = from.m_comparison;
        to->m_feature = from.m_feature;
        to->m_flags = from.m_flags;
        to->m_featureToken = map(from.m_featureToken);
        if (from.m_value)
        {
            to->m_value.reset(values(*from.m_value));
            to->m_value->SetParent(to);
        }
        return to;
    }

    MediaQuery* query(const MediaQuery& from)
    {
        auto* to = new MediaQuery;
        base(from, *to);
        to->m_complete = from.m_complete;
        to->m_not = from.m_not;
        to->m_only = from.m_only;
        if (from.m_mediaType)
        {
            to->m_mediaType.reset(value(*from.m_mediaType));
            to->m_mediaType->SetParent(to);
        }
        if (from.m_expressions)
        {
            auto* expressions = new MediaQueryExprList;
            base(*from.m_expressions, *expressions);
            for (size_t i = 0; i < from.m_expressions->GetCount(); ++i)
                expressions->AppendParsed(expression(*from.m_expressions->GetItem(i)));
            to->m_expressions.reset(expressions);
            expressions->SetParent(to);
        }
        return to;
    }

    MediaQueryList* list(const MediaQueryList& from)
    {
        auto* to = new MediaQueryList;
        base(from, *to);
        for (size_t i = 0; i < from.GetCount(); ++i)
            to->AppendParsed(query(*from.GetItem(i)));
        return to;
    }

    StyleTokenList* m_list;
    const StyleTokenList* m_fromList;
    const StyleTokenNode* m_old[kMostTokens];
    StyleTokenNode* m_new[kMostTokens];
    size_t m_count = 0;
    bool m_failed = false;
};

// The media of a rule in an @media block: a copy of `model` (the media of an earlier rule of
// the block), else a clone parsed from `source`.
std::unique_ptr<MediaQueryList> mediaForRule(const MediaQueryList* model, const MediaQueryList& source)
{
    if (model)
        if (std::unique_ptr<MediaQueryList> copy = MediaTreeCopier::Copy(*model))
            return copy;
    std::unique_ptr<StyleSheetElement> clone = source.Clone();
    return std::unique_ptr<MediaQueryList>(static_cast<MediaQueryList*>(clone.release()));
}

} // namespace

bool IsKnownPseudoClass(std::u16string_view lowerName)
{
    return std::find(kPseudoClasses.begin(), kPseudoClasses.end(), lowerName) != kPseudoClasses.end();
}

bool IsKnownPseudoElement(std::u16string_view lowerName)
{
    return std::find(kPseudoElements.begin(), kPseudoElements.end(), lowerName) != kPseudoElements.end();
}

namespace StyleParser
{

UnderConstructionStack::UnderConstructionStack(std::u16string_view text) : m_tokens(new StyleTokenList(text))
{
    m_tokens->AddHold();
    m_stack.reserve(16);
    m_current = m_tokens->First();
    m_type = kindOf(m_current);
}

UnderConstructionStack::~UnderConstructionStack()
{
    discardAbove(0);
    m_tokens->ReleaseHold();
}

void UnderConstructionStack::advance()
{
    m_current = StyleTokenList::Next(m_current);
    m_type = kindOf(m_current);
}

bool UnderConstructionStack::isIdent(std::u16string_view text) const
{
    return m_type == IDENT && EqualsNoCase(m_current->token.text, text);
}

void UnderConstructionStack::push(StyleSheetElement* element)
{
    element->SetTokenList(m_tokens);
    element->SetTokens(m_current, nullptr);
    m_stack.push_back(element);
}

void UnderConstructionStack::finish(StyleSheetElement* element)
{
    if (!m_stack.empty() && m_stack.back() == element)
        m_stack.pop_back();
    StyleTokenNode* first = element->GetFirstToken();
    if (!m_current)
    {
        element->SetTokens(first, first ? m_tokens->Last() : nullptr);
        return;
    }
    if (m_current == first || !first)
    {
        element->SetTokens(nullptr, nullptr);
        return;
    }
    StyleTokenNode* next = StyleTokenList::Next(m_current);
    if (element->GetType() == SET_DECLARATION && element->IsDisabled() && next &&
        next->token.type == DISABLED_CLOSE)
    {
        element->SetTokens(first, next);
        m_current = next;
        advance();
        return;
    }
    element->SetTokens(first, StyleTokenList::Prev(m_current));
}

void UnderConstructionStack::discardAbove(size_t depth)
{
    while (m_stack.size() > depth)
    {
        delete m_stack.back();
        m_stack.pop_back();
    }
}

int32_t UnderConstructionStack::startOfFailedConstruct(size_t depth) const
{
    if (m_stack.size() > depth && m_stack[depth]->GetFirstToken())
        return m_stack[depth]->GetFirstToken()->token.offset;
    return -1;
}

void UnderConstructionStack::recover(int32_t start)
{
    if (!m_current)
        return;
    StyleParseError error;
    error.start = start == -1 ? m_current->token.offset : start;
    error.line = m_current->token.line;
    while (m_current && m_type != u';' && m_type != u'}')
    {
        if (m_type == u'{')
        {
            // Skip the whole block, however deep, and stop on its closing brace.
            size_t depth = 0;
            while (m_current)
            {
                if (m_type == u'{')
                    ++depth;
                else if (m_type == u'}' && --depth == 0)
                    break;
                advance();
            }
            break;
        }
        advance();
    }
    const StyleTokenNode* end = m_current ? m_current : m_tokens->Last();
    error.end = end ? end->token.offset + static_cast<int32_t>(end->token.text.size()) : -1;
    m_errors.push_back(error);
}

void UnderConstructionStack::skipJunk()
{
    for (;;)
    {
        if (m_type == ATKEYWORD)
        {
            recover(-1);
            advance();
        }
        else if (m_type == NAMESPACE_SYM || m_type == MARKUP_OPEN || m_type == MARKUP_CLOSE)
            advance();
        else
            return;
        if (m_type == NAMESPACE_SYM || m_type == ATKEYWORD)
        {
            recover(-1);
            advance();
        }
    }
}

bool UnderConstructionStack::isPseudoClassToken(const StyleTokenNode* node) const
{
    return node && (node->token.type == IDENT || node->token.type == FUNCTION) &&
           IsKnownPseudoClass(pseudoName(node));
}

bool UnderConstructionStack::canBeginSimpleSelector()
{
    switch (m_type)
    {
    case u'*':
    case u'[':
    case PAGE_SYM:
    case FONT_FACE_SYM:
    case IDENT:
    case HASH_ATTACHED:
    case CLASS_ATTACHED:
    case HASH:
    case CLASS:
        return true;
    case u':':
        return isPseudoClassToken(StyleTokenList::Next(m_current));
    case NUMBER: {
        // ".5" after an element name reads as a class.
        std::u16string_view t = m_current->token.text;
        if (t.size() < 2 || t[0] != u'.')
            return false;
        StyleTokenNode* prev = StyleTokenList::Prev(m_current);
        bool attached = prev && prev->token.type == IDENT && prev->token.trailing.empty() &&
                        m_current->token.leading.empty();
        m_current->token.type = attached ? CLASS_ATTACHED : CLASS;
        m_type = m_current->token.type;
        return true;
    }
    default:
        return false;
    }
}

// ---------------------------------------------------------------- sheet

std::unique_ptr<StyleSheet> UnderConstructionStack::BuildStyleSheet()
{
    return std::unique_ptr<StyleSheet>(buildStyleSheet());
}

StyleSheet* UnderConstructionStack::buildStyleSheet()
{
    size_t base = m_stack.size();
    auto* sheet = new StyleSheet;
    push(sheet);
    auto* rules = new RuleList;
    push(rules);
    auto* imports = new ImportList;
    push(imports);
    StyleTokenNode* sheetFirst = m_current;
    bool firstConstruct = true;
    for (;;)
    {
        skipJunk();
        if (!m_current)
            break;
        size_t depth = m_stack.size();
        bool ok = true;
        if (m_type == CHARSET_SYM && firstConstruct)
        {
            advance();
            ok = m_type == STRING;
            if (ok)
            {
                advance();
                ok = m_type == u';';
                if (ok)
                    advance();
            }
        }
        else if (m_type == IMPORT_SYM)
        {
            Import* import = parseImport();
            ok = import != nullptr;
            if (ok)
                imports->AppendParsed(import);
        }
        else if (m_type == MEDIA_SYM)
            ok = parseMediaBlock(sheet, rules);
        else
        {
            Rule* rule = parseRule();
            ok = rule != nullptr;
            if (ok)
                rules->AppendParsed(rule);
        }
        firstConstruct = false;
        if (!ok)
        {
            int32_t start = startOfFailedConstruct(depth);
            discardAbove(depth);
            recover(start);
            advance();
        }
    }
    // The import list covers the imports, or marks where new ones go.
    m_stack.resize(base + 1);
    if (imports->GetCount() > 0)
        imports->SetTokens(sheetFirst, imports->GetItem(imports->GetCount() - 1)->GetLastToken());
    else if (sheetFirst && sheetFirst->token.type == MARKUP_OPEN)
        imports->SetTokens(sheetFirst, sheetFirst);
    else if (sheetFirst && sheetFirst->token.type == CHARSET_SYM)
    {
        StyleTokenNode* third = StyleTokenList::Next(StyleTokenList::Next(sheetFirst));
        imports->SetTokens(third, third);
    }
    else
        imports->SetTokens(nullptr, nullptr);
    imports->SetParent(sheet);
    sheet->m_imports.reset(imports);
    rules->SetTokens(sheetFirst, sheetFirst ? m_tokens->Last() : nullptr);
    rules->SetParent(sheet);
    sheet->m_rules.reset(rules);
    sheet->SetTokens(sheetFirst, sheetFirst ? m_tokens->Last() : nullptr);
    m_stack.resize(base);
    return sheet;
}

bool UnderConstructionStack::parseMediaBlock(StyleSheet* sheet, RuleList* rules)
{
    auto* block = new MediaBlock;
    push(block);
    size_t blockDepth = m_stack.size();
    if (m_type != MEDIA_SYM)
        return false;
    advance();
    std::u16string text;
    // The query text never holds a brace or a semicolon; stopping there keeps a run of
    // broken @media rules from rescanning the rest of the text each time.
    for (StyleTokenNode* n = m_current;
         n && n->token.type != u'{' && n->token.type != u';' && n->token.type != u'}';
         n = StyleTokenList::Next(n))
    {
        if (!text.empty())
            text += u' ';
        text += n->token.text;
    }
    int32_t number = static_cast<int32_t>(sheet->GetMediaContexts().size()) + 1;
    std::unique_ptr<MediaQueryList> media(parseMediaQueryList());
    if (!media || m_type != u'{')
        return false;
    advance();
    skipJunk();
    Rule* firstRule = nullptr;
    const MediaQueryList* model = nullptr;
    while (m_current && m_type != u'}')
    {
        Rule* rule = parseRule();
        if (rule)
        {
            if (std::unique_ptr<MediaQueryList> copy = mediaForRule(model, *media))
            {
                rule->SetMedia(std::move(copy));
                model = rule->m_media.get();
            }
            rule->GetMediaContexts().push_back({text, number, firstRule ? nullptr : block});
            if (!firstRule)
                firstRule = rule;
            rules->AppendParsed(rule);
        }
        else
        {
            int32_t start = startOfFailedConstruct(blockDepth);
            discardAbove(blockDepth);
            recover(start);
            advance();
        }
        skipJunk();
    }
    if (!m_current)
    {
        // An unclosed block keeps its rules but is no block of the sheet.
        if (firstRule)
            firstRule->GetMediaContexts().front().block = nullptr;
        return false;
    }
    advance();
    media->SetParent(block);
    block->m_media = std::move(media);
    finish(block);
    sheet->GetMediaContexts().push_back({text, number, block});
    return true;
}

bool UnderConstructionStack::ParseMediaBlockInto(RuleList& container)
{
    size_t base = m_stack.size();
    push(&container);
    size_t depth = m_stack.size();
    bool ok = false;
    if (m_type == MEDIA_SYM)
    {
        advance();
        std::unique_ptr<MediaQueryList> media(parseMediaQueryList());
        if (media && m_type == u'{')
        {
            advance();
            skipJunk();
            bool first = true;
            while (m_current && m_type != u'}')
            {
                Rule* rule = parseRule();
                if (rule)
                {
                    if (first)
                        rule->SetMedia(std::move(media));
                    else if (MediaQueryList* model =
                                 container.GetItem(container.GetCount() - 1)->m_media.get())
                        rule->SetMedia(mediaForRule(model, *model));
                    first = false;
                    container.AppendParsed(rule);
                }
                else
                {
                    int32_t start = startOfFailedConstruct(depth);
                    discardAbove(depth);
                    recover(start);
                    advance();
                }
                skipJunk();
            }
            if (m_current)
            {
                advance();
                ok = true;
            }
        }
    }
    discardAbove(depth);
    finish(&container);
    m_stack.resize(base);
    return ok;
}

void UnderConstructionStack::ReadFontFaceRules(RuleList& container)
{
    size_t base = m_stack.size();
    push(&container);
    size_t depth = m_stack.size();
    while (m_current)
    {
        skipJunk();
        if (!m_current)
            break;
        if (m_type != FONT_FACE_SYM)
        {
            advance();
            continue;
        }
        Rule* rule = parseRule();
        if (rule)
            container.AppendParsed(rule);
        else
            discardAbove(depth);
    }
    finish(&container);
    m_stack.resize(base);
}

// ---------------------------------------------------------------- rules and declarations

bool UnderConstructionStack::ParseRule(std::unique_ptr<Rule>& out)
{
    Rule* r = parseRule();
    if (r)
        out.reset(r);
    return r != nullptr;
}

Rule* UnderConstructionStack::parseRule()
{
    auto* rule = new Rule;
    push(rule);
    SelectorList* selectors = parseSelectorList();
    if (!selectors)
        return nullptr;
    selectors->SetParent(rule);
    rule->m_selectors.reset(selectors);
    if (m_type != u'{')
        return nullptr;
    advance();
    DeclarationList* declarations = buildDeclarationList();
    declarations->SetParent(rule);
    rule->m_declarations.reset(declarations);
    while (m_current && m_type != u'}')
        advance();
    if (m_current)
        advance();
    finish(rule);
    return rule;
}

std::unique_ptr<DeclarationList> UnderConstructionStack::BuildDeclarationList()
{
    return std::unique_ptr<DeclarationList>(buildDeclarationList());
}

DeclarationList* UnderConstructionStack::buildDeclarationList()
{
    auto* list = new DeclarationList;
    push(list);
    size_t depth = m_stack.size();
    for (;;)
    {
        bool ok = false;
        Declaration* d = parseDeclaration(ok);
        if (ok && d)
        {
            StyleTokenNode* open = d->GetFirstToken();
            if (d->m_disabled && open && open->token.type == DISABLED_OPEN &&
                EqualsNoCase(trim(open->token.text), u"[disabled]"))
            {
                // The comment opener moves into the token, so the marker reads "/* [disabled]";
                // every character stays, only its owner changes.
                std::u16string leading = open->token.leading;
                size_t end = leading.find_last_not_of(u" \t\n\r\f");
                StyleTokenNode* prev = StyleTokenList::Prev(open);
                if (end != std::u16string::npos && end >= 1 && leading.compare(end - 1, 2, u"/*") == 0)
                {
                    open->token.text.insert(0, leading.substr(end - 1));
                    leading.resize(end - 1);
                    open->token.leading = leading;
                }
                else if (prev)
                {
                    // The opener may sit on the token before, the "{" of the rule included.
                    std::u16string trailing = prev->token.trailing;
                    size_t tail = trailing.find_last_not_of(u" \t\n\r\f");
                    if (tail != std::u16string::npos && tail >= 1 &&
                        trailing.compare(tail - 1, 2, u"/*") == 0)
                    {
                        open->token.text.insert(0, trailing.substr(tail - 1));
                        trailing.resize(tail - 1);
                        prev->token.trailing = trailing;
                    }
                }
            }
            list->AppendParsed(d);
        }
        else if (!ok)
        {
            int32_t start = startOfFailedConstruct(depth);
            discardAbove(depth);
            recover(start);
        }
        if (m_type == u';')
        {
            advance();
            if (m_current)
                continue;
            break;
        }
        if (m_type != IDENT && m_type != DISABLED_OPEN)
            break;
    }
    finish(list);
    return list;
}

bool UnderConstructionStack::ParseDeclaration(std::unique_ptr<Declaration>& out)
{
    bool ok = false;
    Declaration* d = parseDeclaration(ok);
    if (d)
        out.reset(d);
    return ok;
}

Declaration* UnderConstructionStack::parseDeclaration(bool& ok)
{
    ok = false;
    if (m_type == DISABLED_CLOSE)
        advance();
    bool disabled = m_type == DISABLED_OPEN;
    StyleTokenNode* nameNode = disabled ? StyleTokenList::Next(m_current) : m_current;
    if (kindOf(nameNode) != IDENT)
    {
        if (!disabled && (m_type == u'}' || !m_current))
            ok = true;
        return nullptr;
    }
    auto* d = new Declaration;
    d->m_disabled = disabled;
    push(d);
    if (disabled)
        advance();
    d->m_nameToken = m_current;
    std::u16string_view name = m_current->token.text;
    d->m_property =
        LookupStylePropertyId(name.find(u'\\') == std::u16string_view::npos ? name : unescapeName(name));
    advance();
    if (m_type == DISABLED_CLOSE)
        advance();
    if (m_type != u':')
        return nullptr;
    advance();
    ValueList* values = parseValueList();
    if (!values)
        return nullptr;
    values->SetParent(d);
    d->m_values.reset(values);
    if (m_type == IMPORTANT_SYM)
    {
        d->m_important = true;
        advance();
    }
    if (disabled && m_type == DISABLED_CLOSE)
    {
        // "/* [disabled]color:red */" without a semicolon.
        StyleTokenNode* close = m_current;
        m_stack.pop_back();
        d->SetTokens(d->GetFirstToken(), close);
        advance();
        ok = true;
        return d;
    }
    if (m_current && m_type != u';' && m_type != u'}')
        return nullptr;
    finish(d);
    ok = true;
    return d;
}

bool UnderConstructionStack::ParseValueList(std::unique_ptr<ValueList>& out)
{
    ValueList* v = parseValueList();
    if (v)
        out.reset(v);
    return v != nullptr;
}

ValueList* UnderConstructionStack::parseValueList()
{
    auto* list = new ValueList;
    push(list);
    Value* first = parseValue();
    if (!first)
        return nullptr;
    list->AppendParsed(first);
    for (;;)
    {
        int32_t t = m_type;
        if (t == u'(' || t == u')' || t == u',' || t == u'/' || t == u'=')
        {
            auto* separator = new Value;
            push(separator);
            separator->m_valueToken = m_current;
            separator->Classify();
            advance();
            finish(separator);
            list->AppendParsed(separator);
        }
        else if (isValueToken(t) || t == u'+' || t == u'-')
        {
            Value* v = parseValue();
            if (!v)
                return nullptr;
            list->AppendParsed(v);
        }
        else
            break;
    }
    finish(list);
    return list;
}

bool UnderConstructionStack::ParseValue(std::unique_ptr<Value>& out)
{
    Value* v = parseValue();
    if (v)
        out.reset(v);
    return v != nullptr;
}

Value* UnderConstructionStack::parseValue()
{
    auto* value = new Value;
    push(value);
    if (m_type == u'+' || m_type == u'-')
    {
        value->m_signToken = m_current;
        advance();
    }
    if (!isValueToken(m_type))
        return nullptr;
    value->m_valueToken = m_current;
    value->Classify();
    advance();
    finish(value);
    return value;
}

// ---------------------------------------------------------------- selectors

bool UnderConstructionStack::ParseSelectorList(std::unique_ptr<SelectorList>& out)
{
    SelectorList* s = parseSelectorList();
    if (s)
        out.reset(s);
    return s != nullptr;
}

SelectorList* UnderConstructionStack::parseSelectorList()
{
    auto* list = new SelectorList;
    push(list);
    for (;;)
    {
        FullSelector* s = parseFullSelector();
        if (!s)
            return nullptr;
        list->AppendParsed(s);
        if (m_type != u',')
            break;
        advance();
    }
    finish(list);
    return list;
}

bool UnderConstructionStack::ParseFullSelector(std::unique_ptr<FullSelector>& out)
{
    FullSelector* s = parseFullSelector();
    if (s)
        out.reset(s);
    return s != nullptr;
}

FullSelector* UnderConstructionStack::parseFullSelector()
{
    auto* selector = new FullSelector;
    push(selector);
    selector->m_combinators.reserve(4);
    while (canBeginSimpleSelector())
    {
        SimpleSelector* simple = parseSimpleSelector();
        if (!simple)
            return nullptr;
        selector->AppendParsed(simple);
        FullSelector::ContextType combinator = FullSelector::Descendant;
        if (m_type == u'>')
            combinator = FullSelector::Child;
        else if (m_type == u'+')
            combinator = FullSelector::Adjacent;
        else if (m_type == u'~')
            combinator = FullSelector::General;
        if (combinator != FullSelector::Descendant)
            advance();
        selector->m_combinators.push_back(combinator);
    }
    if (m_type == u':')
    {
        advance();
        if (m_type == u':')
            advance();
        if (m_type != IDENT || !IsKnownPseudoElement(LowerAscii(m_current->token.text)))
            return nullptr;
        selector->m_pseudoElement = m_current;
        advance();
    }
    if (selector->GetCount() == 0 && !selector->m_pseudoElement)
        return nullptr;
    finish(selector);
    return selector;
}

bool UnderConstructionStack::ParseSimpleSelector(std::unique_ptr<SimpleSelector>& out)
{
    canBeginSimpleSelector(); // turns a leading ".5" into a class
    SimpleSelector* s = parseSimpleSelector();
    if (s)
        out.reset(s);
    return s != nullptr;
}

SimpleSelector* UnderConstructionStack::parseSimpleSelector()
{
    auto* simple = new SimpleSelector;
    push(simple);
    bool first = true;
    for (;;)
    {
        int32_t t = m_type;
        if (t == u'*' || t == IDENT)
        {
            if (!first)
                break;
            simple->SetElementToken(m_current);
            advance();
        }
        else if (t == FONT_FACE_SYM)
        {
            if (!first)
                break;
            simple->m_atKeywords.push_back(m_current);
            advance();
        }
        else if (t == u':')
        {
            StyleTokenNode* next = StyleTokenList::Next(m_current);
            if (isPseudoClassToken(next))
            {
                advance();
                simple->m_pseudoClasses.push_back(m_current);
                bool function = m_current->token.type == FUNCTION;
                advance();
                if (function)
                {
                    while (m_current && m_type != u')')
                        advance();
                    if (!m_current)
                        return nullptr;
                    advance();
                }
            }
            else if (next &&
                     (next->token.type == IDENT || next->token.type == FUNCTION || kindOf(next) == u':'))
                break; // a pseudo-element follows
            else
                return nullptr;
        }
        else if (t == u'[')
        {
            AttributeSelector* attribute = parseAttributeSelector();
            if (!attribute)
                return nullptr;
            simple->AddAttributeSelector(attribute);
        }
        else if (t == PAGE_SYM)
            advance();
        else if (t == HASH_ATTACHED || (t == HASH && first))
        {
            simple->m_ids.push_back(m_current);
            advance();
        }
        else if (t == CLASS_ATTACHED || (t == CLASS && first))
        {
            simple->m_classes.push_back(m_current);
            advance();
        }
        else if (first)
            return nullptr;
        else
            break;
        first = false;
        simple->InvalidateCache();
    }
    finish(simple);
    return simple;
}

bool UnderConstructionStack::ParseAttributeSelector(std::unique_ptr<AttributeSelector>& out)
{
    AttributeSelector* a = parseAttributeSelector();
    if (a)
        out.reset(a);
    return a != nullptr;
}

AttributeSelector* UnderConstructionStack::parseAttributeSelector()
{
    auto* attribute = new AttributeSelector;
    push(attribute);
    if (m_type != u'[')
        return nullptr;
    advance();
    if (m_type != IDENT)
        return nullptr;
    attribute->m_nameToken = m_current;
    advance();
    if (m_type == u']')
    {
        advance();
        finish(attribute);
        return attribute;
    }
    switch (m_type)
    {
    case u'*':
        attribute->m_operator = 4;
        advance();
        break;
    case u'|':
        attribute->m_operator = 6;
        advance();
        break;
    case u'~':
        attribute->m_operator = 2;
        advance();
        break;
    case PREFIXMATCH:
        attribute->m_operator = 3;
        break;
    case SUFFIXMATCH:
        attribute->m_operator = 5;
        break;
    default:
        attribute->m_operator = 1;
        break;
    }
    if (m_type != u'=' && m_type != PREFIXMATCH && m_type != SUFFIXMATCH)
        return nullptr;
    advance();
    if (m_type != IDENT && m_type != STRING)
        return nullptr;
    attribute->m_valueToken = m_current;
    advance();
    if (m_type != u']')
        return nullptr;
    advance();
    finish(attribute);
    return attribute;
}

// ---------------------------------------------------------------- imports and media

bool UnderConstructionStack::ParseImport(std::unique_ptr<Import>& out)
{
    Import* i = parseImport();
    if (i)
        out.reset(i);
    return i != nullptr;
}

Import* UnderConstructionStack::parseImport()
{
    auto* import = new Import;
    push(import);
    if (m_type != IMPORT_SYM)
        return nullptr;
    advance();
    if (m_type != STRING && m_type != URI)
        return nullptr;
    Value* location = parseValue();
    if (!location)
        return nullptr;
    import->SetLocation(std::unique_ptr<Value>(location));
    if (m_type != u';')
    {
        MediaQueryList* media = parseMediaQueryList();
        if (!media)
            return nullptr;
        import->SetMedia(std::unique_ptr<MediaQueryList>(media));
        if (m_type != u';')
            return nullptr;
    }
    advance();
    finish(import);
    return import;
}

bool UnderConstructionStack::ParseMediaQueryList(std::unique_ptr<MediaQueryList>& out)
{
    MediaQueryList* m = parseMediaQueryList();
    if (m)
        out.reset(m);
    return m != nullptr;
}

MediaQueryList* UnderConstructionStack::parseMediaQueryList()
{
    auto* list = new MediaQueryList;
    push(list);
    for (;;)
    {
        MediaQuery* q = parseMediaQuery();
        if (!q)
            return nullptr;
        list->AppendParsed(q);
        if (m_type != u',')
            break;
        advance();
    }
    finish(list);
    return list;
}

bool UnderConstructionStack::ParseMediaQuery(std::unique_ptr<MediaQuery>& out)
{
    MediaQuery* m = parseMediaQuery();
    if (m)
        out.reset(m);
    return m != nullptr;
}

MediaQuery* UnderConstructionStack::parseMediaQuery()
{
    auto* query = new MediaQuery;
    push(query);
    bool wantsExpressions = false;
    if (m_type == IDENT)
    {
        if (isIdent(u"not"))
        {
            query->m_not = true;
            advance();
        }
        else if (isIdent(u"only"))
        {
            query->m_only = true;
            advance();
        }
        if (m_type == IDENT)
        {
            Value* type = parseValue();
            if (!type)
                return nullptr;
            type->SetParent(query);
            query->m_mediaType.reset(type);
            if (isIdent(u"and"))
            {
                advance();
                wantsExpressions = true;
            }
        }
    }
    if (!query->m_mediaType)
    {
        if (query->m_not || query->m_only)
            return nullptr;
        wantsExpressions = true;
    }
    if (wantsExpressions)
    {
        MediaQueryExprList* expressions = parseMediaQueryExprList();
        if (!expressions)
            return nullptr;
        expressions->SetParent(query);
        query->m_expressions.reset(expressions);
    }
    query->m_complete = true;
    finish(query);
    return query;
}

bool UnderConstructionStack::ParseMediaQueryExprList(std::unique_ptr<MediaQueryExprList>& out)
{
    MediaQueryExprList* m = parseMediaQueryExprList();
    if (m)
        out.reset(m);
    return m != nullptr;
}

MediaQueryExprList* UnderConstructionStack::parseMediaQueryExprList()
{
    auto* list = new MediaQueryExprList;
    push(list);
    for (;;)
    {
        MediaQueryExpr* e = parseMediaQueryExpr();
        if (!e)
            return nullptr;
        list->AppendParsed(e);
        if (!isIdent(u"and"))
            break;
        advance();
    }
    finish(list);
    return list;
}

bool UnderConstructionStack::ParseMediaQueryExpr(std::unique_ptr<MediaQueryExpr>& out)
{
    MediaQueryExpr* m = parseMediaQueryExpr();
    if (m)
        out.reset(m);
    return m != nullptr;
}

MediaQueryExpr* UnderConstructionStack::parseMediaQueryExpr()
{
    auto* expr = new MediaQueryExpr;
    push(expr);
    if (m_type != u'(')
        return nullptr;
    advance();
    if (m_type != IDENT)
        return nullptr;
    expr->SetFeatureToken(m_current);
    advance();
    if (m_type == u':')
    {
        advance();
        auto* values = new ValueList;
        push(values);
        StyleTokenNode* next = StyleTokenList::Next(m_current);
        bool ratio = expr->m_feature == 1 || expr->m_feature == 4 || kindOf(next) == u'/';
        Value* v = parseValue();
        if (!v)
            return nullptr;
        values->AppendParsed(v);
        if (ratio)
        {
            if (m_type != u'/')
                return nullptr;
            auto* slash = new Value;
            push(slash);
            slash->m_valueToken = m_current;
            slash->Classify();
            advance();
            finish(slash);
            values->AppendParsed(slash);
            Value* w = parseValue();
            if (!w)
                return nullptr;
            values->AppendParsed(w);
        }
        finish(values);
        values->SetParent(expr);
        expr->m_value.reset(values);
    }
    if (m_type != u')')
        return nullptr;
    advance();
    if (expr->m_comparison != 0 && !expr->m_value)
        return nullptr;
    expr->m_flags |= 1;
    finish(expr);
    return expr;
}

} // namespace StyleParser
} // namespace css
