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
// well-formed page has none unclosed). Otherwise the tokenizer read some markup differently,
// and the tree would write runs back twice or lose text.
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
    const int walked = context.ParseText(text, static_cast<int>(length), content, settings.parseFlags, 0);
    out.declaredCodePage = context.GetDeclaredCodePage();
    // Ending inside markup is the normal end of a page: its last end tag.
    if (walked < HTMLParser::EndedInMarkup || !SourcePassAgrees(firstPass, content, context))
    {
        // The page is read another way: the declaration the pass met does not count.
        if (codec)
            codec->SetCodePage(codePageBefore);
        return finish(XMLDocumentParseStatus::kSourceMismatch);
    }

    scratch.MoveChildrenTo(target);
    return finish(XMLDocumentParseStatus::kParsed);
}
