#include "cssui/StyleManagementDialogLogic.h"

#include "css/RuleKey.h"
#include "css/StyleFolder.h"
#include "css/StyleSet.h"
#include "css/StyleSetArray.h"
#include "css/StyleSheetElement.h"
#include "foundation/LocalizedFormat.h"
#include "foundation/LocalizedText.h"
#include "win/WinUser.h"

#include <filesystem>
#include <fstream>
#include <utility>

namespace
{
StyleManagementDialogServices g_services;

CString Wide(const std::u16string& text)
{
    return CString(std::u16string_view(text));
}

std::u16string Narrow16(const CString& text)
{
    return std::u16string(text.GetString(), static_cast<size_t>(text.GetLength()));
}

CString NumberedString(unsigned id)
{
    CString text;
    GetNumericLocalizedString(text, id);
    return text;
}

CString KeyedString(const char16_t* id)
{
    CString text;
    GetLocalizedString(text, id);
    return text;
}

bool IsDetachedEmbedded(const css::StyleFolder* folder)
{
    return folder && folder->GetKind() == css::StyleFolder::kEmbedded &&
           folder->HasFlag(css::StyleFolder::kDetachedSheet);
}

void ShowLockedRegionMessage()
{
    MessageBoxRequest request;
    request.type = MB_OK;
    GetLocalizedString(request.text, u"locker/lockedRegionChanged");
    ShowAppMessageBox(request);
}

bool StartsWithNoCase(const std::u16string& text, std::u16string_view prefix)
{
    if (text.size() < prefix.size())
        return false;
    for (size_t i = 0; i < prefix.size(); ++i)
    {
        char16_t a = text[i], b = prefix[i];
        if (a >= u'A' && a <= u'Z')
            a = static_cast<char16_t>(a - u'A' + u'a');
        if (b >= u'A' && b <= u'Z')
            b = static_cast<char16_t>(b - u'A' + u'a');
        if (a != b)
            return false;
    }
    return true;
}
} // namespace

void SetStyleManagementDialogServices(StyleManagementDialogServices services)
{
    g_services = std::move(services);
}

const StyleManagementDialogServices& GetStyleManagementDialogServices()
{
    return g_services;
}

CString GetFirstClassName(const css::Rule* rule)
{
    const css::SelectorList* selectors = rule ? rule->GetSelectors() : nullptr;
    if (!selectors)
        return {};
    for (size_t i = 0; i < selectors->GetCount(); ++i)
    {
        const css::FullSelector* full = selectors->GetItem(i);
        for (size_t j = 0; full && j < full->GetCount(); ++j)
        {
            const css::SimpleSelector* simple = full->GetItem(j);
            if (!simple || simple->m_classes.empty())
                continue;
            std::u16string name = simple->GetClass(0);
            if (!name.empty() && name[0] == u'.')
                name.erase(0, 1);
            if (!name.empty())
                return Wide(name);
        }
    }
    return {};
}

CString GetStyleFolderSummary(const css::StyleFolder* folder)
{
    std::u16string text;
    if (!folder)
        return {};
    for (size_t i = 0; i < folder->GetChildCount(); ++i)
    {
        const css::StyleFolder::ChildEntry& entry = folder->GetChildEntry(i);
        const css::StyleFolder* child = folder->GetChild(i);
        if (entry.kind == css::StyleFolder::kStyleEntry || !child)
            continue;
        text += u", ";
        text += child->GetDisplayName();
        text += u" (";
        text += Narrow16(NumberedString(entry.kind == css::StyleFolder::kLinkEntry ? 11233 : 11226));
        text += u")";
    }
    if (const css::StyleSetArray* sets = folder->GetStyleSets())
        for (size_t i = 0; i < sets->GetCount(); ++i)
        {
            const css::StyleSet* set = sets->GetAt(i);
            if (!set || set->GetCount() == 0 || !set->GetEntries()[0].selector)
                continue;
            text += u", ";
            text += set->GetEntries()[0].selector->GetNormalizedText();
        }
    if (text.empty())
        return CString(u"[") + NumberedString(11207) + CString(u"]");
    return Wide(text.substr(2));
}

StyleManagementDialogLogic::StyleManagementDialogLogic(css::StyleFolder* folder, const CString& textToSelect,
                                                       bool openEditorAtStart)
    : m_textToSelect(textToSelect), m_openEditorAtStart(openEditorAtStart)
{
    if (folder && folder->IsRootKind() && folder->GetChildCount() == 1 && folder->GetChild(0) &&
        folder->GetChild(0)->GetKind() == css::StyleFolder::kEmbedded)
        folder = folder->GetChild(0);
    m_folder = folder;
    if (m_folder)
    {
        m_folder->AddRef();
        if (g_services.saveSelection)
            m_restoreSelection = g_services.saveSelection(m_folder->GetDocument());
    }
}

StyleManagementDialogLogic::~StyleManagementDialogLogic()
{
    if (m_folder)
        m_folder->Release();
}

bool StyleManagementDialogLogic::CanShow() const
{
    if (!m_folder)
        return false;
    if (g_services.openWindowWhenEditingExternal && g_services.openWindowWhenEditingExternal())
        return g_services.openSheetDocument && g_services.openSheetDocument(m_folder);
    return true;
}

void StyleManagementDialogLogic::OnInitDialog()
{
    if (!m_folder)
        return;
    const int kind = m_folder->GetKind();
    if (kind != css::StyleFolder::kExternal)
        m_cancelVisible = false;
    else
    {
        try
        {
            css::StyleSheet* current = m_folder->GetSheet();
            m_folder->Reload(current ? current->m_media.get() : nullptr, true);
        }
        catch (const css::StyleFolder::Exception& e)
        {
            if (g_services.showFolderError)
                g_services.showFolderError(e.code, Wide(m_folder->GetDisplayName()));
            return;
        }
    }
    FillList();
    if (!m_textToSelect.IsEmpty())
        selectRowWithText(m_textToSelect);
    UpdateButtons();
    if (kind == css::StyleFolder::kExternal || kind == css::StyleFolder::kEmbedded)
    {
        m_cascadeOverParent = true;
        m_title = Wide(m_folder->GetDisplayName());
        m_cancelVisible = kind != css::StyleFolder::kEmbedded;
    }
    if (m_openEditorAtStart)
        OnEdit();
}

void StyleManagementDialogLogic::FillList()
{
    m_rows.clear();
    m_selection = -1;
    if (!m_folder)
        return;
    for (size_t i = 0; i < m_folder->GetChildCount(); ++i)
    {
        css::StyleFolder* child = m_folder->GetChild(i);
        if (!child)
            continue;
        Row row;
        row.child = child;
        row.index = static_cast<int>(i);
        row.text = Wide(child->GetDisplayName());
        if (const css::StyleSheet* sheet = child->GetStyleSheet(true); sheet && sheet->m_media)
            row.text += CString(u" (") + Wide(sheet->m_media->GetNormalizedText()) + CString(u")");
        row.bitmap = child->GetKind() == css::StyleFolder::kExternal ? kExternalSheetBitmap
                                                                     : kEmbeddedSheetOrRuleBitmap;
        m_rows.push_back(std::move(row));
    }
    const css::StyleSheet* sheet = m_folder->GetSheet();
    const css::RuleList* rules = sheet ? sheet->GetRules() : nullptr;
    for (size_t i = 0; rules && i < rules->GetCount(); ++i)
    {
        css::Rule* rule = rules->GetItem(i);
        Row row;
        row.rule = rule;
        row.index = static_cast<int>(i);
        row.bitmap = kEmbeddedSheetOrRuleBitmap;
        if (rule && rule->GetSelectors())
            row.text = Wide(rule->GetSelectors()->GetNormalizedText());
        m_rows.push_back(std::move(row));
    }
}

const StyleManagementDialogLogic::Row* StyleManagementDialogLogic::selectedRow() const
{
    if (m_selection < 0 || m_selection >= static_cast<int>(m_rows.size()))
        return nullptr;
    return &m_rows[static_cast<size_t>(m_selection)];
}

void StyleManagementDialogLogic::selectRowWithText(const CString& text)
{
    for (size_t i = 0; i < m_rows.size(); ++i)
        if (m_rows[i].text == text)
        {
            m_selection = static_cast<int>(i);
            return;
        }
}

void StyleManagementDialogLogic::selectIndex(int index)
{
    m_selection = index >= 0 && index < static_cast<int>(m_rows.size()) ? index : -1;
}

void StyleManagementDialogLogic::UpdateButtons()
{
    const Row* row = selectedRow();
    if (!row)
    {
        m_removeEnabled = m_duplicateEnabled = m_renameEnabled = m_editEnabled = false;
        m_descriptionLabel = NumberedString(kRuleLabelString);
        m_description = NumberedString(kNoSelectionString);
        return;
    }
    if (!row->rule && row->child)
    {
        // Built-in sheets are the program's own: they are neither edited nor removed.
        const bool builtIn = StartsWithNoCase(row->child->GetURL(), u"lxres:");
        m_removeEnabled = m_editEnabled = !builtIn;
        m_duplicateEnabled = m_renameEnabled = false;
        m_descriptionLabel = NumberedString(kSheetLabelString);
        m_description = GetStyleFolderSummary(row->child);
        return;
    }
    m_removeEnabled = m_editEnabled = m_duplicateEnabled = true;
    m_renameEnabled = !GetFirstClassName(row->rule).IsEmpty();
    if (!row->rule)
    {
        m_descriptionLabel.Empty();
        m_description.Empty();
        return;
    }
    m_descriptionLabel = NumberedString(kRuleLabelString);
    m_description = Wide(row->rule->GetNormalizedText());
}

void StyleManagementDialogLogic::OnHelp()
{
    if (g_services.showHelp)
        g_services.showHelp(kHelpTopic);
}

int StyleManagementDialogLogic::openNested(css::StyleFolder* child)
{
    if (!m_openNested || !child)
        return IDCANCEL;
    return m_openNested(child);
}

void StyleManagementDialogLogic::OnAttach()
{
    if (!m_folder || !g_services.attachSheet)
        return;
    CString url;
    CString media;
    bool asImport = false;
    if (g_services.attachSheet(m_folder, url, asImport, media) != IDOK || url.IsEmpty())
        return;
    css::StyleFolder::AttachStyleSheet(
        m_folder, Narrow16(url), asImport ? css::StyleFolder::kImportEntry : css::StyleFolder::kLinkEntry,
        Narrow16(media));
    const std::u16string resolved =
        css::StyleResolveURL(m_folder->GetBaseURL(), m_folder->GetSiteRootURL(), Narrow16(url));
    FillList();
    for (size_t i = 0; i < m_rows.size(); ++i)
        if (m_rows[i].child && !m_rows[i].rule && m_rows[i].child->GetURL() == resolved)
        {
            m_selection = static_cast<int>(i);
            break;
        }
    UpdateButtons();
}

bool StyleManagementDialogLogic::ShowRuleDialog(const CString& title, const CString& declarations,
                                                const CString& name, css::StyleFolder* target,
                                                css::RuleKey& key)
{
    if (!g_services.newRule || !g_services.newRule(title, declarations, name, target, key))
        return false;
    if (key.GetFolder() == m_folder)
    {
        FillList();
        const auto* rule = dynamic_cast<const css::Rule*>(key.GetElement());
        // The new rule's own row, also when an older rule has the same selector.
        m_selection = -1;
        for (size_t i = 0; rule && i < m_rows.size(); ++i)
            if (m_rows[i].rule == rule)
                m_selection = static_cast<int>(i);
        if (m_selection < 0 && rule && rule->GetSelectors())
            selectRowWithText(Wide(rule->GetSelectors()->GetNormalizedText()));
        UpdateButtons();
    }
    return true;
}

void StyleManagementDialogLogic::OnNewRule()
{
    if (!m_folder)
        return;
    css::StyleFolder* target = m_folder;
    bool madeEmbedded = false;
    if (m_folder->GetKind() == css::StyleFolder::kDocRoot)
    {
        target = nullptr;
        for (size_t i = m_folder->GetChildCount(); i-- > 0;)
            if (css::StyleFolder* child = m_folder->GetChild(i);
                child && child->GetKind() == css::StyleFolder::kEmbedded)
            {
                target = child;
                break;
            }
        if (!target)
        {
            auto* root = dynamic_cast<css::StyleFolderDocRoot*>(m_folder);
            css::StyleSheet* sheet = root ? root->GetSheetForNewRules() : nullptr;
            target = sheet ? css::StyleFolder::FromStyleSheetElement(sheet) : nullptr;
            if (!target)
                return;
            madeEmbedded = true;
        }
    }

    // The rule dialog commits the rule, which may rebuild the page's styles.
    const css::StyleFolderRef heldTarget(target);
    css::RuleKey key;
    if (!ShowRuleDialog(KeyedString(u"css/dialog/newRuleTitle"), CString(), CString(), target, key))
    {
        m_folder->RefreshSheetList();
        return;
    }
    css::StyleFolder* ruleFolder = key.GetFolder();
    if (ruleFolder != target && madeEmbedded)
        m_folder->RefreshSheetList();

    const int oldSelection = m_selection;
    bool edited = false;
    if (ruleFolder == m_folder)
        edited = OnEdit();
    else if (ruleFolder)
    {
        const std::u16string path = ruleFolder->GetPath();
        std::error_code error;
        if (!path.empty() && !std::filesystem::exists(std::filesystem::path(Utf16ToUtf8(path)), error))
            std::ofstream(std::filesystem::path(Utf16ToUtf8(path)), std::ios::binary); // an empty UTF-8 file
        if (g_services.openSheetDocument && g_services.openSheetDocument(ruleFolder) && g_services.editRule)
            edited = g_services.editRule(key, *this) == IDOK;
    }

    if (edited || m_changed)
    {
        FillList();
        selectIndex(oldSelection);
        UpdateButtons();
        if (ruleFolder && ruleFolder != m_folder)
        {
            const bool openWindow =
                g_services.openWindowWhenEditingExternal && g_services.openWindowWhenEditingExternal();
            if (!openWindow || (g_services.openSheetDocument && g_services.openSheetDocument(ruleFolder)))
                openNested(ruleFolder);
            return;
        }
    }
    else
        m_folder->NotifySheetsReplaced();
    m_folder->RefreshSheetList();
}

bool StyleManagementDialogLogic::OnEdit()
{
    const Row* row = selectedRow();
    if (!row || !m_folder)
        return false;
    if (!row->rule)
    {
        if (openNested(row->child) != IDOK)
            return false;
        UpdateButtons();
        return true;
    }
    m_changed = false;
    css::RuleKey key(row->rule, m_folder);
    if (!g_services.editRule || g_services.editRule(key, *this) != IDOK)
        return false;
    UpdateButtons();
    return true;
}

void StyleManagementDialogLogic::OnRuleChanged()
{
    m_changed = true;
    UpdateButtons();
}

void StyleManagementDialogLogic::OnDuplicate()
{
    const Row* row = selectedRow();
    if (!row || !row->rule || !m_folder)
        return;
    std::u16string name = Narrow16(row->text);
    CString declarations;
    if (const css::DeclarationList* list = row->rule->GetDeclarations())
        declarations = Wide(list->GetNormalizedText());
    if (const css::StyleSetArray* sets = m_folder->GetStyleSets())
        sets->MakeUniqueClassName(name);

    css::StyleFolder* target = m_folder;
    if (IsDetachedEmbedded(m_folder))
    {
        // The STYLE element sits in a locked template region: the copy goes to the page.
        target = css::StyleFolder::GetRootFolder(m_folder);
        css::IStyleFolderDocument* document = target ? target->GetDocument() : nullptr;
        if (!target || (document && !(g_services.canInsertInHead && g_services.canInsertInHead(document))))
        {
            if (g_services.showFolderError)
                g_services.showFolderError(kNoSheetError, Wide(m_folder->GetDisplayName()));
            return;
        }
    }

    const css::StyleFolderRef heldTarget(target);
    css::RuleKey key;
    if (!ShowRuleDialog(KeyedString(u"css/dialog/duplicateRuleTitle"), declarations, Wide(name), target, key))
        return;
    if (!css::StyleFolder::SaveExternalSheet(key.GetFolder()))
        css::StyleFolder::RevertExternalSheet(key.GetFolder());
}

void StyleManagementDialogLogic::OnRenameClass()
{
    const Row* row = selectedRow();
    if (!row || !row->rule || !m_folder)
        return;
    const int selection = m_selection;
    if (g_services.renameClass)
        g_services.renameClass(m_folder, row->text);
    FillList();
    selectIndex(selection);
    UpdateButtons();
}

bool StyleManagementDialogLogic::commitRuleRemoval()
{
    if (m_folder->GetKind() == css::StyleFolder::kExternal)
        return m_folder->Refresh(true) != 0; // saved with Done, reverted with Cancel
    css::IStyleFolderDocument* document = m_folder->GetDocument();
    return document && document->CommitStyleFolder(m_folder, kRemoveRuleEditType);
}

void StyleManagementDialogLogic::OnRemove()
{
    const Row* row = selectedRow();
    if (!row || !m_folder)
        return;
    if (IsDetachedEmbedded(m_folder))
    {
        ShowLockedRegionMessage();
        UpdateButtons();
        return;
    }
    const int removed = m_selection;
    if (!row->rule)
    {
        const size_t index = static_cast<size_t>(row->index);
        css::StyleFolder* child = m_folder->GetChild(index);
        bool refused = !child || child != row->child || IsDetachedEmbedded(child);
        if (!refused)
        {
            const css::StyleFolder::ChildEntry& entry = m_folder->GetChildEntry(index);
            refused = entry.kind == css::StyleFolder::kLinkEntry && entry.run && g_services.isRunLocked &&
                      g_services.isRunLocked(m_folder->GetDocument(), entry.run);
        }
        if (refused)
        {
            ShowLockedRegionMessage();
            UpdateButtons();
            return;
        }
        css::StyleFolder::DetachStyleSheet(m_folder, index);
    }
    else
    {
        if (!m_folder->DeleteRuleAt(static_cast<size_t>(row->index)) || !commitRuleRemoval())
        {
            UpdateButtons();
            return;
        }
    }
    // The rows are read again so they always follow the folder, whatever the removal did.
    FillList();
    const int count = static_cast<int>(m_rows.size());
    selectIndex(removed < count ? removed : count - 1);
    UpdateButtons();
}

bool StyleManagementDialogLogic::saveExternalSheet()
{
    // As StyleFolder::SaveExternalSheet, but the cause of a failed write reaches the user.
    try
    {
        if (!m_folder->WriteSheet(nullptr))
            return false;
    }
    catch (const css::StyleFolder::Exception& e)
    {
        if (e.code == 2)
            return true; // a sheet without a file counts as saved
        if (g_services.showFolderError)
            g_services.showFolderError(e.code, Wide(m_folder->GetDisplayName()));
        return false;
    }
    m_folder->ReloadFromSource(false);
    return true;
}

bool StyleManagementDialogLogic::OnDone()
{
    if (!m_folder)
        return false;
    if (m_folder->GetKind() == css::StyleFolder::kExternal && !saveExternalSheet())
        return false;
    if (m_restoreSelection)
        m_restoreSelection();
    return true;
}

void StyleManagementDialogLogic::OnCancel()
{
    css::StyleFolder::RevertExternalSheet(m_folder);
}
