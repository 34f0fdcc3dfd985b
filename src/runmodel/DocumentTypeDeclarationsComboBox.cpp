#include "runmodel/DocumentTypeDeclarationsComboBox.h"

#include "runmodel/BlankDocumentProfile.h"

namespace DocumentTypeDeclarations
{
namespace
{
bool sameProfile(const DeclarationProfileRef& a, const DeclarationProfileRef& b)
{
    return a == b || ProfilesHaveSameId(a.get(), b.get()) ||
           (a && b && DoctypeDeclarationsMatch(a->declaration, b->declaration));
}
} // namespace

ComboBox::ComboBox() = default;
ComboBox::~ComboBox() = default;

void ComboBox::Bind(IChooserList* listControl, IChooserList* labelControl)
{
    m_list = listControl ? listControl : &m_ownList;
    m_label = labelControl ? labelControl : &m_ownLabel;
}

void ComboBox::Enable(bool enable)
{
    m_label->Enable(enable);
    m_list->Enable(enable);
}

void ComboBox::Show(bool show)
{
    m_label->Show(show);
    m_list->Show(show);
}

int ComboBox::addItem(int position, const DeclarationProfileRef& profile, int& nextKey)
{
    const int index =
        position < 0 ? m_list->AddString(profile->title) : m_list->InsertString(position, profile->title);
    m_list->SetItemData(index, nextKey);
    m_items[nextKey] = profile;
    ++nextKey;
    return index;
}

void ComboBox::Fill(const BlankDocumentProfile* type, int kind, DeclarationProfileRef current)
{
    if (m_preferences && m_documentType)
        GetSelectedProfile(false);
    m_autoSelectedIndex = m_previousIndex = -1;
    m_list->ResetContent();
    m_items.clear();
    m_documentType = type;
    const int requirement = GetDoctypeRequirement(type);
    if (!type || requirement == 2 || type->id == u"XSLT-fragment")
    {
        Enable(false);
        return;
    }
    if (!current && m_preferences)
        current = GetDefaultDeclarationProfile(type);

    int selected = -1;
    int nextKey = 0;
    if (m_showNoneItem && requirement == 0)
    {
        const DeclarationProfileRef none = GetNoneDeclarationProfile();
        const int index = addItem(-1, none, nextKey);
        if (current && sameProfile(current, none))
            selected = index;
    }
    const std::vector<DeclarationProfileRef> profiles = kind == kFramesetProfiles ? GetFramesetProfiles()
                                                        : kind == kFrameProfiles
                                                            ? GetFrameProfiles()
                                                            : GetProfilesForDocumentType(type);
    for (const DeclarationProfileRef& profile : profiles)
    {
        const int index = addItem(-1, profile, nextKey);
        if (selected < 0 && current && sameProfile(profile, current))
            selected = index;
    }
    bool filled = !profiles.empty();
    if (selected < 0 && current)
    {
        selected = addItem(0, current, nextKey);
        filled = true;
    }
    if (filled)
    {
        m_list->SetCurSel(selected < 0 ? 0 : selected);
        Enable(true);
    }
    else
    {
        m_list->ResetContent();
        m_items.clear();
        Enable(false);
    }
}

DeclarationProfileRef ComboBox::profileAt(int index) const
{
    if (index < 0 || index >= m_list->GetCount())
        return nullptr;
    const auto it = m_items.find(static_cast<int>(m_list->GetItemData(index)));
    return it == m_items.end() ? nullptr : it->second;
}

DeclarationProfileRef ComboBox::GetSelectedProfile(bool evenWhenDisabled)
{
    if (!m_list->IsEnabled() && !evenWhenDisabled)
        return nullptr;
    const int selection = m_list->GetCurSel();
    if (selection < 0 || selection >= m_list->GetCount())
        return nullptr;
    DeclarationProfileRef profile = profileAt(selection);
    if (m_preferences && m_documentType && selection != m_autoSelectedIndex)
        m_preferences->SetDefaultFor(*m_documentType, profile ? profile->id : CString());
    return profile;
}

bool ComboBox::SelectApplicable(const std::vector<CString>& contexts)
{
    const int selection = m_list->GetCurSel();
    if (contexts.empty() || selection < 0 || selection >= m_list->GetCount())
        return false;
    const DeclarationProfileRef selected = profileAt(selection);
    if (!selected)
        return false;
    if (ProfileAppliesToContexts(selected.get(), contexts))
        return true;
    for (int i = 0; i < m_list->GetCount(); ++i)
    {
        const DeclarationProfileRef candidate = profileAt(i);
        if (candidate && ProfileAppliesToContexts(candidate.get(), contexts))
        {
            m_autoSelectedIndex = i;
            m_previousIndex = selection;
            m_list->SetCurSel(i);
            return true;
        }
    }
    return false;
}

void ComboBox::SelectApplicableOrRestore(const std::vector<CString>& contexts)
{
    if (SelectApplicable(contexts) || m_previousIndex < 0 || m_previousIndex >= m_list->GetCount())
        return;
    m_list->SetCurSel(m_previousIndex);
    m_autoSelectedIndex = m_previousIndex = -1;
}

void ComboBox::GetItemTitles(std::vector<CString>& titles) const
{
    titles.clear();
    for (int i = 0; i < m_list->GetCount(); ++i)
        if (const DeclarationProfileRef profile = profileAt(i))
            titles.push_back(profile->title);
}
} // namespace DocumentTypeDeclarations
