#pragma once
// Writes a run tree, or a range of it, back as HTML source. Whatever the parser kept of the
// markup as typed (name spelling, attribute lead-ins, trailers, entity names, omitted tags) is
// written again, so an unmodified tree comes back as it was read. The same walk, with no
// output, counts characters to map source offsets to run positions and back.

#include "mfc/CString.h"
#include "runmodel/RunPosition.h"
#include "runmodel/RunScanner.h"
#include "runmodel/TagIds.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class CFile;
class DocTypeContext;
class EntityCodec;
class TagInfoTable;
struct ValidTagInfo;

// Rows of the attribute table for what the parser records on runs beyond RunModelIds.h.
namespace genattr
{
constexpr std::int64_t ORIG = 258, EMIT_WITHOUT_ENTITY_ENCODING = 383, GEN_OBJ_SUBRUNS = 385,
                       UNCLOSED_DIRECTIVE = 404, XML_CDATA_TAG = 408, LAYOUT_CELL = 412;
} // namespace genattr

// Services of later subsystems the generator asks for; each may be left empty and then
// answers its default.
struct HTMLGeneratorServices
{
    // A preference value by section and key.
    std::function<int(const char16_t* section, const char16_t* key, int def)> preference;
    // Whether the attribute holds a link of its tag (links are never entity-encoded).
    std::function<bool(KERNO_TAG_ID tag, KERNO_ATTR_ID attr)> isLinkAttribute;
    // The tag library's value type of an attribute: 0 by preference, 1 always, 2 never encode.
    std::function<int(KERNO_TAG_ID tag, KERNO_ATTR_ID attr)> attributeValueType;
    // The length of the server markup that begins at pos of an attribute value, or 0.
    std::function<std::size_t(std::u16string_view value, std::size_t pos)> serverMarkupAt;
    // The tag library's declared attribute order of a tag, or null.
    std::function<const std::vector<std::u16string>*(KERNO_TAG_ID tag)> attributeOrder;
    // The current paste: its type (-1 none, 0 text only, 1-4 structured) and line-break flag.
    std::function<int()> pasteType;
    std::function<bool()> pasteRetainsLineBreaks;
};
void SetHTMLGeneratorServices(HTMLGeneratorServices services);
const HTMLGeneratorServices& GetHTMLGeneratorServices();

// Receives what the generator writes, with the runs it comes from.
class HTMLGenTarget
{
public:
    virtual ~HTMLGenTarget() = default;
    // chars[count] is a terminating 0 that is not counted.
    virtual void Text(const char16_t* chars, int count) = 0;
    virtual void BeginText(Run* run, Run* parent, int kind) = 0;
    virtual void EndText(Run* run) = 0;
    virtual void BeginTag(Run* run) = 0;
    virtual void EndTag(Run* run) = 0;
    virtual void BeginDirective(Run* run, Run* parent, int kind) = 0;
    virtual void EndDirective(Run* run) = 0;
    virtual void BeginInvalid(Run* run, Run* parent, int kind) = 0;
    virtual void EndInvalid(Run* run) = 0;
};

class HTMLGenTargetString : public HTMLGenTarget
{
public:
    explicit HTMLGenTargetString(CString& out) : m_out(out) {}
    void Text(const char16_t* chars, int count) override;
    void BeginText(Run*, Run*, int) override {}
    void EndText(Run*) override {}
    void BeginTag(Run*) override {}
    void EndTag(Run*) override {}
    void BeginDirective(Run*, Run*, int) override {}
    void EndDirective(Run*) override {}
    void BeginInvalid(Run*, Run*, int) override {}
    void EndInvalid(Run*) override {}

private:
    CString& m_out;
};

// A caret or selection: its start and end positions.
struct RunCaret
{
    RunPosition start;
    RunPosition end;
};

class HTMLGenerator;

// Writes each run kind in its fixed way.
class HGScanner : public SmallTOCRunScanner
{
public:
    explicit HGScanner(HTMLGenerator* gen) : m_gen(gen) {}
    int ScanText(RunScanner*, Run* run, int kind, int phase, void*) override;
    int ScanDirective(RunScanner*, Run* run, int kind, int phase, void*) override;
    int ScanEmptyTag(RunScanner*, Run* run, int kind, int phase, void*) override;
    int ScanInvalidMarkup(RunScanner*, Run* run, int kind, int phase, void*) override;
    int ScanTag(RunScanner*, Run* run, int kind, int phase, void*) override;
    int ScanObject(RunScanner*, Run* run, int kind, int phase, void*) override;

protected:
    HTMLGenerator* m_gen;
};

// Writes the text content only.
class HGScannerText : public HGScanner
{
public:
    using HGScanner::HGScanner;
    int ScanText(RunScanner*, Run* run, int kind, int phase, void*) override;
    int ScanDirective(RunScanner*, Run*, int, int, void*) override { return kWalkContinue; }
    int ScanEmptyTag(RunScanner*, Run* run, int kind, int phase, void*) override;
    int ScanInvalidMarkup(RunScanner*, Run*, int, int, void*) override { return kWalkContinue; }
    int ScanTag(RunScanner*, Run* run, int kind, int phase, void*) override;
    int ScanObject(RunScanner*, Run*, int, int, void*) override { return kWalkContinue; }
};

class HTMLGenerator
{
public:
    // lineEndMode: 10 (LF), 13 (CR) or 3338 (CR LF). docType may be null (plain HTML).
    HTMLGenerator(TagInfoTable* tagTable, EntityCodec* codec, DocTypeContext* docType, int lineEndMode,
                  bool sourceForm, bool wholeTables);
    ~HTMLGenerator();
    HTMLGenerator(const HTMLGenerator&) = delete;
    HTMLGenerator& operator=(const HTMLGenerator&) = delete;

    // Wrapper kinds 0 and 3 write the range alone; 1 and 2 also balance it with the tags of
    // the ancestors it leaves open. True when the walk reached the end of the range.
    bool Generate(CFile* file, const RunRange& range, int wrapperKind);
    bool Generate(HTMLGenTarget* target, const RunRange& range, int wrapperKind);
    bool GenerateRangeToString(CString& out, const RunRange& range, int wrapperKind);
    bool GenerateText(CFile* file, const RunRange& range, bool keepCR);

    // Plain text to HTML by the settings of the current paste.
    bool TextToHTMLString(CString& out, const char16_t* text, bool verbatim, bool listItems);
    bool TextToHTMLFile(CFile* out, const char16_t* text, bool verbatim, bool listItems);
    bool TextFileToHTML(CFile* out, CFile* in, bool verbatim, bool listItems);

    // Source offsets of the generated text to a range, and run carets to offsets.
    // Adjust kinds: 0 none, 1 general, 2 then inside BODY, 3 then inside HEAD or BODY.
    bool SourceOffsetsToRunRange(std::int64_t startOffset, std::int64_t endOffset, RunRange& result,
                                 Run* root, int adjustKind, bool showInvisibles, bool selectWholeElements);
    bool CaretsToSourceOffsets(const std::vector<RunCaret>& carets, std::vector<std::int64_t>& starts,
                               std::vector<std::int64_t>& ends, bool countInsideLockedRegions);
    bool CaretToSourceOffset(const RunCaret& caret, std::int64_t& start, std::int64_t& end);

    std::int64_t GetOutputOffset() const { return m_outputOffset; }
    // Whether the "&" before p starts a reference that is kept as typed: "#" and a decimal
    // number, or a name the codec knows followed by ";".
    static bool KeepsReference(const EntityCodec* codec, const char16_t* p, std::int64_t n);
    // The tag sets that decide which ancestors wrap a copied fragment.
    static bool IsInlineFormattingTag(std::uint16_t id);
    static bool IsFlowContainerTag(std::uint16_t id);
    static bool IsBlockSetTag(std::uint16_t id);
    static bool IsParagraphLikeTag(std::uint16_t id);
    // The reference a text run was typed as, or null.
    static const char16_t* EntityNameOf(const Run* run);
    void SetKeepCR(bool keep) { m_keepCR = keep; }

private:
    friend class HGScanner;
    friend class HGScannerText;

    enum Mode
    {
        kModeWrite = 0,
        kModeOffsetsToRange = 1,
        kModeCaretsToOffsets = 2,
    };

    // ---- output -------------------------------------------------------------
    void Reset();
    void Flush();
    void PutChar(char16_t c);
    void PutLineEnd();
    void PutMarkup(std::u16string_view s);
    void PutRaw(const char16_t* p, std::int64_t n);
    void PutCollapsed(const char16_t* p, std::int64_t n);
    void PutEncoded(const char16_t* p, std::int64_t n, bool keepReferences);
    void PutAttributeValue(std::u16string_view value);
    bool RunGeneration(const RunRange& range, int wrapperKind);

    // ---- run kinds ----------------------------------------------------------
    int WriteText(Run* run);
    int WriteDirective(Run* run);
    int WriteInvalid(Run* run);
    int WriteTag(Run* run, bool leaving);
    void WriteStartTag(Run* run, const ValidTagInfo* info);
    void WriteEndTag(Run* run);
    void WriteAttributes(Run* run);
    void WriteEmptyFiller(Run* run);
    void PrepareLibraryItem(Run* run);
    bool TextIsEncoded(const Run* run) const;
    std::int64_t CharCost(char16_t c, bool encoded);
    void SetInnermostFrom(const Run* run);
    std::uint32_t TagFlags(KERNO_TAG_ID id) const;
    void WriteWrapperTags(std::vector<Run*>& stack, bool end);
    void ComputeWrappers(const RunRange& range, int kind, std::vector<Run*>& startStack,
                         std::vector<Run*>& endStack);

    // ---- offsets ------------------------------------------------------------
    bool Tracking() const { return m_mode != kModeWrite; }
    bool InLockedRegion() const { return m_lockDepth > 0; }
    int LockedVisit(Run* run, bool leaving);
    bool MarkupTargetsBefore(Run* run, bool leaving);
    void MarkupTargetsAfter(Run* run, bool leaving, std::int64_t startOffset, bool listRun);
    int TextTargets(Run* run, std::int64_t from, std::int64_t to);
    int CaretsAt(Run* run, std::int64_t offsetOnRun, std::int64_t outputOffset);
    int CaretTextOffsets(Run* run, std::int64_t from, std::int64_t to);
    bool AllFound() const;
    void AdjustRange(RunRange& range, Run* root, int adjustKind, bool showInvisibles, bool selectWhole);
    static void KeepInsideBodyOrHead(RunRange& range, Run* root, int adjustKind);
    void PlaceCaret(RunRange& range, Run* body);
    void KeepOutOfTables(RunRange& range) const;
    bool IsExactlyOneLockedRegion(const RunRange& range) const;

    // ---- text only ----------------------------------------------------------
    bool TextToHTML(const char16_t* text, std::size_t length, bool verbatim, bool listItems, bool fromFile);
    void EmitBreaks(int n, bool listItems, bool retainBreaks, bool& paragraphOpen);

    TagInfoTable* m_tagTable;
    EntityCodec* m_codec;
    DocTypeContext* m_docType;
    int m_lineEndMode;
    bool m_sourceForm;
    bool m_wholeTables;
    bool m_keepCR = false;
    bool m_encodeAttrEntities = true;
    bool m_isXhtml = false;
    KERNO_TAG_ID m_brTag;
    KERNO_TAG_ID m_libItemTag;
    KERNO_TAG_ID m_phpXmlTag; // an XML declaration inside a PHP page

    char16_t m_buffer[4096];
    int m_fill = 0;
    char16_t m_last = 10;
    std::int64_t m_outputOffset = 0;
    CFile* m_file = nullptr;
    HTMLGenTarget* m_target = nullptr;
    std::uint32_t m_innermostFlags = 0; // of the innermost tag written so far
    std::int64_t m_lockStartOffset = 0;
    int m_lockDepth = 0;
    Mode m_mode = kModeWrite;
    RunRange m_range;
    bool m_textOnly = false;
    std::vector<Run*> m_preserving;

    // mode 1
    std::int64_t m_targets[2] = {0, 0};
    RunPosition m_found[2];
    int m_insideMark[2] = {0, 0};
    // mode 2
    const std::vector<RunCaret>* m_carets = nullptr;
    std::vector<std::int64_t>* m_caretStarts = nullptr;
    std::vector<std::int64_t>* m_caretEnds = nullptr;
    bool m_countInLocked = false;

    HGScanner m_scanner;
    HGScannerText m_textScanner;
};
