#include "document/DocumentStyles.h"

#include "document/KernoDoc.h"
#include "runmodel/DocTypeContext.h"

DocumentStyles::DocumentStyles(KernoDoc& document)
    : m_document(document), m_table(std::make_unique<RunStyleLookupTable>(this)), m_upkeep(m_table.get()),
      m_parseHost(m_table.get())
{}

DocumentStyles::~DocumentStyles()
{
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
