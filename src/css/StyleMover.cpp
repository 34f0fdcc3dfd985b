#include "css/StyleMover.h"

#include "css/StyleFolder.h"
#include "css/StyleIdentifiers.h"
#include "css/StyleParser.h"
#include "css/StyleSheetElement.h"

#include <algorithm>

namespace css
{
namespace
{

std::u16string trimmed(std::u16string_view text)
{
    size_t first = text.find_first_not_of(u" \t\r\n\f");
    if (first == std::u16string_view::npos)
        return {};
    size_t last = text.find_last_not_of(u" \t\r\n\f");
    return std::u16string(text.substr(first, last - first + 1));
}

std::u16string selectorKey(const Rule* rule)
{
    return rule && rule->GetSelectors() ? LowerAscii(trimmed(rule->GetSelectors()->GetNormalizedText()))
                                        : std::u16string();
}

std::u16string folderOf(std::u16string_view url)
{
    size_t slash = url.rfind(u'/');
    return slash == std::u16string_view::npos ? std::u16string() : std::u16string(url.substr(0, slash + 1));
}

// A link from folder URL `base` to `url` when both share the scheme and host; else `url`.
std::u16string relativeTo(const std::u16string& url, const std::u16string& base)
{
    size_t authority = url.find(u"://");
    if (authority == std::u16string::npos)
        return url;
    size_t pathStart = url.find(u'/', authority + 3);
    if (pathStart == std::u16string::npos || base.compare(0, pathStart + 1, url, 0, pathStart + 1) != 0)
        return url;
    size_t common = pathStart + 1;
    for (size_t i = pathStart + 1; i < base.size() && i < url.size() && base[i] == url[i]; ++i)
        if (base[i] == u'/')
            common = i + 1;
    std::u16string link;
    for (size_t i = common; i < base.size(); ++i)
        if (base[i] == u'/')
            link += u"../";
    return link + url.substr(common);
}

bool isRelativeReference(std::u16string_view ref)
{
    if (ref.empty() || ref[0] == u'/' || ref[0] == u'#')
        return false;
    size_t colon = ref.find(u':');
    size_t slash = ref.find(u'/');
    return colon == std::u16string_view::npos || (slash != std::u16string_view::npos && slash < colon);
}

} // namespace

std::u16string RebaseStyleURLs(std::u16string_view text, std::u16string_view oldBase,
                               std::u16string_view newBase, std::u16string_view siteRoot)
{
    std::u16string out;
    std::u16string lower = LowerAscii(text);
    size_t from = 0;
    for (size_t at; (at = lower.find(u"url(", from)) != std::u16string::npos;)
    {
        size_t close = text.find(u')', at + 4);
        if (close == std::u16string_view::npos)
            break;
        std::u16string_view inner = text.substr(at + 4, close - at - 4);
        size_t first = inner.find_first_not_of(u" \t\r\n");
        size_t last = inner.find_last_not_of(u" \t\r\n");
        out += text.substr(from, at + 4 - from);
        from = close;
        if (first == std::u16string_view::npos)
            continue;
        std::u16string_view value = inner.substr(first, last - first + 1);
        std::u16string quote;
        if (value.size() >= 2 && (value[0] == u'"' || value[0] == u'\'') && value.back() == value[0])
        {
            quote.assign(1, value[0]);
            value = value.substr(1, value.size() - 2);
        }
        std::u16string rewritten(value);
        if (isRelativeReference(value))
            rewritten = relativeTo(StyleResolveURL(oldBase, siteRoot, value), std::u16string(newBase));
        out += std::u16string(inner.substr(0, first)) + quote + rewritten + quote +
               std::u16string(inner.substr(last + 1));
    }
    out += text.substr(from);
    return out;
}

int IStyleMoverConflictResolver::DecideOnKeys(const RuleKey& moved, const RuleKey& existing)
{
    auto text = [](const RuleKey& key) {
        return key.GetElement() ? key.GetElement()->GetSourceText() : std::u16string();
    };
    return DecideOnTexts(text(moved), text(existing));
}

int StyleMoverConflictResolver::DecideOnTexts(const std::u16string& movedRule,
                                              const std::u16string& existingRule)
{
    if (m_applyToAll)
        return m_lastDecision;
    bool applyToAll = false;
    m_lastDecision = m_dialog ? m_dialog(movedRule, existingRule, applyToAll) : 2;
    m_applyToAll = applyToAll ? 1 : 0;
    return m_lastDecision;
}

StyleMover::StyleMover(const std::vector<RuleKey>& rules)
{
    for (const RuleKey& key : rules)
    {
        PersistentRuleKey persistent(key);
        Record record;
        record.ruleText = key.GetElement() ? key.GetElement()->GetSourceText() : std::u16string();
        record.sourceURL = persistent.url;
        record.siteRoot = persistent.document ? persistent.document->GetSiteRootURL() : std::u16string();
        m_sourceKeys.push_back(persistent);
        m_records.push_back(record);
    }
}

int StyleMover::Move(StyleFolder* target, int insertIndex, IStyleMoverConflictResolver* resolver,
                     IStyleEditabilityHandler* editability, bool keepMedia)
{
    return run(target, insertIndex, false, keepMedia, resolver, editability, false);
}

int StyleMover::Copy(StyleFolder* target, int insertIndex, IStyleMoverConflictResolver* resolver,
                     IStyleEditabilityHandler* editability)
{
    return run(target, insertIndex, true, false, resolver, editability, false);
}

int StyleMover::MoveToEnd(StyleFolder* target, IStyleMoverConflictResolver* resolver,
                          IStyleEditabilityHandler* editability)
{
    return run(target, -1, false, false, resolver, editability, true);
}

int StyleMover::run(StyleFolder* target, int insertIndex, bool copy, bool keepMedia,
                    IStyleMoverConflictResolver* resolver, IStyleEditabilityHandler* editability, bool toEnd)
{
    m_touchedKeys.clear();
    m_newKeys.clear();
    int none = toEnd ? 0 : -1;
    if (m_records.empty() || !target)
        return none;
    int placed = 0;
    bool fixedIndex = insertIndex >= 0;
    for (size_t k = 0; k < m_records.size(); ++k)
    {
        int answer = place(k, target, insertIndex, copy, resolver, editability);
        if (fixedIndex)
            ++insertIndex;
        if (answer == 2)
            break;
        if (answer == 0)
            ++placed;
    }
    if (placed == 0)
        return none;
    commit(target, copy);
    return placed;
}

int StyleMover::place(size_t k, StyleFolder* target, int& insertIndex, bool copy,
                      IStyleMoverConflictResolver* resolver, IStyleEditabilityHandler* editability)
{
    const Record& record = m_records[k];
    if (editability && !editability->CanEditSheet(record.sourceURL, true))
        return 2;
    std::u16string selector;
    {
        StyleParser::UnderConstructionStack builder(record.ruleText);
        std::unique_ptr<Rule> parsed;
        if (!builder.ParseRule(parsed) || !parsed)
            return 1;
        selector = selectorKey(parsed.get());
    }
    const PersistentRuleKey source = m_sourceKeys[k];
    RuleKey resolved(source);
    bool sameFolder = resolved.GetFolder() == target;

    StyleSheet* sheet = target->GetStyleSheet(false);
    RuleList* rules = sheet ? sheet->GetRules() : nullptr;
    if (!rules)
        return 2;
    int conflict = -1;
    for (size_t i = 0; i < rules->GetCount(); ++i)
    {
        Rule* existing = rules->GetItem(i);
        if (selectorKey(existing) != selector || sameFolder || !resolver)
            continue;
        int decision = resolver->DecideOnTexts(record.ruleText, existing->GetSourceText());
        if (decision != 0)
            return decision;
        conflict = static_cast<int>(i);
    }

    std::u16string text =
        RebaseStyleURLs(record.ruleText, folderOf(record.sourceURL), target->GetBaseURL(), record.siteRoot);
    StyleParser::UnderConstructionStack builder(text);
    std::unique_ptr<Rule> rule;
    if (!builder.ParseRule(rule) || !rule)
        return 1;
    Rule* added = rule.get();
    size_t position = insertIndex < 0
                          ? (conflict >= 0 ? static_cast<size_t>(conflict + 1) : rules->GetCount())
                          : static_cast<size_t>(insertIndex);
    if (!StyleFolder::InsertRuleAt(rules, std::move(rule), position))
        return 2;
    target->RefreshStyleSets();

    PersistentRuleKey placed{RuleKey(added, target)};
    for (PersistentRuleKey& key : m_sourceKeys)
        if (key.SameSheet(placed) && key.ruleIndex >= placed.ruleIndex)
            ++key.ruleIndex;
    PersistentRuleKey current = m_sourceKeys[k];
    if (!copy && source.document)
    {
        RuleKey from(current);
        StyleFolder* folder = from.GetFolder();
        if (folder == target && current.ruleIndex < insertIndex)
            --insertIndex;
        if (folder && current.ruleIndex >= 0)
            folder->DeleteRuleAt(static_cast<size_t>(current.ruleIndex));
        auto lower = [&current](PersistentRuleKey& key) {
            if (key.SameSheet(current) && key.ruleIndex > current.ruleIndex)
                --key.ruleIndex;
        };
        std::for_each(m_sourceKeys.begin(), m_sourceKeys.end(), lower);
        std::for_each(m_newKeys.begin(), m_newKeys.end(), lower);
        lower(placed);
    }
    m_newKeys.push_back(placed);
    if (source.document)
        m_touchedKeys.push_back(current);
    return 0;
}

void StyleMover::commit(StyleFolder* target, bool copy)
{
    std::vector<StyleFolder*> folders{target};
    // Keep the folders alive while they are committed: a commit may rebuild the page's styles.
    const StyleFolderRef heldTarget(target);
    std::vector<RuleKey> holders;
    if (!copy)
        for (const PersistentRuleKey& key : m_touchedKeys)
        {
            holders.emplace_back(key);
            StyleFolder* folder = holders.back().GetFolder();
            if (folder && std::find(folders.begin(), folders.end(), folder) == folders.end())
                folders.push_back(folder);
        }
    bool targetExternal = target->GetKind() == StyleFolder::kExternal;
    for (StyleFolder* folder : folders)
    {
        if (folder == target && targetExternal)
            continue;
        if (folder->GetKind() == StyleFolder::kExternal)
            StyleFolder::SaveExternalSheet(folder);
        else
            StyleFolder::CommitStyleFolder(folder, 246);
    }
    if (targetExternal)
        StyleFolder::SaveExternalSheet(target);
}

} // namespace css
