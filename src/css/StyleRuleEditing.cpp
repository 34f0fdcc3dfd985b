#include "css/StyleRuleEditing.h"

#include "css/StyleFolder.h"
#include "css/StyleIdentifiers.h"
#include "css/StyleParser.h"
#include "css/StyleSheetElement.h"

#include <algorithm>

namespace css
{
namespace
{

std::u16string upperAscii(std::u16string_view text)
{
    std::u16string out(text);
    for (char16_t& c : out)
        if (c >= u'a' && c <= u'z')
            c = static_cast<char16_t>(c - u'a' + u'A');
    return out;
}

bool isInternalSheet(const StyleFolder* folder)
{
    return LowerAscii(std::u16string_view(folder->GetURL()).substr(0, 6)) == u"lxres:";
}

// The folder that holds the sheet of `holder` once a commit has rebuilt the page's styles:
// the embedded folder whose sheet reads the same and has the rule, else the first that has it.
StyleFolder* currentRuleHolder(StyleFolder* holder, IStyleFolderDocument* document,
                               std::u16string_view selectorText)
{
    if (holder->IsRootKind() || holder->GetKind() == StyleFolder::kExternal || !document ||
        StyleFolder::GetRootFolder(holder))
        return holder;
    StyleFolder* root = StyleFolder::FindRootFolder(document);
    if (!root)
        return holder;
    const std::u16string text = holder->GetSheet() ? holder->GetSheet()->GetSourceText() : std::u16string();
    StyleFolder* found = nullptr;
    for (size_t i = 0; i < root->GetChildCount(); ++i)
    {
        StyleFolder* child = root->GetChild(i);
        if (child->GetKind() != StyleFolder::kEmbedded || !child->FindRuleBySelectorText(selectorText))
            continue;
        if (child->GetSheet() && child->GetSheet()->GetSourceText() == text)
            return child;
        if (!found)
            found = child;
    }
    return found ? found : holder;
}

} // namespace

std::u16string ClassListToSelector(std::u16string_view value)
{
    std::u16string out = u".";
    for (size_t i = 0; i < value.size(); ++i)
    {
        if (value[i] != u' ' || i == 0)
        {
            out += value[i];
            continue;
        }
        out += u'.';
        while (i + 1 < value.size() && value[i + 1] == u' ')
            ++i;
    }
    return out;
}

std::u16string SuggestSelector(const std::vector<StyleElementInfo>& chain, bool keepTagSelector,
                               bool upperCaseTags, bool allParagraphsSelected)
{
    auto tagOf = [upperCaseTags](const StyleElementInfo& info) {
        return info.hidden     ? std::u16string()
               : upperCaseTags ? upperAscii(info.tagName)
                               : LowerAscii(info.tagName);
    };
    std::u16string result;
    bool anchored = false;
    if (!chain.empty())
    {
        const StyleElementInfo& own = chain.front();
        if (!own.id.empty())
            result = u"#" + own.id;
        else if (!own.classes.empty())
            result = ClassListToSelector(own.classes);
        else
            result = tagOf(own);
        anchored = !own.id.empty() || !own.classes.empty();
        std::u16string pending;
        for (size_t i = 1; i < chain.size(); ++i)
        {
            const StyleElementInfo& ancestor = chain[i];
            if (ancestor.hidden)
                continue;
            if (!ancestor.id.empty() || !ancestor.classes.empty())
            {
                std::u16string head =
                    !ancestor.id.empty() ? u"#" + ancestor.id : ClassListToSelector(ancestor.classes);
                result = head + pending + u" " + result;
                pending.clear();
                anchored = true;
            }
            else
                pending = u" " + tagOf(ancestor) + pending;
        }
    }
    if (!anchored && !keepTagSelector)
        result.clear();
    if (result.empty() && allParagraphsSelected)
        result = u"body p";
    return result;
}

bool DeleteRuleOfKey(const RuleKey& key)
{
    StyleFolder* folder = key.GetFolder();
    auto* rule = dynamic_cast<Rule*>(key.GetElement());
    int position = folder && rule ? folder->IndexOfRule(rule) : -1;
    if (position < 0)
        return false;
    folder->DeleteRuleAt(static_cast<size_t>(position));
    StyleFolder::CommitStyleFolder(folder, 250);
    return true;
}

bool CreateRuleInFolder(StyleFolder* folder, std::u16string_view selector, std::u16string_view declarations,
                        const StyleFolder* insertFolder, int insertIndex, RuleKey& key)
{
    if (!folder || isInternalSheet(folder))
        return false;
    std::u16string_view body = declarations;
    size_t last = body.find_last_not_of(u" \t\r\n\f");
    body = last == std::u16string_view::npos ? std::u16string_view() : body.substr(0, last + 1);
    std::u16string text = std::u16string(selector) + u"{" + std::u16string(body) + u"}";
    StyleParser::UnderConstructionStack builder(text);
    std::unique_ptr<Rule> rule;
    if (!builder.ParseRule(rule) || !rule)
        return false;
    rule->Reformat(0);
    StyleSheet* sheet = folder->IsRootKind() ? static_cast<StyleFolderDocRoot*>(folder)->GetSheetForNewRules()
                                             : folder->GetStyleSheet(false);
    if (!sheet || !sheet->GetRules())
        return false;
    RuleList* rules = sheet->GetRules();
    Rule* added = rule.get();
    size_t position =
        folder == insertFolder && insertIndex >= 0 ? static_cast<size_t>(insertIndex) : rules->GetCount();
    if (!StyleFolder::InsertRuleAt(rules, std::move(rule), position))
        return false;
    StyleFolder* owner = StyleFolder::FromStyleSheetElement(sheet);
    StyleFolder* holder = owner ? owner : folder;
    holder->IndexNewRule(added);
    std::u16string selectorText = added->GetSelectors() ? added->GetSelectors()->GetNormalizedText() : u"";
    // Listeners of the closing edit may rebuild the page's styles: both folders may leave the
    // tree, and the rule is then found in the folder the page's element has now.
    const StyleFolderRef heldFolder(folder);
    const StyleFolderRef heldHolder(holder);
    IStyleFolderDocument* document = StyleFolder::GetOwnerDocument(folder);
    const bool external = folder->GetKind() == StyleFolder::kExternal;
    if (!StyleFolder::CommitStyleFolder(folder, 246) && !external)
        return false;
    holder = currentRuleHolder(holder, document, selectorText);
    key.Set(holder->FindRuleBySelectorText(selectorText), holder);
    return !key.IsEmpty();
}

bool GetStyleSourceOffsets(const StyleFolder* folder, const StyleSheetElement* element, int mediaIndex,
                           const StyleTokenNode* spanFirst, const StyleTokenNode* spanLast, int& start,
                           int& end)
{
    start = end = 0;
    if (spanFirst || spanLast)
    {
        start = spanFirst ? spanFirst->token.offset : 0;
        end = spanLast ? spanLast->token.offset + static_cast<int>(spanLast->token.text.size()) : 0;
        return true;
    }
    if (element)
    {
        if (element->GetTokenList())
            element->GetTokenList()->Renumber(); // edits leave offsets behind
        start = element->GetFirstToken() ? element->GetFirstToken()->token.offset : 0;
        if (mediaIndex != 0 && !element->GetMediaContexts().empty())
        {
            int found = 0;
            for (const MediaContextEntry& entry : element->GetMediaContexts())
                if (entry.number == mediaIndex && entry.block && entry.block->GetFirstToken())
                    found = entry.block->GetFirstToken()->token.offset;
            start = found;
        }
        end = start;
        return true;
    }
    StyleSheet* sheet = folder ? folder->GetStyleSheet(false) : nullptr;
    if (!sheet)
        return false;
    StyleTokenList* tokens = sheet->GetTokenList();
    start = end = tokens && tokens->First() ? tokens->First()->token.offset : 0;
    return true;
}

bool FindRulesInSourceRange(StyleFolder* folder, int start, int end, bool skipLeadingText,
                            std::vector<RuleKey>& keys)
{
    StyleSheet* sheet = folder ? folder->GetStyleSheet(false) : nullptr;
    StyleTokenList* tokens = sheet ? sheet->GetTokenList() : nullptr;
    if (!tokens || !tokens->First() || !sheet->GetRules() || start < 0)
        return false;
    tokens->Renumber();
    int lower = tokens->First()->token.offset;
    if (skipLeadingText)
        lower -= static_cast<int>(tokens->First()->token.leading.size());
    if (start < lower)
        return false;
    bool found = false;
    RuleList* rules = sheet->GetRules();
    for (size_t i = 0; i < rules->GetCount(); ++i)
    {
        Rule* rule = rules->GetItem(i);
        if (!rule->GetFirstToken() || !rule->GetLastToken())
            continue;
        int ruleStart = rule->GetFirstToken()->token.offset;
        int ruleEnd =
            rule->GetLastToken()->token.offset + static_cast<int>(rule->GetLastToken()->token.text.size());
        if (ruleStart <= end && ruleEnd > start)
        {
            keys.emplace_back(rule, folder);
            found = true;
        }
    }
    return found;
}

} // namespace css
