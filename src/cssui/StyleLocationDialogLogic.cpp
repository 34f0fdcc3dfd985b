#include "cssui/StyleLocationDialogLogic.h"

#include "css/StyleFolder.h"
#include "foundation/LocalizedFormat.h"
#include "foundation/LocalizedText.h"
#include "foundation/TextHelpers.h"
#include "foundation/URLPathConversions.h"
#include "win/WinUser.h"

#include <utility>

namespace
{
StyleLocationDialogServices g_services;

CString Wide(const std::u16string& text)
{
    return CString(std::u16string_view(text));
}

bool StartsWithNoCase(const CString& text, const CString& prefix)
{
    return text.GetLength() >= prefix.GetLength() &&
           text.Left(prefix.GetLength()).CompareNoCase(prefix.GetString()) == 0;
}
} // namespace

void SetStyleLocationDialogServices(StyleLocationDialogServices services)
{
    g_services = std::move(services);
}

StyleLocationDialogLogic::StyleLocationDialogLogic(css::IStyleFolderDocument* document,
                                                   css::StyleFolder* root)
    : m_document(document), m_root(root)
{
    if (m_root)
        m_root->AddRef();
}

StyleLocationDialogLogic::~StyleLocationDialogLogic()
{
    if (m_root)
        m_root->Release();
}

void StyleLocationDialogLogic::collectEntries(css::StyleFolder* folder, int depth)
{
    // The tree never nests deeper than its import limit; the bound only guards the walk.
    if (depth > css::kMaxStyleFolderDepth)
        return;
    for (size_t i = 0; i < folder->GetChildCount(); ++i)
    {
        css::StyleFolder* child = folder->GetChild(i);
        if (!child)
            continue;
        CString path;
        FileURLToPath(Wide(child->GetURL()).GetString(), path);
        // Remote and built-in sheets cannot take rules from here.
        if (child->GetKind() != css::StyleFolder::kEmbedded && !path.IsEmpty())
            m_entries.push_back({Wide(child->GetDisplayName()), child});
        collectEntries(child, depth + 1);
    }
}

void StyleLocationDialogLogic::OnInitDialog()
{
    m_entries.clear();
    m_selection = -1;
    if (m_root)
        collectEntries(m_root, 0);
    m_entryCount = static_cast<int>(m_entries.size());
    if (m_entryCount > 0)
    {
        m_selection = 0;
        m_comboText = m_entries[0].text;
    }
    m_existingChecked = true;
    m_newFileChecked = false;
    m_documentIsStyleSheet = m_root && m_root->GetKind() == css::StyleFolder::kSheetDocRoot ? 1 : 0;
    ReadSelection();
    UpdateControls();
}

void StyleLocationDialogLogic::ReadSelection()
{
    m_location = m_comboText;
    m_location.Trim();
    if (m_selection < 0 || m_selection >= static_cast<int>(m_entries.size()))
        return;
    const Entry& entry = m_entries[static_cast<size_t>(m_selection)];
    CString text = entry.text;
    text.Trim();
    if ((!m_location.IsEmpty() && m_location != text) || !entry.folder)
        return;
    css::StyleFolder* folder = entry.folder;
    if (folder->IsRootKind())
    {
        m_location = Wide(folder->GetPath());
        return;
    }
    CString url = Wide(folder->GetURL());
    if (StartsWithNoCase(url, u"file:/"))
        m_location = url;
    else
        FileURLToPath(url.GetString(), m_location);
}

void StyleLocationDialogLogic::UpdateControls()
{
    m_okEnabled = !(m_existingChecked && m_location.IsEmpty());
    m_existingEnabled = true;
    m_browseEnabled = m_existingChecked;
    m_comboEnabled = m_existingChecked;
    if (m_offerNewFile)
        m_newFileEnabled = true;
}

void StyleLocationDialogLogic::OnLocationEdited()
{
    m_location = m_comboText;
    m_location.Trim();
    UpdateControls();
}

void StyleLocationDialogLogic::OnLocationSelected()
{
    // A picked entry puts its text into the edit part as well.
    if (m_selection >= 0 && m_selection < static_cast<int>(m_entries.size()))
        m_comboText = m_entries[static_cast<size_t>(m_selection)].text;
    ReadSelection();
    UpdateControls();
}

void StyleLocationDialogLogic::OnBrowse()
{
    if (!m_root)
        return;
    const CString base = Wide(m_root->GetBaseURL());
    const CString siteRoot = Wide(m_root->GetSiteRootURL());
    CString start;
    ResolveURL(base, siteRoot, m_comboText.GetString(), start);
    if (start.IsEmpty() && m_document)
        start = Wide(m_document->GetSiteRootURL());
    if (StartsWithNoCase(start, u"file:"))
    {
        CString path;
        FileURLToPath(start.GetString(), path);
        start = path;
    }
    CString chosen;
    if (g_services.browseForURL &&
        g_services.browseForURL(kExistingSheetKind, base, siteRoot, start, chosen) == 1)
    {
        m_comboText = chosen;
        m_location = chosen;
    }
    UpdateControls();
}

void StyleLocationDialogLogic::OnHelp()
{
    if (g_services.showHelp)
        g_services.showHelp(kHelpTopic);
}

bool StyleLocationDialogLogic::OnOK()
{
    if (m_offerNewFile && m_newFileChecked)
    {
        m_newFileChosen = true;
        m_location.Empty();
        CString chosen;
        const CString base = m_root ? Wide(m_root->GetBaseURL()) : CString();
        const CString siteRoot = m_root ? Wide(m_root->GetSiteRootURL()) : CString();
        if (!g_services.browseForURL ||
            g_services.browseForURL(kNewSheetKind, base, siteRoot, CString(), chosen) != 1)
            return false;
        m_location = chosen;
    }
    else
    {
        // A new file chosen earlier and then given up must not be reported.
        m_newFileChosen = false;
        ReadSelection();
    }

    if (m_location.Find(u'#') >= 0)
    {
        LocalizedMessageBoxFormat(u"filename/invalidFilenameNoHash", MB_OK | MB_ICONWARNING, m_location);
        return false;
    }
    if (m_root && m_root->GetBaseURL().empty() && GetURLKind(m_location.GetString()) == 3)
    {
        MessageBoxRequest request;
        request.type = MB_OK | MB_ICONWARNING;
        GetNumericLocalizedString(request.text, kRelativeWithoutURLString);
        ShowAppMessageBox(request);
        return false;
    }
    return true;
}
