#pragma once
// Writes a range of a run tree into an output stream for saving and copying: the generator's
// rules per run kind, plus names in the case of the source format, design-time values,
// minimised boolean attributes, live-edit identifiers, placeholders for server markup and the
// offsets of what was written.

#include "runmodel/RunPosition.h"
#include "runmodel/RunScanner.h"
#include "runmodel/TagIds.h"

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

class DocTypeContext;
class EntityCodec;
class IKernoRunFactory;
class IKernoStream;
class TagInfoTable;

// What the writer asks of the document's source format; the defaults write the name tables'
// spelling with line feeds.
class IHTMLOutputFormat
{
public:
    virtual ~IHTMLOutputFormat() = default;
    // 10 (LF), 13 (CR) or 3338 (CR LF).
    virtual int GetLineEndMode() { return 10; }
    virtual std::u16string GetTagName(KERNO_TAG_ID id, std::uint32_t* nameFlags);
    virtual std::u16string GetAttrName(KERNO_TAG_ID tag, KERNO_ATTR_ID id);
    // 0 encode by preference, 1 always, 2 never.
    virtual int GetAttrValueType(KERNO_TAG_ID tag, KERNO_ATTR_ID id) { return 0; }
    // Whether the tag library defines the attribute as a flag.
    virtual bool IsFlagAttribute(KERNO_TAG_ID tag, KERNO_ATTR_ID id) { return false; }
};

// Services of later subsystems; each may be left empty.
struct HTMLOutputServices
{
    // The live view assigns identifiers to the tags it shows.
    std::function<bool()> assigningLiveEditIds;
    std::function<std::u16string(Run* run)> liveEditId;
    // The computed display of a run through the view cache: true when it is not inline.
    std::function<bool(Run* run)> isBlockLevel;
};
void SetHTMLOutputServices(HTMLOutputServices services);

struct HTMLOutputOptions
{
    bool sourceForm = true;
    bool useTranslatedValues = false;
    bool writeTranslatedAttributes = false;
    // Receive (start, end) offsets of tracked invalid markup, start offsets of tag runs, and
    // the offset before each text and start tag.
    std::vector<std::pair<std::int64_t, std::int64_t>>* invalidMarkupOffsets = nullptr;
    std::map<const Run*, std::int64_t>* tagOffsets = nullptr;
    std::vector<std::int64_t>* offsets = nullptr;
    bool minimizeBooleanAttributes = false;
    bool previewDocument = false;
    bool stripLiveEditIds = false;
    bool writeDirectives = true;
    // Makes and frees the temporary SPAN and "gqoutput" wrappers of a copied fragment; without
    // one, such wrappers are left out.
    IKernoRunFactory* runFactory = nullptr;
};

class HTMLOutput
{
public:
    enum OptionBits : unsigned
    {
        kWrapPartialRange = 0x1,
        kWrapInlineOnly = 0x2,
        kWrapNonCommonAncestors = 0x4,
        kSkipInstanceParams = 0x8,
        kNoEntityEncoding = 0x20,
        kInlineSpans = 0x40,
        kNoServerMarkup = 0x100,
    };

    HTMLOutput(IHTMLOutputFormat* format, TagInfoTable* tagTable, EntityCodec* codec, DocTypeContext* docType,
               const HTMLOutputOptions& options = {});
    virtual ~HTMLOutput();
    HTMLOutput(const HTMLOutput&) = delete;
    HTMLOutput& operator=(const HTMLOutput&) = delete;

    // True when everything was written and the walk reached the end of the range.
    bool WriteRange(const RunRange& range, IKernoStream* stream, unsigned optionBits,
                    std::set<std::u16string>* classNames = nullptr);

    virtual bool WriteText(Run* run);
    virtual bool WriteDirective(Run* run);
    virtual bool WriteInvalidMarkup(Run* run);
    virtual bool WriteTag(Run* run, bool leaving);
    virtual bool WriteAttributeWithLeadIn(Run* run, const char16_t* leadIn, const char16_t* value,
                                          const char16_t* storedValue, KERNO_TAG_ID tag, KERNO_ATTR_ID attr);
    virtual bool WriteEmptyFiller();

    // Characters written in this pass, line ends counted as written.
    std::int64_t GetWrittenCount() const { return m_count; }

protected:
    bool Put(char16_t c);
    bool PutString(std::u16string_view s);
    bool PutEncoded(std::u16string_view s, bool keepReferences, bool serverMarkup);
    bool Mark(int event);
    bool WriteStartTag(Run* run, bool forWrapper);
    bool WriteEndTag(Run* run);
    bool WriteAttributes(Run* run);
    void SetCurrentTag(Run* run);
    std::u16string TagNameFor(const Run* run);
    void ComputeWrappers(const RunRange& range, unsigned bits);
    void ComputeWrapperPass(const RunRange& range, unsigned bits, int pass, bool inlineRange,
                            const std::vector<Run*>& startOfPass0);
    Run* MakeSpanWrapper(Run* run);
    Run* MakeTemporaryTag(std::uint16_t tagId, const AttrList* attrs);
    void FreeTemporaryRuns();

    IHTMLOutputFormat* m_format;
    TagInfoTable* m_tagTable;
    EntityCodec* m_codec;
    DocTypeContext* m_docType;
    HTMLOutputOptions m_options;

    // per pass
    RunRange m_range;
    IKernoStream* m_stream = nullptr;
    unsigned m_bits = 0;
    std::u16string m_newline;
    Run* m_currentTag = nullptr;
    std::u16string m_currentName;
    std::uint32_t m_currentFlags = 0;
    int m_lockDepth = 0;
    std::int64_t m_count = 0;
    bool m_encodePref = true;
    bool m_showLiveEditIdPref = false;
    bool m_isXhtml = false;
    bool m_isXml = false;
    std::vector<Run*> m_startWrappers;
    std::vector<Run*> m_endWrappers;
    std::vector<Run*> m_temporaryRuns;
    Run* m_sharedGqWrapper = nullptr;
};

// Sends each run kind to its operation of the writer.
class OutputRunScanner : public SmallTOCRunScanner
{
public:
    explicit OutputRunScanner(HTMLOutput* out) : m_out(out) {}
    int ScanText(RunScanner*, Run* run, int, int, void*) override;
    int ScanDirective(RunScanner*, Run* run, int, int, void*) override;
    int ScanEmptyTag(RunScanner*, Run* run, int, int phase, void*) override;
    int ScanInvalidMarkup(RunScanner*, Run* run, int, int, void*) override;
    int ScanTag(RunScanner*, Run* run, int, int phase, void*) override;
    int ScanObject(RunScanner*, Run* run, int, int phase, void*) override;

private:
    HTMLOutput* m_out;
};
