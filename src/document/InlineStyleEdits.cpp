#include "document/InlineStyleEdits.h"

#include "css/StyleLookupTable.h"
#include "css/StyleSet.h"
#include "css/StyleSheetElement.h"
#include "document/ElementSourceEdit.h"
#include "document/IStyleDocument.h"
#include "document/KernoDoc.h"
#include "document/RunStyleElement.h"
#include "runmodel/RunModelIds.h"
#include "runmodel/RunScanner.h"

namespace
{

constexpr css::STYLE_PROPERTY_ID kPosition = 300;
constexpr css::STYLE_VALUE_ID kAbsolute = 1;
constexpr css::STYLE_VALUE_ID kRelative = 195;

bool IsBodyElement(const Run* run)
{
    for (const Run* r = run; r; r = Run::GetParent(r))
        if (r->GetTagId() == tagid::BODY && r->IsElement())
            return true;
    return false;
}

class LayerMarkScanner : public SmallTOCRunScanner
{
public:
    LayerMarkScanner(css::StyleLookupTable& table, std::vector<Run*>& runs, std::vector<std::int64_t>& ids)
        : m_table(table), m_runs(runs), m_ids(ids)
    {}
    int ScanEmptyTag(RunScanner*, Run* run, int, int, void*) override
    {
        visit(run);
        return kWalkContinue;
    }
    int ScanTag(RunScanner*, Run* run, int, int phase, void*) override
    {
        if (phase == 0)
            visit(run);
        return kWalkContinue;
    }

private:
    void visit(Run* run)
    {
        switch (run->GetTagId())
        {
        case tagid::BODY:
        case tagid::CAPTION:
        case tagid::ILAYER:
        case tagid::LAYER:
        case tagid::TD:
        case tagid::TH:
            return;
        default:
            break;
        }
        if (!IsBodyElement(Run::GetParent(run)))
            return;
        std::int64_t wanted = 0;
        RunStyleElement element(run);
        if (css::StyleSet* set = m_table.GetStyleSetForRun(&element, 0x123))
        {
            css::ValueListCursor cursor;
            if (set->GetPropertyValue(kPosition, cursor) == 1)
                if (const css::Value* value = cursor.GetValue())
                    wanted = value->m_kind == kAbsolute   ? attrid::ABSOLUTELY_POSITIONED
                             : value->m_kind == kRelative ? attrid::RELATIVELY_POSITIONED
                                                          : 0;
            set->Release();
        }
        const bool hasAbsolute = run->HasProperty(attrid::ABSOLUTELY_POSITIONED);
        const bool hasRelative = run->HasProperty(attrid::RELATIVELY_POSITIONED);
        if (wanted == attrid::ABSOLUTELY_POSITIONED   ? hasAbsolute
            : wanted == attrid::RELATIVELY_POSITIONED ? hasRelative
                                                      : !(hasAbsolute || hasRelative))
            return;
        m_runs.push_back(run);
        m_ids.push_back(wanted);
    }

    css::StyleLookupTable& m_table;
    std::vector<Run*>& m_runs;
    std::vector<std::int64_t>& m_ids;
};

} // namespace

bool BuildElementStyleText(const Run* run, css::STYLE_PROPERTY_ID property, std::u16string_view value,
                           const css::InlineStyleEditOptions& options, std::u16string& newText)
{
    newText.clear();
    if (!run || !run->IsElement() || run->GetTagId() == tagid::STYLE || run->GetTagId() == tagid::LINK)
        return false;
    const char16_t* current = run->GetAttribute(attrid::STYLE, nullptr);
    std::u16string text = current ? current : u"";
    return css::SetInlineStyleProperty(current ? &text : nullptr, property, value, options, newText);
}

bool SetElementStyleProperty(KernoDoc& document, const Run* run, css::STYLE_PROPERTY_ID property,
                             std::u16string_view value, const css::InlineStyleEditOptions& options,
                             int editType)
{
    std::u16string text;
    if (!BuildElementStyleText(run, property, value, options, text))
        return false;
    ElementSourceEdit edit(document);
    if (!edit.SetAttribute(run, u"style", text))
        return false;
    return edit.Commit(editType);
}

bool SetElementStylePropertySimple(KernoDoc& document, const Run* run, css::STYLE_PROPERTY_ID property,
                                   std::u16string_view value, bool important)
{
    css::InlineStyleEditOptions options;
    options.important = important;
    return SetElementStyleProperty(document, run, property, value, options);
}

bool SetElementStyleAttribute(KernoDoc& document, const Run* run, css::STYLE_PROPERTY_ID property,
                              std::u16string_view value)
{
    css::InlineStyleEditOptions options;
    options.noLayerSync = true;
    return SetElementStyleProperty(document, run, property, value, options);
}

bool CollectLayerMarkChanges(IStyleDocument& styles, const RunRange& range, std::vector<Run*>& runs,
                             std::vector<std::int64_t>& attributeIds)
{
    const std::size_t before = runs.size();
    StNestedDocumentMode nested(1);
    LayerMarkScanner scanner(*styles.GetStyleLookupTable(), runs, attributeIds);
    scanner.Walk(range);
    return runs.size() > before;
}
