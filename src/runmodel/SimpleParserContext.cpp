#include "runmodel/SimpleParserContext.h"

#include "foundation/ZVFile.h"
#include "runmodel/EntityCodec.h"
#include "runmodel/HTMLParser.h"
#include "runmodel/IntlStringsParserContext.h"
#include "runmodel/TagRules.h"

namespace
{
constexpr KERNO_TAG_ID kSgmlHtmlTagId = 289;
constexpr std::uint32_t kFlagNoContent = 0x100;
constexpr std::uint32_t kFlagNotGoverning = 0x8000;
constexpr std::uint32_t kFlagNoBuiltInInfo = 0x80000000u;
constexpr std::uint32_t kFlagThirdPartyTag = 0x40000000u;

bool isServerOutputTag(KERNO_TAG_ID id)
{
    static const KERNO_TAG_ID output = LookupTagId(u"gqoutput", false);
    static const KERNO_TAG_ID mail = LookupTagId(u"gqmail", false);
    return id == output || id == mail;
}
} // namespace

SimpleParserContext::SimpleParserContext(EntityCodec* codecIn, const DocTypeContext& documentType)
    : IHTMLParserContext(codecIn), m_tagInfo(TagInfoTable::DocumentTable()), m_documentType(documentType)
{
    m_rootScope = {kSgmlHtmlTagId, flagsOf(kSgmlHtmlTagId)};
    m_currentFlags = m_rootScope.flags;
    isServerOutputTag(0); // looks the two names up once
    SetCurrentHandler(&SimpleParserContext::ReadFromSource, this);
}

SimpleParserContext::~SimpleParserContext() = default;

std::uint32_t SimpleParserContext::flagsOf(KERNO_TAG_ID id)
{
    ValidTagInfo scratch;
    const ValidTagInfo* info = m_tagInfo.GetTagInfo(id, &scratch);
    return info ? info->flags : 0;
}

bool SimpleParserContext::governsContent(std::uint32_t flags)
{
    return !(flags & (kFlagNotGoverning | kFlagNoContent)) &&
           (!(flags & kFlagNoBuiltInInfo) || (flags & kFlagThirdPartyTag));
}

char16_t SimpleParserContext::ReadFromSource(void* self)
{
    auto* c = static_cast<SimpleParserContext*>(self);
    if (c->m_readIndex >= c->m_source.size())
        return kEndOfInput;
    const char16_t ch = c->m_source[c->m_readIndex];
    if (ch == u'\r' || (ch == u'\n' && (c->m_readIndex == 0 || c->m_source[c->m_readIndex - 1] != u'\r')))
        ++c->m_line;
    ++c->m_readIndex;
    return ch;
}

int SimpleParserContext::run(unsigned options)
{
    IntlStringsParserContext wrapper(this);
    HTMLParser tokenizer(&wrapper, options);
    m_tokenizer = &tokenizer;
    const int result = tokenizer.Parse();
    m_tokenizer = nullptr;
    return result;
}

int SimpleParserContext::ParseString(const std::u16string& text, unsigned options)
{
    m_source = text;
    m_readIndex = 0;
    return run(options);
}

int SimpleParserContext::ParseFile(ZVFile& file, unsigned options)
{
    CString text;
    file.ReadAllText(text, false);
    return ParseString(std::u16string(text.GetString(), static_cast<size_t>(text.GetLength())), options);
}

int SimpleParserContext::GetCodePage()
{
    return codec ? codec->GetCodePage() : EntityCodec::GetDefaultCodePage();
}

BOOL SimpleParserContext::LookupEntity(const char16_t* name, char16_t* ch, const char16_t** extra)
{
    if (extra)
        *extra = nullptr;
    const EntityCodec::Entry* entry = codec && name ? codec->LookupEntity(name) : nullptr;
    if (ch)
        *ch = entry ? static_cast<char16_t>(entry->code) : 0;
    return entry ? 1 : 0;
}

BOOL SimpleParserContext::MapCharCode(unsigned code, char16_t* ch)
{
    const char16_t mapped = codec ? codec->MapNumericCharacter(code) : 0;
    if (ch)
        *ch = mapped;
    return mapped ? 1 : 0;
}

BOOL SimpleParserContext::BeginStartTag(const char16_t* name)
{
    m_currentTagName = name ? name : u"";
    return 1;
}

BOOL SimpleParserContext::BeginEndTag(const char16_t* name)
{
    m_currentTagName = name ? name : u"";
    return 1;
}

BOOL SimpleParserContext::EndStartTag(const char16_t*)
{
    const KERNO_TAG_ID id = LookupTagId(m_currentTagName.c_str(), false);
    const std::uint32_t flags = flagsOf(id);
    if (governsContent(flags))
        m_currentFlags = flags;
    if (isServerOutputTag(id))
        ++m_serverOutputDepth;
    if (!(flags & kFlagNoContent))
        m_scopes.push_back({id, flags});
    return 1;
}

BOOL SimpleParserContext::EndEndTag(const char16_t*)
{
    const KERNO_TAG_ID id = LookupTagId(m_currentTagName.c_str(), false);
    const std::uint32_t flags = flagsOf(id);
    if (flags & kFlagNoContent)
        return 1;
    while (!m_scopes.empty())
    {
        const ScopeTag taken = m_scopes.back();
        m_scopes.pop_back();
        if (isServerOutputTag(taken.tagId) && m_serverOutputDepth > 0)
            --m_serverOutputDepth;
        if (taken.tagId == id)
            break;
    }
    m_currentFlags = m_rootScope.flags;
    for (auto it = m_scopes.rbegin(); it != m_scopes.rend(); ++it)
        if (governsContent(it->flags))
        {
            m_currentFlags = it->flags;
            break;
        }
    return 1;
}
