#pragma once
// The open and save dialogs over QFileDialog. The filter is the framework's
// "Name (*.a;*.b)|*.a;*.b|…||" form; a save dialog adds the default extension to a name without one.
// In test mode (the message boxes' switch) nothing is shown: each dialog takes the next scripted
// answer, a list of paths, or is cancelled when there is none.

#include "mfc/ui/CDialog.h"

#include <string>
#include <vector>

#define OFN_READONLY 0x00000001
#define OFN_OVERWRITEPROMPT 0x00000002
#define OFN_HIDEREADONLY 0x00000004
#define OFN_NOCHANGEDIR 0x00000008
#define OFN_ALLOWMULTISELECT 0x00000200
#define OFN_PATHMUSTEXIST 0x00000800
#define OFN_FILEMUSTEXIST 0x00001000
#define OFN_CREATEPROMPT 0x00002000
#define OFN_NOREADONLYRETURN 0x00008000
#define OFN_EXPLORER 0x00080000
#define OFN_ENABLESIZING 0x00800000

struct OPENFILENAME
{
    DWORD lStructSize;
    HWND hwndOwner;
    LPCTSTR lpstrFilter;
    DWORD nFilterIndex; // 1-based
    LPCTSTR lpstrInitialDir;
    LPCTSTR lpstrTitle;
    DWORD Flags;
    LPCTSTR lpstrDefExt;
};

class CFileDialog : public CDialog
{
    DECLARE_DYNAMIC(CFileDialog)
public:
    explicit CFileDialog(BOOL bOpenFileDialog, LPCTSTR lpszDefExt = nullptr, LPCTSTR lpszFileName = nullptr,
                         DWORD dwFlags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, LPCTSTR lpszFilter = nullptr,
                         CWnd* pParentWnd = nullptr);

    INT_PTR DoModal() override;

    CString GetPathName() const;
    CString GetFileName() const;
    CString GetFileExt() const;
    CString GetFileTitle() const;
    CString GetFolderPath() const;
    // Every chosen path (several with OFN_ALLOWMULTISELECT).
    const std::vector<CString>& GetPathNames() const { return m_paths; }

    OPENFILENAME m_ofn{};
    BOOL m_bOpenFileDialog;

private:
    std::u16string m_filter;
    std::u16string m_defExt;
    std::u16string m_fileName;
    std::u16string m_initialDir;
    std::u16string m_title;
    std::vector<CString> m_paths;
};

namespace zv::ui
{
// The Qt name filters of a framework filter string ("HTML (*.htm;*.html)|*.htm;*.html||").
std::vector<std::u16string> fileDialogNameFilters(const std::u16string& filter);
// A scripted answer for the next file dialog in test mode; no paths is Cancel.
void queueFileDialogAnswer(std::vector<std::u16string> paths, DWORD filterIndex = 1);
} // namespace zv::ui
