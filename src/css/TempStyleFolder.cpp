#include "css/TempStyleFolder.h"

#include "css/StyleParser.h"
#include "css/StyleSet.h"
#include "css/StyleSheetElement.h"

#include <algorithm>
#include <memory>

namespace css
{

namespace
{
TempStyleFolder* g_sharedScratchFolder = nullptr; // one reference; UI thread only
}

TempStyleFolder::TempStyleFolder(const std::u16string& url) : StyleFolderExternal(url, nullptr, kOrigin)
{}

TempStyleFolder* TempStyleFolder::Create(std::u16string_view url)
{
    auto* folder = new TempStyleFolder(std::u16string(url));
    try
    {
        StyleSheet* current = folder->GetStyleSheet(false);
        folder->Reload(current ? current->m_media.get() : nullptr, true);
    }
    catch (const Exception&)
    {
        folder->Clear();
        folder->Release();
        throw;
    }
    return folder;
}

void CreateSharedScratchFolder()
{
    if (!g_sharedScratchFolder)
        g_sharedScratchFolder = TempStyleFolder::Create(TempStyleFolder::kSharedURL);
}

void ReleaseSharedScratchFolder()
{
    TempStyleFolder* folder = g_sharedScratchFolder;
    g_sharedScratchFolder = nullptr;
    if (folder)
        folder->Release();
}

TempStyleFolder* GetSharedScratchFolder()
{
    return g_sharedScratchFolder;
}

StyleSetScratch::~StyleSetScratch()
{
    for (StyleSheet* sheet : m_sheets)
        sheet->Release();
    if (m_ownFolder)
        m_ownFolder->Release();
}

void StyleSetScratch::AddScratchDeclaration(STYLE_PROPERTY_ID property, std::u16string_view value)
{
    try
    {
        StyleFolder* folder = g_sharedScratchFolder;
        if (!folder)
        {
            if (!m_ownFolder)
                m_ownFolder = TempStyleFolder::Create(TempStyleFolder::kSetURL);
            folder = m_ownFolder;
        }
        AddParsedDeclaration(u"dummy", property, value, folder);
    }
    catch (const StyleFolder::Exception&)
    {
        // The value is simply left out of the cascade.
    }
}

bool StyleSetScratch::AddParsedDeclaration(std::u16string_view selector, STYLE_PROPERTY_ID property,
                                           std::u16string_view value, StyleFolder* folder)
{
    const char16_t* name = GetStylePropertyName(property);
    StyleSheet* sheet = folder ? folder->GetStyleSheet(false) : nullptr;
    if (!name || !*name || !sheet || !sheet->GetRules())
        return false;
    std::u16string text(selector);
    text += u" { ";
    text += name;
    text += u": ";
    // A face name with spaces must stay one family.
    if (property == SP_FONT_FAMILY)
        (text += u'"').append(value) += u'"';
    else
        text += value;
    text += u" }";

    StyleParser::UnderConstructionStack builder(text);
    std::unique_ptr<Rule> rule;
    if (!builder.ParseRule(rule) || !rule || !rule->GetSelectors() || rule->GetSelectors()->GetCount() == 0)
        return false;
    Rule* added = rule.get();
    RuleList* rules = sheet->GetRules();
    if (!StyleFolder::InsertRuleAt(rules, std::move(rule), rules->GetCount()))
        return false;

    StyleSet single;
    single.AddRuleEntry(added, folder->GetOrigin());
    m_set.Merge(single, 1);
    if (std::find(m_sheets.begin(), m_sheets.end(), sheet) == m_sheets.end())
    {
        sheet->AddRef();
        m_sheets.push_back(sheet);
    }
    return true;
}

} // namespace css
