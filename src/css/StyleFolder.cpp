#include "css/StyleFolder.h"

#include "css/StyleIdentifiers.h"
#include "css/StyleParser.h"
#include "css/StyleSet.h"
#include "css/StyleSheetDiff.h"
#include "css/StyleSheetElement.h"
#include "foundation/LocalizedText.h"

#include <algorithm>
#include <map>
#include <unordered_map>

namespace css
{
namespace
{

// Process-wide registries; the UI thread is their only user.
struct Registries
{
    std::vector<StyleFolder*> all;
    std::map<IStyleFolderDocument*, StyleFolder*> roots;
    std::unordered_map<std::u16string, std::vector<StyleFolder*>> external[2];
    std::map<const StyleSheet*, StyleFolder*> sheets;
    std::map<const IStyleFolderRun*, StyleFolder*> styleRuns;
    std::vector<IStylesChangeListener*> listeners;
    std::u16string currentMediaType = u"screen";
};

Registries& registries()
{
    static Registries r;
    return r;
}

bool eraseFirst(std::vector<StyleFolder*>& v, const StyleFolder* folder)
{
    auto it = std::find(v.begin(), v.end(), folder);
    if (it == v.end())
        return false;
    v.erase(it);
    return true;
}

void eraseSheetEntry(const StyleSheet* sheet, const StyleFolder* folder)
{
    auto& sheets = registries().sheets;
    auto it = sheets.find(sheet);
    if (it != sheets.end() && it->second == folder)
        sheets.erase(it);
}

int registryIndex(int origin)
{
    return origin == 0 ? 0 : 1;
}

bool sameMedia(const MediaQueryList* a, const MediaQueryList* b)
{
    if (!a || !b)
        return a == b;
    return a->GetNormalizedText() == b->GetNormalizedText();
}

bool indexSelector(FullSelector* selector, DeclarationList* declarations, void* context)
{
    auto* folder = static_cast<StyleFolder*>(context);
    if (StyleSetArray* sets = folder->GetStyleSets())
        sets->AddEntry(StyleSetEntry::Make(selector, declarations, folder->GetOrigin()));
    return true;
}

} // namespace

StyleFolder::StyleFolder()
    : m_styleSets(std::make_unique<StyleSetArray>()), m_nameCache(2), m_nameCacheValid(2, 0)
{}

StyleFolder::~StyleFolder()
{
    unregisterFolder();
    StyleFolder::Clear();
    if (m_sheet)
    {
        StyleSheet* sheet = m_sheet;
        m_sheet = nullptr;
        eraseSheetEntry(sheet, this);
        sheet->Release();
    }
}

void StyleFolder::Release()
{
    if (m_refCount <= 0)
        return;
    if (--m_refCount == 0)
        delete this;
}

void StyleFolder::registerFolder()
{
    Registries& r = registries();
    r.all.push_back(this);
    if (IsRootKind())
        if (IStyleFolderDocument* document = GetDocument())
            r.roots[document] = this;
    if (!m_url.empty())
        r.external[registryIndex(m_origin)][LowerAscii(m_url)].push_back(this);
    if (m_sheet)
        r.sheets[m_sheet] = this;
}

void StyleFolder::unregisterFolder()
{
    Registries& r = registries();
    eraseFirst(r.all, this);
    if (IsRootKind())
        for (auto it = r.roots.begin(); it != r.roots.end(); ++it)
            if (it->second == this)
            {
                r.roots.erase(it);
                break;
            }
    if (!m_url.empty())
    {
        auto& registry = r.external[registryIndex(m_origin)];
        auto it = registry.find(LowerAscii(m_url));
        if (it != registry.end())
        {
            eraseFirst(it->second, this);
            if (it->second.empty())
                registry.erase(it);
        }
    }
    if (m_sheet)
        eraseSheetEntry(m_sheet, this);
}

const std::vector<StyleFolder*>& StyleFolder::GetAllFolders()
{
    return registries().all;
}

void StyleFolder::SetFlag(uint8_t flag, bool on)
{
    m_flags = on ? (m_flags | flag) : (m_flags & ~flag);
}

void StyleFolder::SetReadOnly(bool flag)
{
    SetFlag(kReadOnly, flag);
}

bool StyleFolder::IsDocumentFlagged() const
{
    IStyleFolderDocument* document = GetDocument();
    return document && document->IsFlagged();
}

bool StyleFolder::IsEmpty() const
{
    if (!m_sheet)
        return true;
    bool noImports = !m_sheet->GetImports() || m_sheet->GetImports()->GetCount() == 0;
    bool noRules = !m_sheet->GetRules() || m_sheet->GetRules()->GetCount() == 0;
    return noImports && noRules;
}

std::u16string StyleFolder::GetSiteRootURL() const
{
    StyleFolder* root = GetRootFolder(const_cast<StyleFolder*>(this));
    return root && root != this ? root->GetSiteRootURL() : std::u16string();
}

bool StyleFolder::IsNameCacheValid(int which) const
{
    return which >= 0 && static_cast<size_t>(which) < m_nameCacheValid.size() && m_nameCacheValid[which] != 0;
}

void StyleFolder::invalidateNameCaches()
{
    for (int& valid : m_nameCacheValid)
        valid = 0;
}

// Look-ups.

StyleFolder* StyleFolder::FindRootFolder(IStyleFolderDocument* document)
{
    auto& roots = registries().roots;
    auto it = roots.find(document);
    if (it == roots.end())
        return nullptr;
    StyleFolder* root = it->second;
    if (!root->IsRootKind() || root->GetDocument() != document)
    {
        roots.erase(it);
        return nullptr;
    }
    return root;
}

std::vector<StyleFolder*> StyleFolder::FindExternalFolders(std::u16string_view url, int origin)
{
    auto& registry = registries().external[registryIndex(origin)];
    auto it = registry.find(LowerAscii(url));
    return it == registry.end() ? std::vector<StyleFolder*>() : it->second;
}

StyleFolder* StyleFolder::FindExternalFolder(std::u16string_view url, int origin, const MediaQueryList* media)
{
    if (url.empty())
        return nullptr;
    for (StyleFolder* folder : FindExternalFolders(url, origin))
    {
        const MediaQueryList* own = folder->m_sheet ? folder->m_sheet->m_media.get() : nullptr;
        if (sameMedia(own, media))
            return folder->m_kind == kExternal ? folder : nullptr;
    }
    return nullptr;
}

StyleFolder* StyleFolder::FindEmbeddedFolder(const IStyleFolderRun* run)
{
    auto& runs = registries().styleRuns;
    auto it = runs.find(run);
    return it == runs.end() ? nullptr : it->second;
}

StyleFolder* StyleFolder::FromStyleSheetElement(StyleSheetElement* element)
{
    if (!element)
        return nullptr;
    while (element->GetParent())
        element = element->GetParent();
    if (element->GetType() != SET_STYLE_SHEET)
        return nullptr;
    auto& sheets = registries().sheets;
    auto it = sheets.find(static_cast<StyleSheet*>(element));
    return it == sheets.end() ? nullptr : it->second;
}

StyleFolder* StyleFolder::GetRootFolder(StyleFolder* folder)
{
    while (folder && !folder->IsRootKind())
    {
        if (!folder->m_parents || folder->m_parents->empty())
            return nullptr;
        folder = folder->m_parents->front();
    }
    return folder;
}

IStyleFolderDocument* StyleFolder::GetOwnerDocument(const StyleFolder* folder)
{
    StyleFolder* root = GetRootFolder(const_cast<StyleFolder*>(folder));
    return root ? root->GetDocument() : nullptr;
}

std::u16string_view StyleFolder::GetDocumentMediaType(const IStyleFolderDocument* document)
{
    if (!document || document->IsUIDocument())
        return u"screen";
    return registries().currentMediaType;
}

void StyleFolder::SetCurrentMediaType(std::u16string medium)
{
    registries().currentMediaType = std::move(medium);
}

bool StyleFolder::AppliesToMediaType(const StyleFolder* folder, std::u16string_view medium)
{
    while (folder && (folder->m_kind == kEmbedded || folder->m_kind == kExternal))
    {
        // A prepared element's media count too: its rules style the page before it is written.
        StyleSheet* sheet = folder->GetSheet();
        if (sheet && !sheet->AppliesToMedium(medium, nullptr))
            return false;
        if (!folder->m_parents || folder->m_parents->empty())
            break;
        folder = folder->m_parents->back();
    }
    return true;
}

bool StyleFolder::ContainsFolder(const StyleFolder* folder) const
{
    // Iterative with a seen set: the graph is shared, and a hostile tree must not recurse deep.
    std::vector<const StyleFolder*> pending{this};
    std::set<const StyleFolder*> seen;
    while (!pending.empty())
    {
        const StyleFolder* current = pending.back();
        pending.pop_back();
        if (current == folder)
            return true;
        if (!seen.insert(current).second)
            continue;
        pending.insert(pending.end(), current->m_children.begin(), current->m_children.end());
    }
    return false;
}

bool StyleFolder::HasParent(const StyleFolder* folder) const
{
    return folder && m_parents && std::find(m_parents->begin(), m_parents->end(), folder) != m_parents->end();
}

void StyleFolder::ReleaseParkedFolders()
{
    for (bool found = true; found;)
    {
        found = false;
        for (StyleFolder* folder : registries().all)
            if (folder->HasFlag(kParked))
            {
                folder->SetFlag(kParked, false);
                folder->Release(); // may delete folders: start the pass again
                found = true;
                break;
            }
    }
}

// Sheets.

void StyleFolder::indexSheet()
{
    if (!m_sheet)
        return;
    std::u16string_view medium = GetDocumentMediaType(GetOwnerDocument(this));
    m_sheet->ForEachSelectorInMedium(indexSelector, medium, nullptr, this);
}

void StyleFolder::SetSheet(StyleFolder* folder, StyleSheet* sheet, bool detached)
{
    if (folder->m_sheet)
        folder->releaseSheet(folder->m_sheet);
    if (sheet)
        sheet->AddRef();
    StyleSheet* old = folder->m_sheet;
    folder->m_sheet = sheet;
    if (old)
    {
        eraseSheetEntry(old, folder);
        old->Release();
    }
    folder->SetFlag(kDetachedSheet, detached);
    if (!sheet)
    {
        folder->Invalidate();
        return;
    }
    registries().sheets[sheet] = folder;
    if (ImportList* imports = sheet->GetImports())
        for (size_t i = 0; i < imports->GetCount(); ++i)
        {
            // An import that would close a cycle or nest too deep is left out; the rest of
            // the sheet still applies.
            try
            {
                folder->AddImport(imports->GetItem(i), folder->m_origin);
            }
            catch (const Exception&)
            {}
            if (folder->m_sheet != sheet)
                return; // the sheet went while its imports were read
        }
    if (AppliesToMediaType(folder, GetDocumentMediaType(GetOwnerDocument(folder))))
        folder->indexSheet();
    folder->Invalidate();
}

int StyleFolder::ReplaceSheet(const MediaQueryList* media, std::u16string_view text)
{
    StyleParser::UnderConstructionStack builder(text);
    StyleSheet* fresh = builder.BuildStyleSheet().release();
    if (!fresh)
    {
        Unload(false);
        Invalidate();
        return 0;
    }
    fresh->AddRef();
    int result = 0;
    if (!m_sheet || StyleSheetDiff(m_sheet, fresh).IsChanged())
    {
        std::unique_ptr<MediaQueryList> copy;
        if (media)
            copy.reset(static_cast<MediaQueryList*>(media->Clone().release()));
        Unload(false);
        if (copy)
            fresh->SetMedia(std::move(copy));
        SetSheet(this, fresh, false);
        result = 1;
    }
    if (m_kind == kExternal)
    {
        IStyleFolderDocument* owner = GetOwnerDocument(this);
        m_loadedText = owner && owner->KeepsSheetTexts() ? std::u16string(text) : std::u16string();
    }
    fresh->Release();
    return result;
}

void StyleFolder::DropSheet()
{
    if (m_styleSets)
        m_styleSets->Clear();
    invalidateNameCaches();
    if (m_sheet)
    {
        StyleSheet* sheet = m_sheet;
        eraseSheetEntry(sheet, this);
        m_sheet = nullptr;
        sheet->Release();
    }
    if (m_kind != kDocRoot)
        while (!m_children.empty())
            RemoveChild(m_children.size() - 1);
}

void StyleFolder::releaseSheet(StyleSheet*)
{}

// Children.

void StyleFolder::appendChild(StyleFolder* child, ChildEntry entry)
{
    m_children.push_back(child);
    m_childEntries.push_back(entry);
}

void StyleFolder::RemoveChild(size_t index)
{
    if (index >= m_children.size())
        return;
    StyleFolder* child = m_children[index];
    if (child->m_parents)
        eraseFirst(*child->m_parents, this);
    m_children.erase(m_children.begin() + static_cast<std::ptrdiff_t>(index));
    m_childEntries.erase(m_childEntries.begin() + static_cast<std::ptrdiff_t>(index));
    child->Release();
    Invalidate();
}

void StyleFolder::DetachFromChildren()
{
    std::vector<StyleFolder*> children;
    children.swap(m_children);
    m_childEntries.clear();
    for (StyleFolder* child : children)
        child->ReleaseFromParent(this);
}

void StyleFolder::ReleaseFromParent(StyleFolder* parent)
{
    if (m_parents)
        eraseFirst(*m_parents, parent);
    if (m_parents && !m_parents->empty())
        Release();
    else
        SetFlag(kParked, true); // kept for the next build of a tree to take back
}

void StyleFolder::Unload(bool quiet)
{
    std::vector<StyleFolder*> children;
    children.swap(m_children);
    m_childEntries.clear();
    for (StyleFolder* child : children)
    {
        if (child->m_parents)
            eraseFirst(*child->m_parents, this);
        child->Release();
    }
    DropSheet();
    if (!quiet)
        Invalidate();
}

void StyleFolder::Clear()
{
    Unload(true);
    m_styleSets.reset();
    m_parents.reset();
    m_nameCache.clear();
    m_nameCacheValid.clear();
}

// Notifications.

void StyleFolder::Invalidate()
{
    // Every folder above once: a sheet imported many times over must not multiply the walk.
    std::vector<StyleFolder*> pending;
    if (m_parents)
        pending = *m_parents;
    std::set<StyleFolder*> seen;
    for (size_t i = 0; i < pending.size(); ++i)
    {
        StyleFolder* parent = pending[i];
        if (!seen.insert(parent).second)
            continue;
        if (parent->IsRootKind())
            parent->Invalidate();
        parent->invalidateNameCaches();
        if (parent->m_parents)
            pending.insert(pending.end(), parent->m_parents->begin(), parent->m_parents->end());
    }
    invalidateNameCaches();
}

std::vector<StyleFolder*> StyleFolder::uniqueDescendants(bool childrenFirst, bool includeSelf)
{
    std::vector<StyleFolder*> order;
    std::set<StyleFolder*> seen{this};
    std::vector<std::pair<StyleFolder*, size_t>> stack{{this, 0}};
    if (!childrenFirst && includeSelf)
        order.push_back(this);
    while (!stack.empty())
    {
        auto& [folder, next] = stack.back();
        if (next < folder->m_children.size())
        {
            StyleFolder* child = folder->m_children[next++];
            if (!seen.insert(child).second)
                continue;
            if (!childrenFirst)
                order.push_back(child);
            stack.push_back({child, 0});
            continue;
        }
        if (childrenFirst && (folder != this || includeSelf))
            order.push_back(folder);
        stack.pop_back();
    }
    return order;
}

void StyleFolder::collectRoots(std::vector<StyleFolder*>& roots)
{
    std::vector<StyleFolder*> pending{this};
    std::set<StyleFolder*> seen;
    while (!pending.empty())
    {
        StyleFolder* folder = pending.front();
        pending.erase(pending.begin());
        if (!seen.insert(folder).second)
            continue;
        if (folder->IsRootKind())
        {
            if (std::find(roots.begin(), roots.end(), folder) == roots.end())
                roots.push_back(folder);
        }
        else if (folder->m_parents)
            pending.insert(pending.end(), folder->m_parents->begin(), folder->m_parents->end());
    }
}

void StyleFolder::NotifyChanged(StyleChangeSet& changes, int32_t notification, int32_t flag)
{
    std::vector<StyleFolder*> roots;
    collectRoots(roots);
    for (StyleFolder* root : roots)
        root->NotifyChanged(changes, 0, flag);
    if (changes.NeedsRestyle())
        BroadcastStylesChange(this, notification);
}

void StyleFolder::AddStylesChangeListener(IStylesChangeListener* listener)
{
    auto& listeners = registries().listeners;
    if (std::find(listeners.begin(), listeners.end(), listener) == listeners.end())
        listeners.push_back(listener);
}

void StyleFolder::RemoveStylesChangeListener(IStylesChangeListener* listener)
{
    auto& listeners = registries().listeners;
    listeners.erase(std::remove(listeners.begin(), listeners.end(), listener), listeners.end());
}

void StyleFolder::BroadcastStylesChange(StyleFolder* folder, int32_t notification)
{
    // A listener may leave (or join) while it is told: walk a copy, skipping the departed.
    std::vector<IStylesChangeListener*> listeners = registries().listeners;
    for (IStylesChangeListener* listener : listeners)
    {
        auto& current = registries().listeners;
        if (std::find(current.begin(), current.end(), listener) == current.end())
            continue;
        if (listener->OnStylesChanged(folder, notification))
            break;
    }
}

// The rule index.

void StyleFolder::IndexNewRule(Rule* rule)
{
    if (!rule || !m_styleSets)
        return;
    if (SelectorList* selectors = rule->GetSelectors())
        for (size_t i = 0; i < selectors->GetCount(); ++i)
            m_styleSets->AddEntry(
                StyleSetEntry::Make(selectors->GetItem(i), rule->GetDeclarations(), m_origin));
    Invalidate();
}

void StyleFolder::ResetRuleIndex()
{
    if (m_styleSets)
        m_styleSets->Clear();
    invalidateNameCaches();
}

void StyleFolder::SetMatchMode(int32_t mode)
{
    std::vector<StyleFolder*> pending{this};
    std::set<StyleFolder*> seen;
    while (!pending.empty())
    {
        StyleFolder* folder = pending.back();
        pending.pop_back();
        if (!seen.insert(folder).second)
            continue;
        if (folder->m_styleSets)
            folder->m_styleSets->SetMatchMode(mode);
        pending.insert(pending.end(), folder->m_children.begin(), folder->m_children.end());
    }
}

bool StyleFolder::FindSetBySelectorText(StyleFolder* folder, std::u16string_view selectorText,
                                        StyleFolder*& found, int& number, bool mediaCheck)
{
    found = nullptr;
    number = -1;
    if (!folder)
        return false;
    while ((folder->m_kind == kEmbedded || folder->m_kind == kExternal) && folder->m_parents &&
           !folder->m_parents->empty())
        folder = folder->m_parents->front();
    std::u16string_view medium = GetDocumentMediaType(GetOwnerDocument(folder));
    // Depth first, children from the last to the first; the visited set guards shared folders.
    std::vector<StyleFolder*> pending{folder};
    std::set<StyleFolder*> seen;
    while (!pending.empty())
    {
        StyleFolder* current = pending.back();
        pending.pop_back();
        if (!seen.insert(current).second)
            continue;
        if (mediaCheck && (!current->m_sheet || !current->m_sheet->AppliesToMedium(medium, nullptr)))
            continue;
        if (current->m_styleSets)
        {
            int index = current->m_styleSets->FindSetIndex(selectorText, 0);
            if (index != -1)
            {
                found = current;
                number = index;
                return true;
            }
        }
        pending.insert(pending.end(), current->m_children.begin(), current->m_children.end());
    }
    return false;
}

namespace
{
std::u16string normaliseSelectorText(std::u16string_view text)
{
    std::u16string out(text);
    for (size_t at; (at = out.find(u", ")) != std::u16string::npos;)
        out.erase(at + 1, 1);
    return LowerAscii(out);
}
} // namespace

Rule* StyleFolder::FindRuleBySelectorText(std::u16string_view selectorText, int* position) const
{
    if (HasFlag(kDetachedSheet) || !m_sheet || !m_sheet->GetRules())
        return nullptr;
    std::u16string wanted = normaliseSelectorText(selectorText);
    RuleList* rules = m_sheet->GetRules();
    for (size_t i = rules->GetCount(); i-- > 0;)
    {
        Rule* rule = rules->GetItem(i);
        if (rule->GetSelectors() &&
            normaliseSelectorText(rule->GetSelectors()->GetNormalizedText()) == wanted)
        {
            if (position)
                *position = static_cast<int>(i);
            return rule;
        }
    }
    return nullptr;
}

// Sheet texts.

bool StyleFolder::GetSheetText(std::u16string_view separator, std::u16string& text) const
{
    text.clear();
    StyleSheet* sheet = GetStyleSheet(true);
    if (!sheet)
        return false;
    std::u16string source = sheet->GetSourceText();
    if (source.empty())
        return false;
    std::u16string crlf;
    crlf.reserve(source.size());
    for (size_t i = 0; i < source.size(); ++i)
    {
        char16_t c = source[i];
        if (c == u'\r')
        {
            crlf += u"\r\n";
            if (i + 1 < source.size() && source[i + 1] == u'\n')
                ++i;
        }
        else if (c == u'\n')
            crlf += u"\r\n";
        else
            crlf += c;
    }
    for (std::u16string_view marker :
         {std::u16string_view(u"<!--"), std::u16string_view(u"-->"), std::u16string_view(u"<xsl:comment>"),
          std::u16string_view(u"</xsl:comment>")})
        for (size_t at; (at = crlf.find(marker)) != std::u16string::npos;)
            crlf.erase(at, marker.size());
    size_t first = crlf.find_first_not_of(u"\r\n");
    if (first == std::u16string::npos)
        crlf.clear();
    else
        crlf = crlf.substr(first, crlf.find_last_not_of(u"\r\n") - first + 1);
    text = crlf;
    text += separator;
    return true;
}

// The root of a document.

StyleFolderDocRoot::StyleFolderDocRoot(IStyleFolderDocument* document) : m_document(document)
{
    m_kind = kDocRoot;
    registerFolder();
}

StyleFolderDocRoot::~StyleFolderDocRoot()
{
    std::vector<StyleFolder*> inactive;
    inactive.swap(m_inactiveFolders);
    for (StyleFolder* folder : inactive)
        folder->Release();
}

void StyleFolderDocRoot::SetSheetDocument(bool isSheetDocument)
{
    m_kind = isSheetDocument ? kSheetDocRoot : kDocRoot;
}

std::u16string StyleFolderDocRoot::GetPath() const
{
    return m_document ? m_document->GetPathName() : std::u16string();
}

bool StyleFolderDocRoot::IsEmpty() const
{
    if (m_kind == kSheetDocRoot)
        return StyleFolder::IsEmpty();
    for (StyleFolder* child : m_children)
        if (child->GetKind() == kEmbedded && !child->IsEmpty())
            return false;
    return true;
}

bool StyleFolderDocRoot::Reload(const MediaQueryList* media, bool useOpenDocument)
{
    return m_kind == kSheetDocRoot && LoadSheetSource(media, useOpenDocument) != 0;
}

void StyleFolderDocRoot::NotifySheetsReplaced()
{
    BroadcastStylesChange(this, 1);
    if (!m_document)
        return;
    Invalidate();
    m_document->MarkStylesStale();
    StyleChangeSet everything(SCL_EVERYTHING);
    NotifyChanged(everything, 1, 0);
}

void StyleFolderDocRoot::Invalidate()
{
    if (m_document)
        m_document->MarkStylesStale();
}

void StyleFolderDocRoot::NotifyChanged(StyleChangeSet& changes, int32_t notification, int32_t flag)
{
    if (m_document)
        m_document->OnStylesChanged(changes, flag);
    if (changes.NeedsRestyle())
        BroadcastStylesChange(this, notification);
}

std::u16string StyleFolderDocRoot::GetBaseURL() const
{
    return m_document ? m_document->GetBaseURL() : std::u16string();
}

std::u16string StyleFolderDocRoot::GetSiteRootURL() const
{
    return m_document ? m_document->GetSiteRootURL() : std::u16string();
}

StyleSheet* StyleFolderDocRoot::GetStyleSheet(bool) const
{
    // The STYLE element that new rules go to belongs to the document; only a sheet
    // document's own sheet is answered here.
    return m_kind == kSheetDocRoot ? m_sheet : nullptr;
}

void StyleFolderDocRoot::Clear()
{
    StyleFolderDocRoot::Unload(true);
    StyleFolder::Clear();
}

void StyleFolderDocRoot::Unload(bool)
{
    std::vector<StyleFolder*> inactive;
    inactive.swap(m_inactiveFolders);
    for (StyleFolder* folder : inactive)
        folder->Release();
    m_templateIncludes.clear();
    m_includes.clear();
    m_excludes.clear();
}

void StyleFolderDocRoot::releaseSheet(StyleSheet* old)
{
    if (m_kind == kSheetDocRoot && old == m_sheet)
    {
        if (m_styleSets)
        {
            m_styleSets->Clear();
            m_styleSets->ClearKeyIndexes();
        }
        for (size_t i = m_children.size(); i-- > 0;)
            if (m_childEntries[i].kind == kImportEntry && m_childEntries[i].import &&
                m_childEntries[i].import->GetStyleSheet() == old)
                RemoveChild(i);
        eraseSheetEntry(old, this);
        m_sheet = nullptr;
        old->Release();
        SetFlag(kDetachedSheet, false);
    }
    else if (m_kind == kDocRoot)
    {
        auto& sheets = registries().sheets;
        auto it = sheets.find(old);
        if (it != sheets.end() && it->second != this)
            it->second->DropSheet();
    }
    invalidateNameCaches();
}

bool StyleFolderDocRoot::GetSheetText(std::u16string_view separator, std::u16string& text) const
{
    if (m_kind == kSheetDocRoot)
        return StyleFolder::GetSheetText(separator, text);
    text.clear();
    bool first = true;
    for (StyleFolder* child : m_children)
    {
        StyleSheet* sheet = child->GetKind() == kEmbedded ? child->GetStyleSheet(true) : nullptr;
        if (!sheet || !sheet->GetRules() || sheet->GetRules()->GetCount() == 0)
            continue;
        std::u16string part;
        child->GetSheetText(separator, part);
        if (!first)
        {
            text += separator;
            text += separator;
        }
        text += part;
        first = false;
    }
    return !text.empty();
}

bool StyleFolderDocRoot::IsExcluded(std::u16string_view url) const
{
    std::u16string lower = LowerAscii(url);
    for (const std::u16string& excluded : m_excludes)
        if (LowerAscii(excluded) == lower)
            return true;
    return false;
}

Rule* StyleFolderDocRoot::FindRuleInEmbeddedSheets(std::u16string_view selectorText) const
{
    for (size_t i = m_children.size(); i-- > 0;)
        if (m_children[i]->GetKind() == kEmbedded)
            if (Rule* rule = m_children[i]->FindRuleBySelectorText(selectorText))
                return rule;
    return nullptr;
}

// The sheet of a STYLE element.

StyleFolderEmbedded::StyleFolderEmbedded(StyleSheet* sheet, StyleFolder* parent, IStyleFolderRun* run,
                                         bool detached)
    : m_styleRun(run)
{
    m_kind = kEmbedded;
    if (run)
        registries().styleRuns[run] = this;
    m_parents = std::make_unique<std::vector<StyleFolder*>>();
    initEmbedded(sheet, parent, detached);
    registerFolder();
}

StyleFolderEmbedded::~StyleFolderEmbedded()
{
    auto& runs = registries().styleRuns;
    auto it = runs.find(m_styleRun);
    if (it != runs.end() && it->second == this)
        runs.erase(it);
    m_styleRun = nullptr;
}

StyleFolderEmbedded* StyleFolderEmbedded::Create(StyleSheet* sheet, StyleFolder* parent, IStyleFolderRun* run,
                                                 bool detached)
{
    if (!parent || parent->GetKind() != kDocRoot)
        return nullptr;
    return new StyleFolderEmbedded(sheet, parent, run, detached);
}

std::u16string StyleFolderEmbedded::GetDisplayName() const
{
    CString name;
    if (GetLocalizedString(name, u"css/embeddedStyleSheetLocation") && !name.IsEmpty())
        return name.GetString();
    return u"<style>";
}

StyleSheet* StyleFolderEmbedded::GetStyleSheet(bool committedOnly) const
{
    if (committedOnly && m_sheet)
        if (const IStyleFolderDocument* document = GetDocument();
            document && document->IsPreparedSheet(m_sheet))
            return nullptr;
    return m_sheet;
}

void StyleFolderEmbedded::NotifySheetsReplaced()
{
    if (StyleFolder* root = GetRootFolder(this))
        root->NotifySheetsReplaced();
}

void StyleFolderEmbedded::Revive(StyleSheet* sheet, StyleFolder* parent, bool detached)
{
    if (HasFlag(kParked))
        SetFlag(kParked, false); // the parked reference is taken over
    else
        AddRef();
    DetachFromChildren();
    DropSheet();
    initEmbedded(sheet, parent, detached);
}

bool StyleFolder::initEmbedded(StyleSheet* sheet, StyleFolder* parent, bool detached)
{
    if (!parent || parent->m_depth != 0 || !m_styleSets || !m_parents)
        return false;
    m_depth = 1;
    IStyleFolderDocument* document = parent->GetDocument();
    SetFlag(kReadOnly, document && document->IsReadOnly());
    m_baseURL = parent->GetBaseURL();
    SetFlag(kIgnoreExclusions | kParked, false);
    m_parents->push_back(parent);
    SetSheet(this, sheet, detached);
    return true;
}

} // namespace css
