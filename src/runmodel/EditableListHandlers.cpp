#include "runmodel/EditableListHandlers.h"

#include "foundation/URLPathConversions.h"

EditableListHandlers::EditableListHandlers(IEditableList& list, IDialogButton& rowButton,
                                           const CString& documentPath, ChooseLink chooser)
    : m_list(list), m_rowButton(rowButton), m_documentPath(documentPath), m_chooser(std::move(chooser))
{}

void EditableListHandlers::OnAddRow()
{
    const int rows = m_list.GetRowCount();
    if (rows > 0 && m_list.GetCellText(rows - 1, 0).IsEmpty())
    {
        // The last row is still blank: edit it instead of adding another.
        m_rowButton.Enable(true);
        m_list.EditCell(rows - 1, 0);
        return;
    }
    const int row = m_list.InsertRow(rows);
    m_rowButton.Enable(true);
    m_list.EditCell(row, 0);
}

void EditableListHandlers::OnRemoveRow()
{
    const int row = m_list.GetSelectedRow();
    if (row < 0)
        return;
    m_list.DeleteRow(row);
    const int rows = m_list.GetRowCount();
    if (rows > 0)
        m_list.SelectRow(row < rows ? row : rows - 1);
    m_rowButton.Enable(rows > 0);
    if (rows == 0)
        m_list.ListEmptied();
}

void EditableListHandlers::OnSelectionChanged(int row)
{
    m_rowButton.Enable(row >= 0);
}

int EditableListHandlers::LinkKindForText(const CString& documentPath, CString& text)
{
    if (text.IsEmpty())
        return 3;
    int kind = 3;
    if (text[0] == u'/')
        kind = 0;
    else if (text.Left(5).CompareNoCase(u"file:") != 0 && text.Left(5).CompareNoCase(u"http:") != 0 &&
             text.Left(4).CompareNoCase(u"ftp:") != 0)
        kind = 1;
    if (kind != 3)
    {
        CString folderURL, siteRootURL, resolved;
        GetFolderAndSiteRootURLs(documentPath, folderURL, siteRootURL);
        if (ResolveURL(folderURL, siteRootURL, text.GetString(), resolved) == kResolvedLocal)
            text = resolved;
    }
    return kind;
}

int EditableListHandlers::OnBrowseCell(int row, int column)
{
    const CString original = m_list.GetCellText(row, column);
    CString text = original;
    const int kind = LinkKindForText(m_documentPath, text);
    CString chosen;
    if (m_chooser && m_chooser(m_documentPath, text, kind, chosen) == 1 && chosen != original)
        m_list.SetCellText(row, column, u"'" + chosen + u"'");
    return 1;
}
