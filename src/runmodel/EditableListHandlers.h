#pragma once
// The message handlers of the dialog that edits rows of two text columns: add a row,
// remove the selected one, and choose a cell's link with the file and URL chooser. The
// window layer binds the list control and the buttons; the chooser comes through a hook.

#include "mfc/CString.h"

#include <functional>

class IKernoDoc;

class IEditableList
{
public:
    virtual ~IEditableList() = default;
    virtual int GetRowCount() const = 0;
    virtual CString GetCellText(int row, int column) const = 0;
    virtual void SetCellText(int row, int column, const CString& text) = 0;
    virtual int InsertRow(int row) = 0; // a row of empty cells
    virtual void DeleteRow(int row) = 0;
    virtual int GetSelectedRow() const = 0; // -1 when none
    virtual void SelectRow(int row) = 0;
    virtual void EditCell(int row, int column) = 0;
    // Tells the list's remove button that the list became empty.
    virtual void ListEmptied() = 0;
};

class IDialogButton
{
public:
    virtual ~IDialogButton() = default;
    virtual void Enable(bool enable) = 0;
};

class EditableListHandlers
{
public:
    enum
    {
        kAddRowCommand = 10048,
        kRemoveRowCommand = 10049,
        kRowButton = 10309,
        kSelectionChanged = 0x17E2,
        kBeginEdit = 0x17E3,
        kBrowseCell = 0x17E4,
        kBrowseCellAlt = 0x17E5,
    };
    // The file and URL chooser (asset kind 25): document path, site, text, relative-link kind;
    // answers 1 and the chosen link, or 0.
    using ChooseLink =
        std::function<int(const CString& documentPath, const CString& text, int linkKind, CString& chosen)>;

    EditableListHandlers(IEditableList& list, IDialogButton& rowButton, const CString& documentPath,
                         ChooseLink chooser);

    void OnAddRow();
    void OnRemoveRow();
    void OnSelectionChanged(int row);
    int OnBeginEdit() { return 1; }
    int OnBrowseCell(int row, int column);

    // The relative-link kind of a cell's text for the chooser; a local link is resolved in place.
    static int LinkKindForText(const CString& documentPath, CString& text);

private:
    IEditableList& m_list;
    IDialogButton& m_rowButton;
    CString m_documentPath;
    ChooseLink m_chooser;
};
