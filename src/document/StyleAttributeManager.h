#pragma once
// The classes and ids a page's style sheets define, sorted for the menus and combo boxes
// that offer them, the classes on the current selection, and the one place through which a
// class, an id or another style-carrying attribute is put on the selection or an element.
// Notifications only mark the lists stale; the next question rebuilds them.

#include "css/StyleFolder.h"
#include "document/EditListener.h"
#include "foundation/Broadcaster.h"
#include "runmodel/RunPosition.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class IStyleDocument;
class KernoDoc;
struct EditListenerEntry;

class StyleAttributeManager : public EditListener, public css::IStylesChangeListener
{
public:
    struct DataChangedNotification
    {
        const KernoDoc* document = nullptr;
        std::uintptr_t word = 0;
    };
    using DataChangedBroadcaster = Broadcaster<StyleAttributeManager*, DataChangedNotification>;
    // The property inspector's views listen here for new class and id lists.
    static DataChangedBroadcaster& GetDataChangedBroadcaster();

    // The selection the application shows for a document: false when it has none.
    using SelectionSource = std::function<bool(const KernoDoc* document, RunRange& range)>;
    static void SetSelectionSource(SelectionSource source);

    StyleAttributeManager(KernoDoc& document, IStyleDocument& styles);
    ~StyleAttributeManager() override;
    StyleAttributeManager(const StyleAttributeManager&) = delete;
    StyleAttributeManager& operator=(const StyleAttributeManager&) = delete;

    // The document's manager, or null.
    static StyleAttributeManager* GetStyleAttributeManager(const KernoDoc* document);

    int GetClassCount();
    // The out string is emptied for an index out of range.
    void GetClassName(int index, std::u16string& out);
    int GetIdCount();
    // The out string is left as it was for an index out of range.
    void GetIdName(int index, std::u16string& out);
    const std::vector<std::u16string>& GetSelectionClasses();
    bool SelectionHasClasses() const { return m_selectionHasClasses; }

    // index is 1-based in the class list; 0 or below removes the class. With `add`, the
    // class is toggled among the selection's classes. Null `element` means the selection.
    bool ApplyClassByIndex(int index, bool add, const Run* element, unsigned flags, bool restoreSelection);
    bool ApplyIdByIndex(int index, const Run* element);
    // Puts the attribute (an empty value removes it) on the element, or on the selection's
    // target: an element the selection stands for, else a new SPAN around it. One edit.
    // `flags`, `restoreSelection` and `createOnly` belong to the tag operations and the
    // selection manager of the editing layer, which pages do not have yet; they are taken
    // so callers need not change when those arrive.
    bool ApplyStyleAttribute(const Run* element, std::int64_t attributeId, std::u16string_view value,
                             bool forceSpan, unsigned flags, bool restoreSelection, bool keepNesting = false,
                             bool createOnly = false, int editType = 0);
    // The same over an explicit range instead of the selection.
    bool ApplyStyleAttributeToRange(const RunRange& range, std::int64_t attributeId,
                                    std::u16string_view value, bool forceSpan, bool keepNesting,
                                    int editType);

    // Refreshes the class and id lists when they are stale (or always with `force`).
    void RefreshLists(bool force);

    // Selection broadcasts: bit 1 the selection moved (to `document`), bit 2 its content changed.
    void OnSelectionChanged(const KernoDoc* document, unsigned flags);

    // EditListener
    HRESULT OnBeginEdit(const RunRange&, const EditDescriptor&) override;
    HRESULT OnWillChangeDocument(const RunRange&, int) override { return 0; }
    HRESULT OnWillChangeRange(const RunRange&, int) override { return 0; }
    HRESULT OnDidChangeRange(const RunRange&) override { return 0; }
    HRESULT OnAfterEdit() override;
    // IStylesChangeListener
    bool OnStylesChanged(css::StyleFolder* folder, int32_t notification) override;

private:
    bool currentSelection(RunRange& range) const;
    // The element that takes the attribute, or null with `textRange` set when the range (which
    // may be widened) gets a SPAN of its own.
    Run* chooseTarget(RunRange& range, std::int64_t attributeId, bool keepNesting, bool& textRange);

    KernoDoc& m_document;
    IStyleDocument& m_styles;
    std::vector<std::u16string> m_classes;
    std::vector<std::u16string> m_ids;
    EditListenerEntry* m_editEntry = nullptr;
    bool m_listsStale = true;
    bool m_selectionClassesStale = true;
    bool m_thisDocument = false;
    std::vector<std::u16string> m_selectionClasses;
    bool m_selectionHasClasses = false;
};
