#pragma once
// Builds the run tree of a page or a fragment from the tokenizer's events, under the tag
// rules: implied parents, closing and re-opening of misnested elements, extra end tags, and
// invalid markup that writes back as it came.

#include "runmodel/HTMLParser.h"
#include "runmodel/IHTMLParserContext.h"
#include "runmodel/TagIds.h"
#include "runmodel/TagRules.h"
#include "runmodel/ValidRunPtr.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class DocTypeContext;
class HTMLParser;
class IKernoRunFactory;
class NestingChecker;
class ParserSource;
class Run;
class RunList;
class ZVFileWrapper;

// The repairs a parse may make; the document loader fills them from the HTML preferences.
struct HTMLParseSettings
{
    int fixInvalidNesting = 1;     // "Fix Invalid Nesting"
    int throwAwayExtraEndTags = 1; // "Throw Away Extra End Tags"
    int warnRewrite = 0;           // "Warn When Rewriting Invalid HTML"
    int warnInvalidMarkup = 0;
    int refreshToggles = 1;
    int fragmentInsertion = 0;
};

// What the parser asks of the document's source-format profile.
class IHTMLParseNameProfile
{
public:
    virtual ~IHTMLParseNameProfile() = default;
    // The canonical spelling of a tag; flags bit 0x20: the tag keeps its source spelling.
    virtual std::u16string GetTagName(KERNO_TAG_ID id, std::uint32_t* flags);
    virtual std::u16string GetAttrName(KERNO_ATTR_ID id);
    // Bit 2 set: names are written in a fixed case. Bit 1 chooses upper case.
    virtual std::uint32_t GetTagCaseWord() { return 0; }
    virtual std::uint32_t GetAttrCaseWord() { return 0; }
};

// What the parser asks of the document, its run manager and its style table. The defaults do
// nothing, for parses outside a document.
class IHTMLParseHost
{
public:
    virtual ~IHTMLParseHost() = default;
    virtual void ResetStyles(bool reload) {}
    virtual void AnnounceObject(Run* run) {}
    virtual bool SkipsStyleData() { return true; }
    virtual void AttachStyleData(Run* run) {}
    virtual void StyleSheetsChanged() {}
    // 1 absolutely, 2 relatively positioned, else 0.
    virtual int RunPositioning(Run* run) { return 0; }
    virtual void SetHasConditionalComments() {}
    virtual void ToggleVisibilityScan(RunList* target) {}
    virtual std::u16string GetDocumentTypeId() { return {}; }
    // Flags (2 XML, 8 text, 0x20 CSS) of the registered document type whose extension the name
    // ends with; false when none is registered for it.
    virtual bool DocumentTypeFlagsForName(const char16_t* name, unsigned* flags);
    virtual bool HasDocument() { return false; }
};

class HTMLParserContext : public IHTMLParserContext, public HTMLParser::IDirectText
{
public:
    enum ParseFlags : unsigned
    {
        kParseNeutral = 1,
        kParseXml = 2,
        kParsePlainText = 8,
        kParseIntlStrings = 0x10,
        kParseCss = 0x20,
    };
    enum Options : unsigned
    {
        kKeepProfileCase = 1,
        kFixedTagCase = 2,
        kFixedAttrCase = 4,
        kKeepCR = 8,
        kXmlEmptyTrailer = 0x10,
    };
    enum Status
    {
        kNoSource = -5,
        kPostParseFailed = -6,
    };

    // Null collaborators take do-nothing defaults; the table defaults to the document rules.
    HTMLParserContext(IHTMLParseNameProfile* profile, TagInfoTable* table, EntityCodec* codec,
                      IKernoRunFactory& factory, IHTMLParseHost* host = nullptr, int serverModelFlag = 0,
                      DocTypeContext* docType = nullptr, IKernoDoc* document = nullptr);
    ~HTMLParserContext() override;
    HTMLParserContext(const HTMLParserContext&) = delete;
    HTMLParserContext& operator=(const HTMLParserContext&) = delete;

    HTMLParseSettings settings;

    // A document from its reader, the parse mode following the reader's file name.
    int ParseSource(ZVFileWrapper* reader, RunList* target, unsigned flags, unsigned options,
                    bool refreshStyles);
    int ParseSourceInto(ZVFileWrapper* reader, RunList* target, KERNO_TAG_ID rootTag, unsigned flags,
                        unsigned options, bool fragment, bool refreshStyles);
    int ParseText(const char16_t* text, int length, RunList* target, unsigned flags, unsigned options,
                  bool refreshStyles);
    int ParseTextAsFragment(const char16_t* text, int length, RunList* target, unsigned flags,
                            unsigned options, bool refreshStyles);
    int ParseTextEx(const char16_t* text, int length, RunList* target, KERNO_TAG_ID rootTag, unsigned flags,
                    unsigned options, bool fragment, bool refreshStyles, bool nestingOption);
    int ParseInto(RunList* target, KERNO_TAG_ID rootTag, unsigned flags, unsigned options, bool fragment,
                  bool refreshStyles, bool nestingOption);
    int SetTextSource(const char16_t* text, int length);
    void ParseFlagsForDocumentType(unsigned& flags, const char16_t* fileName);
    int GetSourceOffset() const;
    const std::u16string& GetLogText() const { return m_log; }
    int GetLogCount() const { return m_logCount; }
    int ReadLogEntry(std::size_t& position, long* line, long* column, std::u16string* text) const;
    bool WasRewritten() const { return m_rewritten; }
    bool SawDoctype() const { return m_sawDoctype; }

    // ---- tokenizer events -----------------------------------------------------
    BOOL IsRawTextContent() override;
    BOOL IsEntityTextContent() override;
    BOOL IsScriptTextContent() override;
    BOOL IsMarkupContent() override;
    BOOL ReservedQuery() override { return 0; }
    BOOL InServerExpressionContext() override;
    BOOL InLockedRegion() override { return m_lockDepth > 0; }
    BOOL InObjectElement() override { return m_objectDepth > 0; }
    int GetCodePage() override;
    BOOL HasEntityForChar(char16_t ch) override;
    std::u16string_view PeekDirect() override;
    std::size_t TakeDirectText(std::size_t count, std::size_t lineFeeds, bool& ok,
                               std::u16string_view& rest) override;
    void SkipDirect(std::size_t count) override;
    const char16_t* const* DirectAsciiEntities() override;
    BOOL LookupEntity(const char16_t* name, char16_t* ch, const char16_t** extra) override;
    BOOL MapCharCode(unsigned code, char16_t* ch) override;
    BOOL BeginStartTag(const char16_t* name) override;
    BOOL EndStartTag(const char16_t* trailer) override { return CloseStartTag(trailer, 0, 0); }
    BOOL BeginEndTag(const char16_t* name) override;
    BOOL EndEndTag(const char16_t* trailer) override;
    BOOL AbortStartTag(const char16_t* text, BOOL closeQuote) override;
    BOOL SetAttribute(const char16_t* name, const char16_t* value, const char16_t* sourceText,
                      const char16_t* sourceValue) override;
    BOOL EmptyAttributeValue(const char16_t*) override { return 1; }
    BOOL AddInvalidTag(const char16_t* text) override;
    BOOL EarlyEndOfFile(const char16_t* attributeName) override;
    BOOL SetStartTagTrailer(const char16_t* text) override;
    BOOL BeginText() override;
    BOOL FlushText() override;
    char16_t AddChar(char16_t ch) override;
    BOOL AddEntityText(const char16_t* text, const char16_t* entitySource, int length) override;
    BOOL AddDirective(int kind, const char16_t* text, int length, BOOL unclosed) override;
    BOOL EndOfInput() override;
    int Report(const char* function, const char16_t* message) override;
    BOOL AddProcessingInstruction(const char16_t* text) override;
    BOOL ReservedEvent35() override { return 0; }
    BOOL BeginCData() override;
    BOOL EndCData() override;
    IKernoDoc* GetDocument() override { return m_document; }
    BOOL CloseStartTag(const char16_t* trailer, BOOL trailerEndsTag, BOOL closeQuote);

    // ---- tree building ----------------------------------------------------------
    int InsertRun(Run* run, int repair);
    int InsertImpliedParent(const ValidTagInfo& record);
    int AppendRun(Run* run);
    Run* FindOpenHrefAnchor(Run* run);
    int UnwindTag(KERNO_TAG_ID tag, std::u16string_view written, std::u16string_view trailer);
    int CloseTo(Run* obj, int* reason, bool isEndTag, bool mayDefer, Run** awaited);
    Run* CloseCurrent(int kind, bool warn);
    void DemoteToInvalid(Run* e, int reason);
    Run* InsertInvalidMarkupRun(const std::u16string& text, int reason, Run* after, KERNO_TAG_ID tag,
                                Run* source);
    Run* InsertInvalidEndTag(KERNO_TAG_ID tag, const char16_t* name, const std::u16string& trailer,
                             int reason, Run* after);
    Run* InvalidFromRun(Run* run, int reason, Run* after);
    int FlushDeferred(Run* awaited);

    // The start tag of a run as written (name, attributes in their source form, trailer).
    static std::u16string WriteStartTag(const Run* run);
    static std::u16string DisplayName(KERNO_TAG_ID tag, bool endTag);
    static const char16_t* WarningText(int number);

private:
    // Whether the reader may be read in place: this class exactly (a subclass may add text its own
    // way); found on the first look, -1 until then.
    int m_directReading = -1;

    struct DeferredRecord
    {
        Run* awaited = nullptr;
        Run* run = nullptr;     // a run to insert later, or null for an end tag
        Run* element = nullptr; // the element the end tag closes
        KERNO_TAG_ID tag = 0;
        std::u16string written;
        std::u16string trailer;
        bool cutShort = false; // the end tag had no '>'
    };

    static char16_t ReadCharThunk(void* self);
    char16_t ReadSourceChar();
    void InstallReader();
    // TakeDirectText's way when the stretch does not go into the buffer at once.
    std::size_t TakeDirectTextInSteps(std::size_t count, std::size_t lineFeeds, bool& ok,
                                      std::u16string_view& rest);
    int PushTextSource(const char16_t* text, int length, bool borrow);
    void PopSource();
    void PopAllSources();
    int InnerPass(RunList* target, KERNO_TAG_ID rootTag, unsigned flags, unsigned options, bool fragment,
                  bool refreshStyles, bool nestingOption);
    int RunTokenizer();
    void ResetState(RunList* target);
    void PostParse(RunList* target, int& status);
    Run* MakeImpliedRun(KERNO_TAG_ID tag);
    void Log(int number, std::u16string_view a = {}, std::u16string_view b = {}, std::u16string_view c = {});
    void Discard(Run* run);
    void MarkRewritten(int warning, std::u16string_view a = {}, std::u16string_view b = {});
    bool FlushTextBuffer();
    bool LinkAllowedText(Run* run);
    // A start tag the tokenizer gave up on while repairs keep it still goes into the tree. Inline:
    // every tag, text and entity asks first.
    void SettleAbandonedStartTag()
    {
        if (m_pending && !m_inCloseStart)
            CloseStartTag(u"", 0, 0);
    }
    void DemoteUnclosedElements();
    void SetProp(Run* run, std::int64_t key, std::u16string_view value);
    void RemoveProp(Run* run, std::int64_t key);
    bool HasProp(const Run* run, std::int64_t key) const { return run->HasProperty(key); }
    std::uint32_t TagFlags(KERNO_TAG_ID tag);
    bool HasOptionalEnd(const Run* run);
    bool IsTransparent(const Run* run);
    bool IsUndefined(KERNO_TAG_ID tag);
    int ClosePriority(const Run* run);
    int CompareClose(const Run* a, const Run* b);
    bool IsNamedAnchor(const Run* run) const;
    bool IsFormattingTag(KERNO_TAG_ID tag) const;
    bool IsOpen(const Run* run) const;
    bool IsImpliedOpen(const Run* run) const;
    void ResetCheckerAt(Run* list);
    void MoveChildrenAfter(Run* e);
    void CollapseCheck(Run* run);
    void ApplyEndTagMarks(Run* e, KERNO_TAG_ID tag, std::u16string_view written, std::u16string_view trailer);
    void ReplaceEndTagMarks(Run* e, KERNO_TAG_ID tag, std::u16string_view written,
                            std::u16string_view trailer);
    void RecordWrittenName(Run* run, KERNO_TAG_ID tag, std::u16string_view written, std::int64_t key);
    Run* ShallowCopy(Run* run);
    bool ReopenCopies(std::vector<Run*>& copies);
    // Inline: asked before most texts are written out, and the queue is seldom used.
    void RunQueueIfAny()
    {
        if (!m_queue.empty() && !m_queueRunning)
            FlushDeferred(nullptr);
    }
    void UnwindDeferred(const DeferredRecord& rec);
    bool QueueWaits() const { return !m_awaited.empty(); }
    void QueueRun(Run* run);
    bool InsertDirectiveOrQueue(Run* run);
    int BeginCommentElement(const std::u16string& rest, const std::u16string& head, KERNO_TAG_ID element,
                            const char16_t* closing, const char16_t* attribute);
    int BeginCustomObject(const std::u16string& rest, const std::u16string& head);
    int EndCommentElement(const std::u16string& rest, const std::u16string& head, KERNO_TAG_ID element);
    void ParseTranslatedValueAttribute(const char16_t* value, Run* run);
    void SwitchCodePage(int codePage);
    struct CanonicalName
    {
        std::u16string name;
        std::uint32_t flags = 0;
        bool known = false;
        // The last written form recorded for the tag and its atom (a reference held here), so
        // that each start and end tag stores the atom instead of interning the text again.
        std::u16string written;
        std::int64_t writtenAtom = -1;
    };
    // Tables and library items this pass made, so that the pass after the tokenizer can skip
    // what cannot need it.
    void NoteMadeRun(Run* run);
    std::vector<Run*> OutermostMadeTables(RunList* target);
    // The profile's spelling of a tag, asked once per tag and pass.
    CanonicalName& CanonicalTagName(KERNO_TAG_ID tag);
    void ReleaseWrittenNameAtoms();
    // Stores value under key through an atom held with its text, interning only when it changes
    // (valueHeld: the caller found the text held).
    void SetPropHeld(Run* run, std::int64_t key, std::u16string_view value, std::u16string& heldText,
                     std::int64_t& heldAtom, bool valueHeld = false);
    // The same for values that recur all through a page (entity sources, markers).
    void SetRecurringProp(Run* run, std::int64_t key, std::u16string_view value);

    // Collaborators.
    IHTMLParseNameProfile* m_profile;
    TagInfoTable& m_table;
    EntityCodec* m_codec;
    IKernoRunFactory& m_factory;
    IHTMLParseHost* m_host;
    int m_serverModelFlag;
    DocTypeContext* m_docType;
    IKernoDoc* m_document;
    std::unique_ptr<IHTMLParseNameProfile> m_ownProfile;
    std::unique_ptr<IHTMLParseHost> m_ownHost;
    std::unique_ptr<NestingChecker> m_checker;

    // Per-parse state.
    unsigned m_flags = 1;
    unsigned m_options = 0;
    bool m_fragment = false;
    bool m_refresh = false;
    KERNO_TAG_ID m_rootTag = 289;
    bool m_nestingOption = false;
    bool m_hasPendingEnd = false;
    std::u16string m_pendingName; // the pending start tag's name if it starts "gq", else empty
    bool m_inCloseStart = false;
    bool m_flushing = false;
    RunList* m_root = nullptr;
    RunList* m_insertion = nullptr;
    Run* m_head = nullptr;
    Run* m_body = nullptr;
    Run* m_html = nullptr;
    Run* m_pending = nullptr;
    ValidTagInfo m_scratchInfo;
    bool m_rawTag = false;
    std::u16string m_rawBuffer;
    char16_t m_rawQuote = 0;
    // The tokenizer announces a value cut short before handing it over.
    bool m_nextValueUnclosed = false;
    bool m_lastValueUnclosed = false;
    // The end tag being handled had no '>' (cut short by the next tag); kept with deferred
    // end tags, which are handled after the tokenizer has moved on.
    bool m_endCutShort = false;
    Run* m_pendingText = nullptr;
    std::u16string m_textBuffer;
    // Text the direct path took from the text source and has not copied yet. While it is set
    // it is all the buffered text (m_textBuffer is empty); sources are not pushed, popped or
    // rewound meanwhile (InstallReader copies it first), so what it points into stays.
    std::u16string_view m_heldText;
    void CopyHeldText()
    {
        if (!m_heldText.empty())
        {
            m_textBuffer.assign(m_heldText);
            m_heldText = {};
        }
    }
    // All the text waiting to be written out, wherever it is kept.
    std::u16string_view WaitingText() const
    {
        return m_heldText.empty() ? std::u16string_view(m_textBuffer) : m_heldText;
    }
    std::u16string m_pendingEndName;
    std::u16string m_pendingEndWritten;
    std::int64_t m_charCount = 0;
    long m_line = 1;
    std::int64_t m_lineStart = 0;
    int m_codePage = 0;
    bool m_charsetDecided = false;
    int m_outputDepth = 0;
    int m_objectDepth = 0;
    int m_lockDepth = 0;
    bool m_sawDoctype = false;
    bool m_sawToggle = false;
    bool m_rewritten = false;
    bool m_xmlDummyBody = false;
    bool m_sawPhpXmlEcho = false;
    Run* m_lastInvalidEnd = nullptr;
    std::vector<Run*> m_undefinedEmpty;
    std::vector<Run*> m_implied;
    std::vector<Run*> m_reopened;
    std::vector<Run*> m_invalidRuns;
    std::vector<DeferredRecord> m_queue;
    std::vector<Run*> m_awaited;
    std::vector<Run*> m_queuedEndElements;
    bool m_queueRunning = false;
    std::vector<std::int64_t> m_suppressed;
    std::vector<std::int64_t> m_needed;
    std::unique_ptr<RunList> m_discard;
    std::vector<ValidRunPtr<Run>> m_madeTables; // pinned: a freed one is never given back meanwhile
    bool m_madeLibItem = false;
    bool m_targetHadRuns = false;
    std::vector<CanonicalName> m_canonicalTags; // by built-in tag id
    CanonicalName m_canonicalOther;
    struct HeldValue
    {
        std::u16string text;
        std::int64_t atom = -1;
    };
    HeldValue m_recurringValues[64]; // by a hash of the text

    // Input.
    std::vector<std::unique_ptr<ParserSource>> m_sources; // top last
    ParserSource* m_readSource = nullptr;                 // the top, kept by InstallReader
    std::vector<std::unique_ptr<ParserSource>> m_kept;
    bool m_keepPopped = false;
    bool m_haltedAtFFFF = false;
    HTMLParser* m_tokenizer = nullptr;

    // Warnings log.
    std::u16string m_log;
    int m_logCount = 0;

    // End tags.
    // Whether the element carries a mark an earlier end tag left (omitted end, written name,
    // trailer, no '>').
    static bool HasEndTagMark(Run* e, std::int64_t unclosedKey);
    // The id of an end tag's name (not empty). Built-in answers are kept by spelling: a page
    // repeats its few end tags, and the answer for a built-in name never changes.
    KERNO_TAG_ID EndTagId(const std::u16string& name);
    struct EndNameSlot
    {
        std::u16string name;
        KERNO_TAG_ID tag = 0;
    };
    EndNameSlot m_endNames[128];

    // The profile's spelling of a built-in attribute, asked once per attribute and pass.
    const std::u16string& CanonicalAttrName(KERNO_ATTR_ID id);
    // Records an attribute's source text as a property (the atom of the last one is kept).
    void RecordAttrSource(Run* run, std::int64_t id, std::u16string_view source);
    struct AttrSpelling
    {
        std::u16string name;
        bool known = false;
        std::u16string source;        // the last source recorded
        std::int64_t sourceAtom = -1; // its atom, a reference held here
    };
    AttrSpelling& AttrSpellingOf(KERNO_ATTR_ID id) // built-in ids only
    {
        if (m_attrSpellings.size() < kBuiltInAttrCount)
            m_attrSpellings.resize(kBuiltInAttrCount);
        return m_attrSpellings[id];
    }
    std::vector<AttrSpelling> m_attrSpellings; // by built-in attribute id
    std::u16string m_attrSpellingOther;

    // InsertRun's steps for a run not allowed where it stands, apart so that the common
    // append stays small.
    int PlaceRun(Run* run, int repair);
    // CloseTo's steps when the element is not the innermost one (or end tags wait).
    int CloseOuter(Run* obj, int* reason, bool isEndTag, bool mayDefer, Run** awaited);
    // CloseCurrent's repair of an element whose end tag may not be left out: false when it was
    // demoted to invalid markup instead.
    bool CloseWithoutEndTag(Run* e, bool warn);
};

// Parses a UTF-16 text into runs below the target with the given repairs (a whole document
// unless fragment is set). Answers 0 or a negative status; the warnings log goes to log.
int ParseHTMLText(std::u16string_view text, RunList* target, IKernoRunFactory& factory,
                  const HTMLParseSettings& settings = {}, unsigned flags = 1, unsigned options = 0,
                  bool fragment = false, std::u16string* log = nullptr);
