#pragma once

#include "css/SelectorMatching.h"
#include "css/StyleFolder.h"
#include "css/StyleSet.h"
#include "css/StyleSheetElement.h"

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

namespace css
{

class StyleSheet;
class DeclarationList;

// What the lookup table asks of a run beyond matching: where it sits, its inline style and
// what identifies it for the per-run cache. The document implements it over its runs.
class StyleLookupElement : public StyleMatchElement
{
public:
    // The run's identity in the cache, and its validity stamp: a run freed and made again at
    // the same address has a new stamp.
    virtual const void* GetCacheKey() const = 0;
    virtual uint64_t GetStamp() const = 0;
    // Runs inside HEAD get no styles.
    virtual bool IsInsideHead() const = 0;
    // Only tag runs (not empty tags) have presentation attributes that stand for styles.
    virtual bool IsTagRun() const = 0;
    virtual bool IsStyleOrLinkElement() const = 0;
    // The parsed STYLE attribute (the source text as written when asked), or null.
    virtual DeclarationList* GetInlineStyle(bool sourceInline) const = 0;
};

// What the lookup table needs of its document beyond the folders' needs: the document type
// facts that decide case sensitivity and user-interface sheets, and the walks over its runs.
class IStyleLookupDocument : public IStyleFolderDocument
{
public:
    // 2, 3 and 4 mark a user-interface document.
    virtual int32_t GetLanguageId() const { return 0; }
    virtual int32_t GetPanelKind() const { return 0; }
    // The version of the document type the type context names; -1 when it names none.
    virtual int32_t GetDocTypeVersion() const { return -1; }
    virtual std::u16string GetTitle() const { return {}; }
    // The default extension of the document's type; a page unless told otherwise.
    virtual std::u16string GetDefaultExtension() const { return u".html"; }
    // The document scans its related files again when the current edit ends.
    virtual void MarkRelatedFilesChanged() {}
    // Gives every STYLE, LINK and styled element of the document its style run data.
    virtual void AttachStyleRunData() {}
    // Whether any element of the document carries style run data.
    virtual bool HasStyleRunData() { return false; }
    // Gives every element outside HEAD the inline data of its STYLE attribute.
    virtual void AttachInlineStyleData() {}
    // Every run's cached answers are void (the table drops its own cache as well).
    virtual void ClearLayoutCaches() {}
};

// A style that an HTML presentation attribute stands for.
struct PropValue
{
    int32_t property = 0;
    std::u16string value;
};

// The point size an HTML font size (1-7) stands for; any other text comes back as given.
std::u16string FontSizeToPoints(std::u16string_view text);

// The process-wide switch of the script natives setDisplayStyles/getDisplayStyles.
bool GetDisplayStyles();
void SetDisplayStyles(bool on);

// The per-document cache between its style sheets and its runs: owns the page's root style
// folder, indexes the rules of its sheets by the key selector of each selector, so finding the
// rules of an element costs its own buckets only, and caches each run's answer.
class StyleLookupTable
{
public:
    enum QueryFlags : uint32_t
    {
        kInlineIfPresent = 0x1,
        kCombinators = 0x2,
        kInlineAlways = 0x4,
        kAttributeStyles = 0x8,
        kIgnorePseudoClasses = 0x10,
        kIncludeOrigin3 = 0x20,
        kNoRules = 0x40,
        kSourceInline = 0x80,
        kPositionedOnly = 0x100,
    };
    enum ContentBits : uint32_t
    {
        kHasRules = 0x1,
        kHasRunStyleData = 0x2,
    };

    // Takes the root folder the registry already holds for the document, or makes one.
    explicit StyleLookupTable(IStyleLookupDocument* document = nullptr);
    virtual ~StyleLookupTable();
    StyleLookupTable(const StyleLookupTable&) = delete;
    StyleLookupTable& operator=(const StyleLookupTable&) = delete;

    IStyleLookupDocument* GetDocument() const { return m_document; }
    // The document is going away: the table and its root forget it.
    void ForgetDocument();
    StyleFolderDocRoot* GetStyleFolder(bool refresh);
    bool HasStyles();
    uint32_t GetContentBits() const { return m_content; }
    void SetContentBit(uint32_t bit) { m_content |= bit; }
    void ClearContentBit(uint32_t bit) { m_content &= ~bit; }

    bool IsStale() const { return m_stale; }
    bool IsRebuilding() const { return m_rebuilding; }
    // Drops every cached answer; the next question rebuilds the index.
    void MarkStale();
    void Rebuild();
    bool GetSheetsChanged() const { return m_sheetsChanged; }
    void SetSheetsChanged(bool changed) { m_sheetsChanged = changed; }
    bool IsCaseSensitive() const { return m_caseSensitive; }
    void SetCaseSensitive(bool caseSensitive);
    void UpdateCaseSensitivity();

    // Sheets handed in directly (no folder), indexed after the folder tree in cascade order;
    // the table holds a reference on each.
    void AddStyleSheet(StyleSheet* sheet, int32_t origin);
    void ClearStyleSheets();
    // The medium and view that @media rules of directly added sheets are indexed for.
    void SetMedium(std::u16string medium, MediaViewContext view);

    // The cascade of a run, weakest entry first, as a new reference (null when no style
    // applies). Answers come from the per-run cache while the run's stamp and the flags match;
    // a cached set is shared and must not be changed.
    StyleSet* GetStyleSetForRun(const StyleLookupElement* run, uint32_t flags);
    // The same for an element the table cannot cache, with its inline style given.
    StyleSet* GetStyleSetForRun(const StyleMatchElement& element, uint32_t flags,
                                DeclarationList* inlineStyle = nullptr);
    // The run's set with the requested pseudo-elements' entries appended (a private copy).
    StyleSet* GetStyleSetWithPseudoElements(const StyleLookupElement* run, uint32_t flags);
    // A new set with the tag bucket's entries whose selector is the element alone with that
    // pseudo-class (or none when empty).
    StyleSet* GetTagRules(std::u16string_view tagName, std::u16string_view pseudoClass);
    static void CollectAttributeStyles(const StyleLookupElement& run, std::vector<PropValue>& out);
    // Forgets the cached answers of one run, or of every run.
    void InvalidateRun(const void* cacheKey);
    void InvalidateAnswers() { dropCache(); }
    // A declaration block of one property, kept while the table lives (for the styles that
    // presentation attributes stand for and the joins of ancestor sets).
    DeclarationList* GetScratchDeclarations(const PropValue& value);

    // Rebuilds the folder tree from the document's elements and then the index.
    void Refresh();
    // Gives the document's elements their inline data again and rebuilds a stale index.
    void RescanInlineStyles();
    void SetSuspended(bool on);
    bool IsSuspended() const { return m_suspendCount > 0; }
    void ResetRootFolder();
    void ClearRootDesignTimeLists();
    void AddUserInterfaceSheets();
    // The root's child for a STYLE or LINK run goes (its run data was destroyed).
    void RemoveLinkedFolder(const IStyleFolderRun* run);

    void AttachInternalStyleSheet(const std::u16string& url);
    void DetachInternalStyleSheet(const std::u16string& url);
    bool IsInternalStyleSheetAttached(const std::u16string& url) const;

    size_t GetIndexedSelectorCount() const { return m_indexed; }
    // The process-wide depth of nested refreshes.
    static int GetRefreshDepth();

private:
    // The indexed selectors that share one key, weakest first.
    struct Bucket
    {
        std::unique_ptr<StyleSet> set;
        mutable int positioned = -1; // whether the bucket declares one position; -1 not yet known
    };
    struct CacheRecord
    {
        uint64_t stamp = 0;
        uint32_t flags[4] = {UINT32_MAX, UINT32_MAX, UINT32_MAX, UINT32_MAX};
        StyleSet* answers[4] = {nullptr, nullptr, nullptr, nullptr};
        void Drop();
    };

    static bool indexFolderSet(StyleFolder* folder, StyleSet* set, void* context);
    void indexSelectorSet(const StyleSet& set);
    void indexEntry(StyleSetEntry entry);
    void indexSheet(StyleSheet* sheet, int32_t origin);
    void clearIndex();
    void dropCache();
    std::u16string nameKey(std::u16string_view name) const;
    bool stylesDisplayed() const;
    bool passesPosition(const Bucket& bucket, uint32_t flags) const;
    void appendMatching(StyleSet*& result, const Bucket* bucket, const StyleMatchElement& element,
                        uint32_t flags) const;
    void appendUnmatched(StyleSet*& result, const Bucket* bucket, uint32_t flags) const;
    StyleSet* lookUp(const StyleMatchElement& element, uint32_t flags, const StyleLookupElement* run,
                     DeclarationList* inlineStyle);
    static int cacheSlot(uint32_t flags);

    IStyleLookupDocument* m_document = nullptr; // not owned
    StyleFolderDocRoot* m_root = nullptr;       // one reference
    bool m_stale = true;
    bool m_sheetsChanged = false;
    bool m_rebuilding = false;
    bool m_caseSensitive = false;
    uint32_t m_content = 0;
    int32_t m_suspendCount = 0;
    std::set<std::u16string> m_internalSheets;

    struct Source
    {
        StyleSheet* sheet;
        int32_t origin;
    };
    std::vector<Source> m_sheets;
    std::unordered_map<std::u16string, Bucket> m_nameMap;
    std::unordered_map<std::u16string, Bucket> m_tagMap; // lower-cased element names, "*"
    std::unordered_map<const void*, CacheRecord> m_cache;
    // Declarations the presentation attributes stand for, kept while the table lives.
    std::unordered_map<std::u16string, std::unique_ptr<DeclarationList>> m_attributeStyles;
    std::u16string m_medium = u"screen";
    MediaViewContext m_view{};
    bool m_hasView = false;
    size_t m_indexed = 0;
};

} // namespace css
