#include "document/DocumentStyles.h"

#include "css/StyleFolder.h"
#include "document/DocumentPreferences.h"
#include "document/ElementSourceEdit.h"
#include "document/KernoDoc.h"
#include "document/PageStyleSheetHolder.h"
#include "document/StyleAttributeManager.h"
#include "document/StyleRunData.h"
#include "runmodel/DocTypeContext.h"

#include <vector>

DocumentStyles::DocumentStyles(KernoDoc& document)
    : m_document(document), m_table(std::make_unique<RunStyleLookupTable>(this)), m_upkeep(m_table.get()),
      m_parseHost(m_table.get())
{
    m_holder = std::make_unique<PageStyleSheetHolder>(document, *this);
    m_attributes = std::make_unique<StyleAttributeManager>(document, *this);
}

DocumentStyles::~DocumentStyles()
{
    // Both reach into the root folder, which the table holds.
    m_attributes.reset();
    m_holder.reset();
    // The root folder may be shared with another table of the document; it forgets the page.
    m_table->ForgetDocument();
}

RunList* DocumentStyles::GetRootRunList()
{
    return m_document.GetRoot();
}

std::u16string DocumentStyles::GetPathName() const
{
    return m_document.GetPathName().GetString();
}

std::u16string DocumentStyles::GetBaseURL() const
{
    return m_document.GetFolderURL().GetString();
}

std::u16string DocumentStyles::GetSiteRootURL() const
{
    return m_document.GetSiteRootURL().GetString();
}

std::u16string DocumentStyles::GetTitle() const
{
    return m_document.GetTitle().GetString();
}

std::u16string DocumentStyles::GetDefaultExtension() const
{
    // A page without a document type is parsed as HTML, so it is no sheet file.
    std::u16string extension = m_document.GetFileExtension().GetString();
    return extension.empty() ? u".html" : extension;
}

int32_t DocumentStyles::GetLanguageId() const
{
    return const_cast<KernoDoc&>(m_document).GetDocTypeContext().languageKind;
}

int32_t DocumentStyles::GetPanelKind() const
{
    return const_cast<KernoDoc&>(m_document).GetDocTypeContext().extensionKind;
}

int32_t DocumentStyles::GetDocTypeVersion() const
{
    const DocTypeContext& context = const_cast<KernoDoc&>(m_document).GetDocTypeContext();
    return context.documentType ? context.extensionMajorVersion : -1;
}

int DocumentStyles::GetNewElementWrapKind()
{
    const DocumentPreferences& preferences = GetDocumentPreferences();
    return m_document.GetDocTypeContext().IsXhtmlDocument() ? preferences.wrapScriptTagsXHTML
                                                            : preferences.wrapScriptTags;
}

void DocumentStyles::catchUp()
{
    m_document.GetRoot();
    // The closing phase already has the edited page's tree.
    if (!m_document.IsInEdit() || m_document.GetEditPhase() == KernoDoc::kPhaseClosingOuter)
        m_upkeep.EditEnded();
}

css::StyleSheet* DocumentStyles::GetSheetForNewRules(css::StyleFolder* root)
{
    if (!root || root != m_table->GetStyleFolder(false))
        return nullptr;
    // A STYLE element the page already has is found only on runs that carry their sheets.
    catchUp();
    m_holder->SetWrapKind(GetNewElementWrapKind());
    return m_holder->GetOrCreatePageStyleSheet(false, true, u"", nullptr);
}

bool DocumentStyles::CommitStyleFolder(css::StyleFolder* folder, int32_t editType)
{
    if (!folder)
        return false;
    if (folder->GetKind() == css::StyleFolder::kExternal)
    {
        if (css::StyleFolder::SaveExternalSheet(folder))
            return true;
        css::StyleFolder::RevertExternalSheet(folder);
        return false;
    }
    css::StyleFolderDocRoot* root = m_table->GetStyleFolder(false);
    if (!root || css::StyleFolder::GetRootFolder(folder) != root)
        return false;

    std::vector<css::StyleFolder*> folders;
    if (folder == root)
    {
        for (size_t i = 0; i < root->GetChildCount(); ++i)
            if (root->GetChild(i)->GetKind() == css::StyleFolder::kEmbedded)
                folders.push_back(root->GetChild(i));
    }
    else
        folders.push_back(folder);

    ElementSourceEdit edit(m_document);
    bool placed = true;
    bool commitPrepared = folder == root;
    for (css::StyleFolder* embedded : folders)
    {
        css::StyleSheet* sheet = embedded->GetSheet();
        if (m_holder->IsPreparedSheet(sheet))
        {
            commitPrepared = true;
            continue;
        }
        // Folders of elements prepared earlier (written or discarded) have no run in the page.
        if (auto* data = dynamic_cast<StyleElementRunData*>(embedded->GetRun()))
            placed = AddStyleElementSheetTo(edit, data->GetRun()) && placed;
    }
    // A sheet file's own sheet is the content of its one STYLE run.
    if (folder == root && root->GetKind() == css::StyleFolder::kSheetDocRoot && root->GetSheet())
        placed = AddStyleElementSheetTo(edit, root->GetSheet()) && placed;
    if (commitPrepared && m_holder->HasPreparedElement())
    {
        // An element that took no rules is dropped; one that took rules must find its place.
        m_holder->CommitPageStyleElementTo(edit);
        placed = !m_holder->HasPreparedElement() && placed;
    }
    if (!placed)
        return false;
    return !edit.HasChanges() || edit.Commit(editType);
}

void DocumentStyles::RefreshAllStyles()
{
    m_upkeep.RequestRefresh();
    catchUp();
}

bool DocumentStyles::IsPreparedSheet(const css::StyleSheet* sheet) const
{
    return m_holder && m_holder->IsPreparedSheet(sheet);
}

void DocumentStyles::DiscardPreparedSheet()
{
    if (m_holder)
        m_holder->DiscardPreparedElement();
}
