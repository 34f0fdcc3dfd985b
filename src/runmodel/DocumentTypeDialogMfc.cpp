#include "runmodel/DocumentTypeDialogMfc.h"

#include "runmodel/BlankDocumentProfile.h"
#include "runmodel/DocTypeContext.h"

#include <vector>

namespace
{
DocumentTypeDialogServices& dialogServices()
{
    static DocumentTypeDialogServices s;
    return s;
}
} // namespace

void SetDocumentTypeDialogServices(DocumentTypeDialogServices services)
{
    dialogServices() = std::move(services);
}

DocumentTypeDialogMfc::DocumentTypeDialogMfc(int filter, const CString& initialTypeId)
    : m_filter(filter), m_initialTypeId(initialTypeId)
{}

DocumentTypeDialogMfc::~DocumentTypeDialogMfc() = default;

void DocumentTypeDialogMfc::OnInitDialog(IChooserList* list)
{
    m_list = list;
    if (!m_list)
        return;
    std::vector<CString> titles;
    ListDocumentTypes(true, m_filter, titles, false);
    for (const CString& title : titles)
        m_list->AddString(title);
    if (m_list->GetCount() == 0)
        return;
    int selection = -1;
    if (!m_initialTypeId.IsEmpty())
        if (const BlankDocumentProfile* type = FindDocumentTypeInfo(m_initialTypeId))
            for (int i = 0; i < m_list->GetCount() && selection < 0; ++i)
                if (m_list->GetText(i) == type->title)
                    selection = i;
    m_list->SetCurSel(selection < 0 ? 0 : selection);
    m_chosenTitle = m_list->GetText(selection < 0 ? 0 : selection);
}

void DocumentTypeDialogMfc::OnSelectionChanged()
{
    if (m_list)
        m_chosenTitle = m_list->GetText(m_list->GetCurSel());
}

CString PathWithDefaultExtension(const CString& path, const CString& defaultExtension)
{
    const int slash = path.ReverseFind(u'/');
    const int dot = path.ReverseFind(u'.');
    if (dot > slash)
        return path.Left(dot) + defaultExtension;
    return path + defaultExtension;
}

void DocumentTypeDialogMfc::OnOK()
{
    const DocumentTypeDialogServices& s = dialogServices();
    if (s.logUsage)
        s.logUsage(u"Dialog Used", u"DocumentType Dialog ClickOK");
    BlankDocumentProfile* type = FindDocumentTypeInfo(GetDocumentTypeIdForTitle(m_chosenTitle));
    IKernoDoc* document = s.activeDocument ? s.activeDocument() : nullptr;
    if (!type || !document)
        return;
    DocTypeContext* context = s.documentContext ? s.documentContext(document) : nullptr;
    if (context && context->documentType && context->documentType->id == type->id)
        return;
    if (s.setDocumentType)
        s.setDocumentType(document, type, type->internalType, type->AskUsePriorServerModel() != 0);
    const CString path = s.documentPath ? s.documentPath(document) : CString();
    if (!path.IsEmpty() && s.renameDocument)
        s.renameDocument(document, path, PathWithDefaultExtension(path, type->defaultExtension));
    if (s.refreshViews)
        s.refreshViews(document);
}
