#pragma once

#include "css/StyleSheetElement.h"

#include <memory>
#include <string_view>
#include <vector>

namespace css
{

// Where a construct that did not parse lies: UTF-16 offsets, -1 when unknown.
struct StyleParseError
{
    int32_t start = -1;
    int32_t end = -1;
    int32_t line = 0;
};

namespace StyleParser
{

// Recursive descent over the token list of one text, one entry point per kind of tree.
// A style sheet or a declaration block always comes back: a construct that does not parse
// is left out and recorded, and its tokens stay in the list, so no text is lost. Nothing
// here nests deeper than a media block holding rules, whatever the input.
class UnderConstructionStack
{
public:
    explicit UnderConstructionStack(std::u16string_view text);
    ~UnderConstructionStack();
    UnderConstructionStack(const UnderConstructionStack&) = delete;
    UnderConstructionStack& operator=(const UnderConstructionStack&) = delete;

    // Never null. The sheet's reference count starts at 0: to share it by count, release()
    // it from the unique_ptr and AddRef it (Release then deletes it).
    std::unique_ptr<StyleSheet> BuildStyleSheet();
    std::unique_ptr<DeclarationList> BuildDeclarationList();
    bool ParseDeclaration(std::unique_ptr<Declaration>& out);
    bool ParseValueList(std::unique_ptr<ValueList>& out);
    bool ParseValue(std::unique_ptr<Value>& out);
    bool BuildValue(std::unique_ptr<Value>& out) { return ParseValue(out); }
    bool ParseRule(std::unique_ptr<Rule>& out);
    bool ParseSelectorList(std::unique_ptr<SelectorList>& out);
    bool ParseFullSelector(std::unique_ptr<FullSelector>& out);
    bool ParseSimpleSelector(std::unique_ptr<SimpleSelector>& out);
    bool ParseAttributeSelector(std::unique_ptr<AttributeSelector>& out);
    bool ParseImport(std::unique_ptr<Import>& out);
    bool ParseMediaQueryList(std::unique_ptr<MediaQueryList>& out);
    bool ParseMediaQuery(std::unique_ptr<MediaQuery>& out);
    bool ParseMediaQueryExprList(std::unique_ptr<MediaQueryExprList>& out);
    bool ParseMediaQueryExpr(std::unique_ptr<MediaQueryExpr>& out);
    // Reads "@media queries { rules }" into `container`, which stays the caller's.
    bool ParseMediaBlockInto(RuleList& container);
    // Reads every @font-face rule of the text into `container`.
    void ReadFontFaceRules(RuleList& container);

    const std::vector<StyleParseError>& GetErrors() const { return m_errors; }
    StyleTokenList* GetTokenList() const { return m_tokens; }
    // True when every token was consumed by the last entry.
    bool AtEnd() const { return m_current == nullptr; }
    StyleTokenNode* GetCurrentToken() const { return m_current; }

private:
    void advance();
    int32_t type() const { return m_type; }
    bool isIdent(std::u16string_view text) const;
    void push(StyleSheetElement* element);
    void finish(StyleSheetElement* element);
    void discardAbove(size_t depth);
    int32_t startOfFailedConstruct(size_t depth) const;
    void recover(int32_t start);
    void skipJunk();
    bool canBeginSimpleSelector();
    bool isPseudoClassToken(const StyleTokenNode* node) const;

    StyleSheet* buildStyleSheet();
    DeclarationList* buildDeclarationList();
    Declaration* parseDeclaration(bool& ok);
    ValueList* parseValueList();
    Value* parseValue();
    Rule* parseRule();
    SelectorList* parseSelectorList();
    FullSelector* parseFullSelector();
    SimpleSelector* parseSimpleSelector();
    AttributeSelector* parseAttributeSelector();
    Import* parseImport();
    MediaQueryList* parseMediaQueryList();
    MediaQuery* parseMediaQuery();
    MediaQueryExprList* parseMediaQueryExprList();
    MediaQueryExpr* parseMediaQueryExpr();
    bool parseMediaBlock(StyleSheet* sheet, RuleList* rules);

    std::vector<StyleSheetElement*> m_stack; // innermost last; owned until finished
    StyleTokenList* m_tokens = nullptr;
    std::vector<StyleParseError> m_errors;
    int32_t m_type = 0;
    StyleTokenNode* m_current = nullptr;
};

} // namespace StyleParser

// Known pseudo-class and pseudo-element names (lower case).
bool IsKnownPseudoClass(std::u16string_view lowerName);
bool IsKnownPseudoElement(std::u16string_view lowerName);

} // namespace css
