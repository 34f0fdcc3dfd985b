#include "foundation/TextHelpers.h"

#include "foundation/CSSColor.h"
#include "foundation/U16Bridge.h"
#include "foundation/URLPathConversions.h"

#include <string>

using namespace zv;
using ustr = std::u16string;
using uview = std::u16string_view;

namespace
{
bool isPlainWhiteSpace(char16_t c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f' || c == u'\v';
}
} // namespace

void BytesToHex(int length, const BYTE* bytes, char16_t* output)
{
    static const char16_t kDigits[] = u"0123456789ABCDEF";
    if (!output)
        return;
    int k = 0;
    for (int i = 0; i < length && bytes; ++i)
    {
        output[k++] = kDigits[bytes[i] >> 4];
        output[k++] = kDigits[bytes[i] & 0xF];
    }
    output[k] = 0;
}

void FileURLToPath(LPCTSTR text, CString& output)
{
    if (!text || !StartsWithNoCase(text, "file:"))
    {
        output.Empty();
        return;
    }
    URLToLocalPath(text, output);
}

bool ToBackslashPath(CString& path, bool addTrailing)
{
    bool changed = path.Replace(u'/', u'\\') > 0;
    if (addTrailing && !path.IsEmpty() && path[path.GetLength() - 1] != u'\\')
    {
        path.AppendChar(u'\\');
        changed = true;
    }
    return changed;
}

int GetURLKind(LPCTSTR text)
{
    if (!text || !*text)
        return 0;
    uview t(text);
    size_t colon = t.find(u':');
    if (colon != uview::npos && colon > 0)
        return 1;
    return t[0] == u'/' ? 2 : 3;
}

CString ResolveTemplateOrLibraryPath(const CString& documentURL, const CString& path)
{
    uview p(path.GetString(), static_cast<size_t>(path.GetLength()));
    if (documentURL.IsEmpty() || !(p.substr(0, 10) == u"/Templates" || p.substr(0, 8) == u"/Library"))
        return path;
    CString localPath;
    URLToLocalPath(documentURL.GetString(), localPath);
    CString address = GetSiteHTTPAddressOfPath(localPath);
    if (address.IsEmpty())
        return path;
    return address + path;
}

void AppendTabAndResourceStrings(CString& text, UINT id1, UINT id2)
{
    text.AppendChar(u'\t');
    CString s1, s2;
    s1.LoadString(id1);
    s2.LoadString(id2);
    text += s1;
    text += s2;
}

void FormatCSSColorRGB(COLORREF color, CString& output, int notation)
{
    output = FormatCSSColorText(GetRValue(color), GetGValue(color), GetBValue(color), notation);
}

void SplitQuotedCommaList(const CString& textIn, std::vector<CString>& elements)
{
    const ustr text = ToU16(textIn);
    if (text.find(u',') == ustr::npos)
    {
        elements.push_back(textIn);
        return;
    }
    size_t start = 0;
    for (;;)
    {
        bool quoted = false;
        size_t i = start;
        for (; i < text.size(); ++i)
        {
            if (text[i] == u'"' && !(i > 0 && text[i - 1] == u'\\'))
                quoted = !quoted;
            else if (text[i] == u',' && !quoted)
                break;
        }
        ustr element = text.substr(start, i - start);
        if (element.size() >= 2 && element.front() == u'"' && element.back() == u'"')
        {
            element = element.substr(1, element.size() - 2);
            ustr unescaped;
            for (size_t k = 0; k < element.size(); ++k)
            {
                if (element[k] == u'\\' && k + 1 < element.size() && element[k + 1] == u'"')
                    continue;
                unescaped += element[k];
            }
            element = unescaped;
        }
        elements.push_back(ToCString(element));
        if (i >= text.size())
            break;
        start = i + 1;
        if (start == text.size())
        {
            elements.push_back(CString());
            break;
        }
    }
}

void SplitCommaList(const CString& textIn, std::list<CString>& parts)
{
    parts.clear();
    const ustr text = ToU16(textIn);
    size_t start = 0;
    while (start <= text.size())
    {
        size_t comma = text.find(u',', start);
        if (comma == ustr::npos)
            comma = text.size();
        if (comma > start)
            parts.push_back(ToCString(uview(text).substr(start, comma - start)));
        start = comma + 1;
    }
}

void CopyStringList(const std::list<CString>& source, std::list<CString>& destination)
{
    destination.assign(source.begin(), source.end());
}

void CollapseWhiteSpaceInPlace(CString& textIn, int /*codePage*/)
{
    const ustr text = ToU16(textIn);
    ustr out;
    bool inRun = false;
    for (char16_t c : text)
    {
        if (isPlainWhiteSpace(c) || c == 0)
        {
            inRun = true;
            continue;
        }
        if (inRun && !out.empty())
            out += u' ';
        inRun = false;
        out += c;
    }
    if (inRun && !out.empty())
        out += u' ';
    textIn = ToCString(out);
}

CString CollapseWhiteSpace(const CString& textIn)
{
    const ustr text = ToU16(textIn);
    ustr out;
    bool inRun = false;
    for (char16_t c : text)
    {
        if (c == u' ' || c == u'\t' || c == u'\n' || c == u'\r')
        {
            if (!inRun)
                out += u' ';
            inRun = true;
            continue;
        }
        inRun = false;
        out += c;
    }
    return ToCString(out);
}

void NormalizeLineEndsToLF(const CString& textIn, CString& output)
{
    const ustr text = ToU16(textIn);
    ustr out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i)
    {
        if (text[i] == u'\r')
        {
            out += u'\n';
            if (i + 1 < text.size() && text[i + 1] == u'\n')
                ++i;
        }
        else
            out += text[i];
    }
    output = ToCString(out);
}

void ConvertLineEndsFromLF(const CString& textIn, CString& output, int lineEndMode)
{
    if (lineEndMode != 3338 && lineEndMode != 13)
    {
        output = textIn;
        return;
    }
    const ustr text = ToU16(textIn);
    ustr out;
    out.reserve(text.size() + text.size() / 16);
    for (char16_t c : text)
    {
        if (c != u'\n')
            out += c;
        else if (lineEndMode == 3338)
            out += u"\r\n";
        else
            out += u'\r';
    }
    output = ToCString(out);
}

void FormatAlphabeticNumber(int n, CString& output, bool upperCase)
{
    if (n < 1)
    {
        output += u"0";
        return;
    }
    ustr letters;
    unsigned v = static_cast<unsigned>(n);
    while (v > 0)
    {
        --v;
        letters.insert(letters.begin(), static_cast<char16_t>((upperCase ? u'A' : u'a') + v % 26));
        v /= 26;
    }
    output += ToCString(letters);
}

void FormatRomanNumber(int n, CString& output, bool upperCase)
{
    if (n < 1)
    {
        output = u"0";
        return;
    }
    const char* letters = upperCase ? "MDCLXVI" : "mdclxvi";
    ustr r;
    int thousands = n / 1000;
    if (thousands > 12)
        r += Widen(std::to_string(thousands)) + static_cast<char16_t>(letters[0]);
    else
        r.append(static_cast<size_t>(thousands), static_cast<char16_t>(letters[0]));
    int rest = n % 1000;
    // One decimal digit at a time with its one, five and ten letters.
    const int scales[] = {100, 10, 1};
    for (int s = 0; s < 3; ++s)
    {
        char16_t ten = static_cast<char16_t>(letters[2 * s]);
        char16_t five = static_cast<char16_t>(letters[2 * s + 1]);
        char16_t one = static_cast<char16_t>(letters[2 * s + 2]);
        int d = rest / scales[s];
        rest %= scales[s];
        if (d == 9)
            r += ustr{one, ten};
        else if (d == 4)
            r += ustr{one, five};
        else
        {
            if (d >= 5)
                r += five, d -= 5;
            r.append(static_cast<size_t>(d), one);
        }
    }
    output = ToCString(r);
}
