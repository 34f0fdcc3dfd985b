#include "runmodel/HTMLParser.h"

#include "foundation/U16Bridge.h"
#include "runmodel/IEConditional.h"
#include "runmodel/TagIds.h"
#include "runmodel/ThirdPartyDirectiveList.h"

#include <array>
#include <cstddef>
#include <limits>
#include <new>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace
{
constexpr std::size_t kNoMemo = std::numeric_limits<std::size_t>::max();
// Nested constructs (server expressions, server tags inside values, triple-dash comments) are
// followed only this deep, so hostile input cannot exhaust the stack or the time.
constexpr int kMaxNesting = 16;
constexpr int kMaxExpressionRetries = 64;
// The longest reference name read in place; longer ones are read unit by unit.
constexpr std::size_t kMaxReferenceName = 32;
// Server expressions are short; one that runs on longer than this is taken as none, so that
// text full of "#(" is not read to its end again at every number sign.
constexpr std::size_t kMaxExpressionLength = 2048;

constexpr bool IsLetter(char16_t c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

constexpr bool IsDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

constexpr bool IsAlnum(char16_t c)
{
    return IsLetter(c) || IsDigit(c);
}

inline bool IsSpace(char16_t c)
{
    return c == u' ' || (c >= 9 && c <= 13);
}

// Which ASCII units start or continue a name; every non-ASCII unit does, except U+FFFF. Names are
// read unit by unit, so one table look beats the chain of range tests.
struct NameTables
{
    bool start[128] = {};
    bool part[128] = {};
    constexpr NameTables()
    {
        for (char16_t c = 0; c < 128; ++c)
        {
            start[c] = IsLetter(c) || c == u'$' || c == u':' || c == u'@' || c == u'_';
            part[c] = IsAlnum(c) || c == u'-' || c == u'.' || c == u':' || c == u'_';
        }
    }
};
constexpr NameTables kNameTables;

// ASCII units that end a stretch of script or raw text: line ends and "<".
constexpr auto kRawTextStop = [] {
    std::array<bool, 128> stop{};
    for (char16_t c = 0; c < 128; ++c)
        stop[c] = c <= u'\r' || c == u'<';
    return stop;
}();

// The first unit of rest that ends a stretch of script or raw text (kRawTextStop, or U+FFFF);
// rest.size() for none. Eight units at a time are tested for the same units first: long scripts
// are mostly plain.
inline std::size_t RawTextStopAt(std::u16string_view rest)
{
    std::size_t n = 0;
#if defined(__SSE2__)
    const __m128i lt = _mm_set1_epi16(u'<');
    const __m128i eof = _mm_set1_epi16(static_cast<short>(HTMLParser::kEOF));
    const __m128i cr = _mm_set1_epi16(u'\r');
    const __m128i zero = _mm_setzero_si128();
    for (; n + 8 <= rest.size(); n += 8)
    {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rest.data() + n));
        // Saturating "v - CR" is 0 exactly for the units up to CR.
        const __m128i stop = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi16(v, lt), _mm_cmpeq_epi16(v, eof)),
                                          _mm_cmpeq_epi16(_mm_subs_epu16(v, cr), zero));
        if (const int mask = _mm_movemask_epi8(stop))
            return n + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(mask)) / 2);
    }
#endif
    for (; n < rest.size(); ++n)
    {
        const char16_t d = rest[n];
        if (d < 128 ? kRawTextStop[d] : d == HTMLParser::kEOF)
            break;
    }
    return n;
}

inline bool IsNameStart(char16_t c)
{
    return c < 128 ? kNameTables.start[c] : c != HTMLParser::kEOF;
}

inline bool IsNameChar(char16_t c)
{
    return c < 128 ? kNameTables.part[c] : c != HTMLParser::kEOF;
}

// Appends (a stretch of) a tag's name: most are short, and unit by unit beats the general
// append or assign and their copy call.
[[gnu::always_inline]] inline void AppendNameUnits(std::u16string& name, const char16_t* units, std::size_t n)
{
    if (n <= 4)
        for (std::size_t k = 0; k < n; ++k)
            name.push_back(units[k]);
    else
        name.append(units, n);
}

// Calls a member out of line: the flattened attribute and text loops stop there, rather than
// taking in the long readers of server markup, tags in values and references that they rarely meet.
template <auto Member, class... Args> [[gnu::noinline]] auto OutOfLine(HTMLParser& parser, Args&&... args)
{
    return (parser.*Member)(std::forward<Args>(args)...);
}

inline char16_t Lower(char16_t c)
{
    return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + 32) : c;
}

bool EndsWithIgnoreCase(const std::u16string& s, std::size_t end, const char16_t* word, std::size_t& start)
{
    std::size_t n = std::char_traits<char16_t>::length(word);
    if (end < n)
        return false;
    for (std::size_t i = 0; i < n; ++i)
        if (Lower(s[end - n + i]) != Lower(word[i]))
            return false;
    start = end - n;
    return true;
}

bool ContainsIgnoreCase(const std::u16string& s, const char16_t* word)
{
    std::size_t n = std::char_traits<char16_t>::length(word);
    for (std::size_t i = 0; i + n <= s.size(); ++i)
    {
        std::size_t k = 0;
        while (k < n && Lower(s[i + k]) == Lower(word[k]))
            ++k;
        if (k == n)
            return true;
    }
    return false;
}

bool StartsWithIgnoreCase(const std::u16string& s, const char16_t* word)
{
    std::size_t n = std::char_traits<char16_t>::length(word);
    if (s.size() < n)
        return false;
    for (std::size_t i = 0; i < n; ++i)
        if (Lower(s[i]) != Lower(word[i]))
            return false;
    return true;
}
} // namespace

HTMLParser::HTMLParser(IHTMLParserContext* context, unsigned options)
    : m_context(context), m_options(options), m_directives(ThirdPartyDirectiveList::Current())
{
    if (!m_context || m_context->destroyed)
    {
        m_contextGone = true;
        return;
    }
    m_context->SetReaderChangedCallback(&HTMLParser::OnReaderChanged, this);
    m_readChar = m_context->readChar;
    m_readObject = m_context->readObject;
    m_direct = dynamic_cast<IDirectText*>(m_context);
}

HTMLParser::~HTMLParser()
{
    if (!m_contextGone)
    {
        Commit();
        m_context->ClearReaderChangedCallback();
    }
}

void HTMLParser::OnReaderChanged(IHTMLParserContext* context, void* data)
{
    auto* self = static_cast<HTMLParser*>(data);
    if (context->destroyed)
    {
        self->m_contextGone = true;
        // Refill's test for a kept window stands for a test of this too.
        self->m_keptWinEnd = nullptr;
        return;
    }
    self->m_readChar = context->readChar;
    self->m_readObject = context->readObject;
    self->m_keptWinEnd = nullptr;
}

void HTMLParser::RefillSlow()
{
    Commit();
    if (!m_direct || m_contextGone)
        return;
    if (m_keptWinEnd && m_direct->directInputChanges == m_winChanges)
    {
        m_winEnd = m_keptWinEnd;
        m_keptWinEnd = nullptr;
        return;
    }
    m_keptWinEnd = nullptr;
    const std::u16string_view rest = m_direct->PeekDirect();
    m_win = rest.data();
    m_winEnd = rest.data() + rest.size();
    m_winChanges = m_direct->directInputChanges;
}

inline bool HTMLParser::TakeDirect(std::size_t count, std::size_t lineFeeds)
{
    bool ok = true;
    std::u16string_view rest;
    // The window is not set aside: the context tells where its input stands after the call, which
    // saves asking again.
    PassTaken();
    m_consumed += m_direct->TakeDirectText(count, lineFeeds, ok, rest);
    m_keptWinEnd = nullptr;
    m_win = rest.data();
    m_winEnd = rest.data() + rest.size();
    if (!m_contextGone)
        m_winChanges = m_direct->directInputChanges;
    return ok;
}

char16_t HTMLParser::GetSlow()
{
    if (m_win == m_winEnd)
    {
        Refill();
        if (m_win != m_winEnd && *m_win > u'\r' && *m_win != kEOF)
        {
            ++m_winTaken;
            ++m_consumed;
            return *m_win++;
        }
    }
    // Line ends and U+FFFF go through the reader, which counts lines and stops at U+FFFF.
    Commit();
    if (m_contextGone || !m_readChar)
        return kEOF;
    char16_t c = m_readChar(m_readObject);
    if (c != kEOF)
        ++m_consumed;
    return c;
}

void HTMLParser::Unget(const std::u16string& s, std::size_t from)
{
    for (std::size_t i = s.size(); i > from; --i)
        if (s[i - 1] != kEOF)
            m_pushBack.push_back(s[i - 1]);
}

bool HTMLParser::TryWord(const char16_t* word, bool ignoreCase, bool consume)
{
    // Decided in the window when the units looked at there hold no line end and no U+FFFF:
    // reading them and giving them back leaves everything as it was.
    const std::u16string_view rest = DirectRest();
    std::size_t n = 0;
    for (; word[n] && n < rest.size() && rest[n] > u'\r' && rest[n] != kEOF; ++n)
        if (ignoreCase ? Lower(rest[n]) != Lower(word[n]) : rest[n] != word[n])
            return false;
    if (!word[n])
    {
        if (consume)
            SkipDirect(n);
        return true;
    }
    std::u16string read;
    for (const char16_t* w = word; *w; ++w)
    {
        char16_t c = Get();
        read.push_back(c);
        if (c == kEOF || (ignoreCase ? Lower(c) != Lower(*w) : c != *w))
        {
            Unget(read);
            return false;
        }
    }
    if (!consume)
        Unget(read);
    return true;
}

bool HTMLParser::LookAheadToEnd(const std::u16string& word, bool ignoreCase, std::size_t& memo)
{
    std::size_t here = Pos();
    if (memo != kNoMemo && here >= memo)
        return false;
    std::u16string rest;
    bool found = false;
    for (char16_t c = Get(); c != kEOF; c = Get())
    {
        rest.push_back(c);
        if (rest.size() >= word.size())
        {
            std::size_t start = rest.size() - word.size();
            std::size_t k = 0;
            while (k < word.size() &&
                   (ignoreCase ? Lower(rest[start + k]) == Lower(word[k]) : rest[start + k] == word[k]))
                ++k;
            if (k == word.size())
            {
                found = true;
                break;
            }
        }
    }
    Unget(rest);
    if (!found)
        memo = here;
    return found;
}

std::u16string HTMLParser::ReadName(char16_t first, char16_t& ender)
{
    std::u16string name;
    ReadName(first, ender, name);
    return name;
}

// Taken whole into its callers: every start and end tag reads its name here.
[[gnu::always_inline]] inline void HTMLParser::ReadName(char16_t first, char16_t& ender, std::u16string& name)
{
    name.clear();
    if (!IsNameStart(first))
    {
        ender = first;
        return;
    }
    name.push_back(first);
    // Name characters are never line ends or U+FFFF: those in the window are taken at once.
    const std::u16string_view rest = DirectRest();
    std::size_t n = 0;
    while (n < rest.size() && IsNameChar(rest[n]))
        ++n;
    if (n > 0)
    {
        AppendNameUnits(name, rest.data(), n);
        SkipDirect(n);
    }
    char16_t c = Get();
    while (true)
    {
        while (IsNameChar(c))
        {
            name.push_back(c);
            c = Get();
        }
        // "$name$" and "@name@" are one name.
        if (c == first && (first == u'$' || first == u'@'))
        {
            name.push_back(c);
            c = Get();
            continue;
        }
        break;
    }
    ender = c;
}

// Taken whole into its callers, the start and end tags: ReadName(Get(), ender, name) in effect.
[[gnu::always_inline]] inline void HTMLParser::ReadTagName(char16_t& ender, std::u16string& name)
{
    // A name whole in the window, not of the "$name$" or "@name@" kind, is copied from there at
    // once: ReadName would take the same units and stop at the same one.
    const std::u16string_view rest = DirectRest();
    std::size_t n = 0;
    if (!rest.empty() && rest[0] != u'$' && rest[0] != u'@' && IsNameStart(rest[0]))
        for (n = 1; n < rest.size() && IsNameChar(rest[n]);)
            ++n;
    if (n > 0 && n < rest.size())
    {
        name.clear();
        AppendNameUnits(name, rest.data(), n);
        // The unit after it is read as Get reads it: in place unless a line end or U+FFFF.
        if (rest[n] > u'\r' && rest[n] != kEOF)
        {
            ender = rest[n];
            SkipDirect(n + 1);
            return;
        }
        SkipDirect(n);
        ender = Get();
        return;
    }
    ReadName(Get(), ender, name);
}

std::u16string HTMLParser::ExtractTagName(const char16_t* tagText, int mode)
{
    StringCharGetter getter(tagText);
    char16_t c = getter.GetChar();
    if (c == u'<')
        c = getter.GetChar();
    if (c == u'/')
        c = getter.GetChar();
    std::u16string name;
    if (!IsNameStart(c) || c == 0)
        return name;
    auto nameChar = [mode](char16_t ch) {
        return ch != 0 && (IsNameChar(ch) || (mode == 1 && (ch == u'/' || ch == u'\\')));
    };
    char16_t first = c;
    name.push_back(c);
    c = getter.GetChar();
    while (true)
    {
        while (nameChar(c))
        {
            name.push_back(c);
            c = getter.GetChar();
        }
        if (c == first && (first == u'$' || first == u'@'))
        {
            name.push_back(c);
            c = getter.GetChar();
            continue;
        }
        break;
    }
    return name;
}

[[gnu::flatten]] int HTMLParser::Parse()
{
    if (m_contextGone)
        return Stopped;
    // The server model of the document narrows the delimiter table; documents do not carry
    // one yet, so every unrestricted delimiter applies.
    m_serverModelName.clear();
    m_serverMarkupAnywhere = m_directives.ServerMarkupAnywhere();
    // Line ends, "]" and whatever may start markup or a directive take the careful path.
    for (char16_t c = 0; c < 128; ++c)
    {
        m_markupAscii[c] = c == u']' || !m_directives.IsOrdinary(c);
        // A line feed is plain too: the context counts the lines of text it takes in place.
        m_plainAscii[c] = (c > u'\r' || c == u'\n') && !m_markupAscii[c];
        m_valueAscii[c] = c > u'\r' && c != u'#' && c != u'&' && c != u'<' && !m_directives.CanStart(c);
        m_attrNameAscii[c] = c > u' ' && c != u'"' && c != u'\'' && c != u'/' && c != u'=' && c != u'>' &&
                             c != u'#' && c != u'<' &&
                             ((m_options & NoServerMarkup) || !m_directives.CanStart(c));
        m_textAscii[c] = m_plainAscii[c] && c != u'\n';
        m_valueStretch[0][c] = m_valueAscii[c] && c != u' ' && c != u'>' && c != u'/';
        m_valueStretch[1][c] = m_valueAscii[c] && c != u'"';
        m_valueStretch[2][c] = m_valueAscii[c] && c != u'\'';
    }
    m_textAsciiFor = nullptr;
    m_textLineFeed = m_plainAscii[u'\n'];
    m_keptWinEnd = nullptr;
    State state = Text;
    m_prevState = None;
    // Whatever way the parse ends, the reader is left just after what was read.
    struct CommitOnExit
    {
        HTMLParser& parser;
        ~CommitOnExit()
        {
            if (!parser.m_contextGone)
                parser.Commit();
        }
    } commitOnExit{*this};
    try
    {
        while (true)
        {
            State next = Stop;
            switch (state)
            {
            case Text:
                next = TextState();
                break;
            case StartTag:
                next = StartTagState();
                break;
            case EndTag:
            case ScriptEndTag:
                next = EndTagState(state == ScriptEndTag);
                break;
            case Bang:
                next = BangState();
                break;
            case Question:
                next = QuestionState();
                break;
            case Attributes:
                next = AttributesState();
                break;
            case EndOfStartTag:
                next = Ctx()->EndStartTag(m_trailer.c_str()) ? Text : Stop;
                m_trailer.clear();
                break;
            case Invalid:
                next = InvalidState();
                break;
            case LiteralLt:
                next = LiteralLtState();
                break;
            case UnfinishedAttribute:
                next = UnfinishedAttributeState();
                break;
            case Stop:
                Ctx()->EndOfInput();
                return Stopped;
            case End:
                return EndState();
            case None:
                return Stopped;
            }
            m_prevState = state;
            state = next;
        }
    }
    catch (const StopRun&)
    {
        Ctx()->EndOfInput();
        return Stopped;
    }
    catch (const std::bad_alloc&)
    {
        return OutOfMemory;
    }
    catch (...)
    {
        return Stopped;
    }
}

int HTMLParser::EndState()
{
    if (m_prevState == Text)
    {
        if (!Ctx()->FlushText())
        {
            Ctx()->EndOfInput();
            return Stopped;
        }
        return Ctx()->EndOfInput() ? EndedInText : Stopped;
    }
    return Ctx()->EndOfInput() ? EndedInMarkup : Stopped;
}

[[gnu::flatten]] inline HTMLParser::State HTMLParser::TextState()
{
    // The question reads nothing of the input: the units taken in place need not be passed first.
    if (m_context->IsMarkupContent())
        return MarkupText();
    if (Ctx()->IsScriptTextContent())
        return ScriptText();
    if (Ctx()->IsRawTextContent())
        return RawText(false);
    if (Ctx()->IsEntityTextContent())
        return RawText(true);
    return Stop;
}

bool HTMLParser::ReportChar(char16_t c)
{
    if (Ctx()->HasEntityForChar(c))
    {
        char16_t s[2] = {c, 0};
        return Ctx()->AddEntityText(s, s, -1) != 0;
    }
    return Ctx()->AddChar(c) == c;
}

bool HTMLParser::TextServerMarkup(const std::u16string& prefix)
{
    std::u16string text;
    int kind = 0;
    bool unclosed = false;
    if (!TryServerMarkup(prefix, true, text, kind, unclosed))
        return false;
    if (!Ctx()->FlushText() ||
        !Ctx()->AddDirective(kind, text.c_str(), static_cast<int>(text.size()), unclosed))
        throw StopRun{};
    return true;
}

[[gnu::always_inline]] inline HTMLParser::State HTMLParser::MarkupText()
{
    const bool server = !(m_options & NoServerMarkup);
    while (true)
    {
        {
            // A stretch of plain characters goes to the context in one call.
            const std::u16string_view rest = DirectRest();
            // A start or end tag right here goes to its state at once, as reading "<" and the
            // unit after it below would send it.
            if (rest.size() > 1 && rest[0] == u'<')
            {
                const char16_t next = rest[1];
                if (IsNameStart(next) && !(server && next < 128 && m_directives.CanFollowLt(next)))
                {
                    SkipDirect(1);
                    return StartTag;
                }
                if (next == u'/' && !(server && m_directives.CanFollowLt(next)))
                {
                    SkipDirect(2);
                    return EndTag;
                }
            }
            // No stretch starts at an ASCII unit that is not plain, whatever the table says: the
            // common "<" after a stretch or a tag goes on without asking for it.
            const bool none = rest.empty() || (rest[0] < 128 && !m_plainAscii[rest[0]]);
            // The table reads nothing of the input: the window stays.
            const char16_t* const* entities = none ? nullptr : m_direct->DirectAsciiEntities();
            std::size_t n = 0;
            if (!none && entities != m_textAsciiFor)
            {
                // The codec's tables are static: one merge per table serves the whole parse.
                for (char16_t c = 0; c < 128; ++c)
                    m_textAscii[c] = m_plainAscii[c] && c != u'\n' && !(entities && entities[c]);
                m_textLineFeed = m_plainAscii[u'\n'] && !(entities && entities[u'\n']);
                m_textAsciiFor = entities;
            }
            std::size_t lineFeeds = 0;
            for (; !none && n < rest.size(); ++n)
            {
                const char16_t d = rest[n];
                // The entity question reads nothing of the input: the window stays.
                if (d < 128 ? !m_textAscii[d] : d == kEOF || m_context->HasEntityForChar(d))
                {
                    if (d != u'\n' || !m_textLineFeed)
                        break;
                    ++lineFeeds;
                }
            }
            if (n > 0)
            {
                if (!TakeDirect(n, lineFeeds))
                    return Stop;
                continue;
            }
        }
        char16_t c = Get();
        if (c == kEOF)
            return End;
        // "]" is never ordinary here: it may end a CDATA section.
        if (c < 128 && m_markupAscii[c])
        {
            if (c == u'#')
            {
                std::u16string text;
                if (Ctx()->InServerExpressionContext() &&
                    OutOfLine<&HTMLParser::ReadServerExpression>(*this, text))
                {
                    Ctx()->FlushText();
                    for (char16_t e : text)
                        if (Ctx()->AddChar(e) != e)
                            return Stop;
                    Ctx()->FlushText();
                    continue;
                }
            }
            else if (c == u'&')
            {
                if (server && m_directives.CanStart(c) &&
                    OutOfLine<&HTMLParser::TextServerMarkup>(*this, u"&"))
                    continue;
                std::u16string decoded, source;
                if (ReadEntity(decoded, source))
                {
                    if (!Ctx()->AddEntityText(decoded.c_str(), source.c_str(), -1))
                        return Stop;
                    continue;
                }
            }
            else if (c == u'<')
            {
                // A tag name's first unit waiting in the window stays there for the start tag to
                // read: the same as taking it and giving it back below.
                if (m_pushBack.empty() && m_win != m_winEnd && IsNameStart(*m_win) &&
                    !(server && *m_win < 128 && m_directives.CanFollowLt(*m_win)))
                    return StartTag;
                char16_t c2 = Get();
                if (server && c2 < 128 && m_directives.CanFollowLt(c2) &&
                    OutOfLine<&HTMLParser::TextServerMarkup>(*this, std::u16string{u'<', c2}))
                    continue;
                if (c2 == u'/')
                    return EndTag;
                if (c2 == kEOF || IsNameStart(c2))
                {
                    Unget(c2);
                    return StartTag;
                }
                if (c2 == u'!')
                    return Bang;
                if (c2 == u'?')
                    return Question;
                Unget(c2);
            }
            else if (c == u']')
            {
                if (server && m_directives.CanStart(c) &&
                    OutOfLine<&HTMLParser::TextServerMarkup>(*this, u"]"))
                    continue;
                if (OutOfLine<&HTMLParser::TryWord>(*this, u"]>", false, false) && Ctx()->FlushText() &&
                    Ctx()->EndCData())
                {
                    OutOfLine<&HTMLParser::TryWord>(*this, u"]>", false, true);
                    continue;
                }
            }
            else if (server && m_serverMarkupAnywhere && m_directives.CanStart(c) &&
                     OutOfLine<&HTMLParser::TextServerMarkup>(*this, std::u16string(1, c)))
                continue;
        }
        if (!ReportChar(c))
            return Stop;
    }
}

[[gnu::always_inline]] inline bool HTMLParser::TakeRawStretch(bool entities, bool& took)
{
    took = false;
    const std::u16string_view rest = DirectRest();
    if (rest.empty())
        return true;
    std::size_t n = 0;
    if (!entities)
        n = RawTextStopAt(rest);
    else
    {
        const char16_t* const* names = m_direct->DirectAsciiEntities();
        for (; n < rest.size(); ++n)
        {
            const char16_t d = rest[n];
            if (d <= u'\r' || d == u'<' || d == kEOF)
                break;
            // As in text, the entity question leaves the window as it is.
            if (d == u'&' || (d < 128 ? names && names[d] : m_context->HasEntityForChar(d)))
                break;
        }
    }
    if (n == 0)
        return true;
    took = true;
    return TakeDirect(n);
}

HTMLParser::State HTMLParser::ScriptText()
{
    while (true)
    {
        bool took = false;
        if (!TakeRawStretch(false, took))
            return Stop;
        if (took)
            continue;
        char16_t c = Get();
        if (c == kEOF)
            return End;
        if (c == u'<')
        {
            char16_t c2 = Get();
            if (c2 == u'/')
                return ScriptEndTag;
            if ((c2 == u'l' || c2 == u'L') && !(m_options & NoLockEndInScript) && Ctx()->InLockedRegion() &&
                TryWord(u"x:endlock>", true, false))
            {
                Unget(c2);
                Unget(u'<');
                std::u16string endTag = u"</" + *m_tagName + u">";
                if (!m_tagName->empty() && !LookAheadToEnd(endTag, true, m_noLockEndTagFrom))
                {
                    Get(); // the "<" again; the marker is read as a start tag
                    if (!Ctx()->FlushText())
                        return Stop;
                    if (Ctx()->BeginEndTag(m_tagName->c_str()))
                    {
                        m_tagName->clear();
                        Ctx()->EndEndTag(u"");
                    }
                    return StartTag;
                }
                Get();
                c2 = Get();
            }
            if (Ctx()->AddChar(c) != c)
                return Stop;
            // The unit after it, unless it may start markup or end the input, is added at once as
            // the next turn would add it given back: nothing is read in between either way.
            if (c2 != u'<' && c2 != kEOF)
            {
                if (Ctx()->AddChar(c2) != c2)
                    return Stop;
                continue;
            }
            Unget(c2);
            continue;
        }
        if (Ctx()->AddChar(c) != c)
            return Stop;
    }
}

HTMLParser::State HTMLParser::RawText(bool entities)
{
    while (true)
    {
        bool took = false;
        if (!TakeRawStretch(entities, took))
            return Stop;
        if (took)
            continue;
        char16_t c = Get();
        if (c == kEOF)
            return End;
        if (c == u'<')
        {
            char16_t c2 = Get();
            if (c2 == u'/')
                return EndTag;
            Unget(c2);
        }
        else if (c == u'&' && entities)
        {
            std::u16string decoded, source;
            if (ReadEntity(decoded, source))
            {
                if (!Ctx()->AddEntityText(decoded.c_str(), source.c_str(), -1))
                    return Stop;
                continue;
            }
        }
        bool ok = entities ? ReportChar(c) : Ctx()->AddChar(c) == c;
        if (!ok)
            return Stop;
    }
}

inline HTMLParser::State HTMLParser::StartTagState()
{
    char16_t ender;
    std::u16string& name = *m_name;
    ReadTagName(ender, name);
    if (ender == kEOF)
    {
        m_invalid = name;
        return Invalid;
    }
    if (name.empty())
    {
        // Only reachable when the reader changed under us; treat the "<" as text.
        Unget(ender);
        m_invalid.clear();
        return LiteralLt;
    }
    if (ender != u'/' && ender != u'<' && ender != u'>' && !IsSpace(ender))
    {
        if (!(ender == u'(' && IsGqTagName(name.c_str())))
        {
            m_invalid = name;
            m_invalid.push_back(ender);
            return Invalid;
        }
    }
    // Nothing is read between the two calls: the first one's hand-over serves both.
    if (!Ctx()->FlushText() || !m_context->BeginStartTag(name.c_str()))
        return Stop;
    // The name read becomes the current tag's: the buffers trade places rather than copy it.
    std::swap(m_tagName, m_name);
    m_trailer.clear();
    if (ender == u'>')
        return EndOfStartTag;
    const ThirdPartyTagMap& tags = ThirdPartyTagMap::Current();
    if (!tags.Empty())
    {
        const ThirdPartyTagSpec* definition = tags.Lookup(LookupTagId(name.c_str(), false));
        if (definition && !(definition->flags & ThirdPartyTagSpec::kParseAttributes))
        {
            Unget(ender);
            return ServerStartTag();
        }
    }
    // AttributesState, next at once, takes it as if given back.
    m_heldForAttributes = ender;
    return Attributes;
}

HTMLParser::State HTMLParser::ServerStartTag()
{
    std::u16string text;
    bool ended = false;
    ReadServerTagRaw(text, IsGqTagName(m_tagName->c_str()), ended, 0);
    if (ended)
    {
        // Leading translated-value attributes are reported one by one; the rest is the trailer.
        std::size_t pos = 0;
        while (true)
        {
            std::size_t p = pos;
            while (p < text.size() && IsSpace(text[p]))
                ++p;
            if (p == pos)
                break;
            std::size_t nameStart = p;
            while (p < text.size() && IsAlnum(text[p]))
                ++p;
            std::u16string name = text.substr(nameStart, p - nameStart);
            if (!StartsWithIgnoreCase(name, u"lxtranslatedvalue"))
                break;
            while (p < text.size() && IsSpace(text[p]))
                ++p;
            if (p >= text.size() || text[p] != u'=')
                break;
            ++p;
            while (p < text.size() && IsSpace(text[p]))
                ++p;
            if (p >= text.size() || text[p] != u'"')
                break;
            std::size_t close = text.find(u'"', p + 1);
            if (close == std::u16string::npos)
                break;
            std::u16string value = text.substr(p + 1, close - p - 1);
            std::u16string source = u" " + name + u"=\"";
            if (!Ctx()->SetAttribute(name.c_str(), value.c_str(), source.c_str(), u""))
                return Stop;
            pos = close + 1;
        }
        std::u16string rest = text.substr(pos);
        if (!rest.empty() && !Ctx()->SetStartTagTrailer(rest.c_str()))
            return Stop;
        m_trailer.clear();
        return EndOfStartTag;
    }
    // The input ended inside the tag.
    char16_t quote = 0;
    for (char16_t c : text)
    {
        if (quote)
        {
            if (c == quote)
                quote = 0;
        }
        else if (c == u'"' || c == u'\'')
            quote = c;
    }
    if (quote && Ctx()->EarlyEndOfFile(text.c_str()))
    {
        m_trailer = text + u"\"";
        return EndOfStartTag;
    }
    std::size_t gt = text.find(u'>');
    if (gt != std::u16string::npos)
    {
        Unget(text, gt + 1);
        text.resize(gt + 1);
    }
    Ctx()->SetStartTagTrailer(text.c_str());
    Ctx()->AbortStartTag(u"", 0);
    return Text;
}

void HTMLParser::ReadServerTagRaw(std::u16string& text, bool gq, bool& ended, int depth)
{
    ended = false;
    while (true)
    {
        char16_t c = Get();
        if (c == kEOF)
            return;
        if (c == u'>')
        {
            ended = true;
            return;
        }
        text.push_back(c);
        if (c == u'"' || c == u'\'')
        {
            char16_t d;
            do
            {
                d = Get();
                if (d == kEOF)
                    return;
                text.push_back(d);
            } while (d != c);
        }
        else if (gq && c == u'<' && TryWord(u"!---", false, true))
        {
            // GQ comments nest and may hold ">".
            text += u"!---";
            int nest = 1;
            while (nest > 0)
            {
                char16_t d = Get();
                if (d == kEOF)
                    return;
                text.push_back(d);
                if (d == u'<' && TryWord(u"!---", false, true))
                {
                    text += u"!---";
                    ++nest;
                }
                else if (d == u'-' && TryWord(u"-->", false, true))
                {
                    text += u"-->";
                    --nest;
                }
            }
        }
    }
}

void HTMLParser::ReadUpToLtGt(std::u16string& text, char16_t& ender)
{
    bool afterSpace = true;
    while (true)
    {
        char16_t c = Get();
        if (c == kEOF || c == u'<' || c == u'>')
        {
            ender = c;
            return;
        }
        text.push_back(c);
        if ((c == u'"' || c == u'\'') && afterSpace)
        {
            char16_t d;
            do
            {
                d = Get();
                if (d == kEOF)
                {
                    ender = kEOF;
                    return;
                }
                text.push_back(d);
            } while (d != c);
            afterSpace = false;
            continue;
        }
        afterSpace = IsSpace(c);
    }
}

// Read only by AttributesState, into which it is taken whole.
[[gnu::always_inline]] inline bool HTMLParser::ReadAttributeName(std::u16string& name, char16_t& ender)
{
    const bool server = !(m_options & NoServerMarkup);
    std::u16string text;
    int kind;
    bool unclosed;
    while (true)
    {
        // Units that neither end the name nor start anything are appended in place.
        const std::u16string_view rest = DirectRest();
        std::size_t n = 0;
        while (n < rest.size() && (rest[n] < 128 ? m_attrNameAscii[rest[n]] : rest[n] != kEOF))
            ++n;
        if (n > 0)
        {
            name.append(rest.data(), n);
            SkipDirect(n);
        }
        char16_t c = Get();
        if (c == kEOF || IsSpace(c) || c == u'"' || c == u'\'' || c == u'/' || c == u'=' || c == u'>')
        {
            ender = c;
            return !name.empty();
        }
        if (c == u'#' && Ctx()->InServerExpressionContext())
        {
            if (OutOfLine<&HTMLParser::ReadServerExpression>(*this, text))
            {
                name += text;
                continue;
            }
        }
        else if (c == u'<')
        {
            if (server)
            {
                char16_t c2 = Get();
                if (c2 < 128 && m_directives.CanFollowLt(c2) &&
                    OutOfLine<&HTMLParser::TryServerMarkup>(*this, std::u16string{u'<', c2}, false, text,
                                                            kind, unclosed))
                {
                    name += text;
                    continue;
                }
                Unget(c2);
                if (OutOfLine<&HTMLParser::ReadTagInValue>(*this, text, 0))
                {
                    name += text;
                    continue;
                }
            }
            ender = c;
            return !name.empty();
        }
        else if (server && c < 128 && m_directives.CanStart(c) &&
                 OutOfLine<&HTMLParser::TryServerMarkup>(*this, std::u16string(1, c), false, text, kind,
                                                         unclosed))
        {
            name += text;
            continue;
        }
        name.push_back(c);
    }
}

// Flattened on its own, out of AttributesState, which reads the common values in place itself.
[[gnu::flatten, gnu::noinline]] bool HTMLParser::ReadValue(char16_t quote, std::u16string& value,
                                                           std::u16string& raw, bool& hadEntity,
                                                           bool& unterminated)
{
    const bool server = !(m_options & NoServerMarkup);
    value.clear();
    raw.clear();
    hadEntity = false;
    unterminated = false;
    // A quote already known to have no closer before the end: only what the unfinished-value
    // state will look at (up to the first "<" or ">") is read.
    const int quoteSlot = quote == u'"' ? 0 : 1;
    const bool knownOpen = quote && m_noQuoteFrom[quoteSlot] != kNoMemo && Pos() >= m_noQuoteFrom[quoteSlot];
    const std::size_t start = Pos();
    std::u16string text;
    int kind;
    bool unclosed;
    // raw is wanted only for a value with a reference or one left open: until a reference comes,
    // it would equal value, so stretches skip it and it is copied from value when wanted.
    auto rawFromValue = [&] {
        if (!hadEntity)
            raw = value;
    };
    while (true)
    {
        {
            // A stretch of units the loop below would only append goes in at once.
            const std::u16string_view rest = DirectRest();
            std::size_t n = 0;
            if (!knownOpen)
            {
                // The same test as below, from a table per quote.
                const bool* plain = m_valueStretch[quote == u'"' ? 1 : quote == u'\'' ? 2 : 0];
                while (n < rest.size() && (rest[n] < 128 ? plain[rest[n]] : rest[n] != kEOF))
                    ++n;
            }
            else
                for (; n < rest.size(); ++n)
                {
                    const char16_t d = rest[n];
                    if (d < 128 ? !m_valueAscii[d] || d == quote || (!quote && (d == u' ' || d == u'/')) ||
                                      d == u'>'
                                : d == kEOF)
                        break;
                }
            if (n > 0)
            {
                value.append(rest.data(), n);
                if (hadEntity)
                    raw.append(rest.data(), n);
                // The closing quote just after the stretch ends the value, as the next turn would.
                if (quote && n < rest.size() && rest[n] == quote)
                {
                    SkipDirect(n + 1);
                    return true;
                }
                SkipDirect(n);
                continue;
            }
        }
        char16_t c = Get();
        if (c == kEOF)
        {
            unterminated = true;
            rawFromValue();
            if (quote)
                m_noQuoteFrom[quoteSlot] = std::min(m_noQuoteFrom[quoteSlot], start);
            return true;
        }
        if (quote ? c == quote : (IsSpace(c) || c == u'>'))
        {
            if (!quote)
                Unget(c);
            return true;
        }
        if (knownOpen && (c == u'<' || c == u'>'))
        {
            Unget(c);
            unterminated = true;
            rawFromValue();
            return true;
        }
        if (!quote && c == u'/')
        {
            char16_t c2 = Get();
            Unget(c2);
            if (c2 == u'>')
            {
                Unget(c);
                return true;
            }
        }
        if (c < 128 && !m_directives.IsOrdinary(c))
        {
            if (c == u'#' && Ctx()->InServerExpressionContext())
            {
                if (OutOfLine<&HTMLParser::ReadServerExpression>(*this, text))
                {
                    value += text;
                    raw += text;
                    continue;
                }
            }
            else if (c == u'&' && !m_noDecode)
            {
                std::u16string decoded, source;
                if (OutOfLine<&HTMLParser::ReadEntity>(*this, decoded, source))
                {
                    rawFromValue();
                    value += decoded;
                    raw += source;
                    hadEntity = true;
                    continue;
                }
            }
            else if (c == u'<')
            {
                char16_t c2 = Get();
                if (quote && !(m_options & NoLockStartInValues) && (c2 == u'l' || c2 == u'L') &&
                    OutOfLine<&HTMLParser::TryWord>(*this, u"x:beginlock", true, false))
                {
                    Unget(c2);
                    Unget(c);
                    unterminated = true;
                    rawFromValue();
                    return true;
                }
                if (server && c2 < 128 && m_directives.CanFollowLt(c2) &&
                    OutOfLine<&HTMLParser::TryServerMarkup>(*this, std::u16string{u'<', c2}, false, text,
                                                            kind, unclosed))
                {
                    value += text;
                    raw += text;
                    continue;
                }
                Unget(c2);
                if (server && OutOfLine<&HTMLParser::ReadTagInValue>(*this, text, 0))
                {
                    if (!ContainsIgnoreCase(text, u"<lx:beginlock") &&
                        !ContainsIgnoreCase(text, u"<lx:endlock"))
                    {
                        value += text;
                        raw += text;
                        continue;
                    }
                    Unget(text, 1);
                }
            }
            else if (server && m_directives.CanStart(c) &&
                     OutOfLine<&HTMLParser::TryServerMarkup>(*this, std::u16string(1, c), false, text, kind,
                                                             unclosed))
            {
                value += text;
                raw += text;
                continue;
            }
        }
        value.push_back(c);
        raw.push_back(c);
    }
}

// Flattened: every attribute takes many small steps (reading a unit, appending to a string)
// that cost more as calls than as code in place.
[[gnu::flatten]] HTMLParser::State HTMLParser::AttributesState()
{
    m_source.clear();
    // The unit read after the tag's name or an attribute's value, held instead of given back:
    // kEOF for none.
    char16_t held = m_heldForAttributes;
    m_heldForAttributes = kEOF;
    while (true)
    {
        if ((held == kEOF || held == u' ') && TakePlainAttribute(held))
        {
            // A raw value is kept only for a value with a reference, as ReadValue keeps it.
            if (!Ctx()->SetAttribute(m_attrName.c_str(), m_value.c_str(), m_source.c_str(),
                                     m_rawValue.empty() ? u"" : m_rawValue.c_str()))
                return Stop;
            const State after = AfterAttributeValue(held);
            if (after != Attributes)
                return after;
            continue;
        }
        char16_t c = held != kEOF ? held : Get();
        held = kEOF;
        while (IsSpace(c))
        {
            m_source.push_back(c);
            c = Get();
        }
        m_attrName.clear();
        m_rawValue.clear();
        m_value.clear();
        m_quote = 0;
        m_haveAttrName = false;
        if (c == kEOF)
            return UnfinishedAttribute;

        // Read into the member itself: it is empty unless a name was read.
        std::u16string& name = m_attrName;
        // A unit ReadAttributeName would only append starts the name here rather than being
        // given back and read again.
        if (c < 128 ? m_attrNameAscii[c] : true)
            name.push_back(c);
        else
            Unget(c);
        char16_t ender;
        if (!ReadAttributeName(name, ender))
        {
            if (ender == u'>')
            {
                m_trailer = m_source;
                return EndOfStartTag;
            }
            if (ender == kEOF)
                return UnfinishedAttribute;
            if (ender == u'/')
            {
                char16_t c2 = Get();
                if (c2 == u'>')
                {
                    m_trailer = m_source + u"/";
                    return EndOfStartTag;
                }
                Unget(c2);
            }
            if (ender == u'<')
            {
                BOOL closed = Ctx()->AbortStartTag(m_source.c_str(), 0);
                Unget(u'<');
                if (closed)
                    return Text;
                m_trailer.clear();
                return EndOfStartTag;
            }
            // Stray characters stay in the source text of whatever follows.
            m_source.push_back(ender);
            for (c = Get(); c != kEOF && !IsLetter(c) && !IsSpace(c) && c != u'<' && c != u'>'; c = Get())
                m_source.push_back(c);
            Unget(c);
            continue;
        }

        std::u16string ws;
        c = ender;
        while (IsSpace(c))
        {
            ws.push_back(c);
            c = Get();
        }
        m_haveAttrName = true;
        if (c == kEOF)
        {
            m_source += name + ws;
            return UnfinishedAttribute;
        }
        if (c != u'=')
        {
            m_source += name;
            if (!Ctx()->SetAttribute(nullptr, name.c_str(), m_source.c_str(), u""))
                return Stop;
            m_source.clear();
            m_haveAttrName = false;
            if (c == u'>')
            {
                m_trailer = ws;
                return EndOfStartTag;
            }
            Unget(c);
            Unget(ws);
            continue;
        }
        m_source.append(name);
        if (!ws.empty())
            m_source.append(ws);
        m_source.push_back(u'=');
        for (c = Get(); IsSpace(c); c = Get())
            m_source.push_back(c);
        if (c == kEOF)
            return UnfinishedAttribute;
        if (c == u'>')
        {
            Ctx()->EmptyAttributeValue((m_source + u">").c_str());
            if (!Ctx()->SetAttribute(name.c_str(), u"", m_source.c_str(), u""))
                return Stop;
            m_trailer.clear();
            return EndOfStartTag;
        }
        char16_t quote = 0;
        if (c == u'"' || c == u'\'')
        {
            quote = c;
            m_source.push_back(c);
        }
        else
            Unget(c);
        m_noDecode = zv::EqualsNoCase(name, u"orig") && zv::EqualsNoCase(*m_tagName, u"lx:beginlock");
        bool hadEntity = false, unterminated = false;
        ReadValue(quote, m_value, m_rawValue, hadEntity, unterminated);
        m_noDecode = false;
        if (unterminated)
        {
            m_quote = quote;
            return UnfinishedAttribute;
        }
        if (!Ctx()->SetAttribute(name.c_str(), m_value.c_str(), m_source.c_str(),
                                 hadEntity ? m_rawValue.c_str() : u""))
            return Stop;
        const State after = AfterAttributeValue(held);
        if (after != Attributes)
            return after;
    }
}

[[gnu::always_inline]] inline bool HTMLParser::TakePlainAttribute(char16_t held)
{
    if (!m_pushBack.empty())
        return false;
    const std::u16string_view rest = DirectRest();
    const char16_t* const start = rest.data();
    const char16_t* const end = start + rest.size();
    const char16_t* p = start;
    while (p != end && *p == u' ')
        ++p;
    const char16_t* const name = p;
    while (p != end && (*p < 128 ? m_attrNameAscii[*p] : *p != kEOF))
        ++p;
    const char16_t* const nameEnd = p;
    if (p == name || end - p < 2 || *p != u'=')
        return false;
    ++p;
    const char16_t quote = *p == u'"' || *p == u'\'' ? *p : 0;
    // A quote known to have no closer takes the general way.
    if (quote && m_noQuoteFrom[quote == u'"' ? 0 : 1] != kNoMemo)
        return false;
    if (quote)
        ++p;
    const char16_t* const value = p;
    const bool* plain = m_valueStretch[quote == u'"' ? 1 : quote == u'\'' ? 2 : 0];
    // The members the general steps would fill are theirs to clear again: only the source text
    // and the window must stay as they are until the attribute is known to be plain.
    m_value.clear();
    m_rawValue.clear();
    bool hadEntity = false;
    for (const char16_t* stretch = p;; stretch = p)
    {
        while (p != end && (*p < 128 ? plain[*p] : *p != kEOF))
            ++p;
        m_value.append(stretch, static_cast<std::size_t>(p - stretch));
        if (p == end || !quote || *p != u'&')
            break;
        // A quoted value's reference whole in the window, decoded as ReadValue would; its source
        // is then the value's own units, up to the closing quote.
        const std::size_t length = OutOfLine<&HTMLParser::AppendValueReference>(
            *this, std::u16string_view(name, static_cast<std::size_t>(nameEnd - name)),
            std::u16string_view(p + 1, static_cast<std::size_t>(end - p - 1)));
        if (!length)
            return false;
        p += 1 + length;
        hadEntity = true;
    }
    if (p == end || (quote ? *p != quote : p == value || (*p != u' ' && *p != u'>')))
        return false;
    if (hadEntity)
        m_rawValue.append(value, static_cast<std::size_t>(p - value));
    if (held == u' ')
        m_source.push_back(held);
    m_source.append(start, static_cast<std::size_t>(value - start));
    m_attrName.clear();
    AppendNameUnits(m_attrName, name, static_cast<std::size_t>(nameEnd - name));
    m_quote = 0;
    m_haveAttrName = false;
    SkipDirect(static_cast<std::size_t>(p - start) + (quote ? 1 : 0));
    return true;
}

[[gnu::always_inline]] inline HTMLParser::State HTMLParser::AfterAttributeValue(char16_t& held)
{
    m_source.clear();
    m_haveAttrName = false;
    // The attribute was just set: the window set aside for the call comes back here rather than
    // in Get's call out of line.
    if (m_win == m_winEnd)
        Refill();
    char16_t c = Get();
    if (c == u'>')
    {
        m_trailer.clear();
        return EndOfStartTag;
    }
    if (c == u'/')
    {
        char16_t c2 = Get();
        if (c2 == u'>')
        {
            m_trailer = u"/";
            return EndOfStartTag;
        }
        Unget(c2);
    }
    held = c;
    return Attributes;
}

HTMLParser::State HTMLParser::UnfinishedAttributeState()
{
    const BOOL closeQuote = m_quote != 0;
    Unget(m_rawValue);
    std::u16string s;
    char16_t c;
    bool cut = false;
    bool afterEquals = false;
    while (true)
    {
        c = Get();
        if (c == kEOF || c == u'<' || c == u'>')
            break;
        if ((c == u'"' || c == u'\'') && afterEquals)
        {
            // The next attribute's quoted value: this value ends at its first white space.
            cut = true;
            break;
        }
        if (c == u'=')
            afterEquals = true;
        else if (!IsSpace(c))
            afterEquals = false;
        s.push_back(c);
    }
    if (cut)
    {
        std::size_t space = 0;
        while (space < s.size() && !IsSpace(s[space]))
            ++space;
        Unget(c);
        Unget(s, space);
        s.resize(space);
        c = Get();
    }
    auto decoded = [this](const std::u16string& v, std::u16string& raw) {
        std::u16string out;
        raw.clear();
        if (v.find(u'&') != std::u16string::npos && !m_noDecode)
        {
            DecodeEntities(v.c_str(), out);
            if (out != v)
                raw = v;
            return out;
        }
        return v;
    };
    const char16_t* name = m_haveAttrName ? m_attrName.c_str() : nullptr;
    std::u16string raw;
    if (c != kEOF && !s.empty())
    {
        if (Ctx()->EarlyEndOfFile(m_attrName.c_str()))
        {
            std::u16string trailer;
            if (c == u'>' && !s.empty() && s.back() == u'/' && !m_quote)
            {
                s.pop_back();
                trailer = u"/";
            }
            std::u16string value = decoded(s, raw);
            if (name ? !Ctx()->SetAttribute(name, value.c_str(), m_source.c_str(), raw.c_str())
                     : !Ctx()->SetAttribute(nullptr, value.c_str(), m_source.c_str(), u""))
                return Stop;
            m_source.clear();
            if (c == u'>')
            {
                m_trailer = trailer;
                return EndOfStartTag;
            }
            if (c == u'/')
            {
                char16_t c2 = Get();
                if (c2 == u'>')
                {
                    m_trailer = u"/";
                    return EndOfStartTag;
                }
                Unget(c2);
            }
            Unget(c);
            return Attributes;
        }
        if (IsSpace(c))
        {
            for (; c != kEOF && c != u'>'; c = Get())
                s.push_back(c);
            if (c == u'>')
                s.push_back(c);
        }
        else if (c == u'>')
            s.push_back(c);
        else
            Unget(c);
        std::u16string value = decoded(s, raw);
        if (name || !value.empty())
            Ctx()->SetAttribute(name, value.c_str(), m_source.c_str(), raw.c_str());
        else if (!m_source.empty())
            Ctx()->SetStartTagTrailer(m_source.c_str());
        m_source.clear();
        Ctx()->AbortStartTag(u"", closeQuote);
        return Text;
    }
    // The input ended first, or nothing of the value was read.
    std::u16string tail;
    if (c == u'>')
        tail = u">";
    else
        Unget(c);
    std::u16string value = decoded(s, raw);
    if (name || !value.empty())
        Ctx()->SetAttribute(name, value.c_str(), m_source.c_str(), raw.c_str());
    else
        tail = m_source + tail;
    m_source.clear();
    Ctx()->AbortStartTag(tail.c_str(), closeQuote);
    return Text;
}

[[gnu::flatten]] inline HTMLParser::State HTMLParser::EndTagState(bool script)
{
    char16_t ender;
    std::u16string& name = *m_name;
    ReadTagName(ender, name);
    if (name.empty() || ender == kEOF || (script && !zv::EqualsNoCase(name, *m_tagName)))
    {
        Unget(ender);
        m_invalid = u"/" + name;
        return LiteralLt;
    }
    std::u16string trailer;
    if (IsSpace(ender))
    {
        trailer.push_back(ender);
        ReadUpToLtGt(trailer, ender);
        if (ender == kEOF)
        {
            m_invalid = u"/" + name + trailer;
            return Invalid;
        }
    }
    if (ender != u'<' && ender != u'>')
    {
        m_invalid = u"/" + name;
        m_invalid.push_back(ender);
        return Invalid;
    }
    // Nothing is read between the two calls: the first one's hand-over serves both.
    if (!Ctx()->FlushText() || !m_context->BeginEndTag(name.c_str()))
        return Stop;
    if (ender == u'<')
        Unget(ender);
    endTagCutShort = ender == u'<';
    // Still nothing read since the hand-over (a unit given back is not read).
    BOOL ok = m_context->EndEndTag(trailer.c_str());
    endTagCutShort = 0;
    return ok ? Text : Stop;
}

HTMLParser::State HTMLParser::BangState()
{
    bool declaration = false;
    std::u16string text;
    auto report = [&](char16_t end) -> State {
        if (!Ctx()->FlushText() ||
            !Ctx()->AddDirective(0, text.c_str(), static_cast<int>(text.size()), end == kEOF))
            return Stop;
        return end == kEOF ? End : Text;
    };
    if (!(m_options & LockAwareDeclarations))
    {
        // A plain comment, "--", text without "-" or a line end, then "-->", whole in the window: it
        // starts no CDATA or conditional comment, and the readers below would take just these units.
        const std::u16string_view rest = DirectRest();
        if (rest.size() > 4 && rest[0] == u'-' && rest[1] == u'-' && rest[2] != u'[')
        {
            std::size_t n = 2;
            while (n < rest.size() && rest[n] > u'\r' && rest[n] != kEOF && rest[n] != u'-')
                ++n;
            if (n + 2 < rest.size() && rest[n] == u'-' && rest[n + 1] == u'-' && rest[n + 2] == u'>')
            {
                text.assign(rest.data(), n + 2);
                SkipDirect(n + 3);
                return report(u'>');
            }
        }
    }
    if (TryWord(u"[CDATA[", false, true))
    {
        if (Ctx()->FlushText() && Ctx()->BeginCData())
        {
            while (true)
            {
                char16_t c = Get();
                if (c == kEOF)
                    return End;
                if (c == u']' && TryWord(u"]>", false, false))
                {
                    Unget(c);
                    return Text;
                }
                if (Ctx()->HasEntityForChar(c))
                {
                    char16_t s[2] = {c, 0};
                    Ctx()->AddEntityText(s, s, -1);
                }
                else
                    Ctx()->AddChar(c);
            }
        }
        Unget(std::u16string(u"[CDATA["));
        declaration = true;
    }
    if (!declaration && Ctx()->AllowsConditionalComments() && ReadConditionalComment(text))
    {
        if (!Ctx()->FlushText() || !Ctx()->AddDirective(0, text.c_str(), static_cast<int>(text.size()), 0))
            return Stop;
        return Text;
    }
    if (Ctx()->xmlSyntax)
    {
        const char16_t first = Get();
        Unget(first);
        if (IsLetter(first))
            return report(ReadXmlDeclaration(text));
    }
    if (m_options & LockAwareDeclarations)
        return report(ReadLockAwareDeclaration(text, 0));

    char16_t c = declaration ? u'[' : Get();
    if (declaration)
        ;
    else if (c == u'-')
    {
        char16_t c2 = Get();
        Unget(c2);
        if (c2 != u'-')
        {
            m_invalid = u"!-";
            return Invalid;
        }
        Unget(c);
    }
    else if (IsLetter(c))
        Unget(c);
    else if (c == u'>')
    {
        if (!Ctx()->FlushText() || !Ctx()->AddDirective(0, nullptr, 0, 0))
            return Stop;
        return Text;
    }
    else
    {
        Unget(c);
        m_invalid = u"!";
        return Invalid;
    }
    std::u16string stray;
    char16_t end = ReadComment(text, stray, declaration);
    if (end == kEOF || end == u'>')
        return report(end);
    m_invalid = u"!" + text + stray;
    return Invalid;
}

char16_t HTMLParser::ReadComment(std::u16string& text, std::u16string& stray, bool declaration)
{
    char16_t c = Get();
    bool commentMode = !declaration && c == u'-';
    Unget(c);
    bool inComment = false;
    int nest = 0;
    bool afterSpace = false;
    while (true)
    {
        if (commentMode && inComment)
        {
            // Inside the comment only "-" means more: what comes before it is taken at once.
            const std::u16string_view rest = DirectRest();
            std::size_t n = 0;
            while (n < rest.size() && rest[n] > u'\r' && rest[n] != kEOF && rest[n] != u'-')
                ++n;
            if (n > 0)
            {
                // Room for the closing "--" as well: the text grows once.
                text.reserve(text.size() + n + 2);
                text.append(rest.data(), n);
                SkipDirect(n);
            }
        }
        c = Get();
        if (c == kEOF)
            return kEOF;
        if (commentMode)
        {
            if (inComment)
            {
                text.push_back(c);
                if (c == u'-' && TryWord(u"-", false, true))
                {
                    text.push_back(u'-');
                    inComment = false;
                }
                continue;
            }
            if (c == u'-')
            {
                char16_t c2 = Get();
                if (c2 != u'-')
                {
                    Unget(c2);
                    stray.push_back(c);
                    return c;
                }
                text += u"--";
                inComment = true;
                continue;
            }
            if (c == u'>')
                return c;
            if (IsSpace(c))
            {
                text.push_back(c);
                continue;
            }
            stray.push_back(c);
            return c;
        }
        // Declaration mode.
        if (c == u'>' && nest == 0)
            return c;
        if (c == u'[')
            ++nest;
        else if (c == u']' && nest > 0)
            --nest;
        if (afterSpace && (c == u'"' || c == u'\''))
        {
            text.push_back(c);
            char16_t d;
            do
            {
                d = Get();
                if (d == kEOF)
                    return kEOF;
                text.push_back(d);
            } while (d != c);
            afterSpace = true;
            continue;
        }
        if (afterSpace && c == u'-')
        {
            char16_t c2 = Get();
            if (c2 != u'-')
            {
                Unget(c2);
                stray.push_back(c);
                return c;
            }
            text += u"--";
            commentMode = true;
            inComment = true;
            continue;
        }
        text.push_back(c);
        afterSpace = IsSpace(c);
    }
}

bool HTMLParser::ReadThrough(const char16_t* word, std::u16string& text)
{
    const std::size_t n = std::char_traits<char16_t>::length(word);
    while (true)
    {
        const char16_t c = Get();
        if (c == kEOF)
            return false;
        text.push_back(c);
        if (text.size() >= n && text.compare(text.size() - n, n, word) == 0)
            return true;
    }
}

// XML knows no " --" comments in a declaration: literals are quoted anywhere, and the comments
// and instructions of the internal subset are taken whole, so "]", ">" and " --" in them end nothing.
char16_t HTMLParser::ReadXmlDeclaration(std::u16string& text)
{
    bool inSubset = false;
    while (true)
    {
        const char16_t c = Get();
        if (c == kEOF)
            return kEOF;
        if (c == u'>' && !inSubset)
            return c;
        text.push_back(c);
        if (c == u'"' || c == u'\'')
        {
            const char16_t quote[2] = {c, 0};
            if (!ReadThrough(quote, text))
                return kEOF;
        }
        else if (c == u'[' && !inSubset)
            inSubset = true;
        else if (c == u']' && inSubset)
            inSubset = false;
        else if (c == u'<' && inSubset)
        {
            if (TryWord(u"!--", false, true))
            {
                text += u"!--";
                if (!ReadThrough(u"-->", text))
                    return kEOF;
            }
            else if (TryWord(u"?", false, true))
            {
                text.push_back(u'?');
                if (!ReadThrough(u"?>", text))
                    return kEOF;
            }
        }
    }
}

char16_t HTMLParser::ReadLockAwareDeclaration(std::u16string& text, int depth)
{
    auto lockAhead = [this]() {
        return TryWord(u"lx:beginlock", true, false) || TryWord(u"lx:endlock", true, false);
    };
    char16_t c = Get();
    if (c == kEOF || c == u'>')
        return c;
    int nest = 0;
    bool comment = false;
    bool triple = false;
    if (c == u'-')
    {
        text.push_back(c);
        char16_t c2 = Get();
        if (c2 == u'>')
            return c2;
        if (c2 == u'-')
        {
            text.push_back(c2);
            comment = true;
            char16_t c3 = Get();
            if (c3 == u'-' && !TryWord(u"->", false, false) &&
                LookAheadToEnd(u"--->", false, m_noTripleDashFrom))
            {
                triple = true;
                text.push_back(c3);
            }
            else
                Unget(c3);
        }
        else
            Unget(c2);
    }
    else
        Unget(c);

    const int need = triple ? 3 : 2;
    int remaining = need;
    bool closing = false;
    while (true)
    {
        c = Get();
        if (c == kEOF)
            return kEOF;
        if (c == u'<')
        {
            if (lockAhead())
            {
                Unget(c);
                return c;
            }
            if (comment && triple && depth < kMaxNesting && TryWord(u"!---", false, false))
            {
                TryWord(u"!", false, true);
                std::u16string inner;
                char16_t end = ReadLockAwareDeclaration(inner, depth + 1);
                text += u"<!" + inner;
                if (end == kEOF)
                    return kEOF;
                if (end == u'<')
                    return end;
                text.push_back(u'>');
                closing = false;
                remaining = need;
                continue;
            }
        }
        if (!comment)
        {
            if (c == u'>' && nest == 0)
                return c;
            if (c == u'[')
                ++nest;
            else if (c == u']' && nest > 0)
                --nest;
            text.push_back(c);
            continue;
        }
        if (c == u'-')
        {
            if (remaining > 0)
                --remaining;
            closing = true;
            text.push_back(c);
            continue;
        }
        if (closing && IsSpace(c))
        {
            text.push_back(c);
            continue;
        }
        if (c == u'>' && closing && remaining == 0 && nest == 0)
            return c;
        closing = false;
        remaining = need;
        text.push_back(c);
    }
}

bool HTMLParser::ReadConditionalComment(std::u16string& text)
{
    if (!TryWord(u"[if", true, false) && !TryWord(u"--[if", true, false))
        return false;
    std::u16string head;
    char16_t c;
    while (true)
    {
        c = Get();
        if (c == kEOF || c == u'>')
        {
            Unget(c);
            Unget(head);
            return false;
        }
        head.push_back(c);
        if (c == u']')
            break;
    }
    c = Get();
    if (c != u'>')
    {
        Unget(c);
        Unget(head);
        return false;
    }
    IEConditional condition(head);
    if (!condition.IsValid())
    {
        Unget(c);
        Unget(head);
        return false;
    }
    const int mode = GetConditionalCommentMode();
    const bool holds = condition.Evaluate(u"IE", 6, -1);
    const bool hidden = head.size() >= 2 && head[0] == u'-' && head[1] == u'-' &&
                        !TryWord(u"-->", false, false) && !TryWord(u"<!-->", false, false);
    std::u16string all = head + u">";
    bool whole;
    if (hidden)
        whole = !(mode == 1 || (mode == 3 && holds));
    else
    {
        whole = mode == 2 || (mode == 3 && !holds);
        if (!whole)
        {
            Unget(all);
            return false;
        }
    }
    if (!whole)
    {
        text = head;
        return true;
    }
    std::size_t& memo = hidden ? m_noHiddenEndFrom : m_noRevealedEndFrom;
    const std::size_t from = Pos();
    if (memo != kNoMemo && from >= memo)
    {
        Unget(all);
        return false;
    }
    const std::size_t bodyStart = all.size();
    while (true)
    {
        c = Get();
        if (c == kEOF)
        {
            memo = std::min(memo, from);
            Unget(all);
            return false;
        }
        all.push_back(c);
        if (c != u'>')
            continue;
        std::size_t end = all.size() - 1, start;
        if (hidden)
        {
            if (end >= 2 && all[end - 1] == u'-' && all[end - 2] == u'-')
            {
                std::size_t e = end - 2;
                while (e > bodyStart && IsSpace(all[e - 1]))
                    --e;
                if (EndsWithIgnoreCase(all, e, u"<![endif]", start) && start >= bodyStart)
                    break;
            }
        }
        else if ((EndsWithIgnoreCase(all, end, u"<![endif]", start) && start >= bodyStart) ||
                 (EndsWithIgnoreCase(all, end, u"<!--<![endif]--", start) && start >= bodyStart))
            break;
    }
    all.pop_back();
    text = all;
    return true;
}

// In XML an instruction ends only at "?>": its data may hold "<" and ">".
HTMLParser::State HTMLParser::XmlQuestionState()
{
    std::u16string text;
    const bool closed = ReadThrough(u"?>", text);
    if (closed)
    {
        text.resize(text.size() - 2);
        if (Ctx()->FlushText() && Ctx()->AddDirective(2, text.c_str(), static_cast<int>(text.size()), 0))
            return Text;
        text += u"?>";
    }
    else if (Ctx()->AcceptUnclosedProcessingInstruction(text.c_str()))
    {
        // Kept as an unclosed instruction, so that it writes back as it came.
        if (!Ctx()->FlushText() || !Ctx()->AddDirective(2, text.c_str(), static_cast<int>(text.size()), 1))
            return Stop;
        return End;
    }
    Unget(text);
    m_invalid = u"?";
    return Invalid;
}

HTMLParser::State HTMLParser::QuestionState()
{
    if (Ctx()->xmlSyntax)
        return XmlQuestionState();
    std::u16string text;
    char16_t ender;
    ReadUpToLtGt(text, ender);
    if (ender == u'>' && !text.empty() && text.back() == u'?')
    {
        if (Ctx()->FlushText())
        {
            if (Ctx()->AddDirective(2, text.c_str(), static_cast<int>(text.size() - 1), 0))
                return Text;
            Unget(ender);
            Unget(text);
            m_invalid = u"?";
            return Invalid;
        }
    }
    if (Ctx()->AcceptUnclosedProcessingInstruction(text.c_str()))
    {
        if (ender == u'<')
            Unget(ender);
        return Text;
    }
    Unget(ender);
    Unget(text);
    m_invalid = u"?";
    return Invalid;
}

HTMLParser::State HTMLParser::InvalidState()
{
    if (!Ctx()->IsMarkupContent())
        return LiteralLt;
    char16_t ender;
    ReadUpToLtGt(m_invalid, ender);
    if (ender == u'>')
        m_invalid.push_back(ender);
    else
        Unget(ender);
    Ctx()->AddInvalidTag(m_invalid.c_str());
    m_invalid.clear();
    return Text;
}

HTMLParser::State HTMLParser::LiteralLtState()
{
    Unget(m_invalid);
    m_invalid.clear();
    return Ctx()->AddEntityText(u"<", u"<", -1) ? Text : Stop;
}

bool HTMLParser::DecodeReference(std::u16string_view name, std::u16string& decoded, std::size_t& used)
{
    decoded.clear();
    if (name.empty())
        return false;
    if (name[0] == u'#')
    {
        const bool hex = name.size() > 1 && name[1] == u'x';
        std::size_t i = hex ? 2 : 1;
        const std::size_t digitsStart = i;
        std::uint32_t n = 0;
        for (; i < name.size(); ++i)
        {
            char16_t c = name[i];
            int d;
            if (IsDigit(c))
                d = c - u'0';
            else if (hex && c >= u'a' && c <= u'f')
                d = c - u'a' + 10;
            else if (hex && c >= u'A' && c <= u'F')
                d = c - u'A' + 10;
            else
                break;
            n = n > 0x10FFFF ? n : n * (hex ? 16 : 10) + d;
        }
        if (i == digitsStart)
            return false;
        used = i;
        if (n > 0x10FFFF)
            return false;
        if (n > 0xFFFF)
        {
            // Characters beyond the basic plane keep their value as a surrogate pair.
            n -= 0x10000;
            decoded.push_back(static_cast<char16_t>(0xD800 + (n >> 10)));
            decoded.push_back(static_cast<char16_t>(0xDC00 + (n & 0x3FF)));
            return true;
        }
        char16_t mapped = 0;
        // The entity questions read nothing of the input: the units taken in place may wait.
        if (m_context->MapCharCode(n, &mapped))
            n = mapped;
        if ((n & 0xFFFF) == 0)
            return false;
        decoded.push_back(static_cast<char16_t>(n & 0xFFFF));
        return true;
    }
    char16_t ch = 0;
    const char16_t* entityName = nullptr;
    if (!m_context->LookupEntity(name.data(), &ch, &entityName) || ch == 0)
        return false;
    used = name.size();
    if (entityName)
        used = std::min(used, std::char_traits<char16_t>::length(entityName));
    if (used == 0)
        return false;
    decoded.push_back(ch);
    return true;
}

bool HTMLParser::DecodeWholeReference(std::u16string_view rest, std::u16string& decoded, std::size_t& length)
{
    std::size_t n = 0;
    if (!rest.empty() && rest[0] == u'#')
        for (n = 1; n < rest.size() && IsAlnum(rest[n]);)
            ++n;
    else
        while (n < rest.size() && (IsAlnum(rest[n]) || rest[n] == u'-' || rest[n] == u'.' || rest[n] == u'_'))
            ++n;
    if (n == 0 || n >= rest.size() || rest[n] != u';' || n > kMaxReferenceName)
        return false;
    // The lookup reads the name up to a terminator.
    char16_t name[kMaxReferenceName + 1];
    std::char_traits<char16_t>::copy(name, rest.data(), n);
    name[n] = 0;
    std::size_t used = 0;
    if (!DecodeReference({name, n}, decoded, used) || used != n)
        return false;
    length = n + 1;
    return true;
}

std::size_t HTMLParser::AppendValueReference(std::u16string_view name, std::u16string_view rest)
{
    // ReadValue decodes nothing in the "orig" value of a lock marker.
    if (zv::EqualsNoCase(name, u"orig") && zv::EqualsNoCase(*m_tagName, u"lx:beginlock"))
        return 0;
    std::u16string decoded;
    std::size_t length = 0;
    if (!DecodeWholeReference(rest, decoded, length))
        return 0;
    m_value.append(decoded);
    return length;
}

bool HTMLParser::ReadEntity(std::u16string& decoded, std::u16string& source)
{
    // The common reference, whole in the window and closed by ";", is decoded there: reading it
    // unit by unit would take the same units and give none back. Any other goes the general way.
    const std::u16string_view rest = DirectRest();
    std::size_t length = 0;
    if (DecodeWholeReference(rest, decoded, length))
    {
        source.clear();
        source.push_back(u'&');
        source.append(rest.data(), length);
        SkipDirect(length);
        return true;
    }
    std::u16string name;
    char16_t c = Get();
    if (c == u'#')
    {
        name.push_back(c);
        for (c = Get(); IsAlnum(c); c = Get())
            name.push_back(c);
    }
    else
    {
        for (; IsAlnum(c) || c == u'-' || c == u'.' || c == u'_'; c = Get())
            name.push_back(c);
    }
    std::size_t used = 0;
    if (!DecodeReference(name, decoded, used))
    {
        Unget(c);
        Unget(name);
        return false;
    }
    const bool semicolon = used == name.size() && c == u';';
    if (!semicolon)
        Unget(c);
    Unget(name, used);
    source.assign(1, u'&').append(name, 0, used);
    if (semicolon)
        source.push_back(u';');
    return true;
}

void HTMLParser::DecodeEntities(const char16_t* in, std::u16string& out)
{
    if (!in)
        return;
    for (const char16_t* p = in; *p;)
    {
        if (*p != u'&')
        {
            out.push_back(*p++);
            continue;
        }
        const char16_t* q = p + 1;
        std::u16string name;
        if (*q == u'#')
            name.push_back(*q++);
        while (IsAlnum(*q))
            name.push_back(*q++);
        std::u16string decoded;
        std::size_t used = 0;
        if (!DecodeReference(name, decoded, used))
        {
            out.push_back(*p++);
            continue;
        }
        out += decoded;
        out.append(name, used, std::u16string::npos);
        p = q;
        if (used == name.size() && *p == u';')
            ++p;
    }
}

bool HTMLParser::ReadServerExpression(std::u16string& text)
{
    struct Frame
    {
        std::size_t start; // index of the frame's "#" in text
        int paren = 0;
        int bracket = 0;
        char16_t quote = 0;
    };
    text.assign(1, u'#');
    std::vector<Frame> frames{Frame{0}};
    int retries = 0;
    while (true)
    {
        char16_t c = Get();
        Frame& f = frames.back();
        if (c == kEOF || text.size() >= kMaxExpressionLength)
        {
            Unget(c);
            Unget(text, 1);
            return false;
        }
        bool fail = false;
        if (c == u'#')
        {
            if (f.paren > 0 && frames.size() < static_cast<std::size_t>(kMaxNesting))
            {
                frames.push_back(Frame{text.size()});
                text.push_back(c);
                continue;
            }
            if (f.paren == 0)
            {
                text.push_back(c);
                frames.pop_back();
                if (frames.empty())
                    return true;
                continue;
            }
        }
        else if (f.quote)
        {
            if (c == f.quote)
                f.quote = 0;
        }
        else if (c == u'"' || c == u'\'')
        {
            if (f.paren > 0 || f.bracket > 0)
                f.quote = c;
            else
                fail = true;
        }
        else if (c == u'%' || c == u'<' || c == u'>')
            fail = true;
        else if (c == u'(')
            ++f.paren;
        else if (c == u')' && f.paren > 0)
            --f.paren;
        else if (c == u'[')
            ++f.bracket;
        else if (c == u']' && f.bracket > 0)
            --f.bracket;
        if (fail)
        {
            Unget(c);
            if (frames.size() == 1 || ++retries > kMaxExpressionRetries)
            {
                Unget(text, 1);
                return false;
            }
            // A nested expression that is none: its "#" is an ordinary character.
            Unget(text, f.start + 1);
            text.resize(f.start + 1);
            frames.pop_back();
            continue;
        }
        text.push_back(c);
    }
}

bool HTMLParser::TryServerMarkup(const std::u16string& prefix, bool inText, std::u16string& text, int& kind,
                                 bool& unclosed)
{
    std::uint16_t node = 0;
    for (char16_t c : prefix)
    {
        if (c >= 128 || !m_directives.Node(node).children[c])
            return false;
        node = m_directives.Node(node).children[c];
    }
    std::u16string read = prefix;
    const ThirdPartyDirective* best = nullptr;
    std::size_t bestLen = 0;
    auto consider = [&](std::uint16_t at) {
        const ThirdPartyDirective* d = m_directives.Node(at).FindDirective(m_serverModelName);
        if (d && (inText ? !d->notInText : d->insideTags))
        {
            best = d;
            bestLen = read.size();
        }
    };
    consider(node);
    while (true)
    {
        char16_t c = Get();
        if (c == kEOF || c >= 128 || !m_directives.Node(node).children[c])
        {
            Unget(c);
            break;
        }
        node = m_directives.Node(node).children[c];
        read.push_back(c);
        consider(node);
    }
    if (!best)
    {
        Unget(read, prefix.size());
        return false;
    }
    Unget(read, bestLen);
    text = read.substr(0, bestLen);
    unclosed = false;
    if (!ReadServerBody(*best, text, unclosed))
    {
        Unget(text, prefix.size());
        return false;
    }
    kind = best->kind;
    return true;
}

bool HTMLParser::ReadServerBody(const ThirdPartyDirective& def, std::u16string& text, bool& unclosed)
{
    const std::size_t base = text.size();
    const std::u16string& end = def.endDelimiter;
    const std::size_t from = Pos();
    auto memo = m_noDirectiveEndFrom.find(&def);
    if (!def.allowUnclosed && memo != m_noDirectiveEndFrom.end() && from >= memo->second)
        return false;
    std::size_t noted = std::u16string::npos;
    bool inQuote = false;
    std::u16string closer;
    auto giveUpOrEndAtNoted = [&]() {
        if (noted != std::u16string::npos)
        {
            Unget(text, noted);
            text.resize(noted);
            return true;
        }
        Unget(text, base);
        text.resize(base);
        return false;
    };
    while (true)
    {
        char16_t c = Get();
        if (c == kEOF)
        {
            if (noted == std::u16string::npos && def.allowUnclosed)
            {
                unclosed = true;
                return true;
            }
            if (noted == std::u16string::npos && text.find(end, base) == std::u16string::npos)
            {
                auto& known = m_noDirectiveEndFrom.try_emplace(&def, from).first->second;
                known = std::min(known, from);
            }
            return giveUpOrEndAtNoted();
        }
        if (c == u'<' && TryWord(u"lx:endlock>", true, false))
        {
            Unget(c);
            return giveUpOrEndAtNoted();
        }
        const bool tryEnd = !inQuote || closer.empty();
        if (tryEnd && c == end[0] && TryWord(end.c_str() + 1, false, true))
        {
            text += end;
            return true;
        }
        if (!inQuote)
        {
            if (c < 128 && def.quoteFirst[c])
            {
                const std::pair<std::u16string, std::u16string>* longest = nullptr;
                for (const auto& q : def.quotes)
                {
                    if (q.first.empty() || q.first[0] != c)
                        continue;
                    if (q.first.size() > 1 && !TryWord(q.first.c_str() + 1, false, false))
                        continue;
                    if (!longest || q.first.size() > longest->first.size())
                        longest = &q;
                }
                if (longest)
                {
                    inQuote = true;
                    closer = longest->second;
                    text.push_back(c);
                    if (longest->first.size() > 1 && longest->first.find(end) == std::u16string::npos)
                    {
                        TryWord(longest->first.c_str() + 1, false, true);
                        text.append(longest->first, 1, std::u16string::npos);
                    }
                    continue;
                }
            }
            text.push_back(c);
            continue;
        }
        // Inside a quoted part.
        if (closer.empty())
        {
            if (c == u'\r' || c == u'\n')
                inQuote = false;
            text.push_back(c);
            continue;
        }
        if (noted == std::u16string::npos && c == end[0] && TryWord(end.c_str() + 1, false, false))
            noted = text.size() + end.size();
        if (closer.size() == 1)
        {
            text.push_back(c);
            if (c == u'\\')
            {
                char16_t d = Get();
                if (d == kEOF)
                    continue;
                text.push_back(d);
            }
            else if (c == closer[0])
                inQuote = false;
            continue;
        }
        if (c == closer[0] && TryWord(closer.c_str() + 1, false, true))
        {
            text += closer;
            inQuote = false;
            continue;
        }
        text.push_back(c);
    }
}

bool HTMLParser::ReadTagInValue(std::u16string& text, int depth)
{
    if (depth >= kMaxNesting)
        return false;
    char16_t ender;
    std::u16string name = ReadName(Get(), ender);
    if (name.empty())
    {
        Unget(ender);
        return false;
    }
    bool noEndTag = false;
    if (!ThirdPartyTagMap::Current().AllowsInAttribute(name.c_str(), &noEndTag))
    {
        Unget(ender);
        Unget(name);
        return false;
    }
    Unget(ender);
    std::u16string t = u"<" + name;
    if (noEndTag)
    {
        bool ended = false;
        std::u16string raw;
        const std::size_t from = Pos();
        if (m_noGtFrom != kNoMemo && from >= m_noGtFrom)
        {
            Unget(t, 1);
            return false;
        }
        ReadServerTagRaw(raw, IsGqTagName(name.c_str()), ended, depth);
        t += raw;
        if (!ended)
        {
            if (raw.find(u'>') == std::u16string::npos)
                m_noGtFrom = std::min(m_noGtFrom, from);
            Unget(t, 1);
            return false;
        }
        t.push_back(u'>');
        text = t;
        return true;
    }
    auto fail = [&]() {
        Unget(t, 1);
        return false;
    };
    const std::size_t from = Pos();
    if (m_noEndTagFrom != kNoMemo && from >= m_noEndTagFrom)
        return fail();
    while (true)
    {
        char16_t c = Get();
        if (c == kEOF)
        {
            if (t.find(u"</") == std::u16string::npos)
                m_noEndTagFrom = std::min(m_noEndTagFrom, from);
            return fail();
        }
        if (c == u'"' || c == u'\'')
        {
            t.push_back(c);
            char16_t d;
            do
            {
                d = Get();
                if (d == kEOF)
                    return fail();
                t.push_back(d);
            } while (d != c);
            continue;
        }
        if (c != u'<')
        {
            t.push_back(c);
            continue;
        }
        char16_t c2 = Get();
        if (c2 == u'/')
        {
            char16_t after;
            std::u16string endName = ReadName(Get(), after);
            t += u"</" + endName;
            if (after == kEOF)
                return fail();
            if (!endName.empty() && zv::EqualsNoCase(endName, name) && !IsAlnum(after))
            {
                t.push_back(after);
                if (after == u'>')
                {
                    text = t;
                    return true;
                }
                for (char16_t d = Get();; d = Get())
                {
                    if (d == kEOF)
                        return fail();
                    t.push_back(d);
                    if (d == u'>')
                    {
                        text = t;
                        return true;
                    }
                }
            }
            Unget(after);
            continue;
        }
        Unget(c2);
        std::u16string nested;
        if (!ReadTagInValue(nested, depth + 1))
        {
            Unget(u'<');
            return fail();
        }
        t += nested;
    }
}
