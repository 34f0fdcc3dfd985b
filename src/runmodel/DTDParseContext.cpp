#include "runmodel/DTDParseContext.h"

#include "runmodel/EntityCodec.h"
#include "runmodel/HTMLParser.h"
#include "runmodel/ParserSource.h"

#include <memory>

namespace
{
// How much of a file's beginning is searched for a schema location.
constexpr std::int64_t kHeadBytes = 64 * 1024;
} // namespace

DTDParseContext::DTDParseContext(EntityCodec* codecIn) : IHTMLParserContext(codecIn)
{
    SetCurrentHandler(&DTDParseContext::ReadFromSource, this);
}

DTDParseContext::~DTDParseContext() = default;

int DTDParseContext::GetCodePage()
{
    return codec ? codec->GetCodePage() : EntityCodec::GetDefaultCodePage();
}

char16_t DTDParseContext::ReadFromSource(void* self)
{
    auto* context = static_cast<DTDParseContext*>(self);
    return context->m_source ? context->m_source->GetChar() : kEndOfInput;
}

BOOL DTDParseContext::AddDirective(int, const char16_t* text, int length, BOOL)
{
    m_captured.assign(text ? text : u"", text ? static_cast<std::size_t>(length) : 0);
    if (m_captured.size() >= 7)
    {
        static const char16_t kDoctype[] = u"doctype";
        bool same = true;
        for (int i = 0; i < 7 && same; ++i)
        {
            char16_t c = m_captured[i];
            if (c >= u'A' && c <= u'Z')
                c = static_cast<char16_t>(c + 32);
            same = c == kDoctype[i];
        }
        if (same)
            return 0; // found: the run ends here
    }
    m_captured.clear();
    return 1;
}

void DTDParseContext::Run(ParserSource* source)
{
    m_captured.clear();
    m_source = source;
    {
        HTMLParser parser(this, HTMLParser::LockAwareDeclarations);
        parser.Parse();
    }
    m_source = nullptr;
}

std::u16string DTDParseContext::SchemaLocation(const std::u16string& head)
{
    std::size_t at = head.find(u"schemaLocation");
    if (at == std::u16string::npos)
        return std::u16string();
    std::size_t open = head.find(u'"', at);
    if (open == std::u16string::npos)
        return std::u16string();
    std::size_t close = head.find(u'"', open + 1);
    if (close == std::u16string::npos)
        return std::u16string();
    return head.substr(open + 1, close - open - 1);
}

bool DTDParseContext::ReadDeclarationFromText(std::u16string& text, const std::u16string& document)
{
    text.clear();
    if (!document.empty())
    {
        ParserSource source;
        if (document.size() < INT32_MAX / 2 &&
            source.SetWide(document.data(), static_cast<std::int32_t>(document.size())))
            Run(&source);
    }
    text = m_captured;
    if (text.empty())
        text = SchemaLocation(document);
    return !text.empty();
}

bool DTDParseContext::ReadDeclarationFromReader(std::u16string& text, IParserSourceFile& reader)
{
    text.clear();
    std::int64_t start = 0;
    try
    {
        start = reader.GetPosition();
    }
    catch (...)
    {}
    {
        auto source = std::make_unique<EcodingDetectParserSource>(&reader);
        Run(source.get());
    }
    text = m_captured;
    if (text.empty())
    {
        // The head of the file, one character a byte, is enough to find an attribute value.
        std::u16string head;
        try
        {
            reader.Seek(start);
            std::unique_ptr<std::uint8_t[]> bytes(new std::uint8_t[kHeadBytes]);
            std::int64_t n = reader.ReadBytes(bytes.get(), kHeadBytes);
            for (std::int64_t i = 0; i < n; ++i)
                head.push_back(bytes[i]);
        }
        catch (...)
        {}
        text = SchemaLocation(head);
    }
    try
    {
        reader.Seek(start);
    }
    catch (...)
    {}
    return !text.empty();
}
