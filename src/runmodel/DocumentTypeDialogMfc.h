#pragma once
// The Document Type dialog: lists the server document types and gives the active
// document the chosen type, renaming its file to the type's default extension. The
// window layer shows template 863 and binds its list (10269); the document, site and
// panel steps go through the services below, which do nothing until installed.

#include "mfc/CString.h"
#include "runmodel/ChooserList.h"

#include <functional>

class BlankDocumentProfile;
class DocTypeContext;
class IKernoDoc;

struct DocumentTypeDialogServices
{
    std::function<IKernoDoc*()> activeDocument;
    std::function<DocTypeContext*(IKernoDoc*)> documentContext;
    // Gives the document its type, language kind and prior-model flag (refreshing the server panels).
    std::function<void(IKernoDoc*, BlankDocumentProfile*, int languageKind, bool usePriorServerModel)>
        setDocumentType;
    std::function<CString(IKernoDoc*)> documentPath;
    // Sets the path, marks the document modified and moves the file with link updating.
    std::function<void(IKernoDoc*, const CString& oldPath, const CString& newPath)> renameDocument;
    // Server behaviours, server-panel instructions and the document's code views.
    std::function<void(IKernoDoc*)> refreshViews;
    std::function<void(const CString& category, const CString& event)> logUsage;
};
void SetDocumentTypeDialogServices(DocumentTypeDialogServices services);

class DocumentTypeDialogMfc
{
public:
    static constexpr int kTemplateId = 863;
    static constexpr int kListControlId = 10269;
    static constexpr int kHelpTopic = 131935;

    DocumentTypeDialogMfc(int filter, const CString& initialTypeId);
    virtual ~DocumentTypeDialogMfc();

    // Fills the bound list; a missing list leaves the dialog empty.
    void OnInitDialog(IChooserList* list);
    void OnSelectionChanged();
    // After the base closed the dialog with OK.
    void OnOK();

    const CString& GetChosenTitle() const { return m_chosenTitle; }

private:
    IChooserList* m_list = nullptr;
    int m_filter;
    CString m_chosenTitle;
    CString m_initialTypeId;
};

// The path with its file name's extension replaced by the type's default extension, or
// with it appended when the file name has none.
CString PathWithDefaultExtension(const CString& path, const CString& defaultExtension);
