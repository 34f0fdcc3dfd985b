#pragma once
// The DOCTYPE chooser of new-document and page-property dialogs: lists the DOCTYPE
// profiles a document type (or a frameset, or a frame) may use, preselects the current
// or default one, and remembers the user's choice as that type's default.

#include "runmodel/ChooserList.h"
#include "runmodel/DocumentTypeDeclarationProfile.h"

#include <memory>
#include <unordered_map>

class BlankDocumentProfile;

namespace DocumentTypeDeclarations
{
class ComboBox
{
public:
    enum ListKind
    {
        kTypeProfiles = 0,
        kFramesetProfiles = 1,
        kFrameProfiles = 2,
    };
    static constexpr int kListControlId = 10271;
    static constexpr int kLabelControlId = 10093;

    // Until the host dialog binds its controls, the chooser keeps its own list and label.
    ComboBox();
    virtual ~ComboBox();

    // The host binds its controls here (its data exchange for 10093 and 10271).
    void Bind(IChooserList* listControl, IChooserList* labelControl);
    void SetPreferences(NewDocumentDoctypeDefaults* preferences) { m_preferences = preferences; }
    void HideNoneItem() { m_showNoneItem = false; }
    void ShowNoneItem() { m_showNoneItem = true; }
    void Enable(bool enable);
    void Show(bool show);

    void Fill(const BlankDocumentProfile* type, int kind, DeclarationProfileRef currentProfile);
    DeclarationProfileRef GetSelectedProfile(bool evenWhenDisabled);
    bool SelectApplicable(const std::vector<CString>& contexts);
    void SelectApplicableOrRestore(const std::vector<CString>& contexts);
    void GetItemTitles(std::vector<CString>& titles) const;

    IChooserList& List() { return *m_list; }

private:
    DeclarationProfileRef profileAt(int index) const;
    int addItem(int position, const DeclarationProfileRef& profile, int& nextKey);

    ChooserListModel m_ownList;
    ChooserListModel m_ownLabel;
    IChooserList* m_list = &m_ownList;
    IChooserList* m_label = &m_ownLabel;
    std::unordered_map<int, DeclarationProfileRef> m_items;
    int m_autoSelectedIndex = -1;
    int m_previousIndex = -1;
    bool m_showNoneItem = false;
    NewDocumentDoctypeDefaults* m_preferences = nullptr;
    const BlankDocumentProfile* m_documentType = nullptr;
};
} // namespace DocumentTypeDeclarations
