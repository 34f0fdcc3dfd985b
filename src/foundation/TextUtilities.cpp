#include "foundation/TextUtilities.h"

#include "mfc/CArray.h"
#include "mfc/CString.h"

#include <algorithm>
#include <ctime>
#include <cwctype>

namespace
{
constexpr std::uint32_t kHashPrimes[] = {17,   29,    53,    97,    193,   389,    769,    1543,  3079,
                                         6151, 12289, 24593, 49157, 98317, 196613, 393241, 786433};

bool IsLineBreak(char16_t c)
{
    return c == u'\r' || c == u'\n';
}

char16_t LowerChar(char16_t c)
{
    return static_cast<char16_t>(std::towlower(static_cast<wint_t>(c)));
}

bool EqualsNoCase(std::u16string_view a, std::u16string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (LowerChar(a[i]) != LowerChar(b[i]))
            return false;
    return true;
}
} // namespace

std::uint32_t PickHashTableSize(std::uint32_t expected)
{
    std::uint32_t target = expected * 6u / 5u;
    const std::uint32_t* end = std::end(kHashPrimes);
    const std::uint32_t* p = std::lower_bound(std::begin(kHashPrimes), end, target);
    return p == end ? 786433u : *p;
}

void SplitTokens(std::u16string_view text, std::vector<std::u16string>& out, std::u16string_view delimiters)
{
    out.clear();
    std::size_t i = 0;
    while (i < text.size())
    {
        while (i < text.size() && delimiters.find(text[i]) != std::u16string_view::npos)
            ++i;
        std::size_t start = i;
        while (i < text.size() && delimiters.find(text[i]) == std::u16string_view::npos)
            ++i;
        if (i > start)
            out.emplace_back(text.substr(start, i - start));
    }
}

void SplitLines(std::u16string_view text, std::vector<std::u16string>& out)
{
    SplitTokens(text, out, u"\r\n");
}

void SplitWords(std::u16string_view text, std::vector<std::u16string>& out)
{
    SplitTokens(text, out, u" \t\n\r");
}

std::u16string JoinNames(const std::vector<std::u16string>* names)
{
    std::u16string out;
    if (!names)
        return out;
    for (std::size_t i = 0; i < names->size(); ++i)
    {
        if (i)
            out += u',';
        out += (*names)[i];
    }
    return out;
}

std::size_t ConvertLineEndings(std::u16string& text, int mode)
{
    if (mode == 10 || mode == 13)
    {
        std::u16string out;
        out.reserve(text.size());
        for (std::size_t i = 0; i < text.size(); ++i)
        {
            char16_t c = text[i];
            if (c == u'\r')
            {
                if (i + 1 < text.size() && text[i + 1] == u'\n')
                    ++i;
                out += static_cast<char16_t>(mode);
            }
            else if (c == u'\n')
                out += static_cast<char16_t>(mode);
            else
                out += c;
        }
        text.swap(out);
        return text.size();
    }
    if (mode != 0x0D0A)
        return text.size();
    bool allPairs = true;
    for (std::size_t i = 0; i < text.size() && allPairs; ++i)
    {
        if (text[i] == u'\r')
        {
            if (i + 1 < text.size() && text[i + 1] == u'\n')
                ++i;
            else
                allPairs = false;
        }
        else if (text[i] == u'\n')
            allPairs = false;
    }
    if (allPairs)
        return text.size();
    std::u16string out;
    out.reserve(text.size() + 16);
    for (std::size_t i = 0; i < text.size(); ++i)
    {
        char16_t c = text[i];
        if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
        {
            out += u"\r\n";
            ++i;
        }
        else if (IsLineBreak(c))
            out += u"\r\n";
        else
            out += c;
    }
    text.swap(out);
    return text.size();
}

void RemoveLineBreaks(std::u16string& text)
{
    text.erase(std::remove_if(text.begin(), text.end(), IsLineBreak), text.end());
}

void StripLeadingChar(std::u16string& text, char16_t c)
{
    std::size_t n = 0;
    while (n < text.size() && text[n] == c)
        ++n;
    text.erase(0, n);
}

void StripMenuMnemonic(std::u16string& text, std::u16string_view uiLanguage)
{
    if (uiLanguage == u"jpn")
    {
        std::size_t p = text.find(u"(&");
        if (p != std::u16string::npos)
        {
            text.erase(p);
            return;
        }
    }
    text.erase(std::remove(text.begin(), text.end(), u'&'), text.end());
    auto isSpace = [](char16_t c) { return c == u' ' || (c >= 0x09 && c <= 0x0D); };
    std::size_t b = 0;
    while (b < text.size() && isSpace(text[b]))
        ++b;
    std::size_t e = text.size();
    while (e > b && isSpace(text[e - 1]))
        --e;
    text = text.substr(b, e - b);
}

bool CompareTextFlags(const char16_t* a, const char16_t* b, int flags)
{
    if (!a || !b)
        return false;
    while (*a && *b)
    {
        if ((flags & 1) && IsLineBreak(*a) && IsLineBreak(*b))
        {
            a += (a[0] == u'\r' && a[1] == u'\n') ? 2 : 1;
            b += (b[0] == u'\r' && b[1] == u'\n') ? 2 : 1;
            continue;
        }
        char16_t ca = *a, cb = *b;
        if (flags & 2)
        {
            ca = LowerChar(ca);
            cb = LowerChar(cb);
        }
        if (ca != cb)
            return false;
        ++a;
        ++b;
    }
    return *a == 0 && *b == 0;
}

bool GetNamePrefix(std::u16string_view name, std::u16string& out)
{
    std::size_t p = name.rfind(u':');
    if (p == std::u16string_view::npos)
    {
        out.assign(name);
        return false;
    }
    out.assign(name.substr(0, p));
    return true;
}

bool GetLocalName(std::u16string_view name, std::u16string& out)
{
    std::size_t p = name.rfind(u':');
    out.assign(p == std::u16string_view::npos ? name : name.substr(p + 1));
    return true;
}

bool IsProgramCommentMarker(std::u16string_view keyword)
{
    if (keyword.substr(0, 4) == u"LXZV")
        return true;
    for (std::u16string_view k : {u"#BeginDate", u"#EndDate", u"#BeginLibraryItem", u"#EndLibraryItem"})
        if (EqualsNoCase(keyword, k))
            return true;
    return false;
}

bool IsSSIDirective(std::u16string_view keyword)
{
    for (std::u16string_view k :
         {u"#break", u"#config", u"#echo", u"#endif", u"#elif", u"#else", u"#exec", u"#email", u"#flastmod",
          u"#fsize", u"#goto", u"#include", u"#if", u"#label", u"#odbc", u"#printenv", u"#set"})
        if (EqualsNoCase(keyword, k))
            return true;
    return false;
}

std::vector<std::uint8_t> HexPairsToBytes(std::size_t count, const char16_t* chars)
{
    auto value = [](char16_t c) -> int {
        if (c >= u'0' && c <= u'9')
            return c - u'0';
        if (c >= u'A' && c <= u'F')
            return c - u'A' + 10;
        return 0;
    };
    std::vector<std::uint8_t> out;
    out.reserve(count / 2 + 1);
    for (std::size_t i = 0; i + 1 < count; i += 2)
        out.push_back(static_cast<std::uint8_t>(16 * value(chars[i]) + value(chars[i + 1])));
    out.push_back(0);
    return out;
}

BackgroundInfo::BackgroundInfo() : colour(0), position(0), opacity(1.0f), flags(0x06)
{}

JSArgumentList::JSArgumentList(const char16_t* text, long long startOffset) : m_source(text ? text : u"")
{
    std::u16string_view rest(m_source);
    long long offset = startOffset;
    while (!rest.empty())
    {
        std::size_t n = rest.size();
        char16_t quote = 0;
        int parens = 0;
        for (std::size_t i = 0; i < rest.size(); ++i)
        {
            char16_t c = rest[i];
            if (quote)
            {
                if (c == u'\\')
                    ++i;
                else if (c == quote)
                    quote = 0;
                continue;
            }
            if (c == u'"' || c == u'\'')
                quote = c;
            else if (c == u'/' && i + 1 < rest.size() && rest[i + 1] == u'/')
            {
                while (i < rest.size() && rest[i] != u'\n')
                    ++i;
            }
            else if (c == u'/' && i + 1 < rest.size() && rest[i + 1] == u'*')
            {
                std::size_t close = rest.find(u"*/", i + 2);
                i = close == std::u16string_view::npos ? rest.size() : close + 1;
            }
            else if (c == u'(')
                ++parens;
            else if (c == u')' && parens > 0)
                --parens;
            else if (c == u',' && parens == 0)
            {
                n = i;
                break;
            }
        }
        m_args.push_back({std::u16string(rest.substr(0, n)), offset, static_cast<long long>(n)});
        if (n + 1 >= rest.size())
            break;
        rest = rest.substr(n + 1);
        if (offset >= 0)
            offset += static_cast<long long>(n) + 1;
    }
}

void SplitWordsToArray(std::u16string_view text, CStringArray& out)
{
    out.RemoveAll();
    std::vector<std::u16string> words;
    SplitWords(text, words);
    for (const std::u16string& w : words)
        out.Add(CString(std::u16string_view(w)));
}

std::u16string GetDateTimeText()
{
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char date[32];
    char time[32];
    std::strftime(date, sizeof date, "%x", &local);
    std::strftime(time, sizeof time, "%H:%M", &local);
    std::u16string out;
    for (const char* p = date; *p; ++p)
        out += static_cast<char16_t>(static_cast<unsigned char>(*p));
    out += u' ';
    for (const char* p = time; *p; ++p)
        out += static_cast<char16_t>(static_cast<unsigned char>(*p));
    return out;
}

void EllipsizeTextToWidth(const std::function<int(std::u16string_view)>& measure, std::u16string& text,
                          int width, bool fromStart)
{
    if (measure(text) <= width)
        return;
    const std::u16string dots = u"...";
    if (width == 0 || measure(dots) > width)
    {
        text.clear();
        return;
    }
    std::u16string candidate;
    for (std::size_t keep = text.size(); keep-- > 2;)
    {
        candidate = fromStart ? dots + text.substr(text.size() - keep) : text.substr(0, keep) + dots;
        if (measure(candidate) <= width)
            break;
    }
    text = candidate;
}
