// The CSS scanner: longest match over the UTF-16 text, earlier rule winning a tie.
// Whitespace and comments are not tokens; they are the gaps between tokens, split at
// the first line break so that a token keeps what follows it on its own line.
#include "css/StyleTokenList.h"

#include <array>

namespace css
{

struct StyleScannerAccess
{
    static StyleTokenNode* AppendEmpty(StyleTokenList& list) { return list.AppendEmpty(); }
};

namespace
{

enum class ScanState
{
    Normal,
    Attached, // right after an identifier, id or class
    Comment,
    EscapedComment,
};

constexpr char16_t lower(char16_t c)
{
    return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c;
}

bool isLineBreak(char16_t c)
{
    return c == u'\n' || c == u'\r' || c == u'\f';
}

bool isSpace(char16_t c)
{
    return c == u' ' || c == u'\t' || isLineBreak(c);
}

bool isDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

bool isHex(char16_t c)
{
    return isDigit(c) || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

bool isLetter(char16_t c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

bool equalsNoCase(std::u16string_view a, std::u16string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (lower(a[i]) != lower(b[i]))
            return false;
    return true;
}

// Tokens whose text may hold a line break: strings (an escaped break), url(...),
// "! important" and the colour and rect functions (spaces between the parts).
bool mayHoldLineBreak(int32_t kind)
{
    switch (kind)
    {
    case STRING:
    case URI:
    case IMPORTANT_SYM:
    case RGB:
    case RGBA:
    case HSL:
    case HSLA:
    case RECT:
        return true;
    default:
        return false;
    }
}

struct Match
{
    int32_t kind;
    size_t length;
};

class Scanner
{
public:
    explicit Scanner(std::u16string_view s) : m_s(s), m_n(s.size()) {}

    void Run(StyleTokenList& list);

private:
    char16_t at(size_t i) const { return i < m_n ? m_s[i] : 0; }
    bool startsWithNoCase(size_t i, std::u16string_view lit) const
    {
        return i + lit.size() <= m_n && equalsNoCase(m_s.substr(i, lit.size()), lit);
    }
    // Length of the name character at i (an escape is two units), 0 when none.
    size_t nameChar(size_t i) const
    {
        if (i >= m_n)
            return 0;
        char16_t c = m_s[i];
        if (isLetter(c) || isDigit(c) || c == u'-' || c == u'_' || c > 0x7F)
            return 1;
        if (c == u'\\' && i + 1 < m_n && !isLineBreak(m_s[i + 1]))
            return 2;
        return 0;
    }
    size_t nameRun(size_t i) const
    {
        size_t q = i;
        while (size_t k = nameChar(q))
            q += k;
        return q - i;
    }
    bool nameStartNoDash(size_t i) const
    {
        if (i >= m_n)
            return false;
        char16_t c = m_s[i];
        return c != u'-' && !isDigit(c) && nameChar(i) > 0;
    }
    bool nameStart(size_t i) const { return at(i) == u'-' ? nameStartNoDash(i + 1) : nameStartNoDash(i); }
    size_t skipSpaces(size_t q) const
    {
        while (q < m_n && isSpace(m_s[q]))
            ++q;
        return q;
    }
    // End of a terminated string starting at the quote at q, or 0.
    size_t stringEnd(size_t q) const
    {
        char16_t quote = m_s[q];
        for (size_t i = q + 1; i < m_n; ++i)
        {
            char16_t c = m_s[i];
            if (c == quote)
                return i + 1;
            if (c == u'\\')
            {
                if (i + 1 >= m_n)
                    return 0;
                ++i; // escaped character, a line break included
                if (m_s[i] == u'\r' && at(i + 1) == u'\n')
                    ++i;
                continue;
            }
            if (isLineBreak(c))
                return 0;
        }
        return 0;
    }
    size_t digits(size_t q) const
    {
        size_t i = q;
        while (i < m_n && isDigit(m_s[i]))
            ++i;
        return i - q;
    }
    // Length of a number at q: digits, digits "." digits, or "." digits; 0 when none.
    size_t numberLength(size_t q) const
    {
        size_t d = digits(q);
        if (d > 0)
        {
            if (at(q + d) == u'.' && isDigit(at(q + d + 1)))
                d += 1 + digits(q + d + 1);
            return d;
        }
        if (at(q) == u'.' && isDigit(at(q + 1)))
            return 1 + digits(q + 1);
        return 0;
    }
    Match numberFamily(size_t p, size_t numLen) const
    {
        size_t q = p + numLen;
        if (at(q) == u'%')
            return {PERCENTAGE, numLen + 1};
        size_t run = nameRun(q);
        // The unit must be followed by something that is no name character; the end of
        // the text does not count (the list end repairs that case).
        if (run > 0 && q + run < m_n)
        {
            int32_t kind = DimensionKindOfUnit(m_s.substr(q, run));
            if (kind)
                return {kind, numLen + run};
        }
        return {NUMBER, numLen};
    }
    size_t classRun(size_t q) const
    {
        if (at(q) == u'-' && (at(q + 1) == u'-' || isDigit(at(q + 1))))
            return 0;
        return nameRun(q);
    }
    Match scanToken(size_t p, bool attached) const;
    Match scanFunction(size_t p, size_t nameLen) const;
    size_t colorFunctionEnd(size_t q, int components) const;
    size_t rectEnd(size_t q) const;
    size_t unicodeRangeEnd(size_t p) const;

    std::u16string_view m_s;
    size_t m_n;
};

Match Scanner::scanToken(size_t p, bool attached) const
{
    char16_t c = m_s[p];
    if (isDigit(c))
        return numberFamily(p, numberLength(p));
    switch (c)
    {
    case u'.': {
        size_t cls = classRun(p + 1);
        if (isDigit(at(p + 1)))
        {
            Match num = numberFamily(p, numberLength(p));
            if (cls + 1 <= num.length)
                return num;
        }
        if (cls > 0)
            return {attached ? CLASS_ATTACHED : CLASS, cls + 1};
        return {OTHER, 1};
    }
    case u'#': {
        if (at(p + 1) == u'#')
        {
            size_t run = nameRun(p + 2);
            if (run > 0)
                return {HASH, run + 2};
        }
        size_t run = nameRun(p + 1);
        if (run > 0)
            return {attached ? HASH_ATTACHED : HASH, run + 1};
        return {u'#', 1};
    }
    case u'"':
    case u'\'': {
        size_t end = stringEnd(p);
        return end ? Match{STRING, end - p} : Match{OTHER, 1};
    }
    case u'!': {
        size_t q = skipSpaces(p + 1);
        if (startsWithNoCase(q, u"important"))
            return {IMPORTANT_SYM, q + 9 - p};
        return {OTHER, 1};
    }
    case u'@': {
        size_t run = nameRun(p + 1);
        if (run == 0)
            return {OTHER, 1};
        std::u16string_view name = m_s.substr(p + 1, run);
        static constexpr std::pair<std::u16string_view, int32_t> kAtRules[] = {
            {u"import", IMPORT_SYM}, {u"media", MEDIA_SYM},         {u"charset", CHARSET_SYM},
            {u"page", PAGE_SYM},     {u"font-face", FONT_FACE_SYM}, {u"namespace", NAMESPACE_SYM}};
        for (const auto& [keyword, kind] : kAtRules)
            if (equalsNoCase(name, keyword))
                return {kind, run + 1};
        return {ATKEYWORD, run + 1};
    }
    case u'<':
        for (std::u16string_view open : {u"<!--", u"<![CDATA[", u"<xsl:comment>"})
            if (startsWithNoCase(p, open))
                return {MARKUP_OPEN, open.size()};
        if (startsWithNoCase(p, u"</xsl:comment>"))
            return {MARKUP_CLOSE, 14};
        return {OTHER, 1};
    case u'-':
        if (nameStart(p))
            break;
        if (startsWithNoCase(p, u"-->"))
            return {MARKUP_CLOSE, 3};
        return {u'-', 1};
    case u']':
        if (startsWithNoCase(p, u"]]>"))
            return {MARKUP_CLOSE, 3};
        return {u']', 1};
    case u'*':
        if (at(p + 1) == u'/')
            return {DISABLED_CLOSE, 2};
        return {u'*', 1};
    case u'^':
        return at(p + 1) == u'=' ? Match{PREFIXMATCH, 2} : Match{OTHER, 1};
    case u'$':
        return at(p + 1) == u'=' ? Match{SUFFIXMATCH, 2} : Match{OTHER, 1};
    case u'u':
    case u'U':
        if (at(p + 1) == u'+')
        {
            size_t end = unicodeRangeEnd(p);
            if (end)
                return {UNICODE_RANGE, end - p};
        }
        break;
    case u'(':
    case u')':
    case u'+':
    case u',':
    case u'/':
    case u':':
    case u';':
    case u'=':
    case u'>':
    case u'[':
    case u'{':
    case u'|':
    case u'}':
    case u'~':
        return {c, 1};
    default:
        break;
    }
    if (nameStart(p))
    {
        size_t len = nameRun(p);
        if (at(p + len) == u'(')
            return scanFunction(p, len);
        return {IDENT, len};
    }
    return {OTHER, 1};
}

size_t Scanner::unicodeRangeEnd(size_t p) const
{
    size_t q = p + 2;
    size_t k = 0;
    while (k < 6 && (isHex(at(q + k)) || at(q + k) == u'?'))
        ++k;
    if (k == 0)
        return 0;
    q += k;
    if (at(q) == u'-' && isHex(at(q + 1)))
    {
        size_t j = 0;
        while (j < 6 && isHex(at(q + 1 + j)))
            ++j;
        q += 1 + j;
    }
    return q;
}

size_t Scanner::colorFunctionEnd(size_t q, int components) const
{
    for (int k = 0; k < components; ++k)
    {
        q = skipSpaces(q);
        size_t num = numberLength(q);
        if (num == 0)
            return 0;
        q += num;
        if (at(q) == u'%')
            ++q;
        q = skipSpaces(q);
        if (k + 1 < components)
        {
            if (at(q) != u',')
                return 0;
            ++q;
        }
    }
    return at(q) == u')' ? q + 1 : 0;
}

size_t Scanner::rectEnd(size_t q) const
{
    int count = 0;
    bool separated = true;
    for (;;)
    {
        size_t spaced = skipSpaces(q);
        separated = separated || spaced != q;
        q = spaced;
        if (at(q) == u')')
            return (count == 4 || count == 2) ? q + 1 : 0;
        if (at(q) == u',')
        {
            if (count == 0)
                return 0;
            separated = true;
            q = skipSpaces(q + 1);
        }
        if (!separated || count == 4)
            return 0;
        if (startsWithNoCase(q, u"auto") && nameChar(q + 4) == 0)
            q += 4;
        else
        {
            size_t num = numberLength(q);
            if (num == 0)
                return 0;
            q += num;
            size_t run = nameRun(q);
            if (run)
            {
                int32_t kind = DimensionKindOfUnit(m_s.substr(q, run));
                if (kind < DIM_FIRST || kind > DIM_FIRST + 13) // lengths only
                    return 0;
                q += run;
            }
        }
        ++count;
        separated = false;
    }
}

Match Scanner::scanFunction(size_t p, size_t nameLen) const
{
    std::u16string_view name = m_s.substr(p, nameLen);
    size_t q = p + nameLen + 1;
    Match function{FUNCTION, nameLen + 1};
    if (equalsNoCase(name, u"url"))
    {
        size_t r = skipSpaces(q);
        if (at(r) == u'"' || at(r) == u'\'')
        {
            size_t end = stringEnd(r);
            if (!end)
                return function;
            r = end;
        }
        else
        {
            size_t start = r;
            while (r < m_n && !isSpace(m_s[r]) && m_s[r] != u'"' && m_s[r] != u'\'' && m_s[r] != u'(' &&
                   m_s[r] != u')')
                ++r;
            if (r == start)
                return function;
        }
        r = skipSpaces(r);
        return at(r) == u')' ? Match{URI, r + 1 - p} : function;
    }
    static constexpr std::pair<std::u16string_view, std::pair<int32_t, int>> kColours[] = {
        {u"rgb", {RGB, 3}}, {u"rgba", {RGBA, 4}}, {u"hsl", {HSL, 3}}, {u"hsla", {HSLA, 4}}};
    for (const auto& [fn, colourFunction] : kColours)
        if (equalsNoCase(name, fn))
        {
            size_t end = colorFunctionEnd(q, colourFunction.second);
            return end ? Match{colourFunction.first, end - p} : function;
        }
    if (equalsNoCase(name, u"rect"))
    {
        size_t end = rectEnd(q);
        return end ? Match{RECT, end - p} : function;
    }
    return function;
}

void Scanner::Run(StyleTokenList& list)
{
    ScanState state = ScanState::Normal;
    size_t p = 0;
    size_t gapStart = 0; // end of the previous token
    StyleTokenNode* prev = nullptr;
    int32_t line = 0;
    size_t lineCounted = 0;

    // A byte-order mark opening the text is no part of any token.
    if (m_n > 0 && m_s[0] == 0xFEFF)
        p = 1;

    auto emit = [&](int32_t kind, size_t start, size_t len) {
        // Line breaks lie in the gaps and in the few tokens that may span lines; the text of
        // any other token need not be searched.
        size_t from = prev && !mayHoldLineBreak(prev->token.type) ? gapStart : lineCounted;
        for (size_t i = from; i < start; ++i)
            line += m_s[i] == u'\n';
        lineCounted = start;
        std::u16string_view gap = m_s.substr(gapStart, start - gapStart);
        // Filled in place: the node's strings are written once, never moved.
        StyleTokenNode* node = StyleScannerAccess::AppendEmpty(list);
        StyleToken& token = node->token;
        token.type = kind;
        // The node's strings are empty: appending is the cheapest way to fill them.
        token.text.append(m_s.data() + start, len);
        token.offset = static_cast<int32_t>(start);
        token.line = line;
        if (!prev)
            token.leading.append(gap.data(), gap.size());
        else if (!gap.empty())
        {
            size_t split = 0;
            while (split < gap.size() && !isLineBreak(gap[split]))
                ++split;
            if (split < gap.size())
            {
                prev->token.trailing.append(gap.data(), split + 1);
                token.leading.append(gap.data() + split + 1, gap.size() - split - 1);
            }
            else
                prev->token.trailing.append(gap.data(), gap.size());
        }
        prev = node;
        gapStart = start + len;
    };

    while (p < m_n)
    {
        char16_t c = m_s[p];
        if (state == ScanState::Comment)
        {
            if (c == u'*' && at(p + 1) == u'/')
            {
                p += 2;
                state = ScanState::Normal;
            }
            else if (c == u')' && at(p + 1) == u'@' && at(p + 2) == u'@')
            {
                p += 3;
                state = ScanState::Normal;
            }
            else if (c == u'[' && startsWithNoCase(p, u"[disabled]"))
            {
                // Only right after the comment opener does it start a disabled block.
                std::u16string_view gap = m_s.substr(gapStart, p - gapStart);
                size_t end = gap.size();
                while (end > 0 && isSpace(gap[end - 1]))
                    --end;
                if (end >= 2 && gap[end - 2] == u'/' && gap[end - 1] == u'*')
                {
                    emit(DISABLED_OPEN, p, 10);
                    p += 10;
                    state = ScanState::Normal;
                }
                else
                    ++p;
            }
            else
                ++p;
            continue;
        }
        if (state == ScanState::EscapedComment)
        {
            if (c == u'*' && at(p + 1) == u'|')
            {
                p += 2;
                state = ScanState::Normal;
            }
            else
                ++p;
            continue;
        }
        if (c == u' ' || c == u'\t')
        {
            while (p < m_n && (m_s[p] == u' ' || m_s[p] == u'\t'))
                ++p;
            state = ScanState::Normal;
            continue;
        }
        if (isLineBreak(c))
        {
            ++p;
            state = ScanState::Normal;
            continue;
        }
        if (c == u'/' && at(p + 1) == u'*')
        {
            p += 2;
            state = ScanState::Comment;
            continue;
        }
        if (c == u'@' && at(p + 1) == u'@' && at(p + 2) == u'(')
        {
            p += 3;
            state = ScanState::Comment;
            continue;
        }
        if (c == u'|' && at(p + 1) == u'*')
        {
            p += 2;
            state = ScanState::EscapedComment;
            continue;
        }
        Match m = scanToken(p, state == ScanState::Attached);
        emit(m.kind, p, m.length);
        p += m.length;
        bool nameLike = m.kind == IDENT || m.kind == HASH || m.kind == CLASS || m.kind == HASH_ATTACHED ||
                        m.kind == CLASS_ATTACHED;
        state = nameLike ? ScanState::Attached : ScanState::Normal;
    }

    if (!prev)
    {
        list.SetLooseText(std::u16string(m_s));
        return;
    }
    prev->token.trailing.assign(m_s.substr(gapStart));

    // A unit that ends the text could not be checked for what follows it: join it now.
    StyleTokenNode* last = list.Last();
    StyleTokenNode* before = StyleTokenList::Prev(last);
    if (before && last->token.type == IDENT && last->token.leading.empty() && before->token.type == NUMBER &&
        before->token.trailing.empty() && IsRepairUnit(last->token.text))
    {
        before->token.type = DimensionKindOfUnit(last->token.text);
        before->token.text += last->token.text;
        before->token.trailing = std::move(last->token.trailing);
        list.RemoveRange(last, last);
    }
    else if ((last->token.type == CLASS || last->token.type == CLASS_ATTACHED) &&
             last->token.text.size() >= 3)
    {
        std::u16string_view t = last->token.text;
        size_t d = 1;
        while (d < t.size() && isDigit(t[d]))
            ++d;
        if (d > 1 && d < t.size() && IsRepairUnit(t.substr(d)))
            last->token.type = DimensionKindOfUnit(t.substr(d));
    }
}

} // namespace

namespace
{

// A unit of one to four characters packed into one number, letters folded; 0 for a unit
// that cannot be one of the table's (too long, or a character outside ASCII).
constexpr uint64_t packUnit(std::u16string_view unit)
{
    if (unit.empty() || unit.size() > 4)
        return 0;
    uint64_t key = 0;
    for (char16_t c : unit)
    {
        if (c > 0x7F)
            return 0;
        key = key << 8 | lower(c);
    }
    return key | uint64_t{unit.size()} << 56;
}

constexpr std::array<uint64_t, std::size(kDimensionUnits)> packUnits()
{
    std::array<uint64_t, std::size(kDimensionUnits)> keys{};
    for (size_t i = 0; i < keys.size(); ++i)
        keys[i] = packUnit(kDimensionUnits[i]);
    return keys;
}

// Every number with a unit asks for its unit: whole-number comparisons instead of strings.
constexpr std::array<uint64_t, std::size(kDimensionUnits)> kPackedUnits = packUnits();

} // namespace

int32_t DimensionKindOfUnit(std::u16string_view unit)
{
    uint64_t key = packUnit(unit);
    if (!key)
        return 0;
    for (size_t i = 0; i < kPackedUnits.size(); ++i)
        if (kPackedUnits[i] == key)
            return DIM_FIRST + static_cast<int32_t>(i);
    return 0;
}

bool IsRepairUnit(std::u16string_view unit)
{
    int32_t kind = DimensionKindOfUnit(unit);
    return kind != 0 && kind < 288; // not the resolution units
}

void LexStyleText(std::u16string_view text, StyleTokenList& list)
{
    if (text.empty())
        return;
    // About one token for every four characters in real sheets.
    list.Reserve(text.size() / 4 + 2);
    Scanner(text).Run(list);
}

void ReleaseLexerBuffers()
{}

bool ScanCssUrls(std::u16string_view text, const CssUrlCallback& callback)
{
    if (text.empty())
        return false;
    StyleTokenList list(text);
    size_t utf16Pos = 0;
    size_t utf8Pos = 0;
    auto utf8At = [&](size_t target) {
        while (utf16Pos < target && utf16Pos < text.size())
        {
            char16_t c = text[utf16Pos];
            if (c < 0x80)
                utf8Pos += 1;
            else if (c < 0x800)
                utf8Pos += 2;
            else if (c >= 0xD800 && c <= 0xDBFF && utf16Pos + 1 < text.size() &&
                     text[utf16Pos + 1] >= 0xDC00 && text[utf16Pos + 1] <= 0xDFFF)
            {
                utf8Pos += 4;
                ++utf16Pos;
            }
            else
                utf8Pos += 3;
            ++utf16Pos;
        }
        return utf8Pos;
    };
    int32_t prevKind = 0;
    for (StyleTokenNode* n = list.First(); n; n = StyleTokenList::Next(n))
    {
        const StyleToken& t = n->token;
        size_t a = 0;
        size_t b = t.text.size();
        bool wanted = false;
        if (t.type == URI)
        {
            a = 4;
            b -= 1;
            wanted = true;
        }
        else if (t.type == STRING && prevKind == IMPORT_SYM)
            wanted = true;
        prevKind = t.type;
        if (!wanted)
            continue;
        while (a < b && isSpace(t.text[a]))
            ++a;
        while (b > a && isSpace(t.text[b - 1]))
            --b;
        if (a < b && (t.text[a] == u'"' || t.text[a] == u'\''))
            ++a;
        if (b > a && (t.text[b - 1] == u'"' || t.text[b - 1] == u'\''))
            --b;
        size_t start = utf8At(t.offset + a);
        size_t end = utf8At(t.offset + b);
        if (!callback(start, end, t.text.substr(a, b - a)))
            return false;
    }
    return true;
}

} // namespace css
