#include "document/StyleAttributeManager.h"

#include "css/StyleLookupTable.h"
#include "css/StyleSet.h"
#include "css/StyleSheetElement.h"
#include "document/ElementSourceEdit.h"
#include "document/IStyleDocument.h"
#include "document/KernoDoc.h"
#include "runmodel/AttrList.h"
#include "runmodel/RangeQueries.h"
#include "runmodel/RunModelIds.h"
#include "runmodel/RunQueries.h"
#include "runmodel/RunScanner.h"
#include "runmodel/TagRules.h"

#include <algorithm>
#include <map>

namespace
{

std::map<const KernoDoc*, StyleAttributeManager*>& Managers()
{
    static std::map<const KernoDoc*, StyleAttributeManager*> managers;
    return managers;
}

StyleAttributeManager::SelectionSource& Selection()
{
    static StyleAttributeManager::SelectionSource source;
    return source;
}

constexpr int kSetAttributeEdit = 237;

bool IsClassSeparator(char16_t c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r';
}

// The words of a class value, first occurrences only, in order.
std::vector<std::u16string> ClassWords(std::u16string_view text)
{
    std::vector<std::u16string> words;
    std::size_t i = 0;
    while (i < text.size())
    {
        while (i < text.size() && IsClassSeparator(text[i]))
            ++i;
        std::size_t start = i;
        while (i < text.size() && !IsClassSeparator(text[i]))
            ++i;
        if (i > start)
        {
            std::u16string word(text.substr(start, i - start));
            if (std::find(words.begin(), words.end(), word) == words.end())
                words.push_back(std::move(word));
        }
    }
    return words;
}

std::u16string JoinWords(const std::vector<std::u16string>& words)
{
    std::u16string out;
    for (const std::u16string& w : words)
    {
        if (!out.empty())
            out += u' ';
        out += w;
    }
    return out;
}

// The attribute that plays the part of `attributeId` on the element's tag.
std::int64_t StyleAttributeOf(const Run* run, std::int64_t attributeId)
{
    return attributeId == attrid::CLASS && run ? GetTagStyleAttrId(attrid::CLASS, run, attrid::CLASS)
                                               : attributeId;
}

std::u16string AttributeName(std::int64_t attributeId)
{
    const char16_t* name = GetAttrNameById(attributeId);
    std::u16string out = name ? name : u"";
    for (char16_t& c : out)
        if (c >= u'A' && c <= u'Z')
            c = static_cast<char16_t>(c + 32);
    return out;
}

bool HasValue(const Run* run, std::int64_t attributeId)
{
    const char16_t* v = run->GetAttribute(attributeId, nullptr);
    return v && *v;
}

Run* ElementOfPosition(const RunPosition& position)
{
    Run* run = position.run;
    if (run && run->IsElement() && run->IsListRun() && position.offset != 0 && position.offset != -1)
        return run;
    return Run::FindEnclosingTagOfPositionAny(position);
}

bool IsFallbackBlock(std::uint16_t tag)
{
    switch (tag)
    {
    case tagid::BLOCKQUOTE:
    case tagid::BODY:
    case tagid::BQ:
    case tagid::CAPTION:
    case tagid::DIV:
    case tagid::H1:
    case tagid::H2:
    case tagid::H3:
    case tagid::H4:
    case tagid::H5:
    case tagid::H6:
    case tagid::LI:
    case tagid::OL:
    case tagid::P:
    case tagid::PRE:
    case tagid::TD:
    case tagid::TH:
    case tagid::UL:
        return true;
    default:
        return false;
    }
}

bool OnlyAttributeIs(const Run* run, std::int64_t attributeId)
{
    const AttrTriple* cursor = run->m_attrs.block;
    std::int64_t id = 0, value = 0;
    int count = 0;
    bool found = false;
    while (cursor && AttrList::NextEntry(cursor, id, value))
    {
        if (IsTranslatedAttrId(id))
            continue;
        ++count;
        found = found || id == attributeId;
    }
    return count == 1 && found;
}

int CountAttributes(const Run* run)
{
    const AttrTriple* cursor = run->m_attrs.block;
    std::int64_t id = 0, value = 0;
    int count = 0;
    while (cursor && AttrList::NextEntry(cursor, id, value))
        if (!IsTranslatedAttrId(id))
            ++count;
    return count;
}

// Every SPAN inside a range.
class SpanScanner : public CollectTagScanner
{
public:
    bool AcceptTag(Run* run) override { return run->GetTagId() == tagid::SPAN; }
};

// Drops the classes just applied from the SPANs inside `outer` that would repeat them; a
// SPAN left with nothing to say is unwrapped.
void RemoveRepeatedSpanClasses(ElementSourceEdit& edit, const RunRange& inside, const Run* skip,
                               const std::vector<std::u16string>& applied)
{
    SpanScanner scanner;
    scanner.CollectInRange(inside);
    for (std::int64_t i = 0; i < scanner.m_count; ++i)
    {
        Run* span = scanner.m_result.At(i);
        if (!span || span == skip)
            continue;
        const char16_t* value = span->GetAttribute(attrid::CLASS, nullptr);
        if (!value)
            continue;
        std::vector<std::u16string> words = ClassWords(value);
        const std::size_t before = words.size();
        std::erase_if(words, [&](const std::u16string& w) {
            return std::find(applied.begin(), applied.end(), w) != applied.end();
        });
        if (words.size() == before)
            continue;
        if (!words.empty())
            edit.SetAttribute(span, u"class", JoinWords(words));
        else if (CountAttributes(span) > 1)
            edit.RemoveAttribute(span, u"class");
        else
        {
            std::size_t outerStart, outerEnd, contentStart, contentEnd;
            if (edit.GetElementSpans(span, outerStart, outerEnd, contentStart, contentEnd))
            {
                edit.Replace(outerStart, contentStart - outerStart, {});
                edit.Replace(contentEnd, outerEnd - contentEnd, {});
            }
        }
    }
}

} // namespace

StyleAttributeManager::DataChangedBroadcaster& StyleAttributeManager::GetDataChangedBroadcaster()
{
    static DataChangedBroadcaster broadcaster;
    return broadcaster;
}

void StyleAttributeManager::SetSelectionSource(SelectionSource source)
{
    Selection() = std::move(source);
}

StyleAttributeManager::StyleAttributeManager(KernoDoc& document, IStyleDocument& styles)
    : m_document(document), m_styles(styles)
{
    Managers()[&document] = this;
    document.AddEditListener(this, 0, &m_editEntry);
    css::StyleFolder::AddStylesChangeListener(this);
}

StyleAttributeManager::~StyleAttributeManager()
{
    css::StyleFolder::RemoveStylesChangeListener(this);
    if (m_editEntry)
        m_document.RemoveEditListener(m_editEntry);
    auto it = Managers().find(&m_document);
    if (it != Managers().end() && it->second == this)
        Managers().erase(it);
}

StyleAttributeManager* StyleAttributeManager::GetStyleAttributeManager(const KernoDoc* document)
{
    auto it = Managers().find(document);
    return it == Managers().end() ? nullptr : it->second;
}

void StyleAttributeManager::RefreshLists(bool force)
{
    static bool refreshing = false;
    if (refreshing || (!m_listsStale && !force))
        return;
    // A rebuild of the index broadcasts style changes, which land here again.
    refreshing = true;
    css::StyleFolderDocRoot* root = m_styles.GetStyleFolder(true);
    refreshing = false;

    std::vector<std::u16string> oldClasses, oldIds;
    oldClasses.swap(m_classes);
    oldIds.swap(m_ids);
    struct Lists
    {
        std::vector<std::u16string>* classes;
        std::vector<std::u16string>* ids;
    } lists{&m_classes, &m_ids};
    if (root)
        root->ForEachIndexedSet(
            [](css::StyleFolder*, css::StyleSet* set, void* context) {
                auto* lists = static_cast<Lists*>(context);
                for (const css::StyleSetEntry& entry : set->GetEntries())
                {
                    auto* selector = const_cast<css::FullSelector*>(entry.selector);
                    if (!selector)
                        continue;
                    auto* rule = static_cast<css::Rule*>(css::FindAncestorOfKind(selector, css::SET_RULE));
                    css::SelectorList* selectors = rule ? rule->GetSelectors() : nullptr;
                    for (size_t f = 0; selectors && f < selectors->GetCount(); ++f)
                    {
                        css::FullSelector* full = selectors->GetItem(f);
                        for (size_t s = 0; full && s < full->GetCount(); ++s)
                        {
                            css::SimpleSelector* simple = full->GetItem(s);
                            if (!simple->m_classes.empty() && simple->GetClass(0).size() > 1)
                                lists->classes->push_back(simple->GetClass(0).substr(1));
                            if (!simple->m_ids.empty() && simple->GetId(0).size() > 1)
                                lists->ids->push_back(simple->GetId(0).substr(1));
                        }
                    }
                }
                return true;
            },
            &lists);
    for (auto* list : {&m_classes, &m_ids})
    {
        std::sort(list->begin(), list->end());
        list->erase(std::unique(list->begin(), list->end()), list->end());
    }
    m_listsStale = false;
    if (m_ids != oldIds || m_classes != oldClasses)
        GetDataChangedBroadcaster().Broadcast(this, DataChangedNotification{&m_document, 0});
}

int StyleAttributeManager::GetClassCount()
{
    RefreshLists(false);
    return static_cast<int>(m_classes.size());
}

void StyleAttributeManager::GetClassName(int index, std::u16string& out)
{
    RefreshLists(false);
    if (index >= 0 && index < static_cast<int>(m_classes.size()))
        out = m_classes[static_cast<size_t>(index)];
    else
        out.clear();
}

int StyleAttributeManager::GetIdCount()
{
    RefreshLists(false);
    return static_cast<int>(m_ids.size());
}

void StyleAttributeManager::GetIdName(int index, std::u16string& out)
{
    RefreshLists(false);
    if (index >= 0 && index < static_cast<int>(m_ids.size()))
        out = m_ids[static_cast<size_t>(index)];
}

bool StyleAttributeManager::currentSelection(RunRange& range) const
{
    return Selection() && Selection()(&m_document, range) && range.kind != 0 && range.start.run &&
           range.end.run;
}

const std::vector<std::u16string>& StyleAttributeManager::GetSelectionClasses()
{
    if (!m_selectionClassesStale)
        return m_selectionClasses;
    m_selectionClassesStale = false;
    m_selectionClasses.clear();
    m_selectionHasClasses = false;
    RunRange range;
    if (!currentSelection(range))
        return m_selectionClasses;
    Run* element = RangeQueries::GetSelectedElement(range);
    if (!element)
        element = RangeQueries::CommonEnclosingTag(range.start, range.end);
    if (!element || !element->IsElement())
        return m_selectionClasses;
    if (const char16_t* value = element->GetAttribute(StyleAttributeOf(element, attrid::CLASS), nullptr))
        m_selectionClasses = ClassWords(value);
    m_selectionHasClasses = !m_selectionClasses.empty();
    return m_selectionClasses;
}

bool StyleAttributeManager::ApplyClassByIndex(int index, bool add, const Run* element, unsigned flags,
                                              bool restoreSelection)
{
    std::u16string value;
    if (index > 0)
    {
        // The index refers to the list the caller was shown.
        if (index > static_cast<int>(m_classes.size()))
            return false;
        RefreshLists(false);
        if (index > static_cast<int>(m_classes.size()))
            return false;
        value = m_classes[static_cast<size_t>(index - 1)];
        if (value.empty())
            return false;
        if (add)
        {
            std::vector<std::u16string> words = GetSelectionClasses();
            if (!words.empty())
            {
                auto it = std::find(words.begin(), words.end(), value);
                if (it == words.end())
                    words.push_back(value);
                else
                    words.erase(it);
                value = JoinWords(words);
            }
        }
    }
    bool changed = ApplyStyleAttribute(element, attrid::CLASS, value, false, flags, restoreSelection);
    m_selectionClassesStale = true;
    return changed;
}

bool StyleAttributeManager::ApplyIdByIndex(int index, const Run* element)
{
    RefreshLists(false);
    if (index > static_cast<int>(m_ids.size()))
        return false;
    std::u16string value = index > 0 ? m_ids[static_cast<size_t>(index - 1)] : std::u16string();
    bool changed = ApplyStyleAttribute(element, attrid::ID, value, false, 0, true);
    m_selectionClassesStale = true;
    return changed;
}

bool StyleAttributeManager::ApplyStyleAttribute(const Run* element, std::int64_t attributeId,
                                                std::u16string_view value, bool forceSpan, unsigned, bool,
                                                bool keepNesting, bool, int editType)
{
    if (!m_document.CanEditNow() || !m_styles.GetStyleFolder(true))
        return false;
    if (!editType)
        editType = kSetAttributeEdit;
    if (element)
    {
        if (!element->IsElement())
            return false;
        ElementSourceEdit edit(m_document);
        const std::int64_t id = StyleAttributeOf(element, attributeId);
        const std::u16string name = AttributeName(id);
        if (name.empty())
            return false;
        if (value.empty())
        {
            if (!edit.RemoveAttribute(element, name))
                return false;
        }
        else if (!edit.SetAttribute(element, name, value))
            return false;
        if (attributeId == attrid::CLASS && !value.empty() && element->IsListRun())
            RemoveRepeatedSpanClasses(edit, ContentRange(const_cast<Run*>(element)), element,
                                      ClassWords(value));
        return edit.Commit(editType);
    }
    RunRange range;
    if (!currentSelection(range))
        return false;
    return ApplyStyleAttributeToRange(range, attributeId, value, forceSpan, keepNesting, editType);
}

Run* StyleAttributeManager::chooseTarget(RunRange& given, std::int64_t attributeId, bool keepNesting,
                                         bool& textRange)
{
    textRange = false;
    RunRange range = given;
    // A caret inside a text run stands for that run's text.
    if (range.IsCollapsed() && range.start.run && range.start.run->IsTextRun())
        range.Set(range.start.run, 0, range.start.run, -1, range.kind);
    RunRange target;
    if (RangeQueries::FindStyleTarget(range, target, TagInfoTable::DocumentTable()) == 1 &&
        target.start.run == target.end.run && target.start.offset == 0 && target.end.offset == -1)
    {
        Run* run = target.start.run;
        if (run && run->IsElement())
        {
            const char16_t* name = GetTagName(run->GetTagId());
            if (!name || std::u16string_view(name) != u"xsl:text")
                return run;
            // An xsl:text element takes no attribute: its whole text gets a SPAN.
            given = target;
            textRange = true;
            return nullptr;
        }
    }
    if (given.IsCollapsed())
    {
        Run* start = ElementOfPosition(given.start);
        int steps = 0;
        for (Run* r = start; r; r = Run::GetParent(r))
        {
            if (!r->IsElement())
                break;
            if (HasValue(r, StyleAttributeOf(r, attributeId)) || Run::IsBlockElement(r, true))
                return r;
            if (keepNesting && ++steps > 1)
                break;
        }
        for (Run* r = start; r; r = Run::GetParent(r))
            if (r->IsElement() && IsFallbackBlock(r->GetTagId()))
                return r;
        return nullptr;
    }
    RunPosition s = given.start, e = given.end;
    if (RangeQueries::SnapPairToSingleRun(s, e) && s.run == e.run && s.run && s.run->IsElement() &&
        s.run->GetTagId() == tagid::SPAN)
        return s.run;
    textRange = true;
    return nullptr;
}

bool StyleAttributeManager::ApplyStyleAttributeToRange(const RunRange& range, std::int64_t attributeId,
                                                       std::u16string_view value, bool forceSpan,
                                                       bool keepNesting, int editType)
{
    if (!m_document.CanEditNow() || !m_styles.GetStyleFolder(true))
        return false;
    if (!editType)
        editType = kSetAttributeEdit;
    bool textRange = forceSpan;
    RunRange chosen = range;
    Run* target = forceSpan ? nullptr : chooseTarget(chosen, attributeId, keepNesting, textRange);
    ElementSourceEdit edit(m_document);
    const std::vector<std::u16string> applied =
        attributeId == attrid::CLASS ? ClassWords(value) : std::vector<std::u16string>();
    if (target)
    {
        const std::u16string name = AttributeName(StyleAttributeOf(target, attributeId));
        // A SPAN that only carried this attribute goes with it.
        if (value.empty() && target->GetTagId() == tagid::SPAN && OnlyAttributeIs(target, attributeId))
        {
            std::size_t outerStart, outerEnd, contentStart, contentEnd;
            if (!edit.GetElementSpans(target, outerStart, outerEnd, contentStart, contentEnd))
                return false;
            edit.Replace(outerStart, contentStart - outerStart, {});
            edit.Replace(contentEnd, outerEnd - contentEnd, {});
        }
        else if (value.empty() ? !edit.RemoveAttribute(target, name)
                               : !edit.SetAttribute(target, name, value))
            return false;
        if (!applied.empty() && target->IsListRun())
            RemoveRepeatedSpanClasses(edit, ContentRange(target), target, applied);
        return edit.Commit(editType);
    }
    if (!textRange || value.empty())
        return false;
    // A text range gets a SPAN of its own; both ends must lie in one list so it nests.
    RunRange aligned = chosen;
    if (Run::GetContainingList(aligned.start) != Run::GetContainingList(aligned.end) &&
        !RangeQueries::AlignEndsToSameList(aligned, TagInfoTable::DocumentTable()))
        return false;
    if (Run::GetContainingList(aligned.start) != Run::GetContainingList(aligned.end))
        return false;
    std::vector<std::int64_t> starts, ends;
    if (!edit.GetOffsets({{aligned.start, aligned.end}}, starts, ends))
        return false;
    const std::u16string name = AttributeName(attributeId == attrid::CLASS ? attrid::CLASS : attributeId);
    std::u16string open = u"<span ";
    open += name;
    open += u"=\"";
    open += EncodeAttributeValue(value, u'"');
    open += u"\">";
    edit.Insert(static_cast<std::size_t>(starts[0]), open);
    if (!applied.empty())
        RemoveRepeatedSpanClasses(edit, aligned, nullptr, applied);
    edit.Insert(static_cast<std::size_t>(ends[0]), u"</span>");
    return edit.Commit(editType);
}

void StyleAttributeManager::OnSelectionChanged(const KernoDoc* document, unsigned flags)
{
    if (flags & 1)
    {
        m_thisDocument = document == &m_document;
        if (m_thisDocument)
            m_selectionClassesStale = true;
    }
    else if ((flags & 2) && m_thisDocument)
        m_selectionClassesStale = true;
}

HRESULT StyleAttributeManager::OnBeginEdit(const RunRange&, const EditDescriptor&)
{
    m_listsStale = true;
    return 0;
}

HRESULT StyleAttributeManager::OnAfterEdit()
{
    m_listsStale = true;
    RefreshLists(false);
    return 0;
}

bool StyleAttributeManager::OnStylesChanged(css::StyleFolder*, int32_t)
{
    m_listsStale = true;
    RefreshLists(false);
    return false;
}
