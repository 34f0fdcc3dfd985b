#include "foundation/URLEscaping.h"

#include "foundation/CodePageConversion.h"
#include "foundation/EncodingDetection.h"
#include "foundation/U16Bridge.h"

#include <cstdio>
#include <map>
#include <string>
#include <tuple>

using namespace zv;
using ustr = std::u16string;
using uview = std::u16string_view;

namespace
{
URLEscapingServices& services()
{
    static URLEscapingServices s;
    return s;
}

struct UnescapeCache
{
    int users = 0;
    std::map<ustr, ustr> entries;
};
UnescapeCache& unescapeCache()
{
    static UnescapeCache c;
    return c;
}

struct QuerySplit
{
    ustr query;
    int position;
    bool found;
};
struct QueryCache
{
    int users = 0;
    std::map<ustr, QuerySplit> entries;
};
QueryCache& queryCache()
{
    static QueryCache c;
    return c;
}

int findServerMarkup(uview text, ustr& out, size_t start, const DocTypeContext* context)
{
    if (!services().findServerMarkup)
        return -1;
    return services().findServerMarkup(text, out, static_cast<int>(start), context);
}

void appendPercent(ustr& out, unsigned byte)
{
    char buf[4];
    std::snprintf(buf, sizeof buf, "%%%02X", byte & 0xFF);
    out += Widen(buf);
}

// Bytes that came from percent escapes, decoded together in one code page.
ustr decodeEscapedBytes(const std::string& bytes, int codePage)
{
    CString text;
    MultiByteToCString(codePage, bytes.data(), static_cast<int>(bytes.size()), text);
    return ToU16(text);
}
} // namespace

void SetURLEscapingServices(URLEscapingServices s)
{
    services() = std::move(s);
}

bool IsJavascriptURL(LPCTSTR text)
{
    uview t = text ? uview(text) : uview();
    return t.empty() || StartsWithNoCase(t, "javascript:");
}

void UnescapeURL(const CString& inputText, CString& out, int* firstServerMarkup, int codePage, unsigned flags,
                 const DocTypeContext* context)
{
    if (firstServerMarkup)
        *firstServerMarkup = -1;
    const ustr input = ToU16(inputText);
    UnescapeCache& cache = unescapeCache();
    const bool cacheable =
        cache.users > 0 && !firstServerMarkup && codePage == -1 && flags == 0 && context == nullptr;
    if (cacheable)
    {
        auto hit = cache.entries.find(input);
        if (hit != cache.entries.end())
        {
            out = ToCString(hit->second);
            return;
        }
    }

    ustr result;
    if (IsJavascriptURL(inputText.GetString()))
    {
        result = input;
    }
    else
    {
        // Characters taken from percent escapes are marked, so that only they are
        // re-read as bytes of a code page; literal characters are kept as typed.
        ustr decoded;
        std::vector<bool> fromEscape;
        bool needsCodePage = false;
        size_t i = 0;
        while (i < input.size())
        {
            if (!(flags & kUnescapeNoServerMarkup))
            {
                size_t before = decoded.size();
                int next = findServerMarkup(input, decoded, i, context);
                if (next >= 0)
                {
                    if (firstServerMarkup && *firstServerMarkup == -1)
                        *firstServerMarkup = static_cast<int>(before);
                    fromEscape.resize(decoded.size(), false);
                    i = static_cast<size_t>(next) > i ? static_cast<size_t>(next) : i + 1;
                    continue;
                }
            }
            char16_t c = input[i];
            if (c == u'%' && i + 2 < input.size() && IsHexDigit(input[i + 1]) && IsHexDigit(input[i + 2]) &&
                !(input[i + 1] == u'3' && input[i + 2] == u'A'))
            {
                unsigned value = static_cast<unsigned>(HexValue(input[i + 1]) * 16 + HexValue(input[i + 2]));
                decoded += static_cast<char16_t>(value);
                fromEscape.push_back(true);
                if (value >= 0x7F)
                    needsCodePage = true;
                i += 3;
                continue;
            }
            if (c == u'&' && i + 2 < input.size() && input[i + 1] == u'#' && IsAsciiDigit(input[i + 2]))
            {
                size_t j = i + 2;
                unsigned value = 0;
                while (j < input.size() && IsAsciiDigit(input[j]))
                    value = (value * 10 + static_cast<unsigned>(input[j++] - u'0')) & 0xFFFFu;
                decoded += static_cast<char16_t>(value);
                fromEscape.push_back(false);
                i = j < input.size() ? j + 1 : j;
                continue;
            }
            decoded += c;
            fromEscape.push_back(false);
            ++i;
        }

        if (needsCodePage)
        {
            std::string allBytes;
            for (size_t k = 0; k < decoded.size(); ++k)
                if (fromEscape[k])
                    allBytes += static_cast<char>(decoded[k] & 0xFF);
            int cp = codePage;
            if (cp == -1)
            {
                const int ansi = static_cast<int>(GetSystemCodePage());
                UTF8Detector detector(ansi);
                for (unsigned char b : allBytes)
                    detector.Feed(b);
                cp = detector.GetResult() == -1 ? ansi : 65001;
            }
            size_t k = 0;
            while (k < decoded.size())
            {
                if (!fromEscape[k])
                {
                    result += decoded[k++];
                    continue;
                }
                std::string run;
                while (k < decoded.size() && fromEscape[k])
                    run += static_cast<char>(decoded[k++] & 0xFF);
                result += decodeEscapedBytes(run, cp);
            }
        }
        else
        {
            result = std::move(decoded);
        }
    }
    out = ToCString(result);
    if (cacheable)
        cache.entries[input] = result;
}

void EscapeURL(const CString& inputText, CString& out, unsigned flags, int codePage,
               const DocTypeContext* context)
{
    CString normalized = inputText;
    NormalizeCString(3, normalized);
    const ustr input = ToU16(normalized);
    if (IsJavascriptURL(normalized.GetString()))
    {
        out = normalized;
        return;
    }
    int mode = (flags & kEscapeAsBytes) ? 2 : (services().encodingMode ? services().encodingMode() : 0);
    if (mode == 0 && !(flags & kEscapeAlways))
    {
        out = normalized;
        return;
    }
    const bool xslt = services().activeDocumentIsXSLT && services().activeDocumentIsXSLT();
    const int byteCodePage = codePage;

    ustr r;
    int depth = 0;
    size_t i = 0;
    while (i < input.size())
    {
        if (!(flags & kEscapeNoServerMarkup))
        {
            int next = findServerMarkup(input, r, i, context);
            if (next >= 0)
            {
                i = static_cast<size_t>(next) > i ? static_cast<size_t>(next) : i + 1;
                continue;
            }
        }
        char16_t c = input[i];
        if (xslt)
        {
            // Attribute value templates ({...}) are XSLT syntax, not URL text.
            if (c == u'{')
            {
                ++depth;
                r += c;
                ++i;
                continue;
            }
            if (depth > 0)
            {
                if (i > 0 && input[i - 1] == u'}')
                    --depth;
                if (depth > 0)
                {
                    r += c;
                    ++i;
                    continue;
                }
            }
        }
        switch (c)
        {
        case u'"':
        case u'<':
        case u'>':
        case u'[':
        case u'\\':
        case u']':
        case u'^':
        case u'{':
        case u'}':
        case u'~':
        case u'`':
            appendPercent(r, c);
            ++i;
            continue;
        case u'!':
        case u'#':
        case u'$':
        case u'(':
        case u')':
        case u'*':
        case u'+':
        case u',':
        case u'-':
        case u'.':
        case u'/':
        case u':':
        case u';':
        case u'=':
        case u'?':
        case u'@':
        case u'_':
        case u'|':
            r += c;
            ++i;
            continue;
        case u'%':
            if (i + 2 < input.size() && IsHexDigit(input[i + 1]) && IsHexDigit(input[i + 2]))
                r += c;
            else
                r += u"%25";
            ++i;
            continue;
        case u'&':
            if ((flags & kEscapeNumericReferenceAmpersand) && i + 2 < input.size() && input[i + 1] == u'#' &&
                IsAsciiDigit(input[i + 2]))
                r += u"%26";
            else
                r += c;
            ++i;
            continue;
        default:
            break;
        }
        if (IsAsciiAlpha(c) || IsAsciiDigit(c))
        {
            r += c;
            ++i;
            continue;
        }
        if (mode == 1)
        {
            if (c < 127)
                appendPercent(r, c);
            else
            {
                char buf[16];
                std::snprintf(buf, sizeof buf, "&#%d;", static_cast<int>(c));
                r += Widen(buf);
            }
            ++i;
            continue;
        }
        // A surrogate pair is one character and converts as one.
        size_t units = (c >= 0xD800 && c <= 0xDBFF && i + 1 < input.size() && input[i + 1] >= 0xDC00 &&
                        input[i + 1] <= 0xDFFF)
                           ? 2
                           : 1;
        char bytes[32];
        int n = WideToMultiByte(byteCodePage, input.data() + i, static_cast<int>(units), bytes, sizeof bytes);
        for (int k = 0; k < n && k < static_cast<int>(sizeof bytes); ++k)
            appendPercent(r, static_cast<unsigned char>(bytes[k]));
        i += units;
    }
    out = ToCString(r);
}

bool SplitURLQuery(const CString& urlText, CString& query, int& position)
{
    const ustr url = ToU16(urlText);
    QueryCache& cache = queryCache();
    if (cache.users > 0)
    {
        auto hit = cache.entries.find(url);
        if (hit != cache.entries.end())
        {
            query = ToCString(hit->second.query);
            position = hit->second.position;
            return hit->second.found;
        }
    }
    ustr masked = url;
    ustr scratch;
    size_t i = 0;
    while (i < url.size())
    {
        scratch.clear();
        int next = findServerMarkup(url, scratch, i, nullptr);
        if (next >= 0 && static_cast<size_t>(next) > i)
        {
            size_t end = std::min(static_cast<size_t>(next), masked.size());
            for (size_t k = i; k < end; ++k)
                masked[k] = u'X';
            // The character right after a block is not itself a block start.
            i = end + 1;
            continue;
        }
        ++i;
    }
    QuerySplit split{ustr(), -1, false};
    size_t q = masked.find(u'?');
    if (q != ustr::npos)
        split = QuerySplit{url.substr(q), static_cast<int>(q), true};
    query = ToCString(split.query);
    position = split.position;
    if (cache.users > 0)
        cache.entries[url] = split;
    return split.found;
}

StUnescapeURLCache::StUnescapeURLCache()
{
    ++unescapeCache().users;
}

StUnescapeURLCache::~StUnescapeURLCache()
{
    if (--unescapeCache().users == 0)
        unescapeCache().entries.clear();
}

StSplitURLQueryCache::StSplitURLQueryCache()
{
    ++queryCache().users;
}

StSplitURLQueryCache::~StSplitURLQueryCache()
{
    if (--queryCache().users == 0)
        queryCache().entries.clear();
}
