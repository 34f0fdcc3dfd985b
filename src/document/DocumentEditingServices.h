#pragma once
// The undo history's services as the document core can answer them: the unified-undo
// choice made at start-up, the document scripts and the active view act on, and the
// histories of the documents related to it. The application keeps the two documents
// current; a document that goes away is dropped by itself.

#include "editing/EditingServices.h"
#include "foundation/nulling_ptr.h"

#include <vector>

class KernoDoc;

class DocumentEditingServices : public EditingServices
{
public:
    // "Active Document Undo" is read once: changing it takes effect at the next start.
    DocumentEditingServices();
    explicit DocumentEditingServices(bool unifiedUndo) : m_unifiedUndo(unifiedUndo) {}
    // Out of line: the document pointers need KernoDoc complete.
    ~DocumentEditingServices() override;

    void SetActiveDocument(KernoDoc* document);
    void SetRelatedDocuments(const std::vector<KernoDoc*>& documents);

    EditReplayDocument* GetCurrentScriptDocument() override;
    bool GetActiveViewDocument(EditReplayDocument*& document) override;
    bool IsUnifiedUndo() override { return m_unifiedUndo; }
    std::vector<EditHistory*> GetRelatedHistories() override;

private:
    bool m_unifiedUndo;
    nulling_ptr<KernoDoc> m_active;
    std::vector<nulling_ptr<KernoDoc>> m_related;
};
