#include "runmodel/IHTMLParserContext.h"

IHTMLParserContext::IHTMLParserContext(EntityCodec* codecIn) : codec(codecIn)
{}

IHTMLParserContext::~IHTMLParserContext()
{
    destroyed = 1;
    if (readerChanged)
        readerChanged(this, readerChangedData);
}

BOOL IHTMLParserContext::IsRawTextContent()
{
    return 0;
}
BOOL IHTMLParserContext::IsEntityTextContent()
{
    return 0;
}
BOOL IHTMLParserContext::IsScriptTextContent()
{
    return 0;
}
BOOL IHTMLParserContext::IsMarkupContent()
{
    return 1;
}
BOOL IHTMLParserContext::ReservedQuery()
{
    return 0;
}
BOOL IHTMLParserContext::InServerExpressionContext()
{
    return 0;
}
BOOL IHTMLParserContext::InLockedRegion()
{
    return 0;
}
BOOL IHTMLParserContext::InObjectElement()
{
    return 0;
}
BOOL IHTMLParserContext::AllowsConditionalComments()
{
    return xmlSyntax == 0 && !InObjectElement();
}
BOOL IHTMLParserContext::HasEntityForChar(char16_t)
{
    return 0;
}
BOOL IHTMLParserContext::LookupEntity(const char16_t*, char16_t* ch, const char16_t** extra)
{
    if (ch)
        *ch = 0;
    if (extra)
        *extra = nullptr;
    return 0;
}
BOOL IHTMLParserContext::MapCharCode(unsigned, char16_t* ch)
{
    if (ch)
        *ch = 0;
    return 0;
}
BOOL IHTMLParserContext::EndEndTag(const char16_t*)
{
    return 1;
}
BOOL IHTMLParserContext::AbortStartTag(const char16_t*, BOOL)
{
    return 1;
}
BOOL IHTMLParserContext::SetAttribute(const char16_t*, const char16_t*, const char16_t*, const char16_t*)
{
    return 1;
}
BOOL IHTMLParserContext::EmptyAttributeValue(const char16_t*)
{
    return 1;
}
BOOL IHTMLParserContext::AddInvalidTag(const char16_t*)
{
    return 1;
}
BOOL IHTMLParserContext::EarlyEndOfFile(const char16_t*)
{
    return 1;
}
BOOL IHTMLParserContext::SetStartTagTrailer(const char16_t*)
{
    return 1;
}
BOOL IHTMLParserContext::BeginText()
{
    return 1;
}
BOOL IHTMLParserContext::FlushText()
{
    return 1;
}
BOOL IHTMLParserContext::AddEntityText(const char16_t*, const char16_t*, int)
{
    return 1;
}
void IHTMLParserContext::Reserved28()
{}
void IHTMLParserContext::Reserved29()
{}
BOOL IHTMLParserContext::AddDirective(int, const char16_t*, int, BOOL)
{
    return 1;
}
BOOL IHTMLParserContext::AcceptUnclosedProcessingInstruction(const char16_t*)
{
    return acceptUnclosedPI;
}
BOOL IHTMLParserContext::EndOfInput()
{
    return 1;
}
BOOL IHTMLParserContext::AddProcessingInstruction(const char16_t*)
{
    return xmlSyntax;
}
BOOL IHTMLParserContext::ReservedEvent35()
{
    return xmlSyntax;
}
BOOL IHTMLParserContext::BeginCData()
{
    return xmlSyntax;
}
BOOL IHTMLParserContext::EndCData()
{
    return xmlSyntax;
}
IKernoDoc* IHTMLParserContext::GetDocument()
{
    return nullptr;
}

void IHTMLParserContext::SetCurrentHandler(ReadCharFn readFn, void* object)
{
    if (readFn == readChar && object == readObject)
        return;
    readChar = readFn;
    readObject = object;
    if (readerChanged)
        readerChanged(this, readerChangedData);
}

void IHTMLParserContext::SetReaderChangedCallback(ReaderChangedFn fn, void* data)
{
    readerChanged = fn;
    readerChangedData = data;
}

void IHTMLParserContext::ClearReaderChangedCallback()
{
    readerChanged = nullptr;
}
