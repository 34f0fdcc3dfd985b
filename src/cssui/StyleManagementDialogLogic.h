#pragma once
// The classic dialog for one style sheet: first the sheets its folder attaches (linked,
// imported or embedded), then the rules of its own sheet. From it the user attaches a sheet,
// makes, edits, duplicates or removes a rule, renames a class, opens a listed sheet in a
// nested copy of the dialog or removes a sheet reference. The window (template 283) mirrors
// the list selection into the fields below and shows them again after each handler, so the
// whole dialog runs without a window in tests.

#include "mfc/CString.h"

#include <functional>
#include <vector>

namespace css
{
class IStyleFolderDocument;
class IStyleFolderRun;
class Rule;
class RuleKey;
class StyleFolder;
} // namespace css

class StyleManagementDialogLogic;

// The dialogs and document services the dialog calls on. Unset services answer as if
// cancelled or refused, so the dialog only ever does less.
struct StyleManagementDialogServices
{
    // "Open Window When Editing External".
    std::function<bool()> openWindowWhenEditingExternal;
    // Opens the folder's sheet as a document of its own; false when it cannot be.
    std::function<bool(css::StyleFolder*)> openSheetDocument;
    // The attach dialog: IDOK with the sheet's URL, @import (else link) and media text.
    std::function<int(css::StyleFolder*, CString& url, bool& asImport, CString& media)> attachSheet;
    // The rule dialog: makes a rule in `target` (or where the user sends it); true with `key`
    // bound to the new rule when one was made.
    std::function<bool(const CString& title, const CString& declarations, const CString& name,
                       css::StyleFolder* target, css::RuleKey& key)>
        newRule;
    // The rule definition sheet on a rule; it calls the dialog's OnRuleChanged when it applies
    // a change. IDOK or IDCANCEL.
    std::function<int(const css::RuleKey& key, StyleManagementDialogLogic& dialog)> editRule;
    // The rename class dialog for the folder and a rule's selector text.
    std::function<int(css::StyleFolder*, const CString& selectorText)> renameClass;
    // ShowStyleFolderError: the message for a folder exception code and the sheet's name.
    std::function<void(int code, const CString& name)> showFolderError;
    // Whether the document refuses changes to a LINK element's range (a locked region).
    std::function<bool(css::IStyleFolderDocument*, css::IStyleFolderRun*)> isRunLocked;
    // Whether a new element may go at the end of the document's HEAD content.
    std::function<bool(css::IStyleFolderDocument*)> canInsertInHead;
    // Saves the document's selection; the answer restores it (when it changed meanwhile) as
    // one edit of type 129.
    std::function<std::function<void()>(css::IStyleFolderDocument*)> saveSelection;
    std::function<void(unsigned topic)> showHelp;
};
void SetStyleManagementDialogServices(StyleManagementDialogServices services);
const StyleManagementDialogServices& GetStyleManagementDialogServices();

class StyleManagementDialogLogic
{
public:
    static constexpr unsigned kTemplateId = 283;
    static constexpr unsigned kHelpTopic = 131355;
    static constexpr int kAttachButtonId = 10422;
    static constexpr int kListId = 10302;
    static constexpr int kNewRuleButtonId = 10303;
    static constexpr int kEditButtonId = 10304;
    static constexpr int kDuplicateButtonId = 10305;
    static constexpr int kRenameClassButtonId = 10306;
    static constexpr int kDescriptionId = 10307;
    static constexpr int kRemoveButtonId = 10323;
    static constexpr int kDescriptionLabelId = 10420;
    static constexpr int kExternalSheetBitmap = 6235;
    static constexpr int kEmbeddedSheetOrRuleBitmap = 6236;
    static constexpr unsigned kSheetLabelString = 11210;
    static constexpr unsigned kNoSelectionString = 11235;
    static constexpr unsigned kRuleLabelString = 11244;
    static constexpr int kNoSheetError = 18;
    static constexpr int kRemoveRuleEditType = 250;

    struct Row
    {
        CString text;
        int bitmap = 0;
        css::StyleFolder* child = nullptr; // a sheet row's folder; not counted
        css::Rule* rule = nullptr;         // a rule row's rule
        int index = 0;                     // child index, or rule position in the sheet
    };

    // A document root whose only child is one STYLE element manages that element's sheet.
    StyleManagementDialogLogic(css::StyleFolder* folder, const CString& textToSelect, bool openEditorAtStart);
    virtual ~StyleManagementDialogLogic();
    StyleManagementDialogLogic(const StyleManagementDialogLogic&) = delete;
    StyleManagementDialogLogic& operator=(const StyleManagementDialogLogic&) = delete;

    // Whether DoModal shows anything at all.
    bool CanShow() const;

    void OnInitDialog();
    void OnSelectionChanged() { UpdateButtons(); }
    void OnHelp();
    void OnAttach();
    void OnNewRule();
    // True when an edit was made and confirmed.
    bool OnEdit();
    void OnDuplicate();
    void OnRenameClass();
    void OnRemove();
    // True when the dialog may close with IDOK.
    bool OnDone();
    void OnCancel();
    // The rule definition sheet applied a change.
    void OnRuleChanged();

    bool ShowRuleDialog(const CString& title, const CString& declarations, const CString& name,
                        css::StyleFolder* target, css::RuleKey& key);
    void FillList();
    void UpdateButtons();

    css::StyleFolder* GetFolder() const { return m_folder; }
    bool GetChanged() const { return m_changed; }

    // Shows a nested dialog on a listed sheet; the window installs its own.
    std::function<int(css::StyleFolder*)> m_openNested;

    // The controls as the window last showed them.
    std::vector<Row> m_rows;
    int m_selection = -1;
    bool m_removeEnabled = false;
    bool m_duplicateEnabled = false;
    bool m_renameEnabled = false;
    bool m_editEnabled = false;
    bool m_cancelVisible = true;
    bool m_cascadeOverParent = false;
    CString m_title;
    CString m_descriptionLabel;
    CString m_description;

private:
    const Row* selectedRow() const;
    void selectRowWithText(const CString& text);
    void selectIndex(int index);
    int openNested(css::StyleFolder* child);
    bool commitRuleRemoval();
    bool saveExternalSheet();

    CString m_textToSelect;
    css::StyleFolder* m_folder = nullptr; // one reference
    bool m_openEditorAtStart = false;
    std::function<void()> m_restoreSelection;
    bool m_changed = false;
};

// The first class name (without ".") in a rule's selectors; empty when there is none.
CString GetFirstClassName(const css::Rule* rule);
// A one-line description of a folder: its imports and links, then the first selector of each
// group of its rules; "[empty]" when there is neither.
CString GetStyleFolderSummary(const css::StyleFolder* folder);
