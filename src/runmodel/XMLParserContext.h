#pragma once
// The second pass over an XML document: the validating reader has built the element structure,
// and this context reads the same text again with the tokenizer in XML mode, walking the run
// tree in document order beside it. It puts back what the validating parser does not keep: the
// text and entity references as written, comments, processing instructions, CDATA sections,
// the attributes' source text and what follows the last attribute of a start tag. A run the
// tree already has is corrected in place; one it lacks is inserted where the walk stands.

#include "runmodel/HTMLParserContext.h"
#include "runmodel/RunPtrStack.h"

#include <string>

class ZVFileWrapper;

class XMLParserContext : public HTMLParserContext
{
public:
    enum Status
    {
        kUnusableTarget = -2,
    };

    XMLParserContext(IHTMLParseNameProfile* profile, TagInfoTable* table, EntityCodec* codec,
                     IKernoRunFactory& factory, IHTMLParseHost* host = nullptr, int serverModelFlag = 0,
                     DocTypeContext* docType = nullptr, IKernoDoc* document = nullptr);
    ~XMLParserContext() override;

    // Walks the tree below target (a list run with children: the run that holds the document's
    // content) beside the text. 0 or the tokenizer's negative result; -2 for an unusable target
    // and -5 when the text cannot be read.
    int ParseText(const char16_t* text, int length, RunList* target, unsigned parseFlags, unsigned options);
    // The same over the text a document reader gives.
    int ParseReader(ZVFileWrapper& reader, RunList* target, unsigned parseFlags, unsigned options);
    int BeginParse(RunList* target, unsigned options);

    // The encoding the first declaration named, or -1.
    int GetDeclaredCodePage() const { return m_declaredCodePage; }
    // How many start tags found their element in the tree. When the two readings agree, that is
    // every element of the tree but the CDATA sections.
    int GetMatchedElementCount() const { return m_elementsMatched; }
    // How many declarations, comments and instructions found their run in the tree.
    int GetMatchedDirectiveCount() const { return m_directivesMatched; }

    // ---- tokenizer events ------------------------------------------------------------
    BOOL IsRawTextContent() override;
    BOOL IsMarkupContent() override { return 1; }
    BOOL ReservedQuery() override { return 0; }
    BOOL InServerExpressionContext() override { return 0; }
    BOOL AllowsConditionalComments() override { return 0; }
    BOOL HasEntityForChar(char16_t ch) override;
    BOOL LookupEntity(const char16_t* name, char16_t* ch, const char16_t** extra) override;
    BOOL MapCharCode(unsigned code, char16_t* ch) override;
    BOOL BeginStartTag(const char16_t* name) override;
    BOOL EndStartTag(const char16_t* trailer) override { return CloseStartTag(trailer, 0, 0); }
    BOOL BeginEndTag(const char16_t* name) override;
    // Keeps what follows the name of an end tag ("</a >").
    BOOL EndEndTag(const char16_t* trailer) override;
    BOOL AbortStartTag(const char16_t*, BOOL) override
    {
        m_inStartTag = false;
        return 1;
    }
    BOOL SetAttribute(const char16_t* name, const char16_t* value, const char16_t* sourceText,
                      const char16_t* sourceValue) override;
    BOOL EmptyAttributeValue(const char16_t*) override { return 1; }
    BOOL AddInvalidTag(const char16_t*) override { return 1; }
    BOOL EarlyEndOfFile(const char16_t*) override { return 1; }
    BOOL SetStartTagTrailer(const char16_t* text) override;
    BOOL BeginText() override;
    BOOL FlushText() override;
    char16_t AddChar(char16_t ch) override;
    BOOL AddEntityText(const char16_t* text, const char16_t* entitySource, int length) override;
    // Suspends and resumes the pass: while suspended the events are ignored.
    void Reserved28() override;
    void Reserved29() override;
    BOOL AddDirective(int kind, const char16_t* text, int length, BOOL unclosed) override;
    BOOL AcceptUnclosedProcessingInstruction(const char16_t*) override { return 1; }
    BOOL EndOfInput() override;
    int Report(const char*, const char16_t*) override { return 0; }
    BOOL AddProcessingInstruction(const char16_t*) override { return 1; }
    BOOL ReservedEvent35() override { return 1; }
    BOOL BeginCData() override;
    BOOL EndCData() override;
    BOOL CloseStartTag(const char16_t* trailer, BOOL trailerEndsTag, BOOL closeQuote);

    // The tag of the element that stands for a CDATA section.
    static KERNO_TAG_ID XmlCDataTagId();
    // Whether the run is an entity text run for the reference (with or without "&"); a
    // difference only in a final ";" counts as a match and sets needsSemicolonAllowance.
    static bool MatchesEntityRun(const Run* run, const char16_t* reference, bool* needsSemicolonAllowance);

private:
    void Advance();
    bool IsInnermostOpen(const Run* run) const;
    // Whether the walk stands at the start of run's content: the next run is its first child.
    bool IsEntered(const Run* run) const;
    // The run the walk would reach next, where text or a reference is looked for.
    Run* NextCandidate() const;
    // Inserts the run where the walk goes next and makes it the current run.
    void InsertAtWalk(Run* run);
    bool MergeRun(Run* run);
    bool FlushTextBuffer();
    // Makes the element run the walk stands on agree with its start tag: "<a/>" is an empty-tag
    // run, "<a>" a tag run that its end tag closes.
    void MatchElementForm();
    // Puts a run of the other element kind, with the same attributes and values, in its place.
    Run* ReplaceElementRun(Run* run, bool empty);
    void SetProp(Run* run, std::int64_t key, std::u16string_view value);
    void ExamineDeclaration(std::u16string_view text);

    IKernoRunFactory& m_runFactory;
    EntityCodec* m_entityCodec;
    unsigned m_parseFlags = 0;

    RunList* m_walkRoot = nullptr;
    Run* m_current = nullptr;
    RunPtrStack m_openElements;
    bool m_elementEnded = false;
    bool m_movedOnce = false;
    bool m_suspended = false;
    bool m_rawAttributes = false;
    std::u16string m_rawAttributeText;
    // What followed the last attribute of the start tag being read.
    std::u16string m_tagTrailer;
    // LookupEntity placed the walk on the entity run the reference reads.
    bool m_entityMatched = false;
    // Between a start tag's name and its end references belong to attribute values.
    bool m_inStartTag = false;

    Run* m_pendingRun = nullptr;
    std::u16string m_buffer;
    int m_documentCodePage = 65001;
    int m_declaredCodePage = -1;
    bool m_declarationExamined = false;
    bool m_sawDirective = false;
    int m_elementsMatched = 0;
    int m_directivesMatched = 0;
    Run* m_closedByEndTag = nullptr;
};
