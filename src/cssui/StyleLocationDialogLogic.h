#pragma once
// Where a new or moved rule goes: one of the document's local sheet files, another file the
// user types or browses to, or a new sheet file. The window (template 990) mirrors its
// controls into the fields below before each handler and shows them again afterwards, so
// the whole dialog runs without a window in tests.

#include "mfc/CString.h"

#include <functional>
#include <vector>

namespace css
{
class IStyleFolderDocument;
class StyleFolder;
} // namespace css

struct StyleLocationDialogServices
{
    // The URL chooser: kind 17 picks an existing sheet, 18 names a new one. Answers 1 with
    // `chosen` set when the user made a choice.
    std::function<int(int kind, const CString& baseURL, const CString& siteRootURL, const CString& start,
                      CString& chosen)>
        browseForURL;
    std::function<void(unsigned topic)> showHelp;
};
void SetStyleLocationDialogServices(StyleLocationDialogServices services);

class StyleLocationDialogLogic
{
public:
    static constexpr unsigned kTemplateId = 990;
    static constexpr unsigned kHelpTopic = 132062;
    static constexpr int kExistingRadioId = 10604;
    static constexpr int kNewFileRadioId = 10296;
    static constexpr int kBrowseButtonId = 10050;
    static constexpr int kLocationComboId = 11273;
    static constexpr int kExistingSheetKind = 17;
    static constexpr int kNewSheetKind = 18;
    static constexpr unsigned kRelativeWithoutURLString = 11241;

    struct Entry
    {
        CString text;
        css::StyleFolder* folder = nullptr; // not counted: the root keeps its children
    };

    // Takes a reference on the root folder for the dialog's life.
    StyleLocationDialogLogic(css::IStyleFolderDocument* document, css::StyleFolder* root);
    ~StyleLocationDialogLogic();
    StyleLocationDialogLogic(const StyleLocationDialogLogic&) = delete;
    StyleLocationDialogLogic& operator=(const StyleLocationDialogLogic&) = delete;

    // Without a document or a root folder the dialog is not shown.
    bool CanShow() const { return m_document && m_root; }

    void OnInitDialog();
    void OnExistingClicked() { UpdateControls(); }
    void OnNewFileClicked() { UpdateControls(); }
    void OnLocationEdited();
    void OnLocationSelected();
    void OnBrowse();
    void OnHelp();
    // True when the dialog may close with IDOK.
    bool OnOK();

    void ReadSelection();
    void UpdateControls();

    // Results, read after IDOK.
    const CString& GetLocation() const { return m_location; }
    bool GetNewFileChosen() const { return m_newFileChosen; }
    bool GetDocumentIsStyleSheet() const { return m_documentIsStyleSheet != 0; }
    int GetEntryCount() const { return m_entryCount; }
    css::StyleFolder* GetRootFolder() const { return m_root; }

    // The subclass for rule conversion may offer existing sheets only.
    bool m_offerNewFile = true;

    // The controls as the window last showed them.
    std::vector<Entry> m_entries;
    CString m_comboText;
    int m_selection = -1;
    bool m_existingChecked = false;
    bool m_newFileChecked = false;
    bool m_okEnabled = false;
    bool m_existingEnabled = false;
    bool m_newFileEnabled = false;
    bool m_browseEnabled = false;
    bool m_comboEnabled = false;

private:
    void collectEntries(css::StyleFolder* folder, int depth);

    CString m_location;
    css::IStyleFolderDocument* m_document = nullptr;
    css::StyleFolder* m_root = nullptr; // one reference
    int m_documentIsStyleSheet = 0;
    int m_entryCount = 0;
    bool m_newFileChosen = false;
};
