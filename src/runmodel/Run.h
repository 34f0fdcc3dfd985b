#pragma once
// The run tree: every element, text, comment, server block and stretch of unreadable
// markup of a page is one run. Behaviour follows the 5-bit kind, not virtual calls;
// the destructor is the family's only virtual operation. Runs are made and freed by a
// run factory (RunFactory.h); text and attribute content lives in pooled blocks.

#include "runmodel/AttrList.h"
#include "runmodel/NodeList.h"

#include <climits>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

class Run;
class RunList;
class RunObject;
struct RunPosition;
struct RunRange;

enum RunKind : std::uint8_t
{
    kRunRecycled = 0,
    kRunText = 1,
    kRunDirective = 2,
    kRunEmptyTag = 3,
    kRunInvalidMarkup = 4,
    kRunList = 5,
    kRunTag = 6,
    kRunObject = 7,
    kRunEditOp = 8,
};

// Offsets of a position on a list run: just inside its start and end.
constexpr std::int64_t kOffsetInsideStart = 1;
constexpr std::int64_t kOffsetInsideEnd = INT_MAX;

// Text subtypes, kept in a text run's tag id.
enum TextSubtype : std::uint16_t
{
    kTextContent = 0,
    kTextWhiteSpace = 1,
    kTextEntity = 2,
};

// Flag bits of Run::m_flags.
enum RunFlagBits : std::uint8_t
{
    kRunFlagFactory = 0x01,
    kRunFlagFormatter1 = 0x02, // while set on a text run, linking recomputes content adjacency
    kRunFlagFormatter2 = 0x04,
    kRunFlagWhiteSpaceChanged = 0x08,
    kRunFlagCloned = 0x80,
};

// Diff marks written by the tree comparison.
enum RunDiffMarks : std::uint8_t
{
    kDiffSameAttributes = 0x01,
    kDiffUnchanged = 0x02,
};

// Base of the data other subsystems hang on runs (style data, table cell caches,
// script data, selection data, event targets, live-view link records). The run deletes
// what it owns through this base; typed access casts back where the type is known.
class RunAttachedData
{
public:
    virtual ~RunAttachedData() = default;
};

// Style lookup tables are told when a run's style data changes.
class RunStyleDataHost
{
public:
    virtual ~RunStyleDataHost() = default;
    virtual void StyleSheetsChanged() = 0;
    virtual void RunStylesChanged(Run* run) = 0;
};

class StyleRunDataBase : public RunAttachedData
{
public:
    virtual RunStyleDataHost* GetLookupTable() const = 0;
    // Inline style data for the run's own STYLE text, made on demand.
    virtual RunAttachedData* MakeInlineStyleData(const char16_t* styleText) = 0;
};

class ToggleVisibilityGroup;

class Run : public Node
{
public:
    // New run: copies the given lists (atoms gain a reference).
    // Inline: the parser makes a run for every tag and text, nearly always from no lists.
    Run(RunKind kind, std::uint16_t tagId, const AttrList* attrs, const TranslatedValueList* props,
        bool factoryFlag)
        : m_tagId(tagId), m_kind(kind), m_flags(factoryFlag ? kRunFlagFactory : 0)
    {
        if (attrs)
            AttrList::InitCopy(m_attrs, *attrs);
        if (props)
            TranslatedValueList::CopyFrom(m_props, *props);
        m_stamp = StampOf(this);
    }
    // Copy: the subclass copies content when asked.
    Run(const Run& src, bool withContent, std::uint32_t generation, std::uint8_t pinCount);
    virtual ~Run();
    Run& operator=(const Run&) = delete;

    // ---- fields -------------------------------------------------------------
    // Kind and tag id share the first cache line with the links: tree walks read nothing else.
    std::uint16_t m_tagId = 0;
    std::int16_t m_formatValues[3] = {0, 0, 0};
    std::uint8_t m_kind = 0;
    std::uint8_t m_flags = 0;
    std::uint8_t m_diffMarks = 0;
    std::uint8_t m_pinCount = 0;
    std::uint32_t m_generation = 0; // with the run's address, the validity stamp
    // Bits 24-31 belong to the source reformatter (its per-run marks); a clone keeps bits 16-31.
    std::uint32_t m_stateFlags = 0;
    // StampOf(this) while the run is alive, 0 once it dies. 32 bits fill the room before the
    // attribute list, where a whole address would cost a tag run a pool step of 16 bytes.
    std::uint32_t m_stamp = 0;
    AttrList m_attrs;
    TranslatedValueList m_props;
    Run* m_diffPartner = nullptr;
    RunAttachedData* m_styleData = nullptr; // read on every style lookup, so kept in the run
    // Data few runs ever carry lives in one block made on first use: a page's runs stay small.
    struct Extras
    {
        RunList* renderSubDoc = nullptr;
        Run* renderHost = nullptr;
        RunAttachedData* inlineStyleData = nullptr;
        RunAttachedData* tableCellCache = nullptr;
        RunAttachedData* scriptData = nullptr;
        RunAttachedData* selectionData = nullptr;
        std::shared_ptr<RunAttachedData> eventTarget;
        std::shared_ptr<RunAttachedData> liveHandle;
        std::vector<RunAttachedData*>* retiredScriptData = nullptr;
        ToggleVisibilityGroup* toggleGroup = nullptr;
    };
    Extras* m_extras = nullptr; // owned: freed with the run

    // Never 0: runs are 16-aligned, so the shifted-out bits hold nothing.
    static std::uint32_t StampOf(const Run* run)
    {
        return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(run) >> 4) | 1u;
    }

    // ---- kind ---------------------------------------------------------------
    RunKind GetKind() const { return static_cast<RunKind>(m_kind); }
    bool IsListRun() const { return m_kind >= kRunList && m_kind <= kRunEditOp; }
    bool IsLeafRun() const { return m_kind >= kRunText && m_kind <= kRunInvalidMarkup; }
    bool IsInTreeKind() const { return m_kind >= kRunText && m_kind <= kRunObject; }
    bool IsTextRun() const { return m_kind == kRunText; }
    bool IsTagRun() const { return m_kind == kRunTag; }
    bool IsElement() const { return m_kind == kRunTag || m_kind == kRunEmptyTag; }
    bool IsWhiteSpaceText() const { return m_kind == kRunText && m_tagId == kTextWhiteSpace; }
    std::uint16_t GetTagId() const { return m_tagId; }

    // ---- navigation (nested-document aware) ---------------------------------
    static Run* GetNextSibling(const Run* run);
    static Run* GetPrevSibling(const Run* run);
    static Run* GetFirstChild(const Run* run);
    static Run* GetLastChild(const Run* run);
    static RunList* GetParent(const Run* run);
    // Plain tree links, ignoring render sub-documents.
    static Run* PlainNextSibling(const Run* run);
    static Run* PlainPrevSibling(const Run* run);
    static Run* PlainFirstChild(const Run* run);
    static Run* PlainLastChild(const Run* run);
    static RunList* GetContainingList(const RunPosition& pos);
    static Run* GetRootOfPosition(const RunPosition& pos);
    static int GetDepthBelow(const Run* run, const Run* ancestor);
    static bool IsInMainDocument(const Run* run);
    static bool IsNotShadowedByRender(const Run* run);
    static Run* FindRenderHostOf(Run* run);
    static Run* FindRenderSubDocument(Run* run);

    // ---- ancestor queries ---------------------------------------------------
    static Run* FindEnclosingTag(const Run* run, std::uint16_t tagId);
    static Run* FindEnclosingTagRun(const Run* run);
    static Run* FindAncestorOfKind(const Run* run, RunKind kind);
    static Run* FindEnclosingObject(const Run* run, std::uint16_t tagId);
    static Run* FindEnclosingObjectOfPosition(const RunPosition& pos, std::uint16_t tagId);
    static Run* FindEnclosingTagOfPosition(const RunPosition& pos, std::uint16_t tagId, bool equivalence);
    static Run* FindEnclosingTagInSetOfPosition(const RunPosition& pos, const std::int64_t* ids,
                                                bool equivalence);
    static Run* FindEnclosingTagOfPositionAny(const RunPosition& pos);
    // The same as FindEnclosingTagOfPosition; flag bit 0 maps tag ids through the equivalence map.
    static Run* FindEnclosingTagOfRange(const RunPosition& pos, std::uint16_t tagId, int flags = 0)
    {
        return FindEnclosingTagOfPosition(pos, tagId, (flags & 1) != 0);
    }
    static Run* FindEnclosingTagInSet(const Run* run, const std::int64_t* ids);
    static Run* FindEnclosingTagInSetBefore(const Run* run, const std::int64_t* ids,
                                            const std::int64_t* stop);
    static Run* FindEnclosingTagBefore(const Run* run, std::uint16_t tagId, std::uint16_t stopTagId);
    static Run* FindEnclosingTagBeforeSet(const Run* run, std::uint16_t tagId, const std::int64_t* stop);
    static Run* FindEnclosingTagBeforeSetOfPosition(const RunPosition& pos, std::uint16_t tagId,
                                                    const std::int64_t* stop);
    static Run* FindEditableRegion(const Run* run);
    static Run* FindRepeatingRegion(const Run* run);
    static Run* FindTemplateRoot(const Run* run);
    static bool IsInTemplateRegion(const Run* run);
    static Run* FindPositionedAncestor(const Run* run);
    static Run* FindOuterObjectTag(Run* run);

    // ---- tests on the run ---------------------------------------------------
    bool IsTemplateRegionTag() const;
    bool IsTemplateMarkupTag() const;
    bool IsEditableRegionTag() const;
    bool IsContainingBlockTag() const;
    bool IsToggleGroupEnd() const;
    static bool IsBlockElement(const Run* run, bool equivalence);
    static bool IsInlineElement(const Run* run, bool equivalence);

    // ---- linking ------------------------------------------------------------
    static Run* InsertAfter(Run* run, Run* sibling);
    static Run* InsertBefore(Run* run, Run* sibling);
    static Run* Unlink(Run* run);
    static Run* UnlinkIfLinked(Run* run);
    // Marks the white-space-only text runs outward from a neighbour and the run that ends them.
    static void MarkWhiteSpaceFrom(Run* neighbour, bool forward);

    // ---- attributes ---------------------------------------------------------
    const char16_t* GetAttribute(std::int64_t attrId, const char16_t* def, bool translatedOnly = false) const;
    const char16_t* GetAttributeByName(const char16_t* name, const char16_t* def) const;
    bool SetAttribute(std::int64_t attrId, std::u16string_view text, bool* hasServerMarkup = nullptr);
    void RemoveAttribute(std::int64_t attrId);
    bool IsPositioned() const;
    void GetTemplateReference(std::u16string& out) const;
    const char16_t* GetProperty(std::int64_t key, const char16_t* def = nullptr) const
    {
        return GetTranslatedValueString(m_props, key, def);
    }
    bool HasProperty(std::int64_t key) const { return PairList::Find(key, m_props.list) != nullptr; }

    // ---- render sub-documents ------------------------------------------------
    RunList* GetRenderSubDoc() const { return m_extras ? m_extras->renderSubDoc : nullptr; }
    Run* GetRenderHost() const { return m_extras ? m_extras->renderHost : nullptr; }
    void SetRenderSubDoc(RunList* sub);
    void SetRenderHost(Run* host);

    // ---- attached data ------------------------------------------------------
    template <class T = RunAttachedData> T* GetStyleData() const { return static_cast<T*>(m_styleData); }
    void SetStyleData(StyleRunDataBase* data);
    RunAttachedData* GetInlineStyleData();
    void SetStyleRunData(StyleRunDataBase* data) { SetStyleData(data); }
    RunAttachedData* GetSourceInlineStyleData() { return GetInlineStyleData(); }
    // A text block with nothing but white space gets a filler in the design view.
    bool ShowsFillerWhenEmpty() const;
    template <class T = RunAttachedData> T* GetTableCellCache() const
    {
        return static_cast<T*>(m_extras ? m_extras->tableCellCache : nullptr);
    }
    void SetTableCellCache(RunAttachedData* cache);
    template <class T = RunAttachedData> T* GetSelectionData() const
    {
        return static_cast<T*>(m_extras ? m_extras->selectionData : nullptr);
    }
    void SetSelectionData(RunAttachedData* data);
    template <class T = RunAttachedData> T* GetScriptData() const
    {
        return static_cast<T*>(m_extras ? m_extras->scriptData : nullptr);
    }
    void SetScriptData(RunAttachedData* data, bool retire);
    std::shared_ptr<RunAttachedData> GetEventTarget();
    bool HasEventListeners() const;
    void ReleaseEventTarget()
    {
        if (m_extras)
            m_extras->eventTarget.reset();
    }
    void CopyEventTargetFrom(const Run* other);
    std::shared_ptr<RunAttachedData> GetLiveHandle() const
    {
        return m_extras ? m_extras->liveHandle : std::shared_ptr<RunAttachedData>();
    }
    void SetLiveHandle(std::shared_ptr<RunAttachedData> handle);
    bool HasLiveHandle() const { return m_extras && m_extras->liveHandle != nullptr; }
    ToggleVisibilityGroup* GetToggleGroup() const { return m_extras ? m_extras->toggleGroup : nullptr; }
    void SetToggleGroup(ToggleVisibilityGroup* group);

    // Recycled-memory constructor used by the factory's warehouses.
    struct RecycledTag
    {
    };
    Run(RecycledTag, std::uint32_t generation, std::uint8_t pinCount)
        : m_kind(kRunRecycled), m_flags(kRunFlagFactory), m_pinCount(pinCount), m_generation(generation)
    {}

protected:
    void CopyCommonFrom(const Run& src);

private:
    Extras& MakeExtras();
    void ReleaseExtras();
};

class RunText : public Run
{
public:
    // Inline: the parser makes a text run for every stretch of text.
    RunText(const AttrList* attrs, const TranslatedValueList* props, bool factoryFlag)
        : Run(kRunText, kTextWhiteSpace, attrs, props, factoryFlag)
    {}
    RunText(const RunText& src, bool withContent, std::uint32_t generation, std::uint8_t pinCount);
    ~RunText() override;

    // The longest text a run holds: its counts are 32 bits, which keeps a text run at 144 bytes
    // of the pool; the 32 units left over stay free for the slack a growing buffer takes.
    static constexpr std::int64_t kMaxLength = INT32_MAX - 32;

    // Bits of m_stateFlags cleared whenever the text changes.
    static constexpr std::uint32_t kTextChangedBits = 0x1 | 0x8;
    static constexpr std::int64_t kInlineUnits = 10;

    char16_t* m_text = nullptr;
    std::int32_t m_length = 0;
    std::int32_t m_nonWhite = 0;
    std::int32_t m_capacity = 0;
    // A text reserved at nine units or fewer (most of a page's texts) lives here: no pool block.
    char16_t m_inline[kInlineUnits];

    std::int64_t InsertText(std::int64_t offset, const char16_t* chars, std::int64_t count = -1);
    std::int64_t PrependString(std::u16string_view s)
    {
        return InsertText(0, s.data(), (std::int64_t)s.size());
    }
    std::int64_t DeleteText(std::int64_t offset, std::int64_t count = -1);
    char16_t* EnsureCapacity(std::int64_t needed);
    // A run that has no buffer yet gets one of exactly this size (the parser knows its text's
    // length; the usual slack is for typing).
    char16_t* ReserveExactCapacity(std::int64_t capacity);
    // ReserveExactCapacity(count) and InsertText(0, chars, count) in one step.
    std::int64_t TakeFirstText(const char16_t* chars, std::int64_t count)
    {
        // The parser's case, a run with no buffer taking a text that fits in the run's own one,
        // is inline: on a run just made, the tests of its empty state fold away.
        if (!m_text && count > 0 && count < kInlineUnits && chars)
        {
            CopyShort(m_inline, chars, count);
            TookFirstText(m_inline, chars, count);
            return count;
        }
        return TakeFirstTextOutOfLine(chars, count);
    }
    std::int64_t GetTextSpan(std::int64_t offset, const char16_t** out, std::int64_t count = -1) const;
    std::int64_t TextLengthFrom(std::int64_t offset) const;
    void GetText(std::u16string& out) const;
    std::u16string_view GetTextView() const
    {
        return {m_text ? m_text : u"", static_cast<std::size_t>(m_length)};
    }
    std::int64_t GetLength() const { return m_length; }
    std::int64_t CountNonWhite() const;
    std::int64_t RecountNonWhite();
    std::int64_t NextWord(std::int64_t& offset, const char16_t** word, char16_t* first,
                          char16_t* following) const;
    bool IsWhiteBefore(std::int64_t count) const;
    bool IsWhiteAfter(std::int64_t offset) const;
    std::int64_t NextOffset(std::int64_t offset, std::int64_t step) const;
    bool MoveLineBreakToFront(std::int64_t& moved, bool takeFromNext, RunRange* range);
    bool IsEntity(const char16_t* name) const;
    static bool IsAdjacentToContentText(const RunText* run);

private:
    static bool IsWhite(char16_t c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r'; }
    // Copies 1 to 15 units in two overlapping fixed-size moves: no library call for the short
    // texts that make up most of a page.
    static void CopyShort(char16_t* to, const char16_t* from, std::int64_t n)
    {
        if (n >= 8)
        {
            char a[16], b[16];
            std::memcpy(a, from, 16);
            std::memcpy(b, from + n - 8, 16);
            std::memcpy(to, a, 16);
            std::memcpy(to + n - 8, b, 16);
        }
        else if (n >= 4)
        {
            std::uint64_t a, b;
            std::memcpy(&a, from, 8);
            std::memcpy(&b, from + n - 4, 8);
            std::memcpy(to, &a, 8);
            std::memcpy(to + n - 4, &b, 8);
        }
        else if (n >= 2)
        {
            std::uint32_t a, b;
            std::memcpy(&a, from, 4);
            std::memcpy(&b, from + n - 2, 4);
            std::memcpy(to, &a, 4);
            std::memcpy(to + n - 2, &b, 4);
        }
        else
            to[0] = from[0];
    }
    // The rest of taking a first text whose count units were copied to block: a run with no
    // buffer gets what ReserveExactCapacity and InsertText would give it.
    void TookFirstText(char16_t* block, const char16_t* chars, std::int64_t count)
    {
        block[count] = 0;
        m_text = block;
        m_capacity = m_length = static_cast<std::int32_t>(count);
        m_stateFlags &= ~kTextChangedBits;
        if (m_tagId <= kTextWhiteSpace)
        {
            // UpdateSubtype, on the units just copied.
            std::uint16_t subtype = kTextWhiteSpace;
            for (std::int64_t i = 0; i < count; ++i)
                if (!IsWhite(chars[i]))
                {
                    subtype = kTextContent;
                    break;
                }
            m_tagId = subtype;
        }
    }
    std::int64_t TakeFirstTextOutOfLine(const char16_t* chars, std::int64_t count);
    void UpdateSubtype();
    void FreeBuffer();
};

// Verbatim-text operations shared by directives and invalid markup.
class RunVerbatim : public Run
{
public:
    using Run::Run;
    std::u16string m_text;

    std::int64_t InsertText(std::int64_t offset, std::u16string_view s);
    std::int64_t DeleteText(std::int64_t offset, std::int64_t count = -1);
    std::int64_t GetTextSpan(std::int64_t offset, const char16_t** out, std::int64_t count = -1) const;
    std::int64_t TextLengthFrom(std::int64_t offset) const;
    const std::u16string& GetText() const { return m_text; }
    void SetText(std::u16string_view s) { m_text.assign(s); }
};

class RunDirective : public RunVerbatim
{
public:
    RunDirective(const AttrList* attrs, const TranslatedValueList* props, bool factoryFlag);
    RunDirective(const RunDirective& src, bool withContent, std::uint32_t generation, std::uint8_t pinCount);
    ~RunDirective() override;
    Run* m_ownedRun = nullptr; // freed with the directive by the factory
};

class RunEmptyTag : public Run
{
public:
    RunEmptyTag(std::uint16_t tagId, const AttrList* attrs, const TranslatedValueList* props,
                bool factoryFlag)
        : Run(kRunEmptyTag, tagId, attrs, props, factoryFlag)
    {}
    RunEmptyTag(const RunEmptyTag& src, bool withContent, std::uint32_t generation, std::uint8_t pinCount);
};

class RunInvalidMarkup : public RunVerbatim
{
public:
    RunInvalidMarkup(const AttrList* attrs, const TranslatedValueList* props, bool factoryFlag);
    RunInvalidMarkup(const RunInvalidMarkup& src, bool withContent, std::uint32_t generation,
                     std::uint8_t pinCount);
    std::int32_t m_reason = -1;
    std::u16string m_displayText;

    void SetDisplayText(std::u16string_view s);
    const std::u16string& GetRawText() const { return m_text; }
};

class RunList : public Run
{
public:
    // Inline, as Run's: the parser makes a list run for every element.
    RunList(RunKind kind, std::uint16_t tagId, const AttrList* attrs, const TranslatedValueList* props,
            bool factoryFlag)
        : Run(kind, tagId, attrs, props, factoryFlag)
    {}
    // A holder of runs owned by a document, parser context or edit operation.
    RunList() : RunList(kRunList, 0, nullptr, nullptr, false) {}
    RunList(const RunList& src, bool withContent, std::uint32_t generation, std::uint8_t pinCount);
    ~RunList() override;

    NodeList m_children;

    static Run* InsertFirstChild(RunList* list, Run* run);
    static Run* AppendChild(RunList* list, Run* run);
    static Run* InsertChildAfter(RunList* list, Run* run, Run* after);
    static Run* RemoveFirstChild(RunList* list);
    static Run* RemoveLastChild(RunList* list);
    static void HoistChildren(RunList* list);
    static bool IsEmpty(const RunList* list) { return Run::GetFirstChild(list) == nullptr; }
    static bool HasOnlyWhiteSpace(const RunList* list);
    static void SwapChildren(Run* a, Run* b);

private:
    // AppendChild's way for a text whose linking may change an adjacency.
    static Run* AppendTestingAdjacency(RunList* list, Run* run);
};

// Inline: the parser appends nearly every run it makes.
inline Run* RunList::AppendChild(RunList* list, Run* run)
{
    if (!list || !run || run->m_parent)
        return nullptr;
    // Only text with the formatter mark may change an adjacency: for every other run
    // AdjacencyBeforeLink marks it and answers no, as FinishLink then does.
    if (run->m_kind == kRunText && (run->m_flags & kRunFlagFormatter1))
        return AppendTestingAdjacency(list, run);
    if (run->m_kind != kRunText)
        run->m_flags |= kRunFlagWhiteSpaceChanged;
    list->m_children.PushBack(run);
    run->m_parent = list;
    return run;
}

class RunTag : public RunList
{
public:
    RunTag(std::uint16_t tagId, const AttrList* attrs, const TranslatedValueList* props, bool factoryFlag)
        : RunList(kRunTag, tagId, attrs, props, factoryFlag)
    {}
    RunTag(const RunTag& src, bool withContent, std::uint32_t generation, std::uint8_t pinCount);
    std::int16_t m_tagFormat[3] = {0, 0, 0};

    std::int16_t GetFormatValue(int i) const { return m_tagFormat[i]; }
    void SetFormatValue(int i, std::int16_t v) { m_tagFormat[i] = v; }
};

using RunObjectReleaseCallback = void (*)(RunObject* object, void* context, void* data);

class RunObject : public RunList
{
public:
    RunObject(std::uint16_t tagId, const AttrList* attrs, const TranslatedValueList* props, bool factoryFlag);
    RunObject(const RunObject& src, bool withContent, std::uint32_t generation, std::uint8_t pinCount);
    ~RunObject() override;

    std::uint64_t m_contentModelTag;
    void* m_objectData = nullptr;
    void* m_callbackContext = nullptr;
    RunObjectReleaseCallback m_releaseCallback = nullptr;

    std::uint64_t GetContentModelTag() const { return m_contentModelTag; }
    void SetContentModelTag(std::uint64_t tag) { m_contentModelTag = tag; }
    void* GetObjectData() const { return m_objectData; }
};

// The destructors are inline: freeing a tree calls the text and tag runs' ones by name.
inline Run::~Run()
{
    if (m_kind == kRunRecycled)
        return;
    if (m_parent)
    {
        NodeList::Remove(this);
        m_parent = nullptr;
    }
    delete m_styleData;
    m_styleData = nullptr;
    if (m_extras)
        ReleaseExtras();
    m_stamp = 0;
    // Most runs have no attributes and many no translated values: nothing to release then.
    if (m_attrs.block)
        AttrList::Free(m_attrs);
    if (m_props.list)
        TranslatedValueList::Free(m_props);
}

static_assert(sizeof(RunText) == 144, "a text run fills its pool chunk exactly");

inline RunText::~RunText()
{
    // Most texts live inside the run: only a pool buffer needs a call.
    if (m_text && m_text != m_inline)
        FreeBuffer();
    m_text = nullptr;
    m_length = m_capacity = 0;
}

inline RunList::~RunList()
{
    if (m_kind != kRunRecycled && !m_children.IsEmpty())
        HoistChildren(this);
}

inline RunList* AsRunList(Run* run)
{
    return run && run->IsListRun() ? static_cast<RunList*>(run) : nullptr;
}
inline const RunList* AsRunList(const Run* run)
{
    return run && run->IsListRun() ? static_cast<const RunList*>(run) : nullptr;
}
inline RunText* AsRunText(Run* run)
{
    return run && run->m_kind == kRunText ? static_cast<RunText*>(run) : nullptr;
}
inline const RunText* AsRunText(const Run* run)
{
    return run && run->m_kind == kRunText ? static_cast<const RunText*>(run) : nullptr;
}
// Directives and invalid markup share their verbatim text.
inline RunVerbatim* AsRunVerbatim(Run* run)
{
    return run && (run->m_kind == kRunDirective || run->m_kind == kRunInvalidMarkup)
               ? static_cast<RunVerbatim*>(run)
               : nullptr;
}
inline const RunVerbatim* AsRunVerbatim(const Run* run)
{
    return run && (run->m_kind == kRunDirective || run->m_kind == kRunInvalidMarkup)
               ? static_cast<const RunVerbatim*>(run)
               : nullptr;
}

// A list run carrying an operation of the undo history; walks and positions reject it.
class EditOp : public RunList
{
public:
    EditOp() : RunList(kRunEditOp, 0, nullptr, nullptr, false) {}
};

// ---- process-wide state -----------------------------------------------------------

// 1 turns the nested-document mode on: navigation sees render sub-documents in place of
// their hosts.
int GetNestedDocumentMode();
void SetNestedDocumentMode(int mode);

class StNestedDocumentMode
{
public:
    explicit StNestedDocumentMode(int mode) : m_saved(GetNestedDocumentMode())
    {
        SetNestedDocumentMode(mode);
    }
    ~StNestedDocumentMode() { SetNestedDocumentMode(m_saved); }

private:
    int m_saved;
};

// Whether the address holds a live run made by one of the run factories.
bool IsLiveRun(const Run* run);
class BlockPool;
void RegisterRunPool(const BlockPool* pool, bool add);
// While set, a clone takes over its source's live-view link record.
void SetHandleTransfer(bool on);
bool GetHandleTransfer();
// Lets the live view re-point its link record at a clone.
using LiveHandleRetarget = void (*)(RunAttachedData* record, Run* run);
void SetLiveHandleRetarget(LiveHandleRetarget fn);
// Points the run's live-view link record at the run.
void RetargetLiveHandle(Run* run);

// Event targets belong to the script host; it registers how they are made.
struct RunEventTargetHooks
{
    std::shared_ptr<RunAttachedData> (*make)(Run* run) = nullptr;
    std::shared_ptr<RunAttachedData> (*copy)(Run* run,
                                             const std::shared_ptr<RunAttachedData>& from) = nullptr;
    bool (*hasListeners)(const RunAttachedData* target) = nullptr;
};
void SetRunEventTargetHooks(const RunEventTargetHooks& hooks);

// The built-in tag a custom tag of the ThirdPartyTags definitions acts like, and whether
// the definitions call it a block.
std::uint16_t GetEquivalentTag(std::uint16_t tagId);
bool EquivalenceSaysBlock(std::uint16_t tagId);

// The template a run refers to, from its attribute list alone (translated values ignored).
void GetTemplateReference(const Run* run, std::u16string& out);

// Collapsible white space by the design view's rule (never inside an "&nbsp;" entity run).
bool IsCollapsibleWhiteSpace(char16_t c, const Run* textRun);
bool IsCollapsibleWhiteSpaceOrZeroWidth(char16_t c, const Run* textRun);
