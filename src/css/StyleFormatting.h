#pragma once

#include <string>
#include <string_view>

namespace css
{

class StyleSheetElement;
struct StyleTokenNode;

// The user's CSS source-format preferences ("Source Format" section), with their defaults.
struct CssSourceFormat
{
    bool indentEnabled = true;           // "CSS Indent Enabled"
    bool useTabs = true;                 // "CSS Use Tabs"
    int indentSize = 1;                  // "CSS Indent Size"
    bool tabsAsSpaces = false;           // "Insert Tabs as Spaces"
    int tabSize = 4;                     // "Tab Size"
    bool propsOnNewLine = true;          // "CSS Props On New Line"
    bool singlePropOnOneLine = false;    // "CSS Single Prop On One Line"
    bool openBraceOnNewLine = false;     // "CSS Open Brace On New Line"
    bool selectorsOnNewLine = false;     // "CSS Selectors On New Line"
    bool emptyLineBetweenStyles = false; // "CSS Empty Line Between Styles"
};

// The preference store hands the current values here when they change.
const CssSourceFormat& GetCssSourceFormat();
void SetCssSourceFormat(const CssSourceFormat& format);

std::u16string IndentString();
void SetTrailingText(StyleTokenNode* token, std::u16string_view suffix);
void SetLeadingText(const StyleSheetElement* element, StyleTokenNode* token, std::u16string_view prefix);
void NormalizeWhitespace(StyleSheetElement& element);
void FormatRule(class Rule& rule, const std::u16string& indent, bool level);
void FormatDeclarations(class DeclarationList& list, const std::u16string& indent, bool level);
void FormatSelectors(class SelectorList& list, size_t declarationCount, bool level);
// Rewrites a declaration's text to its disabled ("/* [disabled]...; */") or enabled form;
// false when there is nothing to do. Unless `textIsBare`, the element's own leading and
// trailing trivia are taken off the text first and put back at the end.
bool ToggleDisabledText(const StyleSheetElement* element, std::u16string& text, bool disable,
                        bool textIsBare);

} // namespace css
