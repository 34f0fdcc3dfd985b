#include "document/StyleRunData.h"

#include "css/StyleParser.h"
#include "css/StyleSheetElement.h"
#include "document/RunStyleLookupTable.h"
#include "runmodel/RunModelIds.h"
#include "runmodel/RunPosition.h"
#include "runmodel/RunScanner.h"

namespace
{
bool isStyleElement(const Run* run)
{
    return run && run->m_kind == kRunTag && run->m_tagId == tagid::STYLE;
}
} // namespace

// ---- StyleRunData ------------------------------------------------------------------

StyleRunData::StyleRunData(RunStyleLookupTable* table)
{
    if (table)
        m_table = table->GetLifeToken();
}

StyleRunData::~StyleRunData() = default;

RunStyleLookupTable* StyleRunData::GetTable() const
{
    std::shared_ptr<RunStyleLookupTable*> table = m_table.lock();
    return table ? *table : nullptr;
}

RunStyleDataHost* StyleRunData::GetLookupTable() const
{
    return GetTable();
}

RunAttachedData* StyleRunData::MakeInlineStyleData(const char16_t* styleText)
{
    return new InlineStyleRunData(GetTable(), styleText ? styleText : u"");
}

InlineStyleRunData::InlineStyleRunData(RunStyleLookupTable* table, std::u16string_view styleText)
    : StyleRunData(table)
{
    css::StyleParser::UnderConstructionStack builder(styleText);
    m_declarations = builder.BuildDeclarationList();
}

InlineStyleRunData::~InlineStyleRunData() = default;

// ---- STYLE and LINK elements -------------------------------------------------------

StyleElementRunData::StyleElementRunData(RunStyleLookupTable* table, Run* run)
    : StyleRunData(table), m_run(run)
{}

int32_t StyleElementRunData::GetTagId() const
{
    return m_run->m_tagId;
}

bool StyleElementRunData::GetAttribute(int32_t attributeId, std::u16string& value) const
{
    const char16_t* text = m_run->GetAttribute(attributeId, nullptr);
    if (!text)
        return false;
    value = text;
    return true;
}

bool StyleElementRunData::HasParent() const
{
    return Run::GetParent(m_run) != nullptr;
}

bool StyleElementRunData::IsInsideHtml() const
{
    return Run::FindEnclosingTag(m_run, tagid::HTML) != nullptr;
}

void StyleElementRunData::removeFromRoot()
{
    RunStyleLookupTable* table = GetTable();
    css::StyleFolderDocRoot* root = table ? table->GetStyleFolder(false) : nullptr;
    if (!root)
        return;
    for (size_t i = 0; i < root->GetChildCount(); ++i)
        if (root->GetChildEntry(i).run == this)
        {
            root->RemoveChild(i);
            table->MarkStale();
            return;
        }
}

StyleFolderRunData::StyleFolderRunData(RunStyleLookupTable* table, Run* run, css::StyleFolderDocRoot* root)
    : StyleElementRunData(table, run)
{
    if (!root)
        return;
    try
    {
        root->AddRunChild(this, nullptr, false);
    }
    catch (const css::StyleFolder::Exception&)
    {}
}

StyleFolderRunData::~StyleFolderRunData()
{
    if (RunStyleLookupTable* table = GetTable())
        table->RemoveLinkedFolder(this);
}

StyleSheetRunData::StyleSheetRunData(RunStyleLookupTable* table, Run* run, css::StyleFolderDocRoot* root,
                                     std::u16string_view styleText, bool detached)
    : StyleElementRunData(table, run)
{
    css::StyleParser::UnderConstructionStack builder(styleText);
    m_sheet = builder.BuildStyleSheet().release();
    m_sheet->AddRef();
    if (!root)
        return;
    try
    {
        if (root->GetKind() == css::StyleFolder::kSheetDocRoot)
            css::StyleFolder::SetSheet(root, m_sheet, detached);
        else
            root->AddRunChild(this, m_sheet, detached);
    }
    catch (const css::StyleFolder::Exception&)
    {}
}

StyleSheetRunData::~StyleSheetRunData()
{
    if (RunStyleLookupTable* table = GetTable())
    {
        table->SetSheetsChanged(true);
        // The root's entry points at this data; it must not outlive it.
        removeFromRoot();
    }
    m_sheet->Release();
}

// ---- queries -------------------------------------------------------------------------

css::StyleSheet* GetStyleElementSheet(const Run* run)
{
    if (!isStyleElement(run))
        return nullptr;
    auto* data = dynamic_cast<StyleSheetRunData*>(run->m_styleData);
    return data ? data->GetSheet() : nullptr;
}

css::DeclarationList* GetInlineDeclarations(const Run* run)
{
    if (!run || !run->IsElement() || run->m_tagId == tagid::STYLE || run->m_tagId == tagid::LINK)
        return nullptr;
    auto* data = dynamic_cast<InlineStyleRunData*>(run->m_styleData);
    return data ? data->GetDeclarations() : nullptr;
}

css::DeclarationList* GetSourceInlineDeclarations(Run* run)
{
    if (!run || !run->IsElement() || run->m_tagId == tagid::STYLE || run->m_tagId == tagid::LINK)
        return nullptr;
    auto* data = dynamic_cast<InlineStyleRunData*>(run->GetSourceInlineStyleData());
    return data ? data->GetDeclarations() : nullptr;
}

bool GetStyleElementText(const Run* run, std::u16string& text)
{
    text.clear();
    bool any = false;
    for (Run* child = Run::GetFirstChild(run); child; child = Run::GetNextSibling(child))
    {
        if (const RunText* t = AsRunText(child))
        {
            text.append(t->GetTextView());
            any = true;
        }
        else if (const RunVerbatim* v = AsRunVerbatim(child))
        {
            text.append(v->GetText());
            any = true;
        }
    }
    // Line feeds alone, as the sheet's text is compared and written with them.
    std::u16string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i)
    {
        if (text[i] == u'\r')
        {
            out.push_back(u'\n');
            if (i + 1 < text.size() && text[i + 1] == u'\n')
                ++i;
        }
        else
            out.push_back(text[i]);
    }
    text.swap(out);
    return any;
}

// ---- classification ----------------------------------------------------------------

namespace
{
class StyleChangeClassifier : public OneMethodRunScanner
{
public:
    int ScanRun(RunScanner*, Run* run, int kind, int phase, void*) override
    {
        if (phase != 0 || (kind != kRunEmptyTag && kind != kRunTag))
            return kWalkContinue;
        if ((run->m_tagId == tagid::STYLE || run->m_tagId == tagid::LINK) &&
            Run::FindEnclosingTag(run, tagid::HEAD))
        {
            m_result = 1;
            return kWalkStop;
        }
        if (!run->m_styleData && !run->GetAttribute(attrid::STYLE, nullptr))
            return kWalkContinue;
        m_result = 2;
        if (auto* data = dynamic_cast<InlineStyleRunData*>(run->m_styleData))
            data->MarkForReparse();
        return kWalkContinue;
    }
    int m_result = 0;
};

bool inStyleElement(const Run* run)
{
    for (const Run* r = run; r; r = Run::GetParent(r))
        if (isStyleElement(r))
            return true;
    return false;
}
} // namespace

int ClassifyStyleChange(const RunRange& range)
{
    StNestedDocumentMode nested(1);
    if (inStyleElement(range.start.run) || inStyleElement(range.end.run))
        return 1;
    StyleChangeClassifier classifier;
    classifier.Walk(range);
    return classifier.m_result;
}

void UpdateStylesForRange(RunStyleLookupTable* table, const RunRange& range)
{
    if (!table)
        return;
    switch (ClassifyStyleChange(range))
    {
    case 1:
        table->Refresh();
        break;
    case 2:
        table->RescanInlineStyles(range);
        break;
    default:
        break;
    }
}

void CollectMediaQuerySheetURLs(css::StyleFolder* root, std::set<std::u16string>& urls)
{
    if (!root)
        return;
    std::vector<css::StyleFolder*> pending;
    std::set<css::StyleFolder*> seen{root};
    for (size_t i = root->GetChildCount(); i > 0; --i)
        pending.push_back(root->GetChild(i - 1));
    while (!pending.empty())
    {
        css::StyleFolder* folder = pending.back();
        pending.pop_back();
        if (!folder || !seen.insert(folder).second)
            continue;
        int kind = folder->GetKind();
        css::StyleSheet* sheet = folder->GetSheet();
        if ((kind == css::StyleFolder::kSheetDocRoot || kind == css::StyleFolder::kExternal) && sheet &&
            !sheet->GetMediaContexts().empty())
            urls.insert(folder->GetURL());
        for (size_t i = folder->GetChildCount(); i > 0; --i)
            pending.push_back(folder->GetChild(i - 1));
    }
}
