#include "css/StyleLookupTable.h"

#include "css/StyleParser.h"
#include "css/StyleSheetDiff.h"
#include "css/StyleSheetElement.h"
#include "foundation/ConfigurationFolders.h"
#include "foundation/URLPathConversions.h"

#include <algorithm>

namespace css
{

namespace
{
bool g_displayStyles = true;
int g_refreshDepth = 0;

// Tag ids of the run model that the presentation attributes belong to.
constexpr int32_t kTagB = 17, kTagBody = 28, kTagEm = 80, kTagFont = 87, kTagH1 = 97, kTagI = 110,
                  kTagStrong = 246;
constexpr int32_t kPropColor = 73, kPropFontFamily = 113, kPropFontSize = 114, kPropFontStyle = 117,
                  kPropFontWeight = 119, kPropPosition = 300, kPropTextAlign = 327;

bool isSpace(char16_t c)
{
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n';
}

bool hasClassSeparator(std::u16string_view text)
{
    return std::any_of(text.begin(), text.end(), isSpace);
}

uint32_t pseudoKind(uint32_t flags)
{
    return flags & 0xFF000000u;
}

// A sheet of the shipped Configuration folder is read from the per-user copy.
std::u16string internalSheetKey(const std::u16string& url)
{
    CString path;
    URLToLocalPath(url.c_str(), path);
    CString resolved;
    if (path.IsEmpty() || !IsInAppConfigurationFolder(path) ||
        !ResolveConfigPath(path, resolved, kConfigResolveRead))
        return url;
    CString mapped;
    FilePathToFileURL(resolved.GetString(), mapped);
    return mapped.IsEmpty() ? url : std::u16string(mapped.GetString());
}
} // namespace

std::u16string FontSizeToPoints(std::u16string_view text)
{
    std::u16string_view t = text;
    while (!t.empty() && isSpace(t.front()))
        t.remove_prefix(1);
    while (!t.empty() && isSpace(t.back()))
        t.remove_suffix(1);
    static const char16_t* const kPoints[] = {u"8pt", u"10pt", u"12pt", u"14pt", u"18pt", u"24pt", u"36pt"};
    if (t.size() == 1 && t[0] >= u'1' && t[0] <= u'7')
        return kPoints[t[0] - u'1'];
    return std::u16string(text);
}

bool GetDisplayStyles()
{
    return g_displayStyles;
}

void SetDisplayStyles(bool on)
{
    g_displayStyles = on;
}

void StyleLookupTable::CacheRecord::Drop()
{
    for (int i = 0; i < 4; ++i)
    {
        if (answers[i])
            answers[i]->Release();
        answers[i] = nullptr;
        flags[i] = UINT32_MAX;
    }
}

StyleLookupTable::StyleLookupTable(IStyleLookupDocument* document) : m_document(document)
{
    StyleFolder* existing = document ? StyleFolder::FindRootFolder(document) : nullptr;
    if (existing && existing->IsRootKind())
    {
        m_root = static_cast<StyleFolderDocRoot*>(existing);
        m_root->AddRef();
    }
    else
        m_root = new StyleFolderDocRoot(document);
}

StyleLookupTable::~StyleLookupTable()
{
    dropCache();
    clearIndex();
    for (Source& s : m_sheets)
        s.sheet->Release();
    m_sheets.clear();
    if (m_root)
        m_root->Release();
}

void StyleLookupTable::ForgetDocument()
{
    dropCache();
    if (m_root && m_root->GetDocument() == m_document)
        m_root->ForgetDocument();
    m_document = nullptr;
}

int StyleLookupTable::GetRefreshDepth()
{
    return g_refreshDepth;
}

StyleFolderDocRoot* StyleLookupTable::GetStyleFolder(bool refresh)
{
    if (refresh && m_stale && !m_rebuilding)
        Rebuild();
    return m_root;
}

bool StyleLookupTable::HasStyles()
{
    if (m_stale && !m_rebuilding)
        Rebuild();
    return m_content != 0;
}

void StyleLookupTable::MarkStale()
{
    if (m_stale)
        return;
    m_stale = true;
    dropCache();
    if (m_document)
        m_document->ClearLayoutCaches();
}

void StyleLookupTable::InvalidateRun(const void* cacheKey)
{
    auto found = m_cache.find(cacheKey);
    if (found == m_cache.end())
        return;
    found->second.Drop();
    m_cache.erase(found);
}

void StyleLookupTable::dropCache()
{
    for (auto& [key, record] : m_cache)
        record.Drop();
    m_cache.clear();
}

void StyleLookupTable::clearIndex()
{
    m_nameMap.clear();
    m_tagMap.clear();
    m_indexed = 0;
}

void StyleLookupTable::AddStyleSheet(StyleSheet* sheet, int32_t origin)
{
    if (!sheet)
        return;
    sheet->AddRef();
    m_sheets.push_back({sheet, origin});
    MarkStale();
}

void StyleLookupTable::ClearStyleSheets()
{
    clearIndex();
    for (Source& s : m_sheets)
        s.sheet->Release();
    m_sheets.clear();
    MarkStale();
}

void StyleLookupTable::SetCaseSensitive(bool caseSensitive)
{
    if (m_caseSensitive == caseSensitive)
        return;
    m_caseSensitive = caseSensitive;
    MarkStale();
}

void StyleLookupTable::SetMedium(std::u16string medium, MediaViewContext view)
{
    m_medium = std::move(medium);
    m_view = view;
    m_hasView = true;
    MarkStale();
}

void StyleLookupTable::UpdateCaseSensitivity()
{
    // Without a document the flag stays as the owner set it.
    if (!m_document)
        return;
    int level = 1;
    int32_t language = m_document->GetLanguageId();
    if (language >= 2 && language <= 4)
    {
        int32_t version = m_document->GetDocTypeVersion();
        level = 0;
        if (version > 4)
            level = version <= 7 ? 2 : version == 8 ? 3 : version <= 10 ? 4 : 5;
    }
    if (level == 0 || level == 2)
        m_caseSensitive = false;
    else if (level == 1)
        m_caseSensitive = !m_document->IsUIDocument();
    else
        m_caseSensitive = true;
}

bool StyleLookupTable::stylesDisplayed() const
{
    if (!m_document)
        return true;
    int32_t language = m_document->GetLanguageId();
    if ((language >= 2 && language <= 4) || m_document->IsUIDocument())
        return true;
    return g_displayStyles;
}

std::u16string StyleLookupTable::nameKey(std::u16string_view name) const
{
    return m_caseSensitive ? std::u16string(name) : LowerAscii(name);
}

void StyleLookupTable::Rebuild()
{
    m_rebuilding = true;
    m_content = 0;
    clearIndex();
    dropCache();
    if (m_root && stylesDisplayed())
    {
        UpdateCaseSensitivity();
        m_root->SetMatchMode(m_caseSensitive ? 1 : 0);
        if (m_document)
        {
            std::u16string path = m_document->GetPathName();
            if (path.empty())
                path = m_document->GetTitle();
            m_root->SetSheetDocument(StyleFolder::IsStyleSheetDocument(
                path, path.empty() ? m_document->GetDefaultExtension() : u""));
        }
        StyleSetEntry::ResetOrderCounter();
        m_root->ForEachIndexedSet(indexFolderSet, this);
        for (const Source& s : m_sheets)
            indexSheet(s.sheet, s.origin);
        if (m_document && m_document->HasStyleRunData())
            m_content |= kHasRunStyleData;
    }
    m_rebuilding = false;
    m_stale = false;
}

bool StyleLookupTable::indexFolderSet(StyleFolder* folder, StyleSet* set, void* context)
{
    auto* table = static_cast<StyleLookupTable*>(context);
    std::u16string_view medium = StyleFolder::GetDocumentMediaType(table->m_document);
    if (set && StyleFolder::AppliesToMediaType(folder, medium))
        table->indexSelectorSet(*set);
    return true;
}

void StyleLookupTable::indexSelectorSet(const StyleSet& set)
{
    if (set.GetCount() == 0)
        return;
    m_content |= kHasRules;
    for (const StyleSetEntry& e : set.GetEntries())
        indexEntry(StyleSetEntry::Make(e.selector, e.declarations, e.origin));
}

// Files one entry under the key of its selector's last simple selector.
void StyleLookupTable::indexEntry(StyleSetEntry entry)
{
    const FullSelector* selector = entry.selector;
    if (!selector)
        return;
    std::unordered_map<std::u16string, Bucket>* map = &m_nameMap;
    std::u16string key;
    if (selector->GetCount() == 0)
    {
        if (!selector->m_pseudoElement)
            return;
        key = u":" + LowerAscii(selector->GetPseudoElementName());
    }
    else
    {
        const SimpleSelector* last = selector->GetItem(selector->GetCount() - 1);
        if (!last->m_ids.empty())
            key = nameKey(std::u16string_view(last->m_ids[0]->token.text).substr(1));
        else if (!last->m_classes.empty())
            key = nameKey(std::u16string_view(last->m_classes[0]->token.text).substr(1));
        else if (last->m_elementToken)
        {
            map = &m_tagMap;
            key = last->m_tagId == kAnyTagId ? u"*" : LowerAscii(last->GetElementName());
        }
        else
            return; // attribute selectors or pseudo-classes alone are not indexed
    }
    Bucket& bucket = (*map)[key];
    if (!bucket.set)
        bucket.set = std::make_unique<StyleSet>();
    bucket.set->InsertByKey(entry);
    bucket.positioned = -1;
    ++m_indexed;
}

void StyleLookupTable::indexSheet(StyleSheet* sheet, int32_t origin)
{
    const MediaViewContext* view = m_hasView ? &m_view : nullptr;
    if (!sheet->AppliesToMedium(m_medium, view) || !sheet->GetRules())
        return;
    RuleList* rules = sheet->GetRules();
    for (size_t r = 0; r < rules->GetCount(); ++r)
    {
        Rule* rule = rules->GetItem(r);
        SelectorList* selectors = rule->GetSelectors();
        if (!selectors || !rule->GetDeclarations() || !rule->AppliesToMedium(m_medium, view))
            continue;
        for (size_t i = 0; i < selectors->GetCount(); ++i)
        {
            m_content |= kHasRules;
            indexEntry(StyleSetEntry::Make(selectors->GetItem(i), rule->GetDeclarations(), origin));
        }
    }
}

bool StyleLookupTable::passesPosition(const Bucket& bucket, uint32_t flags) const
{
    if (!(flags & kPositionedOnly))
        return true;
    if (bucket.positioned < 0)
    {
        ValueListCursor cursor;
        bucket.positioned = bucket.set->GetPropertyValue(kPropPosition, cursor) == 1 ? 1 : 0;
    }
    return bucket.positioned == 1;
}

void StyleLookupTable::appendMatching(StyleSet*& result, const Bucket* bucket,
                                      const StyleMatchElement& element, uint32_t flags) const
{
    if (!bucket || !bucket->set || !passesPosition(*bucket, flags))
        return;
    for (const StyleSetEntry& e : bucket->set->GetEntries())
    {
        if (e.origin == 3 && !(flags & kIncludeOrigin3))
            continue;
        if (!MatchesFullSelector(*e.selector, element, (flags & kCombinators) != 0,
                                 (flags & kIgnorePseudoClasses) != 0, pseudoKind(flags), m_caseSensitive))
            continue;
        if (!result)
        {
            result = new StyleSet;
            result->AddRef();
        }
        result->InsertByKey(e);
    }
}

void StyleLookupTable::appendUnmatched(StyleSet*& result, const Bucket* bucket, uint32_t flags) const
{
    if (!bucket || !bucket->set || !passesPosition(*bucket, flags))
        return;
    for (const StyleSetEntry& e : bucket->set->GetEntries())
    {
        if (e.origin == 3 && !(flags & kIncludeOrigin3))
            continue;
        if (!result)
        {
            result = new StyleSet;
            result->AddRef();
        }
        result->InsertByKey(e);
    }
}

DeclarationList* StyleLookupTable::GetScratchDeclarations(const PropValue& value)
{
    std::u16string text = std::u16string(GetStylePropertyName(value.property)) + u": " + value.value;
    auto found = m_attributeStyles.find(text);
    if (found != m_attributeStyles.end())
        return found->second.get();
    StyleParser::UnderConstructionStack builder(text);
    std::unique_ptr<DeclarationList> list = builder.BuildDeclarationList();
    DeclarationList* raw = list.get();
    m_attributeStyles.emplace(std::move(text), std::move(list));
    return raw;
}

void StyleLookupTable::CollectAttributeStyles(const StyleLookupElement& run, std::vector<PropValue>& out)
{
    if (!run.IsTagRun())
        return;
    std::u16string value;
    switch (run.GetTagId())
    {
    case kTagB:
    case kTagStrong:
        out.push_back({kPropFontWeight, u"bold"});
        break;
    case kTagI:
    case kTagEm:
        out.push_back({kPropFontStyle, u"italic"});
        break;
    case kTagBody:
        if (run.GetAttribute(u"text", value))
            out.push_back({kPropColor, value});
        break;
    case kTagFont:
        if (run.GetAttribute(u"face", value))
            out.push_back({kPropFontFamily, value});
        if (run.GetAttribute(u"size", value))
            out.push_back({kPropFontSize, FontSizeToPoints(value)});
        if (run.GetAttribute(u"color", value))
            out.push_back({kPropColor, value});
        break;
    default:
        if (run.GetTagId() >= kTagH1 && run.GetTagId() <= kTagH1 + 5)
        {
            // H1 to H6 stand for the font sizes 7 down to 2.
            char16_t size = static_cast<char16_t>(u'7' - (run.GetTagId() - kTagH1));
            out.push_back({kPropFontSize, FontSizeToPoints(std::u16string(1, size))});
        }
        break;
    }
    if (run.GetAttribute(u"align", value))
        out.push_back({kPropTextAlign, value});
}

int StyleLookupTable::cacheSlot(uint32_t flags)
{
    switch (pseudoKind(flags))
    {
    case 0:
        return 0;
    case PE_FIRST_LINE:
        return 1;
    case PE_FIRST_LETTER:
        return 2;
    case PE_AFTER:
        return 3;
    default:
        return -1;
    }
}

StyleSet* StyleLookupTable::lookUp(const StyleMatchElement& element, uint32_t flags,
                                   const StyleLookupElement* run, DeclarationList* inlineStyle)
{
    if (m_stale && !m_rebuilding)
        Rebuild();
    StyleSet* result = nullptr;
    if (((m_content & kHasRules) || (flags & kAttributeStyles)) && !(flags & kNoRules))
    {
        if ((flags & kAttributeStyles) && !(flags & kPositionedOnly) && run)
        {
            std::vector<PropValue> values;
            CollectAttributeStyles(*run, values);
            for (const PropValue& v : values)
            {
                if (!result)
                {
                    result = new StyleSet;
                    result->AddRef();
                }
                result->InsertByKey(StyleSetEntry::Make(nullptr, GetScratchDeclarations(v), 3));
            }
        }
        if (m_content & kHasRules)
        {
            auto bucketOf = [](const std::unordered_map<std::u16string, Bucket>& map,
                               const std::u16string& key) -> const Bucket* {
                auto it = map.find(key);
                return it == map.end() ? nullptr : &it->second;
            };
            appendMatching(result, bucketOf(m_tagMap, LowerAscii(element.GetTagName())), element, flags);
            appendMatching(result, bucketOf(m_tagMap, u"*"), element, flags);
            std::u16string value;
            if (element.GetAttribute(u"class", value) && !value.empty())
            {
                // The whole attribute is tried first: one class costs one lookup.
                std::u16string key = nameKey(value);
                if (const Bucket* whole = bucketOf(m_nameMap, key))
                    appendMatching(result, whole, element, flags);
                else if (hasClassSeparator(value))
                {
                    StyleSet* words = nullptr;
                    for (const std::u16string& word : GetClassNameList(value))
                        appendMatching(words, bucketOf(m_nameMap, nameKey(word)), element, flags);
                    if (words)
                    {
                        if (!result)
                        {
                            result = new StyleSet;
                            result->AddRef();
                        }
                        for (const StyleSetEntry& e : words->GetEntries())
                            result->InsertByKey(e);
                        words->Release();
                    }
                }
            }
            if (element.GetAttribute(u"id", value) && !value.empty())
                appendMatching(result, bucketOf(m_nameMap, nameKey(value)), element, flags);
            if (flags & 0xFD000000u)
                appendUnmatched(result, bucketOf(m_nameMap, u":" + PseudoElementName(pseudoKind(flags))),
                                flags);
            if (flags & PE_FIRST_LETTER)
                appendUnmatched(result, bucketOf(m_nameMap, u":first-letter"), flags);
        }
    }
    bool wantInline =
        (flags & kInlineAlways) || ((flags & kInlineIfPresent) && (m_content & kHasRunStyleData));
    if (run)
    {
        if (wantInline && stylesDisplayed() && !run->IsStyleOrLinkElement())
            inlineStyle = run->GetInlineStyle((flags & kSourceInline) != 0);
        else
            inlineStyle = nullptr;
    }
    else if (!(flags & (kInlineAlways | kInlineIfPresent)))
        inlineStyle = nullptr;
    if (inlineStyle)
    {
        if (!result)
        {
            result = new StyleSet;
            result->AddRef();
        }
        result->AddInlineEntry(inlineStyle);
    }
    return result;
}

StyleSet* StyleLookupTable::GetStyleSetForRun(const StyleLookupElement* run, uint32_t flags)
{
    if (!run)
        return nullptr;
    int slot = cacheSlot(flags);
    if (!m_stale && slot >= 0)
    {
        auto found = m_cache.find(run->GetCacheKey());
        if (found != m_cache.end() && found->second.stamp == run->GetStamp() &&
            found->second.flags[slot] == flags)
        {
            StyleSet* cached = found->second.answers[slot];
            if (cached)
                cached->AddRef();
            return cached;
        }
    }
    if (run->IsInsideHead())
        return nullptr;
    StyleSet* result = lookUp(*run, flags, run, nullptr);
    if (slot >= 0)
    {
        CacheRecord& record = m_cache[run->GetCacheKey()];
        if (record.stamp != run->GetStamp())
        {
            record.Drop();
            record.stamp = run->GetStamp();
        }
        if (record.answers[slot])
            record.answers[slot]->Release();
        record.answers[slot] = result;
        record.flags[slot] = flags;
        if (result)
            result->AddRef();
    }
    return result;
}

StyleSet* StyleLookupTable::GetStyleSetForRun(const StyleMatchElement& element, uint32_t flags,
                                              DeclarationList* inlineStyle)
{
    StyleSet* set = lookUp(element, flags, nullptr, inlineStyle);
    if (!set)
    {
        // Callers of this form always get a set, empty when nothing applies.
        set = new StyleSet;
        set->AddRef();
    }
    return set;
}

StyleSet* StyleLookupTable::GetStyleSetWithPseudoElements(const StyleLookupElement* run, uint32_t flags)
{
    StyleSet* plain = GetStyleSetForRun(run, flags & 0xFFFFFFu);
    if (flags < 0x1000000u)
        return plain;
    // The cached plain answer is shared, so the pseudo-element entries go into a copy.
    auto* joined = new StyleSet;
    joined->AddRef();
    if (plain)
    {
        joined->Merge(*plain, 1);
        plain->Release();
    }
    auto append = [&](uint32_t query) {
        if (StyleSet* more = GetStyleSetForRun(run, query))
        {
            joined->Merge(*more, 1);
            more->Release();
        }
    };
    if (flags & 0xFD000000u)
        append(flags & 0xFDFFFFFEu);
    if (flags & PE_FIRST_LETTER)
        append((flags & 0xFFFFFEu) | PE_FIRST_LETTER);
    return joined;
}

StyleSet* StyleLookupTable::GetTagRules(std::u16string_view tagName, std::u16string_view pseudoClass)
{
    if (m_stale && !m_rebuilding)
        Rebuild();
    auto* set = new StyleSet;
    set->AddRef();
    auto found = m_tagMap.find(LowerAscii(tagName));
    if (found != m_tagMap.end() && found->second.set)
        for (const StyleSetEntry& e : found->second.set->GetEntries())
            if (e.selector && IsTagOnlySelector(*e.selector, tagName, pseudoClass))
                set->InsertByKey(e);
    return set;
}

void StyleLookupTable::Refresh()
{
    if (!m_document || IsSuspended())
        return;
    struct Depth
    {
        Depth() { ++g_refreshDepth; }
        ~Depth() { --g_refreshDepth; }
    } depth;
    ResetRootFolder();
    StyleSetEntry::ResetOrderCounter();
    AddUserInterfaceSheets();
    m_document->AttachStyleRunData();
    m_sheetsChanged = false;
    MarkStale();
    GetStyleFolder(true);
    if (g_refreshDepth == 1)
        StyleFolder::ReleaseParkedFolders();
}

void StyleLookupTable::RescanInlineStyles()
{
    if (!m_document)
        return;
    dropCache();
    m_document->ClearLayoutCaches();
    m_content &= ~kHasRunStyleData;
    m_document->AttachInlineStyleData();
    m_sheetsChanged = false;
    GetStyleFolder(true);
}

void StyleLookupTable::SetSuspended(bool on)
{
    if (on)
        ++m_suspendCount;
    else if (m_suspendCount > 0)
        --m_suspendCount;
}

void StyleLookupTable::ResetRootFolder()
{
    dropCache();
    if (m_document)
        m_document->ClearLayoutCaches();
    if (m_root)
    {
        m_root->DetachFromChildren();
        m_root->Unload(false);
    }
    if (m_document)
        m_document->MarkRelatedFilesChanged();
}

void StyleLookupTable::ClearRootDesignTimeLists()
{
    if (m_root)
        m_root->Unload(false);
}

void StyleLookupTable::AddUserInterfaceSheets()
{
    if (!m_root)
        return;
    int32_t language = m_document ? m_document->GetLanguageId() : 0;
    if (language >= 2 && language <= 4)
    {
        int32_t panel = m_document->GetPanelKind();
        int32_t version = m_document->GetDocTypeVersion();
        const char16_t* url = u"lxres://user_interface.css";
        if (panel == 1 || panel == 2)
        {
            if (version <= 4)
                url = u"lxres://user_interface_panel_zv4.css";
            else if (version == 6)
                url = u"lxres://user_interface_panel_vk2.css";
            else
                url = u"lxres://user_interface_panel.css";
        }
        try
        {
            m_root->AddSheetByURL(url, 3);
        }
        catch (const StyleFolder::Exception&)
        {}
    }
    try
    {
        m_root->LoadDesignTimeLists();
        m_root->AttachDesignTimeSheets();
        m_root->AttachInternalSheets(
            std::vector<std::u16string>(m_internalSheets.begin(), m_internalSheets.end()));
    }
    catch (const StyleFolder::Exception&)
    {}
}

void StyleLookupTable::RemoveLinkedFolder(const IStyleFolderRun* run)
{
    if (!m_root || !run)
        return;
    int index = m_root->IndexOfLinkRun(run);
    if (index >= 0)
    {
        m_root->RemoveChild(static_cast<size_t>(index));
        MarkStale();
    }
}

void StyleLookupTable::AttachInternalStyleSheet(const std::u16string& url)
{
    std::u16string key = internalSheetKey(url);
    if (!m_internalSheets.insert(key).second)
        return;
    Refresh();
    if (StyleFolder* folder = StyleFolder::FindExternalFolder(key, 3, nullptr))
        folder->ReportAllChanged();
}

void StyleLookupTable::DetachInternalStyleSheet(const std::u16string& url)
{
    // The same mapping as attaching, or a shipped sheet could never be detached again.
    if (m_internalSheets.erase(url) == 0 && m_internalSheets.erase(internalSheetKey(url)) == 0)
        return;
    Refresh();
    if (m_root)
    {
        StyleChangeSet everything(SCL_EVERYTHING);
        m_root->NotifyChanged(everything, 1, 0);
    }
}

bool StyleLookupTable::IsInternalStyleSheetAttached(const std::u16string& url) const
{
    return m_internalSheets.count(url) != 0 || m_internalSheets.count(internalSheetKey(url)) != 0;
}

} // namespace css
