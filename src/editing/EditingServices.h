#pragma once
// What the undo history and the replay of steps need from the document, the views,
// the text engine and the script host. The document core installs the real services;
// until then every answer is "nothing there".

#include "foundation/RefCounted.h"
#include "mfc/CString.h"
#include "win/WinTypes.h"

#include <cstdint>
#include <memory>
#include <vector>

class EditDescriptor;
class EditHistory;
class KernoView;
class Run;

// A document as the replay of a step's script sees it.
class EditReplayDocument
{
public:
    virtual ~EditReplayDocument() = default;
    // Opens the document's edit bracket with its design view's selection.
    virtual void BeginReplayEdit(EditDescriptor& descriptor) = 0;
    virtual void EndReplayEdit() = 0;
    // 2 while an edit opened by the script is still open.
    virtual int GetEditState() = 0;
    // The per-document setting aligned with the target document for CJK interfaces.
    virtual int GetCJKSetting() = 0;
    virtual void SetCJKSetting(int value) = 0;
};

// The design-view item's own copy of its selection, kept with a step.
class SavedItemSelection
{
public:
    virtual ~SavedItemSelection() = default;
};

// Owned data a step carries besides its runs (the text engine's change record).
class EditExtraData
{
public:
    virtual ~EditExtraData() = default;
};

class EditingServices
{
public:
    virtual ~EditingServices() = default;

    // ---- replay -----------------------------------------------------------------------
    // The document scripts currently act on; null when none.
    virtual EditReplayDocument* GetCurrentScriptDocument() { return nullptr; }
    // The document of the active frame's active view when that view is a design view,
    // or a code view whose document has a design view. False when there is no such view.
    virtual bool GetActiveViewDocument(EditReplayDocument*& document)
    {
        document = nullptr;
        return false;
    }
    virtual bool IsCJKInterface() { return false; }
    virtual void RunScriptInDocument(EditReplayDocument* scriptDocument, const CString& script)
    {
        (void)scriptDocument;
        (void)script;
    }
    // The script host's selected document after a script ran.
    virtual EditReplayDocument* GetSelectedDocument() { return nullptr; }

    // ---- undo history -----------------------------------------------------------------
    // True when "Active Document Undo" was off at start-up: related documents share one timeline.
    virtual bool IsUnifiedUndo() { return false; }
    // The undo position of the active design view's text engine when that engine is active.
    virtual bool GetTextUndoPosition(std::int32_t& position)
    {
        (void)position;
        return false;
    }
    // Histories of the related documents of the active design view's document.
    virtual std::vector<EditHistory*> GetRelatedHistories() { return {}; }
    virtual KernoView* FindOwnerView(const EditHistory* history)
    {
        (void)history;
        return nullptr;
    }
    // The selection of the design-view item of a run, when the item can save it.
    virtual std::unique_ptr<SavedItemSelection> SaveItemSelection(Run* run)
    {
        (void)run;
        return nullptr;
    }
    virtual std::unique_ptr<SavedItemSelection> CopyItemSelection(const SavedItemSelection& selection)
    {
        (void)selection;
        return nullptr;
    }

    // ---- images -----------------------------------------------------------------------
    // A resource image made through the document's URL-object store; null without a store.
    virtual SmartPointer<RefCounted> LoadResourceImage(std::uint32_t id, COLORREF maskColor)
    {
        (void)id;
        (void)maskColor;
        return {};
    }
};

// Never null: a do-nothing service stands in until one is installed.
EditingServices& GetEditingServices();
// Installs a service (null restores the default); the caller keeps ownership.
void SetEditingServices(EditingServices* services);
