#pragma once

#include "runmodel/IHTMLParserContext.h"

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

class ThirdPartyDirectiveList;
struct ThirdPartyDirective;

// Cuts HTML into tags, attributes, text, references, comments, declarations, processing
// instructions, CDATA and server markup, reporting each to a parser context. It never builds
// anything and never gives up: what it cannot read becomes invalid markup or text.
class HTMLParser
{
public:
    static constexpr char16_t kEOF = 0xFFFF;
    enum Option : unsigned
    {
        LockAwareDeclarations = 1,
        NoServerMarkup = 4,
        NoLockEndInScript = 0x10,
        NoLockStartInValues = 0x40,
    };
    enum Result
    {
        EndedInText = 0,
        EndedInMarkup = -1,
        Stopped = -2,
        OutOfMemory = -4,
    };

    class ICharGetter
    {
    public:
        virtual char16_t GetChar() = 0;
        virtual ~ICharGetter() = default;
    };

    class StringCharGetter : public ICharGetter
    {
    public:
        explicit StringCharGetter(const char16_t* text) : m_p(text) {}
        char16_t GetChar() override
        {
            if (!m_p || !*m_p)
                return 0;
            return *m_p++;
        }

    private:
        const char16_t* m_p;
    };

    class ParserCharGetter : public ICharGetter
    {
    public:
        explicit ParserCharGetter(HTMLParser& parser) : m_parser(parser) {}
        char16_t GetChar() override { return m_parser.Get(); }

    private:
        HTMLParser& m_parser;
    };

    // What a context may offer so that stretches of plain text skip the calls per character.
    class IDirectText
    {
    public:
        // The unread input of the context's own reader; empty while another reader is in place.
        virtual std::u16string_view PeekDirect() = 0;
        // Reads up to count units of that view and adds each as text, just as reading it and
        // AddChar would; answers how many were taken (fewer when the input changed under it).
        // The units hold no carriage return and no U+FFFF; lineFeeds of them are line feeds,
        // which count lines as reading them would.
        // ok false: stop the tokenizer. rest receives what PeekDirect would answer afterwards.
        virtual std::size_t TakeDirectText(std::size_t count, std::size_t lineFeeds, bool& ok,
                                           std::u16string_view& rest) = 0;
        // Passes over count units of that view without adding them as text; the caller has
        // checked they hold no line end and no U+FFFF.
        virtual void SkipDirect(std::size_t count) = 0;
        // Per ASCII unit, non-null where HasEntityForChar holds; nullptr when no unit has one.
        // Good until the context is next called.
        virtual const char16_t* const* DirectAsciiEntities() = 0;

        // Changes whenever PeekDirect's answer may change other than by SkipDirect and
        // TakeDirectText, so that a view taken before a call to the context stays good after it
        // when this holds still.
        std::uint64_t directInputChanges = 0;

    protected:
        ~IDirectText() = default;
    };

    HTMLParser(IHTMLParserContext* context, unsigned options);
    ~HTMLParser();
    HTMLParser(const HTMLParser&) = delete;
    HTMLParser& operator=(const HTMLParser&) = delete;

    int Parse();
    static std::u16string ExtractTagName(const char16_t* tagText, int mode);
    void DecodeEntities(const char16_t* in, std::u16string& out);
    int PendingPushBack() const { return static_cast<int>(m_pushBack.size()); }

    int endTagCutShort = 0;

private:
    enum State
    {
        None = 0,
        Text = 1,
        StartTag = 2,
        EndTag = 3,
        ScriptEndTag = 4,
        Bang = 5,
        Question = 6,
        Attributes = 7,
        EndOfStartTag = 8,
        Invalid = 9,
        LiteralLt = 10,
        UnfinishedAttribute = 11,
        Stop = 12,
        End = 13,
    };

    struct StopRun
    {
    };

    static void OnReaderChanged(IHTMLParserContext* context, void* data);

    char16_t Get()
    {
        if (!m_pushBack.empty())
        {
            char16_t c = m_pushBack.back();
            m_pushBack.pop_back();
            return c;
        }
        // What the reader would hand out unchanged (no line end, no U+FFFF) is taken in place.
        if (m_win != m_winEnd && *m_win > u'\r' && *m_win != kEOF)
        {
            ++m_winTaken;
            ++m_consumed;
            return *m_win++;
        }
        return GetSlow();
    }
    char16_t GetSlow();
    // Passes the units taken in place over in the context's reader and sets the window aside:
    // the context may read or change its input when called, so this comes before every call.
    void Commit()
    {
        PassTaken();
        // The rest of the window is kept for Refill, which takes it back if the context's input
        // held still meanwhile.
        if (m_win != m_winEnd)
        {
            m_keptWinEnd = m_winEnd;
            m_winEnd = m_win;
        }
    }
    // Commit's first half, for a call after which the window is set anew anyway.
    void PassTaken()
    {
        if (m_winTaken)
        {
            m_direct->SkipDirect(m_winTaken);
            m_winTaken = 0;
        }
    }
    IHTMLParserContext* Ctx()
    {
        Commit();
        return m_context;
    }
    void Unget(char16_t c)
    {
        if (c != kEOF)
            m_pushBack.push_back(c);
    }
    void Unget(const std::u16string& s, std::size_t from = 0);
    // The unread input of the context's own reader when it may be read in place (nothing given
    // back); empty otherwise.
    std::u16string_view DirectRest()
    {
        if (!m_pushBack.empty())
            return {};
        if (m_win == m_winEnd)
            Refill();
        return {m_win, static_cast<std::size_t>(m_winEnd - m_win)};
    }
    void Refill()
    {
        // The window set aside by Commit comes back in place while the input held still. None is
        // kept once the context is gone, and none while units are taken: Commit passes them over
        // before it keeps one, and only a window in place takes more.
        if (m_keptWinEnd && m_direct->directInputChanges == m_winChanges)
        {
            m_winEnd = m_keptWinEnd;
            m_keptWinEnd = nullptr;
            return;
        }
        RefillSlow();
    }
    void RefillSlow();
    // Adds count units of DirectRest(), lineFeeds of them line feeds, as text through the
    // context; false to stop.
    bool TakeDirect(std::size_t count, std::size_t lineFeeds = 0);
    // Passes over units of DirectRest() that hold no line end and no U+FFFF.
    void SkipDirect(std::size_t count)
    {
        m_win += count;
        m_winTaken += count;
        m_consumed += count;
    }
    // Adds in place, as the unit loops of script and raw text would one by one, the units ahead up
    // to a line end, U+FFFF, "<" or (with entities) one that may start or be a reference. False
    // when the context stops the tokenizer; took tells whether anything was added.
    bool TakeRawStretch(bool entities, bool& took);
    bool TryWord(const char16_t* word, bool ignoreCase, bool consume);
    // Whether the word occurs anywhere in the rest of the input (all given back). memo is the
    // earliest position from which it is known not to occur, so repeated looks stay linear.
    bool LookAheadToEnd(const std::u16string& word, bool ignoreCase, std::size_t& memo);
    std::size_t Pos() const { return m_consumed - m_pushBack.size(); }

    State TextState();
    State MarkupText();
    // Server markup starting in text with prefix, reported as a directive; false when none does.
    bool TextServerMarkup(const std::u16string& prefix);
    State ScriptText();
    State RawText(bool entities);
    State StartTagState();
    State ServerStartTag();
    State AttributesState();
    State UnfinishedAttributeState();
    State EndTagState(bool script);
    State BangState();
    State QuestionState();
    State XmlQuestionState();
    State InvalidState();
    State LiteralLtState();
    int EndState();

    bool ReportChar(char16_t c);
    bool ReadEntity(std::u16string& decoded, std::u16string& source);
    // A reference starting rest (after its "&") and closed by ";" there, decoded as ReadEntity
    // would; length counts its units with the ";". False for any other.
    bool DecodeWholeReference(std::u16string_view rest, std::u16string& decoded, std::size_t& length);
    // For TakePlainAttribute: appends to m_value the reference starting rest, when ReadValue would
    // decode it in the value of the attribute name; answers its length with the ";", 0 for none.
    std::size_t AppendValueReference(std::u16string_view name, std::u16string_view rest);
    // name is followed by a NUL in memory.
    bool DecodeReference(std::u16string_view name, std::u16string& decoded, std::size_t& used);
    bool ReadServerExpression(std::u16string& text);
    bool TryServerMarkup(const std::u16string& prefix, bool inText, std::u16string& text, int& kind,
                         bool& unclosed);
    bool ReadServerBody(const ThirdPartyDirective& def, std::u16string& text, bool& unclosed);
    bool ReadTagInValue(std::u16string& text, int depth);
    void ReadServerTagRaw(std::u16string& text, bool gq, bool& ended, int depth);
    void ReadUpToLtGt(std::u16string& text, char16_t& ender);
    std::u16string ReadName(char16_t first, char16_t& ender);
    void ReadName(char16_t first, char16_t& ender, std::u16string& name);
    void ReadTagName(char16_t& ender, std::u16string& name);
    char16_t ReadComment(std::u16string& text, std::u16string& stray, bool declaration);
    char16_t ReadLockAwareDeclaration(std::u16string& text, int depth);
    char16_t ReadXmlDeclaration(std::u16string& text);
    // Appends characters up to and including word; false at the end of input.
    bool ReadThrough(const char16_t* word, std::u16string& text);
    bool ReadConditionalComment(std::u16string& text);
    // raw receives the value's source text only when it held a reference or was left open.
    bool ReadValue(char16_t quote, std::u16string& value, std::u16string& raw, bool& hadEntity,
                   bool& unterminated);
    bool ReadAttributeName(std::u16string& name, char16_t& ender);
    // The common attribute, spaces, a name, "=" and a quoted or plain value, read in the window in
    // one pass into the members the general steps fill, as they would fill them: false, with
    // nothing read, when the window holds anything else. held is the unit held before it.
    bool TakePlainAttribute(char16_t held);
    // What follows a set attribute: the end of the tag, or the unit held for the next one.
    State AfterAttributeValue(char16_t& held);

    IHTMLParserContext* m_context;
    IDirectText* m_direct = nullptr;
    // The part of the reader's unread input looked at in place, [m_win, m_winEnd): units before
    // m_win, m_winTaken of them, are taken but not yet passed over in the reader (see Commit).
    const char16_t* m_win = nullptr;
    const char16_t* m_winEnd = nullptr;
    std::size_t m_winTaken = 0;
    const char16_t* m_keptWinEnd = nullptr; // the kept window is [m_win, m_keptWinEnd)
    std::uint64_t m_winChanges = 0;         // the context's count of input changes at the view
    // ASCII units text reads as more than text: "]" and what the directives may start.
    bool m_markupAscii[128] = {};
    // ASCII units text may take without a look at the directives (set when parsing starts).
    bool m_plainAscii[128] = {};
    // The same for attribute values, where only entities, server markup and tags mean more.
    bool m_valueAscii[128] = {};
    // m_valueAscii less what ends an unquoted, a double-quoted and a single-quoted value.
    bool m_valueStretch[3][128] = {};
    // ASCII units an attribute name takes in a stretch (what neither ends one nor may start
    // server markup).
    bool m_attrNameAscii[128] = {};
    // m_plainAscii less the units the ASCII entity table m_textAsciiFor names.
    bool m_textAscii[128] = {};
    // Whether a line feed goes in a text stretch too (it is plain and has no entity): kept out of
    // m_textAscii so that the stretch loop counts them where it stops.
    bool m_textLineFeed = false;
    const char16_t* const* m_textAsciiFor = nullptr;
    unsigned m_options;
    bool m_contextGone = false;
    IHTMLParserContext::ReadCharFn m_readChar = nullptr;
    void* m_readObject = nullptr;
    std::vector<char16_t> m_pushBack; // read again from the back
    const ThirdPartyDirectiveList& m_directives;
    std::u16string m_serverModelName;
    bool m_serverMarkupAnywhere = false;

    State m_prevState = None;
    std::u16string m_invalid; // invalid-markup text being gathered (after "<")
    // The current start tag's name, and the name being read by a start or end tag: two buffers
    // kept for their room, which trade places when a start tag's name becomes current.
    std::u16string m_names[2];
    std::u16string* m_tagName = &m_names[0];
    std::u16string* m_name = &m_names[1];
    std::u16string m_trailer;  // the start tag's trailer
    std::u16string m_source;   // the current attribute's source text
    std::u16string m_attrName; // the current attribute's name
    std::u16string m_value;
    std::u16string m_rawValue;
    char16_t m_quote = 0;
    bool m_haveAttrName = false;
    bool m_noDecode = false;
    // The unit after a start tag's name, read ahead for AttributesState (kEOF: none).
    char16_t m_heldForAttributes = kEOF;
    std::size_t m_consumed = 0;
    std::size_t m_noTripleDashFrom = static_cast<std::size_t>(-1);
    std::size_t m_noLockEndTagFrom = static_cast<std::size_t>(-1);
    std::size_t m_noHiddenEndFrom = static_cast<std::size_t>(-1);
    std::size_t m_noRevealedEndFrom = static_cast<std::size_t>(-1);
    std::size_t m_noQuoteFrom[2] = {static_cast<std::size_t>(-1), static_cast<std::size_t>(-1)};
    // Earliest positions after which a look for ">" or "</" (server tags in attribute values) or
    // for a directive's end string is known to fail: later looks give up at once.
    std::size_t m_noGtFrom = static_cast<std::size_t>(-1);
    std::size_t m_noEndTagFrom = static_cast<std::size_t>(-1);
    std::unordered_map<const ThirdPartyDirective*, std::size_t> m_noDirectiveEndFrom;
};
