#pragma once
// The dialog that edits rows of two text columns: a list whose cells are edited in place,
// buttons that add and remove rows, and a row button enabled only while it has a row to
// act on. A cell's link can be chosen with the file and URL chooser.

#include "mfc/ui/CControls.h"
#include "mfc/ui/CDialog.h"
#include "runmodel/EditableListHandlers.h"

#include <memory>
#include <utility>
#include <vector>

class EditableListDialog : public CDialog
{
public:
    static constexpr const char16_t* kTemplateName = u"EditableListDialog";
    enum
    {
        kListControlId = 10047,
    };
    using Row = std::pair<CString, CString>;

    EditableListDialog(CWnd* parent, const CString& documentPath, EditableListHandlers::ChooseLink chooser);
    ~EditableListDialog() override;

    // Shown when the dialog opens and taken back on OK; rows with an empty first column are dropped.
    std::vector<Row> m_rows;

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    void OnAddRow();
    void OnRemoveRow();
    void OnListItemChanged(NMHDR* header, LRESULT* result);
    void OnListSelectionChanged(NMHDR* header, LRESULT* result);
    void OnListBeginEdit(NMHDR* header, LRESULT* result);
    void OnListBrowseCell(NMHDR* header, LRESULT* result);

    DECLARE_MESSAGE_MAP()

private:
    class ListAdapter;
    class ButtonAdapter;

    CString m_documentPath;
    EditableListHandlers::ChooseLink m_chooser;
    CListCtrl m_list;
    std::unique_ptr<ListAdapter> m_listAdapter;
    std::unique_ptr<ButtonAdapter> m_rowButton;
    std::unique_ptr<EditableListHandlers> m_handlers;
};
