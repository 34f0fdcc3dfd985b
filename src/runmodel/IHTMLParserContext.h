#pragma once

#include "win/WinTypes.h"

class IKernoDoc;
class EntityCodec;

// The receiving end of the HTML tokenizer: it hands out characters, tells how the content of
// the innermost element is read, and receives one event per construct (non-zero to go on).
class IHTMLParserContext
{
public:
    using ReadCharFn = char16_t (*)(void* readObject);
    using ReaderChangedFn = void (*)(IHTMLParserContext* context, void* data);
    static constexpr char16_t kEndOfInput = 0xFFFF;

    explicit IHTMLParserContext(EntityCodec* codec = nullptr);
    virtual ~IHTMLParserContext();

    virtual BOOL IsRawTextContent();
    virtual BOOL IsEntityTextContent();
    virtual BOOL IsScriptTextContent();
    virtual BOOL IsMarkupContent();
    virtual BOOL ReservedQuery();
    virtual BOOL InServerExpressionContext();
    virtual BOOL InLockedRegion();
    virtual BOOL InObjectElement();
    virtual BOOL AllowsConditionalComments();
    virtual int GetCodePage() = 0;
    virtual BOOL HasEntityForChar(char16_t ch);
    // name is the reference's name without "&" and ";"; extra receives the entity's own name.
    virtual BOOL LookupEntity(const char16_t* name, char16_t* ch, const char16_t** extra);
    virtual BOOL MapCharCode(unsigned code, char16_t* ch);
    virtual BOOL BeginStartTag(const char16_t* name) = 0;
    virtual BOOL EndStartTag(const char16_t* trailer) = 0;
    virtual BOOL BeginEndTag(const char16_t* name) = 0;
    virtual BOOL EndEndTag(const char16_t* trailer);
    virtual BOOL AbortStartTag(const char16_t* text, BOOL closeQuote);
    virtual BOOL SetAttribute(const char16_t* name, const char16_t* value, const char16_t* sourceText,
                              const char16_t* sourceValue);
    virtual BOOL EmptyAttributeValue(const char16_t* sourceText);
    virtual BOOL AddInvalidTag(const char16_t* text);
    virtual BOOL EarlyEndOfFile(const char16_t* attributeName);
    virtual BOOL SetStartTagTrailer(const char16_t* text);
    virtual BOOL BeginText();
    virtual BOOL FlushText();
    // Answers ch to go on; anything else stops the tokenizer.
    virtual char16_t AddChar(char16_t ch) = 0;
    virtual BOOL AddEntityText(const char16_t* text, const char16_t* entitySource, int length);
    virtual void Reserved28();
    virtual void Reserved29();
    virtual BOOL AddDirective(int kind, const char16_t* text, int length, BOOL unclosed);
    virtual BOOL AcceptUnclosedProcessingInstruction(const char16_t* text);
    virtual BOOL EndOfInput();
    // Appends a warning; the message is formatted by the caller.
    virtual int Report(const char* function, const char16_t* message) = 0;
    virtual BOOL AddProcessingInstruction(const char16_t* text);
    virtual BOOL ReservedEvent35();
    virtual BOOL BeginCData();
    virtual BOOL EndCData();
    virtual IKernoDoc* GetDocument();

    void SetCurrentHandler(ReadCharFn readFn, void* readObject);
    void SetReaderChangedCallback(ReaderChangedFn fn, void* data);
    void ClearReaderChangedCallback();

    char16_t ReadChar() { return readChar ? readChar(readObject) : kEndOfInput; }

    EntityCodec* codec = nullptr;
    int xmlSyntax = 0;
    int acceptUnclosedPI = 0;
    int destroyed = 0;
    ReadCharFn readChar = nullptr;
    void* readObject = nullptr;
    ReaderChangedFn readerChanged = nullptr;
    void* readerChangedData = nullptr;
};
