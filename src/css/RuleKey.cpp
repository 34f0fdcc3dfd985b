#include "css/RuleKey.h"

#include "css/StyleFolder.h"
#include "css/StyleSheetElement.h"

namespace css
{

RuleKey& RuleKey::operator=(const RuleKey& other)
{
    if (this != &other)
        Set(other.m_element, other.m_folder);
    return *this;
}

RuleKey::~RuleKey()
{
    if (m_sheet)
        m_sheet->Release();
    m_sheet = nullptr;
    m_element = nullptr;
    if (m_folder)
        m_folder->Release();
    m_folder = nullptr;
}

void RuleKey::Set(StyleSheetElement* element, StyleFolder* folder)
{
    StyleSheet* sheet =
        element ? static_cast<StyleSheet*>(FindAncestorOfKind(element, SET_STYLE_SHEET)) : nullptr;
    if (sheet != m_sheet)
    {
        if (sheet)
            sheet->AddRef();
        if (m_sheet)
            m_sheet->Release();
        m_sheet = sheet;
    }
    m_element = element;
    if (folder != m_folder)
    {
        if (folder)
            folder->AddRef();
        if (m_folder)
            m_folder->Release();
        m_folder = folder;
    }
}

RuleKey::RuleKey(const PersistentRuleKey& key)
{
    if (!key.document)
        return;
    StyleFolder* root = StyleFolder::FindRootFolder(key.document);
    StyleFolder* folder = nullptr;
    if (key.locator == PersistentRuleKey::kRootFolder)
        folder = root;
    else if (key.locator == PersistentRuleKey::kEmbeddedFolder)
        folder = root && key.childIndex >= 0 ? root->GetChild(static_cast<size_t>(key.childIndex)) : nullptr;
    else
    {
        std::vector<StyleFolder*> folders = StyleFolder::FindExternalFolders(key.url, key.origin);
        folder = folders.empty() ? nullptr : folders.front();
    }
    if (!folder)
        return;
    StyleSheet* sheet = folder->GetSheet();
    RuleList* rules = sheet ? sheet->GetRules() : nullptr;
    StyleSheetElement* element =
        rules && key.ruleIndex >= 0 ? rules->GetItem(static_cast<size_t>(key.ruleIndex)) : nullptr;
    Set(element, folder);
}

PersistentRuleKey::PersistentRuleKey(const RuleKey& key)
{
    StyleFolder* folder = key.GetFolder();
    if (!folder)
        return;
    StyleFolder* root = StyleFolder::GetRootFolder(folder);
    if (folder->GetKind() == StyleFolder::kEmbedded)
    {
        document = folder->GetDocument();
        url = document ? document->GetAddressText() : std::u16string();
        locator = kEmbeddedFolder;
        for (size_t i = 0; root && i < root->GetChildCount(); ++i)
            if (root->GetChild(i) == folder)
            {
                childIndex = static_cast<int32_t>(i);
                break;
            }
    }
    else
    {
        url = folder->GetURL().empty() ? folder->GetPath() : folder->GetURL();
        locator = folder->IsRootKind() ? kRootFolder : kFolderByURL;
        document = root ? root->GetDocument() : nullptr;
    }
    origin = folder->GetOrigin();
    RuleList* rules = folder->GetSheet() ? folder->GetSheet()->GetRules() : nullptr;
    int index = rules ? rules->IndexOf(key.GetElement()) : -1;
    ruleIndex = index < 0 ? 0 : index;
}

bool PersistentRuleKey::SameSheet(const PersistentRuleKey& other) const
{
    return url == other.url && origin == other.origin && locator == other.locator &&
           childIndex == other.childIndex && document == other.document;
}

} // namespace css
