#include "foundationui/EditableListDialog.h"

#include "mfc/ui/CDataExchange.h"

#include <QTreeWidget>

// The list control's rows as the handlers see them.
class EditableListDialog::ListAdapter : public IEditableList
{
public:
    explicit ListAdapter(CListCtrl& list) : m_list(list) {}

    int GetRowCount() const override { return m_list.GetItemCount(); }
    CString GetCellText(int row, int column) const override { return m_list.GetItemText(row, column); }
    void SetCellText(int row, int column, const CString& text) override
    {
        m_list.SetItemText(row, column, text.GetString());
    }
    int InsertRow(int row) override
    {
        const int at = m_list.InsertItem(row, u"");
        if (at >= 0)
            m_list.SetItemText(at, 1, u"");
        return at;
    }
    void DeleteRow(int row) override { m_list.DeleteItem(row); }
    int GetSelectedRow() const override { return m_list.GetNextItem(-1, LVNI_SELECTED); }
    void SelectRow(int row) override
    {
        if (row >= 0)
            m_list.SetItemState(row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    }
    void EditCell(int row, int column) override
    {
        SelectRow(row);
        // The list edits its cells in place.
        auto* tree = qobject_cast<QTreeWidget*>(m_list.GetWidget());
        QTreeWidgetItem* item = tree ? tree->topLevelItem(row) : nullptr;
        if (!item)
            return;
        item->setFlags(item->flags() | Qt::ItemIsEditable);
        // The cell's editor may already be open (a blank row being edited again); editors
        // are the only widgets on the list's viewport.
        bool editing = false;
        if (tree->currentItem() == item && tree->currentColumn() == column)
            for (const QWidget* child : tree->viewport()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
                editing = editing || child->isVisible();
        tree->setCurrentItem(item, column);
        if (tree->isVisible() && !editing)
            tree->editItem(item, column);
    }
    void ListEmptied() override
    {
        // The selection is gone with the last row; keyboard focus stays in the dialog.
        if (CWnd* parent = m_list.GetParent())
            if (CWnd* remove = parent->GetDlgItem(EditableListHandlers::kRemoveRowCommand))
                remove->EnableWindow(FALSE);
    }

private:
    CListCtrl& m_list;
};

class EditableListDialog::ButtonAdapter : public IDialogButton
{
public:
    ButtonAdapter(CWnd& dialog, int id) : m_dialog(dialog), m_id(id) {}
    void Enable(bool enable) override
    {
        if (CWnd* button = m_dialog.GetDlgItem(m_id))
            button->EnableWindow(enable ? TRUE : FALSE);
    }

private:
    CWnd& m_dialog;
    int m_id;
};

BEGIN_MESSAGE_MAP(EditableListDialog, CDialog)
ON_COMMAND(EditableListHandlers::kAddRowCommand, OnAddRow)
ON_COMMAND(EditableListHandlers::kRemoveRowCommand, OnRemoveRow)
ON_NOTIFY(LVN_ITEMCHANGED, EditableListDialog::kListControlId, OnListItemChanged)
ON_NOTIFY(EditableListHandlers::kSelectionChanged, EditableListDialog::kListControlId, OnListSelectionChanged)
ON_NOTIFY(EditableListHandlers::kBeginEdit, EditableListDialog::kListControlId, OnListBeginEdit)
ON_NOTIFY(EditableListHandlers::kBrowseCellAlt, EditableListDialog::kListControlId, OnListBrowseCell)
ON_NOTIFY(EditableListHandlers::kBrowseCell, EditableListDialog::kListControlId, OnListBrowseCell)
END_MESSAGE_MAP()

EditableListDialog::EditableListDialog(CWnd* parent, const CString& documentPath,
                                       EditableListHandlers::ChooseLink chooser)
    : CDialog(kTemplateName, parent), m_documentPath(documentPath), m_chooser(std::move(chooser))
{}

EditableListDialog::~EditableListDialog() = default;

BOOL EditableListDialog::OnInitDialog()
{
    CDialog::OnInitDialog(); // binds the list through the data exchange
    m_listAdapter = std::make_unique<ListAdapter>(m_list);
    m_rowButton = std::make_unique<ButtonAdapter>(*this, EditableListHandlers::kRowButton);
    m_handlers =
        std::make_unique<EditableListHandlers>(*m_listAdapter, *m_rowButton, m_documentPath, m_chooser);
    m_rowButton->Enable(false);
    // One row at a time: the buttons act on the selected row.
    if (auto* tree = qobject_cast<QTreeWidget*>(m_list.GetWidget()))
        tree->setSelectionMode(QAbstractItemView::SingleSelection);
    if (CWnd* remove = GetDlgItem(EditableListHandlers::kRemoveRowCommand))
        remove->EnableWindow(m_list.GetItemCount() > 0);
    return TRUE;
}

void EditableListDialog::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, kListControlId, m_list);
    if (!pDX->m_bSaveAndValidate)
    {
        // Two text columns; the template's list starts with one.
        auto* tree = qobject_cast<QTreeWidget*>(m_list.GetWidget());
        if (tree && tree->property("zvColumns").toInt() < 2)
        {
            m_list.InsertColumn(0, u"Name", LVCFMT_LEFT, 150);
            m_list.InsertColumn(1, u"Value", LVCFMT_LEFT, 200);
        }
        m_list.DeleteAllItems();
        for (const Row& row : m_rows)
        {
            const int at = m_list.InsertItem(m_list.GetItemCount(), row.first.GetString());
            m_list.SetItemText(at, 1, row.second.GetString());
        }
        return;
    }
    m_rows.clear();
    for (int i = 0; i < m_list.GetItemCount(); ++i)
    {
        Row row{m_list.GetItemText(i, 0), m_list.GetItemText(i, 1)};
        if (!row.first.IsEmpty())
            m_rows.push_back(std::move(row));
    }
}

void EditableListDialog::OnAddRow()
{
    if (!m_handlers)
        return;
    m_handlers->OnAddRow();
    if (CWnd* remove = GetDlgItem(EditableListHandlers::kRemoveRowCommand))
        remove->EnableWindow(TRUE);
}

void EditableListDialog::OnRemoveRow()
{
    if (m_handlers)
        m_handlers->OnRemoveRow();
}

void EditableListDialog::OnListItemChanged(NMHDR* header, LRESULT* result)
{
    const auto* item = reinterpret_cast<const NMLISTVIEW*>(header);
    if (m_handlers && (item->uChanged & LVIF_STATE) && (item->uNewState & LVIS_SELECTED))
        m_handlers->OnSelectionChanged(item->iItem);
    *result = 0;
}

void EditableListDialog::OnListSelectionChanged(NMHDR* header, LRESULT* result)
{
    if (m_handlers)
        m_handlers->OnSelectionChanged(reinterpret_cast<const NMLISTVIEW*>(header)->iItem);
    *result = 0;
}

void EditableListDialog::OnListBeginEdit(NMHDR*, LRESULT* result)
{
    *result = m_handlers ? m_handlers->OnBeginEdit() : 1;
}

void EditableListDialog::OnListBrowseCell(NMHDR* header, LRESULT* result)
{
    const auto* cell = reinterpret_cast<const NMLISTVIEW*>(header);
    *result = m_handlers ? m_handlers->OnBrowseCell(cell->iItem, cell->iSubItem) : 1;
}
