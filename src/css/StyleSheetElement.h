#pragma once

#include "css/StyleIdentifiers.h"
#include "css/StyleTokenList.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace css
{

enum StyleElementType : int32_t
{
    SET_STYLE_SHEET = 1,
    SET_IMPORT_LIST = 2,
    SET_IMPORT = 3,
    SET_RULE_LIST = 4,
    SET_RULE = 5,
    SET_SELECTOR_LIST = 6,
    SET_FULL_SELECTOR = 7,
    SET_ATTRIBUTE_SELECTOR = 8,
    SET_SIMPLE_SELECTOR = 9,
    SET_VALUE_LIST = 10,
    SET_VALUE = 11,
    SET_MEDIA_QUERY_LIST = 12,
    SET_MEDIA_QUERY = 13,
    SET_MEDIA_QUERY_EXPR_LIST = 14,
    SET_MEDIA_QUERY_EXPR = 15,
    SET_DECLARATION_LIST = 16,
    SET_DECLARATION = 17,
    SET_MEDIA_BLOCK = 18,
};

// Name the script-facing dump writes for a kind ("Unknown" outside 1..17).
const char16_t* GetStyleElementKindName(int32_t kind);

class StyleSheetElement;
class MediaBlock;
class BrowserFilter;

// The view an @media query is evaluated against.
struct MediaViewContext
{
    int32_t width = 0;
    int32_t height = 0;
};

// One @media block a sheet or rule lies in: the block's query text, its number (first block 1).
struct MediaContextEntry
{
    std::u16string text;
    int32_t number = 0;
    MediaBlock* block = nullptr; // owned only by the style sheet's entries
};

using StyleElementCallback = bool (*)(StyleSheetElement* element, void* context);

// Base of every node of a parsed CSS tree. An element holds no text: it spans first..last
// of the shared token list, so text read back comes from the tokens with their trivia.
class StyleSheetElement
{
public:
    ZV_STYLE_POOLED_ALLOCATION

    StyleSheetElement() = default;
    StyleSheetElement(const StyleSheetElement&) = delete;
    StyleSheetElement& operator=(const StyleSheetElement&) = delete;
    virtual ~StyleSheetElement();

    // A deep copy parsed again from this element's source text; null when it no longer parses.
    virtual std::unique_ptr<StyleSheetElement> Clone() const = 0;
    virtual int32_t GetType() const = 0;
    int32_t GetKind() const { return GetType(); }
    virtual bool ForEachChild(StyleElementCallback callback, void* context) = 0;

    std::u16string GetSourceText() const;
    std::u16string GetNormalizedText() const;
    std::u16string GetText() const { return GetNormalizedText(); }

    // True for a declaration that is enabled and has no separator after it yet.
    virtual bool IsEnabledDeclaration(bool endsWithSeparator) const { return false; }
    bool NeedsSeparatorAfter(bool endsWithSeparator) const { return IsEnabledDeclaration(endsWithSeparator); }
    virtual void SetDisabled(bool) {}
    virtual bool IsDisabled() const { return false; }

    // Span upkeep when tokens leave or join the list; both pass the news up the parents.
    virtual void OnTokensRemoved(StyleTokenNode* first, StyleTokenNode* last);
    virtual void OnTokensInserted(StyleTokenNode* first, StyleTokenNode* last);
    void OnTokensAdded(StyleTokenNode* first, StyleTokenNode* last) { OnTokensInserted(first, last); }

    // White-space layout by the source-format preferences; the base keeps the text as it is.
    virtual void Reformat(int mode) {}
    void Format(int level) { Reformat(level); }

    virtual bool AppliesToMedium(std::u16string_view medium, const MediaViewContext* view) const;
    bool MatchesMedia(std::u16string_view medium, const MediaViewContext* view) const
    {
        return AppliesToMedium(medium, view);
    }

    StyleSheetElement* GetParent() const { return m_parent; }
    void SetParent(StyleSheetElement* parent) { m_parent = parent; }
    StyleTokenNode* GetFirstToken() const { return m_first; }
    StyleTokenNode* GetLastToken() const { return m_last; }
    void SetTokens(StyleTokenNode* first, StyleTokenNode* last)
    {
        m_first = first;
        m_last = last;
    }
    StyleTokenList* GetTokenList() const { return m_tokenList; }
    // Drops the reference on the current list and takes one on `list`.
    void SetTokenList(StyleTokenList* list);
    // Moves every token of this element's list into `list` after `after` and makes `list`
    // the list of this element and of every element below it.
    void AdoptTokens(StyleTokenList* list, StyleTokenNode* after);

    std::vector<MediaContextEntry>& GetMediaContexts() { return m_mediaContexts; }
    const std::vector<MediaContextEntry>& GetMediaContexts() const { return m_mediaContexts; }
    StyleSheetElement* GetPeer() const { return m_peer; }
    void SetPeer(StyleSheetElement* peer) { m_peer = peer; }

    // The style sheet at the root of this tree, or null.
    class StyleSheet* GetStyleSheet();
    // Puts `replacement` in the slot that holds `old` and deletes `old`; tokens are the
    // caller's business. False when `old` is no child of this element.
    virtual bool ReplaceChild(StyleSheetElement* old, StyleSheetElement* replacement) { return false; }

protected:
    std::vector<MediaContextEntry> m_mediaContexts;
    StyleSheetElement* m_parent = nullptr;
    StyleTokenNode* m_first = nullptr;
    StyleTokenNode* m_last = nullptr;
    StyleTokenList* m_tokenList = nullptr;
    StyleSheetElement* m_peer = nullptr;
};

bool VisitTree(StyleSheetElement* element, StyleElementCallback callback, void* context);
bool CompareText(const StyleSheetElement* a, const StyleSheetElement* b, bool caseSensitive);
bool CompareTextNoCase(const StyleSheetElement* a, const StyleSheetElement* b);
StyleSheetElement* FindAncestorOfKind(StyleSheetElement* element, int32_t kind);
StyleTokenNode* GetTokenBefore(const StyleSheetElement* element);

// The children of a list element, with the part of std::vector's interface the lists use.
// The first few live inside the element: most lists of a parsed sheet hold one to four
// children and need no heap block of their own.
class StyleElementItems
{
public:
    using value_type = StyleSheetElement*;
    using iterator = StyleSheetElement**;
    using const_iterator = StyleSheetElement* const*;

    StyleElementItems() = default;
    StyleElementItems(const StyleElementItems&) = delete;
    StyleElementItems& operator=(const StyleElementItems&) = delete;
    ~StyleElementItems()
    {
        if (m_data != m_inline)
            FreeStyleBlock(m_data, m_capacity * sizeof(StyleSheetElement*));
    }

    size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    size_t capacity() const { return m_capacity; }
    iterator begin() { return m_data; }
    iterator end() { return m_data + m_size; }
    const_iterator begin() const { return m_data; }
    const_iterator end() const { return m_data + m_size; }
    StyleSheetElement*& operator[](size_t index) { return m_data[index]; }
    StyleSheetElement* operator[](size_t index) const { return m_data[index]; }

    void reserve(size_t count)
    {
        if (count > m_capacity)
            grow(count);
    }
    void push_back(StyleSheetElement* item)
    {
        if (m_size == m_capacity)
            grow(2 * m_capacity);
        m_data[m_size++] = item;
    }
    iterator insert(iterator position, StyleSheetElement* item)
    {
        size_t index = static_cast<size_t>(position - m_data);
        if (m_size == m_capacity)
            grow(2 * m_capacity);
        for (size_t i = m_size; i > index; --i)
            m_data[i] = m_data[i - 1];
        m_data[index] = item;
        ++m_size;
        return m_data + index;
    }
    iterator erase(iterator position)
    {
        for (iterator i = position; i + 1 < end(); ++i)
            *i = *(i + 1);
        --m_size;
        return position;
    }
    void resize(size_t count)
    {
        reserve(count);
        for (size_t i = m_size; i < count; ++i)
            m_data[i] = nullptr;
        m_size = count;
    }
    void clear() { m_size = 0; }

private:
    void grow(size_t count)
    {
        auto* data = static_cast<StyleSheetElement**>(AllocateStyleBlock(count * sizeof(StyleSheetElement*)));
        for (size_t i = 0; i < m_size; ++i)
            data[i] = m_data[i];
        if (m_data != m_inline)
            FreeStyleBlock(m_data, m_capacity * sizeof(StyleSheetElement*));
        m_data = data;
        m_capacity = count;
    }

    static constexpr size_t kInline = 4;
    StyleSheetElement** m_data = m_inline;
    size_t m_size = 0;
    size_t m_capacity = kInline;
    StyleSheetElement* m_inline[kInline];
};

// Common part of the list classes: an ordered, owned array of children.
class StyleSheetElementArrayBase : public StyleSheetElement
{
public:
    ~StyleSheetElementArrayBase() override;

    size_t GetCount() const { return m_items.size(); }
    StyleSheetElement* GetItemBase(size_t index) const
    {
        return index < m_items.size() ? m_items[index] : nullptr;
    }
    int IndexOf(const StyleSheetElement* item) const;
    bool ForEachChild(StyleElementCallback callback, void* context) override;
    bool ReplaceChild(StyleSheetElement* old, StyleSheetElement* replacement) override;

    virtual std::u16string_view GetSeparator() const { return u" "; }
    virtual bool HasSeparatorTokens() const { return false; }
    virtual bool IsSeparatorToken(const StyleToken& token) const { return token.text == GetSeparator(); }
    virtual void InvalidateCachedText() {}
    virtual bool GetInsertAfterToken(StyleTokenNode*& after) const;

    // Appends an element the builder finished over this array's own token list.
    void AppendParsed(StyleSheetElement* item);
    // Links `item` (parsed over a list of its own) in as the last child, its tokens after
    // `after` (or where GetInsertAfterToken says), with separators as the list needs them.
    // The array takes ownership. Answers the index, or -1.
    int InsertItemBase(StyleSheetElement* item, StyleTokenNode* after);
    // Like InsertItemBase but at `index` in the children; without `after`, the tokens go right
    // before those of the child now at `index`.
    int InsertItemAtBase(StyleSheetElement* item, StyleTokenNode* after, size_t index);
    // Removes a child with its tokens and one separator: the one before a later child, the one
    // after the first, both around the only one.
    bool RemoveAt(size_t index);
    // Detaches a child without touching tokens; the caller takes ownership.
    StyleSheetElement* DetachAt(size_t index);
    // Puts `item` at `index` in place of the old child (which is deleted) without touching tokens.
    void ReplaceAt(size_t index, StyleSheetElement* item);
    // Destroys the children that an @media block numbered `number` held, with the block's tokens;
    // on a sheet's rule list the sheet's entry for the block, and the block, go as well.
    void RemoveBlockItems(StyleSheetElement* block, int32_t number);

protected:
    StyleElementItems m_items;
};

template <class T> class StyleSheetElementArray : public StyleSheetElementArrayBase
{
public:
    T* GetItem(size_t index) const { return static_cast<T*>(GetItemBase(index)); }
    T* operator[](size_t index) const { return GetItem(index); }
    int InsertItem(std::unique_ptr<T> item, StyleTokenNode* after = nullptr)
    {
        return InsertItemBase(item.release(), after);
    }
};

class Value;
class ValueList;
class Declaration;
class DeclarationList;
class SimpleSelector;
class FullSelector;
class SelectorList;
class Rule;
class RuleList;
class Import;
class ImportList;
class MediaQuery;
class MediaQueryExpr;
class MediaQueryList;
class MediaQueryExprList;

class Value : public StyleSheetElement
{
public:
    std::unique_ptr<StyleSheetElement> Clone() const override;
    int32_t GetType() const override { return SET_VALUE; }
    bool ForEachChild(StyleElementCallback callback, void* context) override;
    ~Value() override;

    // Sets kind, unit, number and colour from the value token.
    void Classify();

    StyleTokenNode* m_signToken = nullptr;
    StyleTokenNode* m_valueToken = nullptr;
    STYLE_VALUE_ID m_kind = 0;
    int32_t m_unit = 0;
    float m_colour[4] = {0, 0, 0, 1};
    double m_number = 0;
};

class ValueList : public StyleSheetElementArray<Value>
{
public:
    std::unique_ptr<StyleSheetElement> Clone() const override;
    int32_t GetType() const override { return SET_VALUE_LIST; }
};

class Declaration : public StyleSheetElement
{
public:
    bool ReplaceChild(StyleSheetElement* old, StyleSheetElement* replacement) override;
    ~Declaration() override;
    std::unique_ptr<StyleSheetElement> Clone() const override;
    int32_t GetType() const override { return SET_DECLARATION; }
    bool ForEachChild(StyleElementCallback callback, void* context) override;
    bool IsEnabledDeclaration(bool endsWithSeparator) const override
    {
        return !m_disabled && !endsWithSeparator;
    }
    void SetDisabled(bool flag) override { m_disabled = flag; }
    bool IsDisabled() const override { return m_disabled; }

    std::u16string GetPropertyName() const { return GetTokenText(m_nameToken); }
    ValueList* GetValues() const { return m_values.get(); }
    // The compact text of the values.
    std::u16string GetValueText() const;
    // Parses `text` as the new values and puts them in place of the old ones, keeping the
    // trivia after the old values. False when the text does not parse.
    bool SetValueText(std::u16string_view text);

    STYLE_PROPERTY_ID m_property = 0;
    int64_t m_reserved = 0;
    StyleTokenNode* m_nameToken = nullptr;
    std::unique_ptr<ValueList> m_values;
    std::unique_ptr<BrowserFilter> m_filter;
    bool m_important = false;
    bool m_disabled = false;
};

class DeclarationList : public StyleSheetElementArray<Declaration>
{
public:
    std::unique_ptr<StyleSheetElement> Clone() const override;
    int32_t GetType() const override { return SET_DECLARATION_LIST; }
    std::u16string_view GetSeparator() const override { return u"; "; }
    bool HasSeparatorTokens() const override { return true; }
    bool IsSeparatorToken(const StyleToken& token) const override { return token.text == u";"; }
    bool GetInsertAfterToken(StyleTokenNode*& after) const override;
    void Reformat(int mode) override;

    // The winning declaration of a property: enabled before disabled, important before
    // plain, else the last in the source.
    Declaration* FindDeclaration(STYLE_PROPERTY_ID property, int* index = nullptr) const;
    // The last background-image declaration whose value holds an unprefixed linear gradient.
    Declaration* FindGradientDeclaration(int* index = nullptr) const;
    bool HasPropertyValue(STYLE_PROPERTY_ID property, std::u16string_view text) const;
    bool IsPropertyDisabled(STYLE_PROPERTY_ID property) const;
    bool IsImportant(STYLE_PROPERTY_ID property) const;
    // Sets, replaces or (empty text) removes the declaration of a property; true when the
    // list changed. Only the tokens of that declaration (and its separator) change.
    bool SetDeclarationValue(STYLE_PROPERTY_ID property, std::u16string_view text,
                             StyleTokenNode* afterToken = nullptr, int index = -1, bool forceNew = false);
    static bool SameDeclarations(const DeclarationList* a, const DeclarationList* b);
    // Disables or enables every declaration of a property, keeping the white space around
    // each; false when a declaration could not be rewritten.
    bool SetPropertyDisabledAll(STYLE_PROPERTY_ID property, bool disable);
    // The same for the winning declaration only; false when there is none or it already has that state.
    bool SetPropertyDisabled(STYLE_PROPERTY_ID property, bool disable);

private:
    bool ChangeDeclarationValue(STYLE_PROPERTY_ID property, std::u16string_view text,
                                StyleTokenNode* afterToken, int index, bool forceNew);
};

class AttributeSelector : public StyleSheetElement
{
public:
    std::unique_ptr<StyleSheetElement> Clone() const override;
    int32_t GetType() const override { return SET_ATTRIBUTE_SELECTOR; }
    bool ForEachChild(StyleElementCallback, void*) override { return true; }
    // The value without quotes for a string; false without a value.
    bool GetValue(std::u16string& out) const;

    int32_t m_operator = 0; // 0 presence, 1 =, 2 ~=, 3 ^=, 4 *=, 5 $=, 6 |=
    StyleTokenNode* m_nameToken = nullptr;
    StyleTokenNode* m_valueToken = nullptr;
};

inline constexpr int32_t kAnyTagId = 283;

class SimpleSelector : public StyleSheetElement
{
public:
    ~SimpleSelector() override;
    std::unique_ptr<StyleSheetElement> Clone() const override;
    int32_t GetType() const override { return SET_SIMPLE_SELECTOR; }
    bool ForEachChild(StyleElementCallback callback, void* context) override;

    void SetElementToken(StyleTokenNode* node);
    void AddAttributeSelector(AttributeSelector* attribute);
    std::u16string GetClass(size_t index) const { return textAt(m_classes, index); }
    std::u16string GetId(size_t index) const { return textAt(m_ids, index); }
    std::u16string GetPseudoClass(size_t index) const { return textAt(m_pseudoClasses, index); }
    std::u16string GetAtKeyword(size_t index) const { return textAt(m_atKeywords, index); }
    std::u16string GetElementName() const { return GetTokenText(m_elementToken); }
    // Pseudo-class names lower-cased, without "(" and arguments.
    std::u16string GetPseudoClassName(size_t index) const;
    const std::u16string& CanonicalText(bool caseSensitive) const;
    int32_t Hash(bool caseSensitive) const;
    bool Equals(const SimpleSelector& other, bool caseSensitive) const;
    // Same number of classes, and every class of `other` is one of these.
    bool SameClassSet(const SimpleSelector& other) const;
    // The class names without "." (one-character names left out), as a class attribute value.
    std::u16string JoinClassNames() const;
    void InvalidateCache();

    StyleTokenNode* m_elementToken = nullptr;
    int32_t m_tagId = 0;
    std::vector<StyleTokenNode*> m_classes;
    std::vector<StyleTokenNode*> m_ids;
    std::vector<StyleTokenNode*> m_pseudoClasses;
    std::vector<StyleTokenNode*> m_atKeywords;
    std::vector<AttributeSelector*> m_attributes;

private:
    static std::u16string textAt(const std::vector<StyleTokenNode*>& v, size_t i)
    {
        return i < v.size() ? v[i]->token.text.str() : std::u16string();
    }
    mutable std::u16string m_canonical[2];
};

class FullSelector : public StyleSheetElementArray<SimpleSelector>
{
public:
    enum ContextType : int32_t
    {
        Descendant = 0,
        Child = 1,
        Adjacent = 2,
        General = 3,
    };
    ~FullSelector() override;
    std::unique_ptr<StyleSheetElement> Clone() const override;
    int32_t GetType() const override { return SET_FULL_SELECTOR; }
    void InvalidateCachedText() override;
    const std::u16string& CanonicalText(bool caseSensitive) const;
    int32_t Hash(bool caseSensitive) const;
    bool Equals(const FullSelector& other, bool caseSensitive) const;
    // From the last part back: the first part with classes gives them joined (isClass true),
    // one with ids met first gives its first id without "#"; false when neither is found.
    bool GetClassesOrId(std::u16string& text, bool& isClass) const;
    std::u16string GetPseudoElementName() const { return LowerAscii(GetTokenText(m_pseudoElement)); }

    StyleTokenNode* m_pseudoElement = nullptr;
    std::vector<ContextType> m_combinators;
    std::unique_ptr<BrowserFilter> m_filter;

private:
    mutable std::u16string m_canonical[2];
};

class SelectorList : public StyleSheetElementArray<FullSelector>
{
public:
    std::unique_ptr<StyleSheetElement> Clone() const override;
    int32_t GetType() const override { return SET_SELECTOR_LIST; }
    std::u16string_view GetSeparator() const override { return u", "; }
    bool HasSeparatorTokens() const override { return true; }
    bool IsSeparatorToken(const StyleToken& token) const override { return token.text == u","; }
    // Removes the first selector whose trimmed source text is `text`.
    bool RemoveSelectorByText(std::u16string_view text);
    // Puts a selector parsed from `newText` in place of the first whose source text is
    // `oldText`; `newIndex` gets its position.
    bool ReplaceSelector(std::u16string_view oldText, std::u16string_view newText, int& newIndex);
};

class MediaQueryExpr : public StyleSheetElement
{
public:
    bool ReplaceChild(StyleSheetElement* old, StyleSheetElement* replacement) override;
    std::unique_ptr<StyleSheetElement> Clone() const override;
    int32_t GetType() const override { return SET_MEDIA_QUERY_EXPR; }
    bool ForEachChild(StyleElementCallback callback, void* context) override;
    // Records the feature name and derives the comparison and feature id from it.
    void SetFeatureToken(StyleTokenNode* token);
    // Not const: a ratio that cannot be read makes the expression unevaluable.
    bool MatchesMedia(std::u16string_view medium, const MediaViewContext* view);
    bool DependsOnView() const;

    uint8_t m_comparison = 0; // 0 exact, 1 min-, 2 max-
    uint8_t m_feature = 0;
    uint8_t m_flags = 0; // bit 0: read to its closing parenthesis
    StyleTokenNode* m_featureToken = nullptr;
    std::unique_ptr<ValueList> m_value;
};

class MediaQueryExprList : public StyleSheetElementArray<MediaQueryExpr>
{
public:
    std::unique_ptr<StyleSheetElement> Clone() const override;
    int32_t GetType() const override { return SET_MEDIA_QUERY_EXPR_LIST; }
    bool MatchesMedia(std::u16string_view medium, const MediaViewContext* view) const;
    bool DependsOnView() const;
};

class MediaQuery : public StyleSheetElement
{
public:
    bool ReplaceChild(StyleSheetElement* old, StyleSheetElement* replacement) override;
    std::unique_ptr<StyleSheetElement> Clone() const override;
    int32_t GetType() const override { return SET_MEDIA_QUERY; }
    bool ForEachChild(StyleElementCallback callback, void* context) override;
    bool MatchesMedia(std::u16string_view medium, const MediaViewContext* view) const;
    bool DependsOnView() const;

    bool m_complete = false;
    bool m_not = false;
    bool m_only = false;
    std::unique_ptr<Value> m_mediaType;
    std::unique_ptr<MediaQueryExprList> m_expressions;
};

class MediaQueryList : public StyleSheetElementArray<MediaQuery>
{
public:
    std::unique_ptr<StyleSheetElement> Clone() const override;
    int32_t GetType() const override { return SET_MEDIA_QUERY_LIST; }
    // Empty lists apply everywhere; otherwise any query that matches.
    bool MatchesMedia(std::u16string_view medium, const MediaViewContext* view) const;
    bool DependsOnView() const;
};

class MediaBlock : public StyleSheetElement
{
public:
    std::unique_ptr<StyleSheetElement> Clone() const override { return nullptr; }
    int32_t GetType() const override { return SET_MEDIA_BLOCK; }
    bool ForEachChild(StyleElementCallback callback, void* context) override;
    void Reformat(int mode) override;

    std::unique_ptr<MediaQueryList> m_media;
};

class Rule : public StyleSheetElement
{
public:
    bool ReplaceChild(StyleSheetElement* old, StyleSheetElement* replacement) override;
    ~Rule() override;
    std::unique_ptr<StyleSheetElement> Clone() const override;
    int32_t GetType() const override { return SET_RULE; }
    bool ForEachChild(StyleElementCallback callback, void* context) override;
    void Reformat(int mode) override;
    bool AppliesToMedium(std::u16string_view medium, const MediaViewContext* view) const override;
    void SetMedia(std::unique_ptr<MediaQueryList> media);
    // Whether the rule is `element` or holds it.
    bool Contains(const StyleSheetElement* element) const;
    // The class (with ".") of a rule made by the editor for a new style, when it is one.
    bool GetAutoStyleClassName(std::u16string& name) const;
    bool GetSimpleNames(std::u16string& text, bool autoOnly, bool wantIds, bool withElement,
                        bool allSelectors) const;
    // Parses `text` as the rule's selectors and puts them in place of the old ones.
    bool SetSelectorsFromText(std::u16string_view text);

    SelectorList* GetSelectors() const { return m_selectors.get(); }
    DeclarationList* GetDeclarations() const { return m_declarations.get(); }

    std::unique_ptr<SelectorList> m_selectors;
    std::unique_ptr<DeclarationList> m_declarations;
    uint32_t m_reserved = 0;
    std::unique_ptr<MediaQueryList> m_media;
    std::unique_ptr<BrowserFilter> m_filter;
};

class RuleList : public StyleSheetElementArray<Rule>
{
public:
    std::unique_ptr<StyleSheetElement> Clone() const override { return nullptr; }
    int32_t GetType() const override { return SET_RULE_LIST; }
    bool GetInsertAfterToken(StyleTokenNode*& after) const override;
};

class Import : public StyleSheetElement
{
public:
    bool ReplaceChild(StyleSheetElement* old, StyleSheetElement* replacement) override;
    std::unique_ptr<StyleSheetElement> Clone() const override;
    int32_t GetType() const override { return SET_IMPORT; }
    bool ForEachChild(StyleElementCallback callback, void* context) override;
    bool AppliesToMedium(std::u16string_view medium, const MediaViewContext* view) const override;
    // The address without url(...) and quotes.
    std::u16string GetURL() const;
    // The address, with the text before and after it in the location (trivia included),
    // so that the address can be replaced in place.
    std::u16string GetLocation(std::u16string& prefix, std::u16string& suffix) const;
    void SetLocation(std::unique_ptr<Value> location);
    // Parses `text` as the location and puts it in place of the old one among the tokens.
    bool SetLocationFromText(std::u16string_view text);
    void SetMedia(std::unique_ptr<MediaQueryList> media);

    std::unique_ptr<Value> m_location;
    std::unique_ptr<MediaQueryList> m_media;
};

class ImportList : public StyleSheetElementArray<Import>
{
public:
    std::unique_ptr<StyleSheetElement> Clone() const override { return nullptr; }
    int32_t GetType() const override { return SET_IMPORT_LIST; }
    bool GetInsertAfterToken(StyleTokenNode*& after) const override;
};

// A browser-hack filter of a rule, selector, declaration or sheet; copied with its owner.
class BrowserFilter
{
public:
    std::u16string m_text;
};

class StyleSheet : public StyleSheetElement
{
public:
    ~StyleSheet() override;
    std::unique_ptr<StyleSheetElement> Clone() const override;
    int32_t GetType() const override { return SET_STYLE_SHEET; }
    bool ForEachChild(StyleElementCallback callback, void* context) override;
    void Reformat(int mode) override;
    bool AppliesToMedium(std::u16string_view medium, const MediaViewContext* view) const override;

    void AddRef() { ++m_refCount; }
    void Release()
    {
        if (--m_refCount <= 0)
            delete this;
    }
    int32_t GetRefCount() const { return m_refCount; }

    // The whole text of the sheet as it stands, comments included.
    std::u16string GetWholeText() const;
    RuleList* GetRules() const { return m_rules.get(); }
    ImportList* GetImports() const { return m_imports.get(); }
    void SetMedia(std::unique_ptr<MediaQueryList> media);
    bool HasMediaQueries() const { return m_media != nullptr || !m_mediaContexts.empty(); }
    // The sheet's media, an import's or a rule's depends on the size of the view.
    bool MediaDependsOnView() const;
    using SelectorCallback = bool (*)(FullSelector* selector, DeclarationList* declarations, void* context);
    // Every selector of every rule that applies to the medium; false when a callback answered false.
    bool ForEachSelectorInMedium(SelectorCallback callback, std::u16string_view medium,
                                 const MediaViewContext* view, void* context);
    // Lower-cases the element names of every selector; answers how many changed.
    int LowerCaseElementNames();
    // The source text from the first token after a leading "@charset" rule.
    std::u16string GetSourceTextAfterCharset() const;

    // The sheet an @import address refers to, or null; the loader keeps ownership.
    using ImportLoader = StyleSheet* (*)(const std::u16string& url, void* context);
    using ImportCallback = bool (*)(const std::u16string& url, void* context);
    // Calls back with each import's address, depth first, descending into an imported sheet
    // when the callback answers true; false as soon as a callback does. A sheet reached again
    // (an import cycle, or a sheet imported twice) is not entered a second time.
    bool ForEachImport(ImportCallback callback, ImportLoader loader, void* context);

    int32_t m_refCount = 0;
    std::unique_ptr<ImportList> m_imports;
    std::unique_ptr<RuleList> m_rules;
    std::unique_ptr<MediaQueryList> m_media;
    std::unique_ptr<BrowserFilter> m_filter;
};

// The address inside a url(...) or quoted location; `prefix` and `suffix` get the text
// around it, and are left alone when there is no address.
std::u16string SplitUrlText(std::u16string_view text, std::u16string& prefix, std::u16string& suffix);
// Parses `text` as a media query list and puts it in the place of `media` (a child of its
// owner); false when it does not parse.
bool SetMediaFromText(MediaQueryList* media, std::u16string_view text);

// Whether a value text holds a linear-gradient( or repeating-linear-gradient( without a vendor prefix.
bool HasStandardLinearGradient(std::u16string_view text);

// The selector hash: characters in pairs with weights 1, 4, 16...; never 0.
int32_t HashText(std::u16string_view text);
// The prefix of class names the editor makes for new styles ("." and the localised text).
void SetAutoStylePrefix(std::u16string prefix);
const std::u16string& GetAutoStylePrefix();
bool IsAutoStyleName(std::u16string_view name);

// While set, every media query matches (a style refresh that ignores media).
void SetMediaMatchAll(bool matchAll);
// The display's bits per pixel and the default font size that relative lengths use.
void SetMediaDisplay(int colourBits, double defaultFontSize);
// Drops single backslashes and turns a doubled one into one.
std::u16string RemoveEscapes(std::u16string_view text);

// Puts `replacement` in the place of `old` (a child of its parent): it takes the old
// element's place among the tokens and in its parent; the old element is deleted.
bool ReplaceStyleElement(StyleSheetElement* old, std::unique_ptr<StyleSheetElement> replacement);

// Resolves element names to tag ids for selectors ("*" is always kAnyTagId); the run
// model installs its tag table here. Without one, tag ids stay 0 and names are compared.
using TagIdResolver = int32_t (*)(std::u16string_view name);
void SetStyleTagIdResolver(TagIdResolver resolver);

} // namespace css
