#include "mfc/ui/CFileDialog.h"

#include "mfc/ui/MessageBox.h"
#include "mfc/ui/QtText.h"
#include "mfc/ui/WindowRecord.h"

#include <QFileDialog>
#include <QFileInfo>
#include <deque>

namespace zv::ui
{
namespace
{
struct ScriptedAnswer
{
    std::vector<std::u16string> paths;
    DWORD filterIndex;
};

std::deque<ScriptedAnswer>& answers()
{
    static std::deque<ScriptedAnswer> queue;
    return queue;
}
} // namespace

std::vector<std::u16string> fileDialogNameFilters(const std::u16string& filter)
{
    std::vector<std::u16string> out;
    const QStringList parts = toQString(filter).split(u'|');
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2)
    {
        if (parts[i].isEmpty())
            break;
        QString description = parts[i];
        QString patterns = parts[i + 1];
        patterns.replace(u';', u' ');
        // Qt reads the patterns from the parentheses; keep the description and give them there.
        const qsizetype open = description.lastIndexOf(u'(');
        if (open > 0)
            description = description.left(open).trimmed();
        out.push_back(toU16(description + QStringLiteral(" (") + patterns.trimmed() + u')'));
    }
    return out;
}

void queueFileDialogAnswer(std::vector<std::u16string> paths, DWORD filterIndex)
{
    answers().push_back(ScriptedAnswer{std::move(paths), filterIndex});
}
} // namespace zv::ui

using namespace zv::ui;

IMPLEMENT_DYNAMIC(CFileDialog, CDialog)

CFileDialog::CFileDialog(BOOL bOpenFileDialog, LPCTSTR lpszDefExt, LPCTSTR lpszFileName, DWORD dwFlags,
                         LPCTSTR lpszFilter, CWnd* pParentWnd)
    : CDialog(static_cast<LPCTSTR>(nullptr), pParentWnd), m_bOpenFileDialog(bOpenFileDialog),
      m_filter(lpszFilter ? lpszFilter : u""), m_defExt(lpszDefExt ? lpszDefExt : u""),
      m_fileName(lpszFileName ? lpszFileName : u"")
{
    m_ofn.lStructSize = sizeof(OPENFILENAME);
    m_ofn.hwndOwner = pParentWnd ? pParentWnd->m_hWnd : nullptr;
    m_ofn.lpstrFilter = m_filter.c_str();
    m_ofn.nFilterIndex = 1;
    m_ofn.Flags = dwFlags | OFN_EXPLORER;
    m_ofn.lpstrDefExt = m_defExt.c_str();
}

INT_PTR CFileDialog::DoModal()
{
    m_paths.clear();
    QStringList chosen;
    if (messageBoxTestMode())
    {
        if (answers().empty())
            return IDCANCEL;
        const auto answer = answers().front();
        answers().pop_front();
        for (const std::u16string& p : answer.paths)
            chosen << toQString(p);
        m_ofn.nFilterIndex = answer.filterIndex;
    }
    else
    {
        QStringList nameFilters;
        for (const std::u16string& f : fileDialogNameFilters(m_filter))
            nameFilters << toQString(f);
        QFileDialog dialog(widgetOf(m_ofn.hwndOwner));
        dialog.setAcceptMode(m_bOpenFileDialog ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
        dialog.setFileMode(!m_bOpenFileDialog                     ? QFileDialog::AnyFile
                           : (m_ofn.Flags & OFN_ALLOWMULTISELECT) ? QFileDialog::ExistingFiles
                           : (m_ofn.Flags & OFN_FILEMUSTEXIST)    ? QFileDialog::ExistingFile
                                                                  : QFileDialog::AnyFile);
        if (!(m_ofn.Flags & OFN_OVERWRITEPROMPT))
            dialog.setOption(QFileDialog::DontConfirmOverwrite);
        if (!nameFilters.isEmpty())
        {
            dialog.setNameFilters(nameFilters);
            if (m_ofn.nFilterIndex >= 1 && m_ofn.nFilterIndex <= static_cast<DWORD>(nameFilters.size()))
                dialog.selectNameFilter(nameFilters[static_cast<qsizetype>(m_ofn.nFilterIndex - 1)]);
        }
        if (m_ofn.lpstrInitialDir)
            dialog.setDirectory(toQString(m_ofn.lpstrInitialDir));
        if (m_ofn.lpstrTitle)
            dialog.setWindowTitle(toQString(m_ofn.lpstrTitle));
        if (!m_fileName.empty())
            dialog.selectFile(toQString(m_fileName));
        if (dialog.exec() != QDialog::Accepted)
            return IDCANCEL;
        chosen = dialog.selectedFiles();
        m_ofn.nFilterIndex = static_cast<DWORD>(nameFilters.indexOf(dialog.selectedNameFilter()) + 1);
    }
    if (chosen.isEmpty())
        return IDCANCEL;
    for (QString path : chosen)
    {
        // A saved name without an extension takes the default one.
        if (!m_bOpenFileDialog && !m_defExt.empty() && QFileInfo(path).suffix().isEmpty())
            path += u'.' + toQString(m_defExt);
        m_paths.emplace_back(toU16(path));
    }
    return IDOK;
}

CString CFileDialog::GetPathName() const
{
    return m_paths.empty() ? CString() : m_paths.front();
}

CString CFileDialog::GetFileName() const
{
    return CString(toU16(QFileInfo(toQString(GetPathName().GetString())).fileName()));
}

CString CFileDialog::GetFileExt() const
{
    return CString(toU16(QFileInfo(toQString(GetPathName().GetString())).suffix()));
}

CString CFileDialog::GetFileTitle() const
{
    return CString(toU16(QFileInfo(toQString(GetPathName().GetString())).completeBaseName()));
}

CString CFileDialog::GetFolderPath() const
{
    return CString(toU16(QFileInfo(toQString(GetPathName().GetString())).absolutePath()));
}
