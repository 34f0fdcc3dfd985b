#include "document/RunStyleLookupTable.h"

#include "css/StyleSheetElement.h"
#include "document/IStyleDocument.h"
#include "document/RunStyleElement.h"
#include "document/StyleRunData.h"
#include "runmodel/RunModelIds.h"
#include "runmodel/RunPosition.h"
#include "runmodel/RunScanner.h"

#include <vector>

namespace
{
constexpr std::int64_t kConditionalCommentKey = 416; // {IECC-DIRECTIVE-FULL}
constexpr std::uint16_t kTemplateTagId = 163;        // LX:TEMPLATE
constexpr std::uint16_t kFileInstanceTagId = 182;    // LXTInstance:FileInstance
constexpr std::uint16_t kEditableTagId = 181;        // LXTInstance:Editable
constexpr std::uint16_t kTableTagId = 254;
constexpr std::int64_t kRelAttrId = 287;
constexpr css::STYLE_PROPERTY_ID kTextAlign = 327;

bool isInHead(const Run* run)
{
    return Run::FindEnclosingTag(run, tagid::HEAD) != nullptr;
}

std::u16string_view trimSpace(std::u16string_view s)
{
    auto space = [](char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; };
    while (!s.empty() && space(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && space(s.back()))
        s.remove_suffix(1);
    return s;
}

// A sheet inside a template (or a page made from one) stays apart from the page's own sheets,
// unless it sits in an editable region of that template.
bool isDetachedSheet(const Run* run)
{
    const Run* holder = Run::FindEnclosingTag(run, kTemplateTagId);
    if (!holder)
        holder = Run::FindEnclosingTag(run, kFileInstanceTagId);
    if (!holder)
        return false;
    for (const Run* e = Run::FindEnclosingTag(run, kEditableTagId); e;
         e = Run::FindEnclosingTag(e, kEditableTagId))
        for (const Run* p = Run::GetParent(e); p; p = Run::GetParent(p))
            if (p == holder)
                return false;
    return true;
}

RunRange rangeOfList(Run* list)
{
    return list->IsListRun() ? ContentRange(list) : WholeRunRange(list);
}

class StyleRunScanner : public OneMethodRunScanner
{
public:
    StyleRunScanner(RunStyleLookupTable* table, bool inlineOnly) : m_table(table), m_inlineOnly(inlineOnly) {}
    int ScanRun(RunScanner*, Run* run, int kind, int phase, void*) override
    {
        if (phase != 0)
            return kWalkContinue;
        if (kind == kRunEmptyTag || kind == kRunTag)
        {
            if (m_inlineOnly)
                m_table->AttachInlineStyleData(run);
            else
                m_table->AttachStyleRunData(run);
        }
        else if (kind == kRunDirective && !m_inlineOnly)
        {
            // STYLE and LINK elements inside a conditional comment in HEAD count too.
            auto* directive = static_cast<RunDirective*>(run);
            if (directive->m_ownedRun && run->HasProperty(kConditionalCommentKey) && isInHead(run))
            {
                StyleRunScanner nested(m_table, false);
                nested.Walk(rangeOfList(directive->m_ownedRun));
            }
        }
        return kWalkContinue;
    }

private:
    RunStyleLookupTable* m_table;
    bool m_inlineOnly;
};
} // namespace

RunStyleLookupTable::RunStyleLookupTable(IStyleDocument* document)
    : css::StyleLookupTable(document), m_styleDocument(document),
      m_life(std::make_shared<RunStyleLookupTable*>(this))
{}

RunStyleLookupTable::~RunStyleLookupTable()
{
    // Run data that outlives the table finds it gone.
    *m_life = nullptr;
}

css::StyleSet* RunStyleLookupTable::GetStyleSetForRun(const Run* run, uint32_t flags)
{
    if (!run)
        return nullptr;
    RunStyleElement element(run);
    return css::StyleLookupTable::GetStyleSetForRun(&element, flags);
}

css::StyleSet* RunStyleLookupTable::GetStyleSetWithPseudoElements(const Run* run, uint32_t flags)
{
    if (!run)
        return nullptr;
    RunStyleElement element(run);
    return css::StyleLookupTable::GetStyleSetWithPseudoElements(&element, flags);
}

css::StyleSet* RunStyleLookupTable::GetAncestorStyleSet(const RunPosition& position, uint32_t flags)
{
    return GetAncestorStyleSet(Run::GetContainingList(position), flags);
}

css::StyleSet* RunStyleLookupTable::GetAncestorStyleSet(Run* list, uint32_t flags)
{
    std::vector<Run*> chain;
    {
        StNestedDocumentMode nested(GetNestedDocumentMode());
        for (Run* r = list; r; r = Run::GetParent(r))
            chain.push_back(r);
    }
    css::StyleSet* joined = nullptr;
    const Run* outer = nullptr;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
    {
        Run* run = *it;
        if (joined && outer && outer->m_kind == kRunTag && outer->m_tagId == kTableTagId)
        {
            css::ValueListCursor cursor;
            if (joined->GetPropertyValue(kTextAlign, cursor) != 0)
                // Stronger than any normal rule of the page, so the table's content starts again.
                joined->AddInlineEntry(GetScratchDeclarations({kTextAlign, u"none"}));
        }
        outer = run;
        css::StyleSet* set = GetStyleSetForRun(run, flags);
        if (!set)
            continue;
        if (set->GetCount())
        {
            if (!joined)
            {
                joined = new css::StyleSet;
                joined->AddRef();
            }
            joined->Merge(*set, 1);
        }
        set->Release();
    }
    return joined;
}

void RunStyleLookupTable::AttachStyleRunData(Run* run)
{
    if (!run)
        return;
    run->SetStyleRunData(nullptr);
    bool inHead = isInHead(run);
    bool isStyle = run->m_kind == kRunTag && run->m_tagId == tagid::STYLE;
    bool isLink = run->m_kind == kRunEmptyTag && run->m_tagId == tagid::LINK;
    if (!inHead || (!isStyle && !isLink))
    {
        if (const char16_t* style = run->GetAttribute(attrid::STYLE, nullptr))
        {
            run->SetStyleRunData(new InlineStyleRunData(this, style));
            SetContentBit(kHasRunStyleData);
        }
        return;
    }
    css::StyleFolderDocRoot* root = GetStyleFolder(false);
    if (isStyle)
    {
        std::u16string_view type = trimSpace(run->GetAttribute(attrid::TYPE, u"text/css"));
        if (!css::EqualsNoCase(type, u"text/css"))
            return;
        std::u16string text;
        if (!GetStyleElementText(run, text))
            return;
        run->SetStyleRunData(new StyleSheetRunData(this, run, root, text, isDetachedSheet(run)));
        return;
    }
    std::u16string_view rel = run->GetAttribute(kRelAttrId, u"");
    if (css::EqualsNoCase(rel, u"stylesheet"))
        run->SetStyleRunData(new StyleFolderRunData(this, run, root));
}

void RunStyleLookupTable::AttachInlineStyleData(Run* run)
{
    if (!run || isInHead(run))
        return;
    const char16_t* style = run->GetAttribute(attrid::STYLE, nullptr);
    if (!style)
    {
        if (run->m_styleData)
            run->SetStyleRunData(nullptr);
        return;
    }
    auto* current = dynamic_cast<InlineStyleRunData*>(run->m_styleData);
    if (!current || current->NeedsReparse())
        run->SetStyleRunData(new InlineStyleRunData(this, style));
    SetContentBit(kHasRunStyleData);
}

void RunStyleLookupTable::ScanStyleRuns(RunList* list)
{
    if (!list)
        return;
    StNestedDocumentMode nested(1);
    StyleRunScanner scanner(this, false);
    scanner.Walk(rangeOfList(list));
}

void RunStyleLookupTable::RescanInlineStyles(RunList* list)
{
    if (!list)
        return;
    RescanInlineStyles(rangeOfList(list));
}

void RunStyleLookupTable::RescanInlineStyles(const RunRange& range)
{
    InvalidateAnswers();
    ClearContentBit(kHasRunStyleData);
    WalkInlineStyleRuns(range);
    SetSheetsChanged(false);
    GetStyleFolder(true);
}

void RunStyleLookupTable::WalkInlineStyleRuns(const RunRange& range)
{
    StNestedDocumentMode nested(1);
    StyleRunScanner scanner(this, true);
    scanner.Walk(range);
}

void RunStyleLookupTable::WalkInlineStyleRuns(RunList* list)
{
    if (list)
        WalkInlineStyleRuns(rangeOfList(list));
}

void RunStyleLookupTable::StyleSheetsChanged()
{
    MarkStale();
}

void RunStyleLookupTable::RunStylesChanged(Run* run)
{
    // Selectors reach across runs (descendants, siblings), so one run's change can change
    // any answer.
    (void)run;
    InvalidateAnswers();
}
