#include "runmodel/XMLDocumentParse.h"

#include "runmodel/EntityCodec.h"
#include "runmodel/HTMLParser.h"
#include "runmodel/Run.h"
#include "runmodel/RunFactory.h"
#include "runmodel/XMLParserContext.h"
#include "runmodel/XMLParserManager.h"

#include <climits>

namespace
{
// The list the two passes build into; whatever is still in it at the end is freed.
class ScratchList
{
public:
    explicit ScratchList(IKernoRunFactory& factory)
        : m_factory(factory), m_list(factory.CreateList(kRunList, 0, nullptr, nullptr))
    {}
    ~ScratchList()
    {
        if (m_list)
            m_factory.FreeRun(m_list);
    }
    ScratchList(const ScratchList&) = delete;
    ScratchList& operator=(const ScratchList&) = delete;

    RunList* Get() const { return m_list; }
    void MoveChildrenTo(RunList* target)
    {
        while (Run* child = Run::GetFirstChild(m_list))
        {
            Run::Unlink(child);
            RunList::AppendChild(target, child);
        }
    }

private:
    IKernoRunFactory& m_factory;
    RunList* m_list;
};

constexpr std::int64_t kUnclosedDirective = 404;

bool IsXmlSpace(char16_t c)
{
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n';
}

// Where the DOCTYPE declaration with an internal subset lies, read by XML rules: "<!" at
// begin, "[" at subsetBegin, "]" at subsetEnd, ">" at end. The text is known to be well-formed.
struct DoctypeSpan
{
    size_t begin = 0, subsetBegin = 0, subsetEnd = 0, end = 0;
};

bool FindDoctypeWithSubset(std::u16string_view text, DoctypeSpan& span)
{
    constexpr auto npos = std::u16string_view::npos;
    auto skipPast = [&text](size_t& i, std::u16string_view close) {
        const size_t at = text.find(close, i);
        i = at == npos ? npos : at + close.size();
        return at != npos;
    };
    size_t i = 0;
    while (i < text.size())
    {
        const std::u16string_view rest = text.substr(i);
        if (IsXmlSpace(rest[0]) || rest[0] == 0xFEFF)
            ++i;
        else if (rest.substr(0, 4) == u"<!--")
        {
            i += 4;
            if (!skipPast(i, u"-->"))
                return false;
        }
        else if (rest.substr(0, 2) == u"<?")
        {
            if (!skipPast(i, u"?>"))
                return false;
        }
        else if (rest.substr(0, 9) == u"<!DOCTYPE")
            break;
        else
            return false;
    }
    if (i >= text.size())
        return false;
    span.begin = i;
    bool inSubset = false;
    for (i += 9; i < text.size(); ++i)
    {
        const char16_t c = text[i];
        if (c == u'"' || c == u'\'')
        {
            const size_t close = text.find(c, i + 1);
            if (close == npos)
                return false;
            i = close;
        }
        else if (!inSubset && c == u'[')
        {
            inSubset = true;
            span.subsetBegin = i;
        }
        else if (inSubset && text.substr(i, 4) == u"<!--")
        {
            i += 4;
            if (!skipPast(i, u"-->"))
                return false;
            --i;
        }
        else if (inSubset && text.substr(i, 2) == u"<?")
        {
            if (!skipPast(i, u"?>"))
                return false;
            --i;
        }
        else if (inSubset && c == u']')
        {
            inSubset = false;
            span.subsetEnd = i;
        }
        else if (!inSubset && c == u'>')
        {
            span.end = i;
            return span.subsetEnd > span.subsetBegin;
        }
    }
    return false;
}

// The tokenizer reads a declaration by SGML rules, under which " --" opens a comment, so the
// comments and instructions of an internal subset can carry it past the declaration's end. The
// source pass reads the page with the subset left out; the declaration's run then takes the
// text as written.
class DoctypeStandIn
{
public:
    explicit DoctypeStandIn(std::u16string_view text) : m_text(text)
    {
        if (!FindDoctypeWithSubset(text, m_span))
            return;
        m_active = true;
        m_readable.reserve(text.size());
        m_readable.append(text.substr(0, m_span.subsetBegin));
        m_readable.append(text.substr(m_span.subsetEnd + 1));
    }
    std::u16string_view Readable() const { return m_active ? std::u16string_view(m_readable) : m_text; }
    // Gives the declaration's run its text as written; false when the pass made no such run.
    bool Restore(RunList* content) const
    {
        if (!m_active)
            return true;
        const std::u16string_view head =
            m_text.substr(m_span.begin + 2, m_span.subsetBegin - m_span.begin - 2);
        const std::u16string_view tail =
            m_text.substr(m_span.subsetEnd + 1, m_span.end - m_span.subsetEnd - 1);
        for (Run* r = Run::GetFirstChild(content); r; r = Run::GetNextSibling(r))
        {
            RunDirective* directive = r->m_kind == kRunDirective ? static_cast<RunDirective*>(r) : nullptr;
            const std::u16string_view written = directive ? std::u16string_view(directive->GetText()) : u"";
            if (directive && written.size() == head.size() + tail.size() &&
                written.substr(0, head.size()) == head && written.substr(head.size()) == tail)
            {
                directive->SetText(m_text.substr(m_span.begin + 2, m_span.end - m_span.begin - 2));
                return true;
            }
        }
        return false;
    }

private:
    std::u16string_view m_text;
    DoctypeSpan m_span;
    bool m_active = false;
    std::u16string m_readable;
};

struct RunCounts
{
    int elements = 0;
    int directives = 0;
    bool unclosedDirective = false;
};

// The elements (CDATA sections aside) and directives below content.
RunCounts CountRuns(const RunList* content)
{
    const KERNO_TAG_ID cdata = XMLParserContext::XmlCDataTagId();
    RunCounts counts;
    const Run* r = Run::GetFirstChild(content);
    while (r)
    {
        if (r->IsElement() && r->GetTagId() != cdata)
            ++counts.elements;
        if (r->m_kind == kRunDirective)
        {
            ++counts.directives;
            counts.unclosedDirective = counts.unclosedDirective || r->HasProperty(kUnclosedDirective);
        }
        if (const Run* child = Run::GetFirstChild(r))
        {
            r = child;
            continue;
        }
        while (r && r != content && !Run::GetNextSibling(r))
            r = Run::GetParent(r);
        r = r && r != content ? Run::GetNextSibling(r) : nullptr;
    }
    return counts;
}

// Whether the source pass followed the whole text: every element and every directive the
// reader built was met in the text, and no declaration ran to the end of the text (a
// well-formed page has none unclosed). Otherwise the tokenizer read some markup differently
// (an instruction with "<" or ">" in its data), and the tree would write runs back twice or
// lose text.
bool SourcePassAgrees(const RunCounts& before, const RunList* content, const XMLParserContext& context)
{
    const RunCounts after = CountRuns(content);
    return !after.unclosedDirective && after.elements == context.GetMatchedElementCount() &&
           before.directives == context.GetMatchedDirectiveCount();
}
} // namespace

XMLDocumentParseStatus ParseXMLDocumentText(const char16_t* text, size_t length, RunList* target,
                                            IKernoRunFactory& factory, EntityCodec* codec,
                                            const XMLDocumentParseSettings& settings,
                                            XMLDocumentParseResult* result)
{
    XMLDocumentParseResult local;
    XMLDocumentParseResult& out = result ? *result : local;
    out = XMLDocumentParseResult();
    auto finish = [&out](XMLDocumentParseStatus status) {
        out.status = status;
        return status;
    };
    // The source pass counts in int.
    if (!target || !text || length > static_cast<size_t>(INT_MAX))
        return finish(XMLDocumentParseStatus::kUnusable);

    ScratchList scratch(factory);
    if (!scratch.Get())
        return finish(XMLDocumentParseStatus::kUnusable);

    XMLParserManager manager;
    const bool prepared = manager.SetupFromMemory(text, length, factory, scratch.Get(), settings.doctypeText,
                                                  settings.systemId, false, settings.reportLocation) == 1;
    const bool read = prepared && manager.Parse() == 1;
    if (const SAXToRunHandler::MessageMap* messages = manager.GetErrors())
        out.messages = *messages;
    if (const SAXToRunHandler* handler = manager.GetHandler())
    {
        out.version = handler->GetVersion();
        out.encoding = handler->GetEncoding();
        out.standalone = handler->GetStandalone();
    }
    RunList* content = AsRunList(Run::GetFirstChild(scratch.Get()));
    if (!read || !content)
        return finish(XMLDocumentParseStatus::kRejected);
    if (settings.reportLocation)
        out.grammarLocation = manager.GetLocation();

    XMLParserContext context(settings.profile, settings.tagTable, codec, factory, settings.host, 0,
                             settings.docType, settings.document);
    const RunCounts firstPass = CountRuns(content);
    const int codePageBefore = codec ? codec->GetCodePage() : -1;
    const DoctypeStandIn doctype(std::u16string_view(text, length));
    const std::u16string_view readable = doctype.Readable();
    const int walked = context.ParseText(readable.data(), static_cast<int>(readable.size()), content,
                                         settings.parseFlags, 0);
    out.declaredCodePage = context.GetDeclaredCodePage();
    // Ending inside markup is the normal end of a page: its last end tag.
    if (walked < HTMLParser::EndedInMarkup || !doctype.Restore(content) ||
        !SourcePassAgrees(firstPass, content, context))
    {
        // The page is read another way: the declaration the pass met does not count.
        if (codec)
            codec->SetCodePage(codePageBefore);
        return finish(XMLDocumentParseStatus::kSourceMismatch);
    }

    scratch.MoveChildrenTo(target);
    return finish(XMLDocumentParseStatus::kParsed);
}
