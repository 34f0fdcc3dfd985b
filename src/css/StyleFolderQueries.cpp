#include "css/StyleFolder.h"

#include "css/StyleIdentifiers.h"
#include "css/StyleParser.h"
#include "css/StyleSet.h"
#include "css/StyleSheetElement.h"

#include <stdexcept>

namespace css
{
namespace
{

std::u16string numberText(int number)
{
    std::string digits = std::to_string(number);
    return std::u16string(digits.begin(), digits.end());
}

} // namespace

// Walks.

bool StyleFolder::ForEachDescendantURL(URLCallback callback, void* context)
{
    for (StyleFolder* folder : uniqueDescendants(false, false))
        if (!callback(folder->m_url, context))
            return false;
    return true;
}

bool StyleFolder::ForEachDescendant(FolderCallback callback, void* context)
{
    for (StyleFolder* folder : uniqueDescendants(false, false))
        if (!callback(folder, context))
            return false;
    return true;
}

bool StyleFolder::ForEachChild(FolderCallback callback, void* context)
{
    std::vector<StyleFolder*> children = m_children;
    for (StyleFolder* child : children)
        if (!callback(child, context))
            return false;
    return true;
}

bool StyleFolder::ForEachIndexedSet(SetCallback callback, void* context)
{
    for (StyleFolder* folder : uniqueDescendants(true, true))
        if (folder->m_styleSets)
            for (size_t i = 0; i < folder->m_styleSets->GetCount(); ++i)
                if (!callback(folder, folder->m_styleSets->GetAt(i), context))
                    return false;
    return true;
}

// Name sets and queries.

void StyleFolder::GetNames(std::set<std::u16string>& names, int which)
{
    if (which < 0 || which > 1)
        throw std::invalid_argument("name set");
    if (m_nameCache.size() < 2 || m_nameCacheValid.size() < 2)
    {
        names.clear();
        return;
    }
    if (m_nameCacheValid[which])
    {
        names = m_nameCache[which];
        return;
    }
    struct Collect
    {
        std::set<std::u16string>* names;
        int which;
    } collect{&names, which};
    names.clear();
    ForEachIndexedSet(
        [](StyleFolder*, StyleSet* set, void* context) {
            auto* c = static_cast<Collect*>(context);
            const auto& entries = set->GetEntries();
            if (entries.empty() || !entries.front().selector)
                return true;
            const FullSelector* selector = entries.front().selector;
            for (size_t i = 0; i < selector->GetCount(); ++i)
            {
                const SimpleSelector* simple = selector->GetItem(i);
                std::u16string name = c->which == 0 ? simple->GetClass(0) : simple->GetId(0);
                if (!name.empty())
                    c->names->insert(name);
            }
            return true;
        },
        &collect);
    m_nameCache[which] = names;
    m_nameCacheValid[which] = 1;
}

namespace
{
struct ClassQuery
{
    std::u16string_view name;
    bool ids = false;
    std::vector<DeclarationList*>* rules = nullptr;
    bool found = false;
};

bool matchSetName(StyleFolder*, StyleSet* set, void* context)
{
    auto* query = static_cast<ClassQuery*>(context);
    const auto& entries = set->GetEntries();
    if (entries.empty() || !entries.front().selector)
        return true;
    const FullSelector* selector = entries.front().selector;
    for (size_t i = 0; i < selector->GetCount(); ++i)
    {
        const SimpleSelector* simple = selector->GetItem(i);
        std::u16string token = query->ids ? simple->GetId(0) : simple->GetClass(0);
        if (token.empty())
            continue;
        std::u16string text = simple->GetElementName() + token;
        if (!query->ids && selector->m_pseudoElement && i + 1 == selector->GetCount())
            text += u":" + selector->GetPseudoElementName();
        if (EqualsNoCase(text, query->name))
        {
            query->found = true;
            if (query->rules)
                for (const StyleSetEntry& entry : entries)
                    query->rules->push_back(entry.declarations);
            return false;
        }
    }
    return true;
}
} // namespace

bool StyleFolder::FindClassRules(std::u16string_view className, std::vector<DeclarationList*>* rules)
{
    if (rules)
        rules->clear();
    ClassQuery query{className, false, rules};
    ForEachIndexedSet(matchSetName, &query);
    return query.found;
}

bool StyleFolder::HasIdRule(std::u16string_view idName)
{
    ClassQuery query{idName, true, nullptr};
    ForEachIndexedSet(matchSetName, &query);
    return query.found;
}

bool StyleFolder::FindSheetDefiningClass(std::u16string_view className, std::u16string& url)
{
    for (StyleFolder* folder : uniqueDescendants(false, true))
        if (folder->m_kind == kExternal && folder->FindClassRules(className, nullptr))
        {
            url = folder->m_url;
            return true;
        }
    return false;
}

Rule* StyleFolder::FindRuleContaining(const StyleSheetElement* element) const
{
    RuleList* rules = m_sheet ? m_sheet->GetRules() : nullptr;
    for (size_t i = 0; rules && i < rules->GetCount(); ++i)
        if (rules->GetItem(i)->Contains(element))
            return rules->GetItem(i);
    return nullptr;
}

bool StyleFolder::ContainsElement(const StyleSheetElement* element) const
{
    for (StyleFolder* folder : const_cast<StyleFolder*>(this)->uniqueDescendants(false, true))
        if (folder->FindRuleContaining(element))
            return true;
    return false;
}

bool StyleFolder::ContainsElementFromTop(StyleFolder* folder, const StyleSheetElement* element)
{
    StyleFolder* root = GetRootFolder(folder);
    StyleFolder* top = root ? root : folder;
    return top && top->ContainsElement(element);
}

int StyleFolder::IndexOfRule(const Rule* rule) const
{
    RuleList* rules = m_sheet ? m_sheet->GetRules() : nullptr;
    return rules ? rules->IndexOf(rule) : -1;
}

bool StyleFolder::IsFolderOfDocument(StyleFolder* folder, const IStyleFolderDocument* document)
{
    if (!folder)
        return false;
    std::vector<StyleFolder*> roots;
    folder->collectRoots(roots);
    for (StyleFolder* root : roots)
        if (root->GetDocument() == document)
            return true;
    return false;
}

int StyleFolderDocRoot::IndexOfLinkRun(const IStyleFolderRun* run) const
{
    if (m_kind != kDocRoot)
        return -1;
    for (size_t i = 0; i < m_childEntries.size(); ++i)
        if (m_childEntries[i].kind == kLinkEntry && m_childEntries[i].run == run)
            return static_cast<int>(i);
    return -1;
}

bool StyleFolder::DeleteRuleAt(size_t position)
{
    RuleList* rules = m_sheet ? m_sheet->GetRules() : nullptr;
    if (!rules || position >= rules->GetCount())
        return false;
    // The sets hold pointers into the rule: empty the index before the rule goes.
    ResetRuleIndex();
    if (m_styleSets)
        m_styleSets->ClearKeyIndexes();
    rules->RemoveAt(position);
    if (AppliesToMediaType(this, GetDocumentMediaType(GetOwnerDocument(this))))
        indexSheet();
    Invalidate();
    return true;
}

bool StyleFolderDocRoot::DeleteRuleFromChildren(Rule* rule, bool removeEmpty, int mode)
{
    std::vector<StyleFolder*> children = m_children;
    for (StyleFolder* child : children)
    {
        int position = child->IndexOfRule(rule);
        if (position < 0)
            continue;
        child->DeleteRuleAt(static_cast<size_t>(position));
        if (removeEmpty)
            RemoveEmptyStyleElement(child, mode);
        return true;
    }
    return false;
}

bool StyleFolderDocRoot::RemoveEmptyStyleElement(StyleFolder* child, int mode)
{
    StyleSheet* sheet = child ? child->GetStyleSheet(true) : nullptr;
    if (!sheet || child->GetKind() != kEmbedded || child->GetChildCount() != 0 ||
        (sheet->GetImports() && sheet->GetImports()->GetCount() != 0) ||
        (sheet->GetRules() && sheet->GetRules()->GetCount() != 0))
        return false;
    if (mode == 1)
    {
        auto trim = [](std::u16string text) {
            size_t first = text.find_first_not_of(u" \t\r\n\f");
            if (first == std::u16string::npos)
                return std::u16string();
            return text.substr(first, text.find_last_not_of(u" \t\r\n\f") - first + 1);
        };
        std::u16string text = trim(sheet->GetWholeText());
        for (std::u16string_view marker : {std::u16string_view(u"<!--"), std::u16string_view(u"-->"),
                                           std::u16string_view(u"<![CDATA["), std::u16string_view(u"]]>")})
            for (size_t at; (at = text.find(marker)) != std::u16string::npos;)
                text.erase(at, marker.size());
        if (!trim(text).empty())
            return false;
    }
    return RemoveStyleElement(child);
}

bool StyleFolderDocRoot::RemoveStyleElement(StyleFolder* child)
{
    IStyleFolderRun* run = child && child->GetKind() == kEmbedded ? child->GetRun() : nullptr;
    if (!run || !m_document || !run->HasParent())
        return false;
    bool removed = m_document->RemoveStyleRun(run);
    Invalidate();
    return removed;
}

Rule* StyleFolder::FindRuleWithSameDeclarations(const Rule* rule, std::u16string_view skipSelectorText) const
{
    DeclarationList* wanted = rule ? rule->GetDeclarations() : nullptr;
    RuleList* rules = m_sheet ? m_sheet->GetRules() : nullptr;
    if (!wanted)
        return nullptr;
    for (size_t i = rules ? rules->GetCount() : 0; i-- > 0;)
    {
        Rule* candidate = rules->GetItem(i);
        DeclarationList* declarations = candidate->GetDeclarations();
        if (!candidate->GetSelectors() ||
            EqualsNoCase(candidate->GetSelectors()->GetNormalizedText(), skipSelectorText) || !declarations ||
            declarations->GetCount() == 0 || declarations->GetCount() != wanted->GetCount())
            continue;
        bool same = true;
        for (size_t d = 0; same && d < wanted->GetCount(); ++d)
        {
            const Declaration* declaration = wanted->GetItem(d);
            same = declarations->HasPropertyValue(declaration->m_property, declaration->GetValueText());
        }
        if (same)
            return candidate;
    }
    for (StyleFolder* child : m_children)
        if (Rule* found = child->FindRuleWithSameDeclarations(rule, skipSelectorText))
            return found;
    return nullptr;
}

// New rules.

// Moves `rule` into `rules` at `index` with its tokens in the matching place.
bool StyleFolder::InsertRuleAt(RuleList* rules, std::unique_ptr<Rule> rule, size_t index)
{
    if (index >= rules->GetCount())
        return rules->InsertItem(std::move(rule)) >= 0;
    return rules->InsertItemAtBase(rule.release(), nullptr, index) >= 0;
}

StyleSheet* StyleFolderDocRoot::GetSheetForNewRules()
{
    if (m_kind == kSheetDocRoot)
        return m_sheet;
    return m_document ? m_document->GetSheetForNewRules(this) : nullptr;
}

std::u16string StyleFolderDocRoot::MakeAutoRuleName(const std::set<std::u16string>* namesInUse)
{
    const std::u16string& prefix = GetAutoStylePrefix();
    auto candidate = [&prefix](int number) { return prefix + numberText(number); };
    auto taken = [this](const std::u16string& name) {
        StyleFolder* found = nullptr;
        int number = -1;
        return FindSetBySelectorText(this, name, found, number, false);
    };
    bool firstTime = m_nextAutoNameNumber < 0;
    int number = firstTime ? 1 : m_nextAutoNameNumber;
    int takenCount = 0;
    for (;;)
    {
        if (taken(candidate(number)))
        {
            if (++takenCount >= 32767)
                return {};
            ++number;
            continue;
        }
        if (!firstTime)
            break;
        // The first name of a document looks past gaps, so that names are not reused
        // between numbers the page already has.
        int next = -1;
        for (int k = 1; k <= 99 && next < 0; ++k)
        {
            std::u16string ahead = candidate(number + k);
            if (taken(ahead) || (namesInUse && namesInUse->count(ahead)))
                next = number + k;
        }
        if (next < 0)
            break;
        number = next + 1;
    }
    m_nextAutoNameNumber = static_cast<int16_t>(std::min(number + 1, 32767));
    return candidate(number);
}

void StyleFolderDocRoot::AdjustAutoNameNumbers()
{
    const std::u16string& prefix = GetAutoStylePrefix();
    while (m_lastAutoNameNumber < m_nextAutoNameNumber && m_nextAutoNameNumber > 0)
    {
        StyleFolder* found = nullptr;
        int number = -1;
        if (FindSetBySelectorText(this, prefix + numberText(m_nextAutoNameNumber), found, number, false))
            break;
        --m_nextAutoNameNumber;
    }
    if (m_nextAutoNameNumber < 1)
        m_nextAutoNameNumber = m_lastAutoNameNumber;
    m_lastAutoNameNumber = m_nextAutoNameNumber;
}

Rule* StyleFolderDocRoot::CreateRule(std::u16string_view selectorText, std::u16string_view declarations,
                                     const std::set<std::u16string>* namesInUse,
                                     const std::u16string* enteredName)
{
    StyleSheet* target = GetSheetForNewRules();
    if (!target || !target->GetRules())
        return nullptr;
    std::u16string selector(selectorText);
    if (selector.empty() && enteredName)
    {
        // Only one plain class is taken from the dialog.
        StyleParser::UnderConstructionStack builder(*enteredName);
        std::unique_ptr<SelectorList> list;
        if (builder.ParseSelectorList(list) && list && list->GetCount() == 1 &&
            list->GetItem(0)->GetCount() == 1)
        {
            const SimpleSelector* simple = list->GetItem(0)->GetItem(0);
            if (!simple->m_classes.empty() && !simple->m_elementToken && simple->m_ids.empty() &&
                simple->m_pseudoClasses.empty() && !list->GetItem(0)->m_pseudoElement)
                selector = *enteredName;
        }
    }
    if (selector.empty())
        selector = MakeAutoRuleName(namesInUse);
    if (selector.empty())
        return nullptr;
    std::u16string text = selector + u" {" + std::u16string(declarations) + u"}\n";
    StyleParser::UnderConstructionStack builder(text);
    std::unique_ptr<Rule> rule;
    if (!builder.ParseRule(rule) || !rule)
        return nullptr;
    StyleFolder* owner = nullptr;
    // The target may be the sheet of an element prepared for it, not in the page yet.
    for (StyleFolder* child : m_children)
        if (child->GetKind() == kEmbedded && child->GetSheet() == target)
        {
            owner = child;
            break;
        }
    if (!owner && m_kind == kSheetDocRoot)
        owner = this; // a sheet document takes new rules in its own sheet
    if (!owner)
        return nullptr;
    Rule* added = rule.get();
    if (target->GetRules()->InsertItem(std::move(rule)) < 0)
        return nullptr;
    owner->IndexNewRule(added);
    return added;
}

} // namespace css
