#pragma once
// The document interface: every view, panel, command and script reaches a page through
// it. Operations that can fail answer a status (0 success, 1 nothing done, E_*).

#include "foundation/nulling_ptr.h"
#include "win/WinTypes.h"

#include <string>

#ifndef E_UNEXPECTED
#define E_UNEXPECTED (static_cast<HRESULT>(0x8000FFFFL))
#endif

class EditDescriptor;
class EditListener;
struct EditListenerEntry;
struct RunRange;

class IKernoDoc : public nulling_ptr_target
{
public:
    ~IKernoDoc() override = default;

    // ---- the edit bracket ---------------------------------------------------
    virtual HRESULT BeginEdit(const RunRange* range, const EditDescriptor& descriptor) = 0;
    virtual HRESULT EndEdit() = 0;
    virtual HRESULT WillChangeDocument(const RunRange& range) = 0;
    virtual HRESULT WillChangeRange(const RunRange& range) = 0;
    virtual HRESULT DidChangeRange(const RunRange& range, BOOL reformat, BOOL direct) = 0;
    virtual BOOL IsOutermostEdit() const = 0;
    virtual BOOL CanEditNow() const = 0;
    virtual HRESULT AddEditListener(EditListener* listener, int priority, EditListenerEntry** entry) = 0;
    virtual HRESULT RemoveEditListener(EditListenerEntry* entry) = 0;

    // ---- source and encoding ------------------------------------------------
    virtual HRESULT GetSource(std::u16string& source) = 0;
    virtual HRESULT SetDocumentSource(const char16_t* text, int length) = 0;
    virtual int GetCodePage() const = 0;
    virtual HRESULT SetDocumentEncoding(int codePage) = 0;

    // ---- undo ---------------------------------------------------------------
    virtual BOOL CanUndo() const = 0;
    virtual BOOL CanRedo() const = 0;
    virtual HRESULT Undo() = 0;
    virtual HRESULT Redo() = 0;
};
