#include "runmodel/HTMLParserContext.h"

#include "foundation/ZVFileWrapper.h"
#include "runmodel/EntityCodec.h"
#include "runmodel/HTMLParser.h"
#include "runmodel/IntlStringsParserContext.h"
#include "runmodel/NestingChecker.h"
#include "runmodel/ParserSource.h"
#include "runmodel/Run.h"
#include "runmodel/RunFactory.h"
#include "runmodel/RunModelIds.h"
#include "runmodel/RunPosition.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cwchar>
#include <optional>
#include <typeinfo>
#include <unordered_map>

namespace
{
// A source over a text: its own copy, so the caller's buffer may go away, or the caller's
// buffer itself while a parse that ends before the caller returns reads it. It reads the text
// directly: the byte-level machinery and code-page statistics of the base serve file sources,
// and a UTF-16 text needs neither.
class TextParserSource final : public EcodingDetectParserSource
{
public:
    TextParserSource(std::u16string_view text, bool borrow)
    {
        if (borrow)
            m_text = text;
        else
        {
            m_own.assign(text);
            m_text = m_own;
        }
    }
    int Open()
    {
        m_unitWidth = 2;
        m_at = 0;
        return SetWide(m_text.data(), static_cast<std::int32_t>(m_text.size()));
    }
    void Rewind() override
    {
        EcodingDetectParserSource::Rewind();
        m_at = 0;
    }
    char16_t GetChar() override { return m_at < m_text.size() ? m_text[m_at++] : kEnd; }
    char16_t PeekChar() override { return m_at < m_text.size() ? m_text[m_at] : kEnd; }
    // Units left before the end of the text; a U+FFFF unit is text, not the end.
    bool AtEnd() const { return m_at >= m_text.size(); }
    char16_t Peek() const { return m_text[m_at]; }
    void Skip(std::size_t count = 1) { m_at += count; }
    // m_at never passes the end: every skip is of units already looked at.
    std::u16string_view Rest() const { return {m_text.data() + m_at, m_text.size() - m_at}; }

private:
    std::u16string m_own;
    std::u16string_view m_text;
    std::size_t m_at = 0;
};

// Counts the lineFeeds line feeds among count units read from charCount on, as ReadSourceChar
// counts one: the last of them starts the line.
void CountLineFeeds(const char16_t* p, std::size_t count, std::size_t lineFeeds, std::int64_t charCount,
                    long& line, std::int64_t& lineStart)
{
    if (!lineFeeds)
        return;
    line += static_cast<long>(lineFeeds);
    std::size_t i = count;
    while (p[i - 1] != u'\n')
        --i;
    lineStart = charCount + static_cast<std::int64_t>(i);
}

const char16_t kLineLabel[] = u"Line ";
const char16_t kColumnLabel[] = u"Col ";

struct WarningRow
{
    int number;
    const char16_t* text;
};
// English texts until the locale resources carry them.
constexpr WarningRow kWarnings[] = {
    {8602, u"Server markup inside an attribute broke this tag"},
    {8603, u"End tag is followed by content"},
    {8604, u"End tag does not match any open element"},
    {8605, u"Invalid markup"},
    {8606, u"Incomplete start tag"},
    {8607, u"Incomplete start tag (unclosed quote)"},
    {8608, u"Invalid markup"},
    {8609, u"Markup is not allowed here"},
    {8610, u"Element overlaps another element"},
    {8611, u"Element closed without its required end tag"},
    {8612, u"Invalid markup"},
    {9304, u"The value of attribute %s in tag %s is not closed"},
    {9305, u"The content of %s was moved out of it"},
    {9306, u"The named anchor %s was closed; its content was moved out of it"},
    {9307, u"A named anchor was passed while closing %s"},
    {9308, u"%s was closed without its end tag"},
    {9309, u"Content after %s was moved back into the element"},
    {9311, u"Invalid markup (%s): %s %s"},
    {9312, u"A second %s start tag was merged into the first %s"},
    {9313, u"The end tag %s%s was kept on the element"},
    {9314, u"A copy of an element could not be made"},
    {9315, u"Attribute %s is given twice in tag %s"},
    {9317, u"An end tag of P without an open P made an empty P"},
    {9318, u"Elements were closed and re-opened to fix the nesting of %s%s"},
    {9319, u"The directive or comment is not closed"},
    {9320, u"%s will be written in XML form"},
};

bool EndsWithExtension(std::u16string_view name, std::u16string_view ext)
{
    if (!ext.empty() && ext.front() == u'.')
        ext.remove_prefix(1);
    auto eq = [](std::u16string_view a, std::u16string_view b) {
        if (a.size() != b.size())
            return false;
        for (std::size_t i = 0; i < a.size(); ++i)
            if (FoldNameChar(a[i]) != FoldNameChar(b[i]))
                return false;
        return true;
    };
    if (eq(name, ext))
        return true;
    return name.size() > ext.size() && name[name.size() - ext.size() - 1] == u'.' &&
           eq(name.substr(name.size() - ext.size()), ext);
}
} // namespace

std::u16string IHTMLParseNameProfile::GetTagName(KERNO_TAG_ID id, std::uint32_t* flags)
{
    if (flags)
        *flags = 0;
    const char16_t* name = ::GetTagName(id);
    return name ? name : u"";
}

std::u16string IHTMLParseNameProfile::GetAttrName(KERNO_ATTR_ID id)
{
    const char16_t* name = ::GetAttrName(id);
    return name ? name : u"";
}

bool IHTMLParseHost::DocumentTypeFlagsForName(const char16_t*, unsigned* flags)
{
    // Without a registry every named file reads as HTML.
    if (flags)
        *flags = 0;
    return true;
}

HTMLParserContext::HTMLParserContext(IHTMLParseNameProfile* profile, TagInfoTable* table, EntityCodec* codec,
                                     IKernoRunFactory& factory, IHTMLParseHost* host, int serverModelFlag,
                                     DocTypeContext* docType, IKernoDoc* document)
    : IHTMLParserContext(nullptr), m_profile(profile),
      m_table(table ? *table : TagInfoTable::DocumentTable()), m_codec(codec), m_factory(factory),
      m_host(host), m_serverModelFlag(serverModelFlag), m_docType(docType), m_document(document)
{
    if (!m_profile)
    {
        m_ownProfile = std::make_unique<IHTMLParseNameProfile>();
        m_profile = m_ownProfile.get();
    }
    if (!m_host)
    {
        m_ownHost = std::make_unique<IHTMLParseHost>();
        m_host = m_ownHost.get();
    }
    m_checker = std::make_unique<NestingChecker>(m_table);
    m_discard = std::make_unique<RunList>();
    InstallReader();
}

HTMLParserContext::~HTMLParserContext()
{
    PopAllSources();
    m_kept.clear();
    m_factory.FreeChildren(m_discard.get());
    ReleaseWrittenNameAtoms();
}

// ---- input ------------------------------------------------------------------------

char16_t HTMLParserContext::ReadCharThunk(void* self)
{
    // Every character passes here: take the common one (no line end, no U+FFFF) at once.
    auto* context = static_cast<HTMLParserContext*>(self);
    if (context->m_readSource && !context->m_haltedAtFFFF)
    {
        auto* src = static_cast<TextParserSource*>(context->m_readSource);
        if (!src->AtEnd())
        {
            const char16_t c = src->Peek();
            if (c > u'\r' && c != kEndOfInput)
            {
                src->Skip();
                ++context->m_charCount;
                ++context->directInputChanges;
                return c;
            }
        }
    }
    return context->ReadSourceChar();
}

void HTMLParserContext::InstallReader()
{
    CopyHeldText();
    ++directInputChanges;
    m_readSource = m_sources.empty() ? nullptr : m_sources.back().get();
    if (m_sources.empty())
        SetCurrentHandler(nullptr, nullptr);
    else
        SetCurrentHandler(&HTMLParserContext::ReadCharThunk, this);
}

char16_t HTMLParserContext::ReadSourceChar()
{
    ++directInputChanges;
    if (!m_readSource || m_haltedAtFFFF)
        return kEndOfInput;
    auto* src = static_cast<TextParserSource*>(m_readSource);
    if (src->AtEnd())
        return kEndOfInput;
    char16_t c = src->Peek();
    if (c == kEndOfInput)
    {
        // The tokenizer takes U+FFFF for the end: stop here and let the driver carry the
        // character over as text before reading on.
        m_haltedAtFFFF = true;
        return kEndOfInput;
    }
    src->Skip();
    ++m_charCount;
    if (c == u'\r')
    {
        ++m_line;
        m_lineStart = m_charCount;
        if (m_options & kKeepCR)
            return c;
        if (!src->AtEnd() && src->Peek() == u'\n')
        {
            src->Skip();
            ++m_charCount;
            ++m_lineStart;
        }
        return u'\n';
    }
    if (c == u'\n')
    {
        ++m_line;
        m_lineStart = m_charCount;
    }
    return c;
}

std::u16string_view HTMLParserContext::PeekDirect()
{
    // Only this class's own reader and AddChar: a subclass may add text its own way.
    if (m_directReading < 0)
        m_directReading = typeid(*this) == typeid(HTMLParserContext) ? 1 : 0;
    if (readChar != &HTMLParserContext::ReadCharThunk || readObject != this || !m_readSource ||
        m_haltedAtFFFF || !m_directReading)
        return {};
    return static_cast<TextParserSource*>(m_readSource)->Rest();
}

std::size_t HTMLParserContext::TakeDirectText(std::size_t count, std::size_t lineFeeds, bool& ok,
                                              std::u16string_view& rest)
{
    ++directInputChanges;
    ok = true;
    auto* src = static_cast<TextParserSource*>(m_readSource);
    const char16_t* p = src->Rest().data();
    // Usually the stretch fits below the write-out mark, no start tag waits, and it starts the
    // buffered text or goes on from where the held text ends: then it is held in place, for the
    // run to copy it once from the source, and nothing PeekDirect looks at changes meanwhile.
    if (count > 0 && !m_pending && m_textBuffer.empty() && (xmlSyntax || m_heldText.size() + count <= 2046) &&
        (m_heldText.empty() || m_heldText.data() + m_heldText.size() == p))
    {
        m_heldText = {m_heldText.empty() ? p : m_heldText.data(), m_heldText.size() + count};
        CountLineFeeds(p, count, lineFeeds, m_charCount, m_line, m_lineStart);
        src->Skip(count);
        m_charCount += static_cast<std::int64_t>(count);
        if (m_directReading > 0 && readChar == &HTMLParserContext::ReadCharThunk && readObject == this &&
            !m_haltedAtFFFF)
            rest = src->Rest();
        else
            rest = HTMLParserContext::PeekDirect();
        return count;
    }
    return TakeDirectTextInSteps(count, lineFeeds, ok, rest);
}

[[gnu::noinline]] std::size_t HTMLParserContext::TakeDirectTextInSteps(std::size_t count,
                                                                       std::size_t lineFeeds, bool& ok,
                                                                       std::u16string_view& rest)
{
    auto* src = static_cast<TextParserSource*>(m_readSource);
    CopyHeldText();
    std::size_t taken = 0;
    while (taken < count)
    {
        const char16_t* p = src->Rest().data();
        // AddChar writes the buffer out when it reaches 2047 units: up to there, or with no
        // limit in XML, a block goes in at once; the rest goes unit by unit like AddChar.
        const std::size_t room =
            xmlSyntax ? count - taken : (m_textBuffer.size() < 2046 ? 2046 - m_textBuffer.size() : 0);
        if (m_pending || room == 0)
        {
            const char16_t c = *p;
            if (lineFeeds && c == u'\n')
                CountLineFeeds(p, 1, 1, m_charCount, m_line, m_lineStart);
            src->Skip();
            ++m_charCount;
            ++taken;
            if (HTMLParserContext::AddChar(c) != c)
            {
                ok = false;
                rest = {};
                return taken;
            }
            // Writing text out may have changed the input: the caller reads on from there.
            if (m_readSource != src || readChar != &HTMLParserContext::ReadCharThunk || readObject != this ||
                destroyed)
            {
                rest = destroyed ? std::u16string_view{} : HTMLParserContext::PeekDirect();
                return taken;
            }
            continue;
        }
        const std::size_t k = std::min(count - taken, room);
        m_textBuffer.append(p, k);
        if (lineFeeds)
            CountLineFeeds(p, k, static_cast<std::size_t>(std::count(p, p + k, u'\n')), m_charCount, m_line,
                           m_lineStart);
        src->Skip(k);
        m_charCount += static_cast<std::int64_t>(k);
        taken += k;
    }
    rest = HTMLParserContext::PeekDirect();
    return taken;
}

void HTMLParserContext::SkipDirect(std::size_t count)
{
    static_cast<TextParserSource*>(m_readSource)->Skip(count);
    m_charCount += static_cast<std::int64_t>(count);
}

const char16_t* const* HTMLParserContext::DirectAsciiEntities()
{
    return m_codec ? m_codec->AsciiEntityNames() : nullptr;
}

int HTMLParserContext::SetTextSource(const char16_t* text, int length)
{
    return PushTextSource(text, length, false);
}

int HTMLParserContext::PushTextSource(const char16_t* text, int length, bool borrow)
{
    if (!text || length < 0)
        return 0;
    auto src = std::make_unique<TextParserSource>(std::u16string_view(text, static_cast<std::size_t>(length)),
                                                  borrow);
    // An empty text is a valid source that ends at once.
    if (length > 0 && !src->Open())
        return 0;
    m_sources.push_back(std::move(src));
    InstallReader();
    return 1;
}

void HTMLParserContext::PopSource()
{
    if (m_sources.empty())
        return;
    std::unique_ptr<ParserSource> top = std::move(m_sources.back());
    m_sources.pop_back();
    InstallReader();
    if (m_keepPopped)
        m_kept.push_back(std::move(top));
}

void HTMLParserContext::PopAllSources()
{
    while (!m_sources.empty())
        PopSource();
}

int HTMLParserContext::GetSourceOffset() const
{
    return static_cast<int>(m_charCount) - (m_tokenizer ? m_tokenizer->PendingPushBack() : 0);
}

// ---- entry points -------------------------------------------------------------------

int HTMLParserContext::ParseSource(ZVFileWrapper* reader, RunList* target, unsigned flags, unsigned options,
                                   bool refreshStyles)
{
    return ParseSourceInto(reader, target, 289, flags, options, false, refreshStyles);
}

int HTMLParserContext::ParseSourceInto(ZVFileWrapper* reader, RunList* target, KERNO_TAG_ID rootTag,
                                       unsigned flags, unsigned options, bool fragment, bool refreshStyles)
{
    if (!reader || !reader->GetFile() || !target)
        return kNoSource;
    std::u16string name;
    try
    {
        name = reader->GetFileName().GetString();
        reader->SeekToBegin();
    }
    catch (CFileException* e)
    {
        e->Delete();
        return kNoSource;
    }
    ParseFlagsForDocumentType(flags, name.c_str());
    // The reader's decoded text becomes a text source, which the second pass of ParseInto can
    // rewind like any other; every source is gone when ParseInto returns, so it may borrow.
    std::u16string text;
    {
        ParserSource overReader(reader);
        if (!overReader.ReadText(text) || text.size() > static_cast<std::size_t>(INT_MAX / 2))
            return kNoSource;
    }
    if (!PushTextSource(text.data(), static_cast<int>(text.size()), true))
        return kNoSource;
    return ParseInto(target, rootTag, flags, options, fragment, refreshStyles, false);
}

int HTMLParserContext::ParseText(const char16_t* text, int length, RunList* target, unsigned flags,
                                 unsigned options, bool refreshStyles)
{
    return ParseTextEx(text, length, target, 289, flags, options, false, refreshStyles, false);
}

int HTMLParserContext::ParseTextAsFragment(const char16_t* text, int length, RunList* target, unsigned flags,
                                           unsigned options, bool refreshStyles)
{
    return ParseTextEx(text, length, target, tagid::BODY, flags, options, true, refreshStyles, false);
}

int HTMLParserContext::ParseTextEx(const char16_t* text, int length, RunList* target, KERNO_TAG_ID rootTag,
                                   unsigned flags, unsigned options, bool fragment, bool refreshStyles,
                                   bool nestingOption)
{
    // Every source is gone when ParseInto returns, so the caller's text need not be copied.
    if (!target || !PushTextSource(text, length, true))
        return kNoSource;
    return ParseInto(target, rootTag, flags, options, fragment, refreshStyles, nestingOption);
}

int HTMLParserContext::ParseInto(RunList* target, KERNO_TAG_ID rootTag, unsigned flags, unsigned options,
                                 bool fragment, bool refreshStyles, bool nestingOption)
{
    if (!target)
        return kNoSource;
    m_suppressed = {tagid::BODY, -1};
    m_needed.clear();
    m_kept.clear();
    m_keepPopped = true;
    int result = InnerPass(target, rootTag, flags, options, fragment, refreshStyles, nestingOption);
    m_keepPopped = false;
    bool explicitBody = m_body && m_body->m_parent && !HasProp(m_body, attrid::OMIT_START_TAG);
    bool neededBody = false;
    for (std::int64_t t : m_needed)
        neededBody |= t == tagid::BODY;
    if (!explicitBody && neededBody && !m_kept.empty())
    {
        // Content stood where only an implied BODY could hold it: read the text again with
        // BODY allowed.
        while (!m_kept.empty())
        {
            std::unique_ptr<ParserSource> src = std::move(m_kept.back());
            m_kept.pop_back();
            src->Rewind();
            m_sources.push_back(std::move(src));
        }
        InstallReader();
        m_suppressed = {-1};
        m_factory.FreeChildren(target);
        result = InnerPass(target, rootTag, flags, options, fragment, refreshStyles, nestingOption);
    }
    m_kept.clear();
    m_suppressed.clear();
    m_needed.clear();
    return result;
}

void HTMLParserContext::ResetState(RunList* target)
{
    m_root = m_insertion = target;
    m_head = m_body = m_html = nullptr;
    m_charCount = 0;
    m_line = 1;
    m_lineStart = 0;
    m_undefinedEmpty.clear();
    m_implied.clear();
    m_reopened.clear();
    m_invalidRuns.clear();
    m_queue.clear();
    m_awaited.clear();
    m_queuedEndElements.clear();
    m_queueRunning = false;
    m_codePage = m_codec ? m_codec->GetCodePage() : EntityCodec::GetDefaultCodePage();
    if (m_codePage == -1)
        m_codePage = EntityCodec::GetDefaultCodePage();
    m_charsetDecided = false;
    m_pending = nullptr;
    m_pendingText = nullptr;
    m_textBuffer.clear();
    m_heldText = {};
    m_rawTag = false;
    m_rawBuffer.clear();
    m_pendingEndName.clear();
    m_pendingEndWritten.clear();
    m_hasPendingEnd = false;
    m_rewritten = false;
    m_sawDoctype = false;
    m_sawToggle = false;
    m_xmlDummyBody = false;
    m_sawPhpXmlEcho = false;
    m_outputDepth = m_objectDepth = m_lockDepth = 0;
    m_lastInvalidEnd = nullptr;
    m_nextValueUnclosed = m_lastValueUnclosed = m_endCutShort = false;
    m_haltedAtFFFF = false;
    ++directInputChanges;
    m_madeTables.clear();
    m_madeLibItem = false;
    m_targetHadRuns = Run::PlainFirstChild(target) != nullptr;
}

int HTMLParserContext::InnerPass(RunList* target, KERNO_TAG_ID rootTag, unsigned flags, unsigned options,
                                 bool fragment, bool refreshStyles, bool nestingOption)
{
    m_flags = flags;
    xmlSyntax = (flags & kParseXml) ? 1 : 0;
    InstallReader();
    m_options = options;
    m_fragment = fragment;
    m_refresh = refreshStyles;
    m_rootTag = rootTag;
    m_nestingOption = nestingOption;
    m_host->ResetStyles(refreshStyles);
    ReleaseWrittenNameAtoms();
    m_canonicalTags.clear();
    m_attrSpellings.clear();
    if (!(m_options & kKeepProfileCase))
    {
        if (m_profile->GetTagCaseWord() & 2)
            m_options |= kFixedTagCase;
        if (m_profile->GetAttrCaseWord() & 2)
            m_options |= kFixedAttrCase;
    }
    ResetState(target);
    int result = 0;
    if (!m_checker->Reset(RunPosition(target, kOffsetInsideEnd), rootTag, nestingOption))
    {
        PopAllSources();
        return kNoSource;
    }
    if (flags & (kParseCss | kParsePlainText))
    {
        xmlSyntax = 0;
        settings.fixInvalidNesting = settings.throwAwayExtraEndTags = 0;
        settings.warnRewrite = settings.warnInvalidMarkup = 0;
        Run* holder = MakeImpliedRun((flags & kParseCss) ? tagid::STYLE : tagid::SCRIPT);
        RunList::AppendChild(m_insertion, holder);
        m_checker->PushOpenTag(holder);
        m_insertion = static_cast<RunList*>(holder);
    }
    else if (xmlSyntax)
    {
        xmlSyntax = 0;
        Run* body = MakeImpliedRun(tagid::BODY);
        SetProp(body, 410, u"1");
        if (!InsertRun(body, 1))
            m_factory.FreeRun(body);
        xmlSyntax = 1;
        m_xmlDummyBody = true;
    }
    result = RunTokenizer();
    PostParse(target, result);
    PopAllSources();
    if (settings.refreshToggles && m_sawToggle && m_host->HasDocument())
        m_host->ToggleVisibilityScan(target);
    return result;
}

int HTMLParserContext::RunTokenizer()
{
    int status = 0;
    for (;;)
    {
        unsigned tokenizerOptions =
            m_flags & (HTMLParser::LockAwareDeclarations | HTMLParser::NoLockEndInScript);
        // With localisable strings captured, the tokenizer talks to a wrapper that puts the
        // localised text in their place before this context sees it.
        std::optional<IntlStringsParserContext> localizer;
        if (m_flags & kParseIntlStrings)
            localizer.emplace(this);
        HTMLParser tokenizer(localizer ? static_cast<IHTMLParserContext*>(&*localizer) : this,
                             tokenizerOptions);
        m_tokenizer = &tokenizer;
        status = tokenizer.Parse();
        m_tokenizer = nullptr;
        if (!m_haltedAtFFFF || status == HTMLParser::Stopped || m_sources.empty())
            break;
        // Carry the U+FFFF over as text and read on with a fresh tokenizer.
        auto* src = static_cast<TextParserSource*>(m_sources.back().get());
        src->GetChar();
        ++m_charCount;
        m_haltedAtFFFF = false;
        ++directInputChanges;
        BeginText();
        CopyHeldText();
        m_textBuffer.push_back(kEndOfInput);
        if (src->AtEnd())
        {
            FlushText();
            EndOfInput();
            break;
        }
    }
    m_haltedAtFFFF = false;
    ++directInputChanges;
    return status < 0 ? status : 0;
}

// ---- after the tokenizer --------------------------------------------------------------

namespace
{
// Visits every run in document order without recursion; the visitor may move the run it is
// given (and what follows it is taken from before the visit).
template <class F> void WalkRuns(RunList* root, F&& visit)
{
    Run* r = Run::PlainFirstChild(root);
    while (r)
    {
        Run* next = Run::PlainFirstChild(r);
        if (!next)
        {
            Run* up = r;
            while (up && up != root && !Run::PlainNextSibling(up))
                up = up->m_parent ? static_cast<Run*>(up->m_parent) : nullptr;
            next = (up && up != root) ? Run::PlainNextSibling(up) : nullptr;
        }
        visit(r, next);
        r = next;
    }
}
} // namespace

void HTMLParserContext::NoteMadeRun(Run* run)
{
    if (!run || run->m_kind != kRunTag)
        return;
    if (run->m_tagId == tagid::TABLE)
        m_madeTables.emplace_back(run);
    else if (run->m_tagId == tagid::LIBITEM)
        m_madeLibItem = true;
}

std::vector<Run*> HTMLParserContext::OutermostMadeTables(RunList* target)
{
    // Per list run on the way up: whether a table stands at or above it below the target, or the
    // way up misses the target (the run left the tree). Remembered, so that deep pages with many
    // tables cost one climb per run at most.
    std::unordered_map<const Run*, bool> shadowed;
    std::vector<const Run*> path;
    auto isShadowed = [&](const Run* list) {
        path.clear();
        bool result = false;
        for (const Run* p = list;; p = p->m_parent)
        {
            if (p == target)
                break;
            if (!p)
            {
                result = true;
                break;
            }
            auto known = shadowed.find(p);
            if (known != shadowed.end())
            {
                result = known->second;
                break;
            }
            path.push_back(p);
            if (p->m_kind == kRunTag && p->m_tagId == tagid::TABLE)
            {
                result = true;
                break;
            }
        }
        for (const Run* p : path)
            shadowed[p] = result;
        return result;
    };
    std::vector<Run*> tables;
    for (const ValidRunPtr<Run>& made : m_madeTables)
    {
        // A run freed during the parse may have been made again as something else.
        Run* t = made.Get();
        if (!t || t->m_kind != kRunTag || t->m_tagId != tagid::TABLE || !t->m_parent)
            continue;
        if (!isShadowed(t->m_parent))
            tables.push_back(t);
    }
    return tables;
}

void HTMLParserContext::PostParse(RunList* target, int& status)
{
    // Runs standing directly in a table row group or table get an implied row and cell. The
    // walk keeps, per open list, whether it lies in a table, a row or a cell, so deep pages cost
    // no more than flat ones.
    enum TableState
    {
        kNoTable,
        kInTable,
        kInRow,
        kInCell
    };
    // The same walk gathers the library items, every one after its ancestors.
    std::vector<Run*> items;
    std::vector<std::pair<Run*, bool>> strays; // the run, and whether a row already holds it
    std::vector<std::pair<Run*, TableState>> open;
    if (m_targetHadRuns || m_madeLibItem)
        open.emplace_back(target, kNoTable);
    else
    {
        // Strays stand only below a table, and the walk starts afresh at every table: when this
        // parse made every run and no library item, walking the outermost tables is the whole
        // walk, and a page is not read twice over for the few tables it has.
        for (Run* table : OutermostMadeTables(target))
            open.emplace_back(table, kInTable);
    }
    while (!open.empty())
    {
        auto [list, state] = open.back();
        open.pop_back();
        for (Run* r = Run::PlainFirstChild(list); r; r = Run::PlainNextSibling(r))
        {
            const KERNO_TAG_ID tag = r->IsTagRun() ? r->GetTagId() : 0;
            if (tag == tagid::LIBITEM)
                items.push_back(r);
            if (list != target && list->IsTagRun() && (state == kInTable || state == kInRow) &&
                !r->IsWhiteSpaceText() && r->m_kind != kRunDirective && r->m_kind != kRunInvalidMarkup &&
                tag != tagid::TR && tag != tagid::TD && tag != tagid::TH && tag != tagid::CAPTION)
            {
                ValidTagInfo scratch;
                const ValidTagInfo* info = m_table.GetTagInfo(list->GetTagId(), &scratch);
                // Only runs the table structure cannot hold are wrapped.
                if (!info || !info->AllowsChild(static_cast<std::int64_t>(GetRunContentTagId(r))))
                {
                    strays.emplace_back(r, state == kInRow);
                    continue;
                }
            }
            if (!r->IsListRun() || !Run::PlainFirstChild(r))
                continue;
            TableState inner = state;
            if (tag == tagid::TABLE)
                inner = kInTable;
            else if (tag == tagid::TD || tag == tagid::TH)
                inner = kInCell;
            else if (tag == tagid::TR && state == kInTable)
                inner = kInRow;
            open.emplace_back(r, inner);
        }
    }
    m_madeTables.clear();
    for (auto [r, inRow] : strays)
    {
        Run* cell = MakeImpliedRun(tagid::TD);
        Run* outer = cell;
        if (!inRow)
        {
            outer = MakeImpliedRun(tagid::TR);
            RunList::AppendChild(static_cast<RunList*>(outer), cell);
        }
        Run::InsertAfter(outer, r);
        Run::Unlink(r);
        RunList::AppendChild(static_cast<RunList*>(cell), r);
        // The walk did not enter the stray.
        if (r->IsListRun())
            WalkRuns(static_cast<RunList*>(r), [&](Run* inner, Run*&) {
                if (inner->IsTagRun() && inner->GetTagId() == tagid::LIBITEM)
                    items.push_back(inner);
            });
    }

    // Library items become objects holding their content, the innermost first.
    for (auto it = items.rbegin(); it != items.rend(); ++it)
    {
        Run* tag = *it;
        RunObject* object = m_factory.CreateObject(tagid::LIBITEM, &tag->m_attrs, &tag->m_props);
        if (!object)
        {
            if (status == 0)
                status = kPostParseFailed;
            continue;
        }
        SetProp(object, 385, u"1");
        Run::InsertAfter(object, tag);
        while (Run* c = Run::PlainFirstChild(tag))
        {
            Run::Unlink(c);
            RunList::AppendChild(object, c);
        }
        Run::Unlink(tag);
        m_factory.FreeRun(tag);
    }
}

void HTMLParserContext::ParseFlagsForDocumentType(unsigned& flags, const char16_t* fileName)
{
    if (flags >= 512)
        flags = 1;
    std::u16string_view name = fileName ? fileName : u"";
    bool matched = false;
    if (EndsWithExtension(name, u"xml") || EndsWithExtension(name, u"nqml"))
    {
        flags |= kParseXml;
        matched = true;
    }
    else if (EndsWithExtension(name, u"css"))
    {
        flags |= kParseCss;
        matched = true;
    }
    if (flags & (kParseIntlStrings | kParseCss))
        return;
    if (name.empty() || name.find(u'.') == std::u16string_view::npos)
        flags |= kParsePlainText;
    else if (!matched)
    {
        unsigned typeFlags = 0;
        if (m_host->DocumentTypeFlagsForName(std::u16string(name).c_str(), &typeFlags))
            flags |= typeFlags;
        else
            flags |= kParsePlainText;
    }
    if ((flags & kParseXml) && (flags & kParsePlainText))
        flags &= ~kParseXml;
}

// ---- warnings log -------------------------------------------------------------------

const char16_t* HTMLParserContext::WarningText(int number)
{
    for (const WarningRow& row : kWarnings)
        if (row.number == number)
            return row.text;
    return u"";
}

void HTMLParserContext::Log(int number, std::u16string_view a, std::u16string_view b, std::u16string_view c)
{
    std::u16string_view args[3] = {a, b, c};
    std::u16string message;
    int next = 0;
    for (const char16_t* p = WarningText(number); *p; ++p)
    {
        if (p[0] == u'%' && p[1] == u's')
        {
            if (next < 3)
                message.append(args[next++]);
            ++p;
        }
        else
            message.push_back(*p);
    }
    Report(nullptr, message.c_str());
}

int HTMLParserContext::Report(const char*, const char16_t* message)
{
    char head[64];
    std::snprintf(head, sizeof head, "%4ld", m_line);
    std::u16string line(kLineLabel);
    for (const char* p = head; *p; ++p)
        line.push_back(static_cast<char16_t>(*p));
    line.push_back(u' ');
    line.append(kColumnLabel);
    std::snprintf(head, sizeof head, "%3ld", static_cast<long>(m_charCount - m_lineStart));
    for (const char* p = head; *p; ++p)
        line.push_back(static_cast<char16_t>(*p));
    line.append(u" : ");
    line.append(message ? message : u"");
    line.append(u"\r\n");
    std::size_t needed = m_log.size() + line.size();
    while (m_log.capacity() < needed)
    {
        std::size_t cap = m_log.capacity();
        std::size_t grow = cap < 4096 ? 4096 : cap < 0x100000 ? cap : 0x100000;
        m_log.reserve(cap + grow);
    }
    m_log.append(line);
    ++m_logCount;
    return 0;
}

int HTMLParserContext::ReadLogEntry(std::size_t& position, long* line, long* column,
                                    std::u16string* text) const
{
    if (line)
        *line = -1;
    if (column)
        *column = -1;
    if (text)
        text->clear();
    std::size_t end = m_log.find(u"\r\n", position);
    if (end == std::u16string::npos)
        return 0;
    std::u16string entry = m_log.substr(position, end - position);
    auto readNumber = [&](const char16_t* label, std::size_t skip, long* out) {
        std::size_t at = entry.find(label);
        if (!out || at == std::u16string::npos || at + skip > entry.size())
            return;
        long value = 0;
        std::size_t i = at + skip;
        while (i < entry.size() && entry[i] == u' ')
            ++i;
        bool any = false;
        while (i < entry.size() && entry[i] >= u'0' && entry[i] <= u'9')
        {
            value = value * 10 + (entry[i++] - u'0');
            any = true;
        }
        if (any)
            *out = value;
    };
    readNumber(kLineLabel, 5, line);
    readNumber(kColumnLabel, 4, column);
    if (text)
        *text = entry;
    position = end + 2;
    return 1;
}

// ---- convenience entry ----------------------------------------------------------------

int ParseHTMLText(std::u16string_view text, RunList* target, IKernoRunFactory& factory,
                  const HTMLParseSettings& settings, unsigned flags, unsigned options, bool fragment,
                  std::u16string* log)
{
    EntityCodec codec;
    HTMLParserContext context(nullptr, nullptr, &codec, factory);
    context.settings = settings;
    int result = context.ParseTextEx(text.data() ? text.data() : u"", static_cast<int>(text.size()), target,
                                     fragment ? tagid::BODY : 289, flags, options, fragment, false, false);
    if (log)
        *log = context.GetLogText();
    return result;
}
