#pragma once

#include "css/StyleFolder.h"
#include "css/StyleIdentifiers.h"

#include <string>
#include <string_view>
#include <vector>

namespace css
{

class StyleSet;
class StyleSheet;

// A scratch sheet for style values that have no rule of their own (presentation attributes,
// deferred formatting): each value is written as a one-declaration rule so that it can take
// part in a cascade like any other. The folder belongs to no document and its rules carry
// origin 3, which ordinary matching leaves out.
class TempStyleFolder : public StyleFolderExternal
{
public:
    // The shared folder of one getCSSStyleProperties call.
    static constexpr std::u16string_view kSharedURL = u"lxres://tempStyleFolderForLookup1.css";
    // A set's own folder made by the shorthand expansion.
    static constexpr std::u16string_view kExpansionURL = u"lxres://tempStyleFolderForLookup2.css";
    // A set's own folder made for its scratch declarations.
    static constexpr std::u16string_view kSetURL = u"lxres://tempStyleFolderForLookup3.css";
    static constexpr int kOrigin = 3;

    // Makes the folder with one reference and loads its sheet. Throws StyleFolder::Exception.
    static TempStyleFolder* Create(std::u16string_view url);

protected:
    explicit TempStyleFolder(const std::u16string& url);
    ~TempStyleFolder() override = default;
};

// The process-wide scratch folder exists only while getCSSStyleProperties computes its
// values; every scratch declaration made meanwhile goes into it.
void CreateSharedScratchFolder();
void ReleaseSharedScratchFolder();
TempStyleFolder* GetSharedScratchFolder();

// The scratch side of one style set: its own scratch folder, made on first use, and a
// reference on every scratch sheet its entries point into, so the entries stay valid after
// the shared folder is released. Keep it as long as the set is read.
class StyleSetScratch
{
public:
    explicit StyleSetScratch(StyleSet& set) : m_set(set) {}
    ~StyleSetScratch();
    StyleSetScratch(const StyleSetScratch&) = delete;
    StyleSetScratch& operator=(const StyleSetScratch&) = delete;

    // Adds an entry for "dummy { property: value }" at the end of the set; failures to make
    // the scratch folder leave the set as it was.
    void AddScratchDeclaration(STYLE_PROPERTY_ID property, std::u16string_view value);
    // Writes "selector { name: value }", adds the rule to the folder's sheet and its entry to
    // the end of the set. False when nothing was added (no sheet, no such property, no parse).
    bool AddParsedDeclaration(std::u16string_view selector, STYLE_PROPERTY_ID property,
                              std::u16string_view value, StyleFolder* folder);

    TempStyleFolder* GetOwnFolder() const { return m_ownFolder; }

private:
    StyleSet& m_set;
    TempStyleFolder* m_ownFolder = nullptr; // one reference
    std::vector<StyleSheet*> m_sheets;      // one reference each
};

} // namespace css
