#include "runmodel/DocEncodingParseContext.h"

#include "foundation/DocumentEncodings.h"
#include "mfc/CString.h"
#include "runmodel/EntityCodec.h"
#include "runmodel/HTMLParser.h"
#include "runmodel/ParserSource.h"
#include "runmodel/RunModelIds.h"

#include <memory>

namespace
{
std::function<int(const std::string&)>& contentDetector()
{
    static std::function<int(const std::string&)> detector;
    return detector;
}

bool isGqElementName(const char16_t* name)
{
    const CString n(name ? name : u"");
    return n.CompareNoCase(u"gqoutput") == 0 || n.CompareNoCase(u"gqmail") == 0;
}

bool isScriptOrStyle(KERNO_TAG_ID id)
{
    return id == tagid::SCRIPT || id == tagid::STYLE;
}
} // namespace

void DocEncodingParseContext::SetContentDetector(std::function<int(const std::string& utf8)> detector)
{
    contentDetector() = std::move(detector);
}

DocEncodingParseContext::DocEncodingParseContext(EntityCodec* codecIn)
    : IHTMLParserContext(codecIn), m_codePage(GetNewDocumentCodePage())
{
    acceptUnclosedPI = 1;
    SetCurrentHandler(&DocEncodingParseContext::ReadFromSource, this);
}

DocEncodingParseContext::~DocEncodingParseContext() = default;

char16_t DocEncodingParseContext::ReadFromSource(void* self)
{
    auto* context = static_cast<DocEncodingParseContext*>(self);
    return context->m_source ? context->m_source->GetChar() : kEndOfInput;
}

int DocEncodingParseContext::DetectCodePage(EcodingDetectParserSource& source, bool& declared)
{
    m_declared = false;
    detected = false;
    m_codePage = GetDefaultCodePage();
    if (codec)
        codec->SetCodePage(m_codePage);
    m_scriptDepth = 0;
    m_gqDepth = 0;
    m_lastStartTag = kInvalidTagId;
    m_source = &source;
    {
        HTMLParser parser(this, HTMLParser::LockAwareDeclarations);
        parser.Parse();
    }
    m_source = nullptr;
    if (!m_declared || m_codePage == -1)
    {
        const int verdict = source.DetectedCodePage();
        if (verdict != -1)
        {
            m_codePage = verdict;
            detected = true;
        }
    }
    declared = m_declared;
    return m_codePage;
}

int DocEncodingParseContext::DetectFileCodePage(IParserSourceFile& file, bool& declared)
{
    auto source = std::make_unique<EcodingDetectParserSource>(&file);
    return DetectCodePage(*source, declared);
}

int DocEncodingParseContext::DetectTextCodePage(const std::u16string& text, bool& declared)
{
    auto source = std::make_unique<EcodingDetectParserSource>();
    if (text.size() < INT32_MAX / 2)
        source->SetWide(text.data(), static_cast<std::int32_t>(text.size()));
    int codePage = DetectCodePage(*source, declared);
    if (!declared && contentSniffing && !text.empty() && contentDetector())
    {
        const int sniffed = contentDetector()(Utf16ToUtf8(text));
        detected = sniffed != -1;
        if (detected)
            codePage = m_codePage = sniffed;
    }
    return codePage;
}

BOOL DocEncodingParseContext::IsScriptTextContent()
{
    return m_scriptDepth > 0;
}

BOOL DocEncodingParseContext::InServerExpressionContext()
{
    return IsGqTagId(m_lastStartTag) || m_gqDepth > 0;
}

BOOL DocEncodingParseContext::BeginStartTag(const char16_t* name)
{
    m_lastStartTag = LookupTagId(name, false);
    if (isScriptOrStyle(m_lastStartTag))
        ++m_scriptDepth;
    if (isGqElementName(name))
        ++m_gqDepth;
    return 1;
}

BOOL DocEncodingParseContext::BeginEndTag(const char16_t* name)
{
    const KERNO_TAG_ID id = LookupTagId(name, false);
    if (id != kInvalidTagId && id == m_lastStartTag)
        m_lastStartTag = kInvalidTagId;
    if (isScriptOrStyle(id) && m_scriptDepth > 0)
        --m_scriptDepth;
    if (isGqElementName(name) && m_gqDepth > 0)
        --m_gqDepth;
    return 1;
}

BOOL DocEncodingParseContext::SetAttribute(const char16_t* name, const char16_t* value, const char16_t*,
                                           const char16_t*)
{
    static const KERNO_TAG_ID meta = LookupTagId(u"meta", false);
    if (m_lastStartTag != meta || !name)
        return 1;
    const CString attribute(name);
    const CString text(value ? value : u"");
    int codePage = -1;
    if (attribute.CompareNoCase(u"content") == 0)
    {
        CString charsetName;
        if (!GetCharSetRegistry().CodePageFromContentType(text, charsetName, codePage))
            codePage = -1;
    }
    else if (attribute.CompareNoCase(u"charset") == 0)
        codePage = GetCharSetRegistry().CodePageFromName(text);
    if (codePage == -1)
        return 1;
    m_codePage = codePage;
    m_declared = true;
    return 0;
}

BOOL DocEncodingParseContext::AddDirective(int, const char16_t* text, int length, BOOL)
{
    if (!text || length < 14)
        return 1;
    const CString directive(std::u16string(text, static_cast<size_t>(length)).c_str());
    if (directive.Left(5).CompareNoCase(u"<?xml") != 0 && directive.Left(3).CompareNoCase(u"xml") != 0)
        return 1;
    if (directive.Find(u"encoding=") < 0)
        return 1;
    CString name;
    int codePage = -1;
    if (!FindEncodingInXmlDeclaration(directive, name, codePage))
        codePage = -1;
    m_codePage = codePage;
    m_declared = true;
    return 1;
}
