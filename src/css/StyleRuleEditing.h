#pragma once

#include "css/RuleKey.h"

#include <string>
#include <string_view>
#include <vector>

namespace css
{

class StyleFolder;
class StyleSheetElement;
struct StyleTokenNode;

// What selector suggestions read of an element and of each of its ancestors.
struct StyleElementInfo
{
    std::u16string tagName;
    std::u16string id;
    std::u16string classes; // the class attribute as written
    // Program markup and server tags, which never appear in a selector.
    bool hidden = false;
};

// The class selector of a class attribute value: "a  b" gives ".a.b".
std::u16string ClassListToSelector(std::u16string_view value);

// A selector for an element: its id or classes, prefixed by the nearest ancestor with an id
// or classes and the plain tags between. `chain` holds the element first, then its ancestors.
// Without an id or class on the way the answer is empty unless `keepTagSelector`; then, when
// every P of the body is selected, "body p".
std::u16string SuggestSelector(const std::vector<StyleElementInfo>& chain, bool keepTagSelector,
                               bool upperCaseTags, bool allParagraphsSelected);

// Removes the key's rule and commits its folder as one edit of type 250.
bool DeleteRuleOfKey(const RuleKey& key);

// Makes "selector{declarations}" in the folder's sheet for new rules (at `insertIndex` when the
// folder is `insertFolder`), files and commits it, and binds `key` to it. Sheets built into
// the program take no rules ("cssPanel/warnNoAddToInternal").
bool CreateRuleInFolder(StyleFolder* folder, std::u16string_view selector, std::u16string_view declarations,
                        const StyleFolder* insertFolder, int insertIndex, RuleKey& key);

// The offsets in the sheet's text to select for a rule: the span's tokens when given, else
// the element (or its media block numbered `mediaIndex`), else the sheet's start.
bool GetStyleSourceOffsets(const StyleFolder* folder, const StyleSheetElement* element, int mediaIndex,
                           const StyleTokenNode* spanFirst, const StyleTokenNode* spanLast, int& start,
                           int& end);

// The rules of the folder's sheet whose text overlaps [start, end) of the sheet's text.
bool FindRulesInSourceRange(StyleFolder* folder, int start, int end, bool skipLeadingText,
                            std::vector<RuleKey>& keys);

} // namespace css
