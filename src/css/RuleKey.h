#pragma once

#include <cstdint>
#include <string>

namespace css
{

class IStyleFolderDocument;
class StyleFolder;
class StyleSheet;
class StyleSheetElement;
class PersistentRuleKey;

// Names one CSS element (normally a rule) with the sheet and folder that hold it, and keeps
// the sheet and the folder alive while it exists. It does not survive a re-parse.
class RuleKey
{
public:
    RuleKey() = default;
    RuleKey(StyleSheetElement* element, StyleFolder* folder) { Set(element, folder); }
    // Resolves a persistent key against the document's current folder tree.
    explicit RuleKey(const PersistentRuleKey& key);
    RuleKey(const RuleKey& other) { Set(other.m_element, other.m_folder); }
    RuleKey& operator=(const RuleKey& other);
    virtual ~RuleKey();

    void Set(StyleSheetElement* element, StyleFolder* folder);
    StyleSheetElement* GetElement() const { return m_element; }
    StyleSheet* GetSheet() const { return m_sheet; }
    StyleFolder* GetFolder() const { return m_folder; }
    bool IsEmpty() const { return !m_element; }

private:
    StyleSheetElement* m_element = nullptr; // not counted
    StyleSheet* m_sheet = nullptr;          // counted
    StyleFolder* m_folder = nullptr;        // counted
};

// A rule named by document, folder position and rule index, so that it can be found again
// after the folder tree was rebuilt.
class PersistentRuleKey
{
public:
    enum Locator : int32_t
    {
        kRootFolder = 0,
        kEmbeddedFolder = 1,
        kFolderByURL = 2,
    };

    PersistentRuleKey() = default;
    explicit PersistentRuleKey(const RuleKey& key);
    virtual ~PersistentRuleKey() = default;

    // Names the same sheet (the rule index aside).
    bool SameSheet(const PersistentRuleKey& other) const;

    std::u16string url;
    int32_t origin = 0;
    int32_t ruleIndex = -1;
    int32_t locator = kRootFolder;
    int32_t childIndex = -1;
    IStyleFolderDocument* document = nullptr; // not counted
};

} // namespace css
