#include "document/DocumentEditingServices.h"

#include "document/DocumentPreferences.h"
#include "document/KernoDoc.h"

DocumentEditingServices::DocumentEditingServices()
    : m_unifiedUndo(!GetDocumentPreferences().activeDocumentUndo)
{}

DocumentEditingServices::~DocumentEditingServices() = default;

void DocumentEditingServices::SetActiveDocument(KernoDoc* document)
{
    m_active = document;
}

void DocumentEditingServices::SetRelatedDocuments(const std::vector<KernoDoc*>& documents)
{
    m_related.clear();
    for (KernoDoc* document : documents)
        if (document)
            m_related.emplace_back(document);
}

EditReplayDocument* DocumentEditingServices::GetCurrentScriptDocument()
{
    return m_active.get();
}

bool DocumentEditingServices::GetActiveViewDocument(EditReplayDocument*& document)
{
    document = m_active.get();
    return document != nullptr;
}

std::vector<EditHistory*> DocumentEditingServices::GetRelatedHistories()
{
    // The active document belongs to its own group: the history looks itself up in it.
    std::vector<EditHistory*> histories;
    if (KernoDoc* active = m_active.get())
        if (EditHistory* own = active->GetUndoHistory())
            histories.push_back(own);
    for (const auto& related : m_related)
        if (KernoDoc* document = related.get())
            if (EditHistory* history = document->GetUndoHistory())
                histories.push_back(history);
    return histories;
}
