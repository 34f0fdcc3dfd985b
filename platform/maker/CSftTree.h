#pragma once
// The tree-list control with columns. Rows form one flat list in tree order: each row has a
// level, and a row's dependents (its descendants) follow it directly, so that rows are addressed
// by index as in a list box. Expansion is left to the parent: clicking a row's expand button asks
// the parent to toggle the row (which then calls SetItemExpand). The parent hears of user changes
// of the selection through WM_COMMAND with the control's id and these codes.

#include "mfc/CString.h"
#include "mfc/ui/CWnd.h"

#include <memory>
#include <string>
#include <vector>

namespace MFC2Tolvar
{
class CSftTree : public CWnd
{
    DECLARE_DYNAMIC(CSftTree)
public:
    enum Notification : UINT
    {
        kNotifySelectionCleared = 4,
        kNotifySelectionChanged = 5,
        kNotifyToggleRequest = 0x1F,
    };
    // GetSibling kinds.
    enum : int
    {
        kSiblingNext = 4,
    };
    struct Column
    {
        std::u16string title;
        int width = 100;
        bool editable = false;
        DWORD editAlign = 0; // ES_LEFT, ES_CENTER or ES_RIGHT for an in-place editor
    };
    struct Colors
    {
        COLORREF window = 0;
        COLORREF text = 0;
        COLORREF highlight = 0;
        COLORREF highlightText = 0;
    };
    // Orders two rows (their item data and texts in the sort column): negative, 0 or positive.
    using CompareFunc = int (*)(CSftTree* pTree, int column, DWORD_PTR data1, LPCTSTR text1, DWORD_PTR data2,
                                LPCTSTR text2);

    CSftTree();
    ~CSftTree() override;

    using CWnd::Create;
    // LBS_MULTIPLESEL or LBS_EXTENDEDSEL in the style allow several selected rows.
    virtual BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);

    void SetColumns(const std::vector<Column>& columns);
    int GetColumns(std::vector<Column>& columns) const;
    int GetColumnCount() const;
    void SetShowHeader(BOOL bShow);
    // Truncated cell texts end in an ellipsis.
    void SetShowTruncated(BOOL bShow);
    // The header's sort mark; the rows are sorted by SortDependents.
    void SetSortedColumn(int column, BOOL bDescending);
    int GetSortedColumn(BOOL* pDescending = nullptr) const;
    void GetCtlColors(Colors& colors) const;
    void SetCtlColors(const Colors& colors);

    // Rows. New rows have level 0 and are neither expanded nor selected.
    int AddString(LPCTSTR text);
    int InsertString(int index, LPCTSTR text); // index -1 appends
    int DeleteString(int row);                 // with its dependents; gives the new count
    void ResetContent();
    int GetCount() const;
    BOOL SetItemLevel(int row, int level);
    int GetItemLevel(int row) const;
    BOOL SetText(int row, int column, LPCTSTR text);
    BOOL GetText(int row, int column, CString& text) const;
    std::u16string GetText(int row, int column) const;
    BOOL SetItemData(int row, DWORD_PTR data);
    DWORD_PTR GetItemData(int row) const;

    // Tree structure.
    BOOL SetItemExpand(int row, BOOL bExpand, BOOL bAllLevels = FALSE);
    BOOL GetItemExpand(int row) const;
    BOOL GetItemShown(int row) const; // every ancestor expanded
    int GetDependentCount(int row, BOOL bAllLevels) const;
    int GetDependent(int row, BOOL bAllLevels) const; // first child, -1 when none
    int GetSibling(int row, int kind) const;
    int GetParentIndex(int row) const;
    int FindStringExact(int start, int column, LPCTSTR text) const; // from start + 1; -1 when none
    // Sorts the children of a row (-1: the top level) with their dependents; null compares texts.
    void SortDependents(int parent, int column, CompareFunc compare);

    // Selection and caret.
    int GetCurSel() const;
    int SetCurSel(int row); // -1 clears
    int GetSel(int row) const;
    int SetSel(int row, BOOL bSelect = TRUE); // row -1: every row
    int GetSelCount() const;
    int GetSelItems(int maxItems, int* items) const;
    int GetCaretIndex() const;
    int SetCaretIndex(int row);
    int GetCaretColumn() const;
    void MakeRowVisible(int row);
    int GetTopIndex() const;
    void SetTopIndex(int row);
    void MakeColumnVisible(int column);
    // Client rectangles of a shown row (all columns) and of one cell; FALSE for hidden rows.
    BOOL GetItemRect(int row, RECT& rect) const;
    BOOL GetEditColumnRect(int row, int column, RECT& rect) const;
    // Marks the row a drag hovers over; row -1 clears the mark.
    void SetDropHighlight(int row, BOOL bOn);
    int GetDropHighlight() const;
    // Set while an in-place editor works on a cell of the tree.
    void EditInProgress(BOOL bEditing) { m_editing = bEditing != FALSE; }
    BOOL IsEditInProgress() const { return m_editing; }
    int CalcIndexFromPointEx(POINT pt) const; // client coordinates; -1 off the rows

    class Model;

private:
    void notifyParent(UINT code);

    std::unique_ptr<Model> m_model;
    int m_sortColumn = -1;
    BOOL m_sortDescending = FALSE;
    bool m_editing = false;
    friend class Model;
};
} // namespace MFC2Tolvar
