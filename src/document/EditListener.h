#pragma once
// Views, panels, the text engine and auto-save learn of a page's edits only through
// EditListener. The document calls the operations in the order they are declared.

#include "win/WinTypes.h"

class EditDescriptor;
struct RunRange;

class EditListener
{
public:
    // A will-change notice answers this to be called again once the whole edit is done.
    static constexpr HRESULT kWantsDeferredNotice = 0x40200;

    virtual ~EditListener() = default;
    virtual HRESULT OnBeginEdit(const RunRange& beginRange, const EditDescriptor& descriptor) = 0;
    virtual HRESULT OnWillChangeDocument(const RunRange& range, int editType) = 0;
    virtual HRESULT OnWillChangeRange(const RunRange& range, int editType) = 0;
    virtual HRESULT OnDidChangeRange(const RunRange& newSelection) = 0;
    virtual HRESULT OnAfterEdit() = 0;
    virtual HRESULT OnDeferredChange() { return 0; }
    virtual HRESULT OnStyleChange(int /*value*/, const RunRange& /*range*/) { return 0; }
    // Not called by the edit bracket; the save path tells listeners where the page went.
    virtual HRESULT OnDocumentSaved(LPCTSTR /*oldURI*/, LPCTSTR /*newURI*/) { return 0; }
};
