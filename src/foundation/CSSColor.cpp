#include "foundation/CSSColor.h"

#include "foundation/TextHelpers.h"
#include "foundation/U16Bridge.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

using namespace zv;
using ustr = std::u16string;
using uview = std::u16string_view;

namespace
{
struct NamedColor
{
    const char* name;
    BYTE value[4];
};
constexpr NamedColor kNamedColors[] = {
#include "foundation/NamedColorTable.inc"
};

CSSColorServices& services()
{
    static CSSColorServices s;
    return s;
}

int g_dpiX = 0;
int g_dpiY = 0;

bool isSpace(char16_t c)
{
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u'\f';
}

ustr trim(uview s)
{
    size_t b = 0, e = s.size();
    while (b < e && isSpace(s[b]))
        ++b;
    while (e > b && isSpace(s[e - 1]))
        --e;
    return ustr(s.substr(b, e - b));
}

bool startsWith(uview s, uview prefix)
{
    return s.substr(0, prefix.size()) == prefix;
}

// Reads a number as " %lf" does: leading white space, then as much of a number as
// there is. False when no number starts there or it is not finite.
bool readDouble(uview s, double& value)
{
    std::string narrow;
    for (char16_t c : s)
        narrow += (c < 128) ? static_cast<char>(c) : '?';
    const char* begin = narrow.c_str();
    char* end = nullptr;
    value = std::strtod(begin, &end);
    return end != begin && std::isfinite(value);
}

// A decimal integer with optional sign; as many digits as there are.
bool readInt(uview s, long long& value)
{
    size_t i = 0;
    while (i < s.size() && isSpace(s[i]))
        ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == u'+' || s[i] == u'-'))
        negative = s[i++] == u'-';
    if (i >= s.size() || !IsAsciiDigit(s[i]))
        return false;
    long long v = 0;
    for (; i < s.size() && IsAsciiDigit(s[i]); ++i)
        v = std::min<long long>(v * 10 + (s[i] - u'0'), 1LL << 40);
    value = negative ? -v : v;
    return true;
}

BYTE toByte(double x)
{
    double v = std::floor(x * 255 + 0.5);
    return static_cast<BYTE>(std::clamp(v, 0.0, 255.0));
}

// Components of hsl(...)/hsla(...); false when the shape is wrong.
bool parseHSLParts(const ustr& text, bool floats, double& h, double& s, double& l, double& alpha)
{
    size_t p = text.find(u'(');
    if (p == ustr::npos || p < 3 || (p > 3 && text[3] != u'a'))
        return false;
    std::vector<CString> parts;
    SplitQuotedCommaList(ToCString(trim(uview(text).substr(p + 1))), parts);
    if (parts.size() < 3 || (p == 3 && parts.size() != 3) || (p > 3 && parts.size() > 4))
        return false;
    std::vector<ustr> c;
    for (size_t i = 0; i < parts.size(); ++i)
    {
        ustr part = ToU16(parts[i]);
        if (i == 2 || (i == 3 && floats))
            while (!part.empty() && (part.back() == u')' || isSpace(part.back())))
                part.pop_back();
        part = trim(part);
        if (part.empty() && i < 3)
            return false;
        c.push_back(part);
    }
    if (c[0].back() == u'%' || c[1].back() != u'%' || c[2].back() != u'%')
        return false;
    c[1].pop_back();
    c[2].pop_back();
    if (!readDouble(c[0], h) || !readDouble(c[1], s) || !readDouble(c[2], l))
        return false;
    h = std::fmod(h, 360.0);
    if (h < 0)
        h += 360.0;
    h /= 360.0;
    s = std::min(s / 100.0, 1.0);
    l = std::min(l / 100.0, 1.0);
    alpha = 1;
    if (floats && c.size() == 4)
    {
        if (c[3].empty() || c[3].back() == u'%' || !readDouble(c[3], alpha))
            return false;
        alpha = std::clamp(alpha, 0.0, 1.0);
    }
    return true;
}

// Tokens of rgb(...)/rgba(...) after the last '(': split at ',' or ')', trimmed.
std::vector<ustr> rgbTokens(const ustr& text, size_t p)
{
    std::vector<ustr> tokens;
    ustr rest = trim(uview(text).substr(p + 1));
    size_t start = 0;
    while (start <= rest.size())
    {
        size_t sep = rest.find_first_of(u",)", start);
        if (sep == ustr::npos)
            sep = rest.size();
        tokens.push_back(trim(uview(rest).substr(start, sep - start)));
        start = sep + 1;
    }
    return tokens;
}

int channelFor(double x)
{
    return static_cast<int>(std::floor(x + 0.5));
}
} // namespace

void SetCSSColorServices(CSSColorServices s)
{
    services() = std::move(s);
    g_dpiX = g_dpiY = 0;
}

int GetNamedColorCount()
{
    return static_cast<int>(std::size(kNamedColors));
}

int GetCSSColorFormat(const CString& textIn, int& notation, double& alpha)
{
    const ustr text = ToU16(textIn);
    notation = kColorOther;
    alpha = 1;
    if (text.empty())
        return notation;
    if (startsWith(text, u"rgba") || startsWith(text, u"hsla"))
    {
        notation = startsWith(text, u"rgba")
                       ? (text.find(u'%') != ustr::npos ? kColorRGBAPercent : kColorRGBA)
                       : kColorHSLA;
        size_t comma = text.rfind(u',');
        if (comma != ustr::npos && comma + 1 < text.size())
        {
            ustr a = ToU16(textIn.Mid(static_cast<int>(comma + 1)));
            while (!a.empty() && (a.back() == u')' || isSpace(a.back())))
                a.pop_back();
            size_t b = a.find_first_not_of(u" \t\r\n)");
            a = b == ustr::npos ? ustr() : a.substr(b);
            double v;
            if (readDouble(a, v))
                alpha = v;
        }
        return notation;
    }
    if (startsWith(text, u"rgb"))
        notation = text.find(u'%') != ustr::npos ? kColorRGBPercent : kColorRGB;
    else if (startsWith(text, u"hsl"))
        notation = kColorHSL;
    else if (text[0] == u'#')
        notation = text.size() < 5 ? kColorHex3 : kColorHex6;
    return notation;
}

CSSColorBytes& LookupNamedColor(const CString& textIn, CSSColorBytes& out)
{
    const ustr text = ToU16(textIn);
    if (text.empty() || text[0] == u'#')
        return out;
    const std::string key = [&] {
        std::string k;
        for (char16_t c : text)
        {
            if (c >= 128)
                return std::string();
            k += static_cast<char>(AsciiLower(c));
        }
        return k;
    }();
    if (key.empty())
        return out;
    auto it =
        std::lower_bound(std::begin(kNamedColors), std::end(kNamedColors), key,
                         [](const NamedColor& row, const std::string& k) { return k.compare(row.name) > 0; });
    if (it == std::end(kNamedColors) || key != it->name)
        return out;
    if (it->value[3] == 0)
    {
        out.red = it->value[0];
        out.green = it->value[1];
        out.blue = it->value[2];
    }
    else
    {
        COLORREF c = services().systemColor ? services().systemColor(it->value[3] - 1) : 0;
        out.red = GetRValue(c);
        out.green = GetGValue(c);
        out.blue = GetBValue(c);
    }
    out.invalid = 0;
    return out;
}

CSSColorBytes& ParseCSSColor(const CString& textIn, CSSColorBytes& out)
{
    out = CSSColorBytes();
    const ustr text = ToU16(textIn);
    if (text.empty())
        return out;
    if (startsWith(text, u"hsl"))
        return ParseHSLColor(textIn, out);
    if (startsWith(text, u"rgb"))
        return ParseRGBColor(textIn, out);
    LookupNamedColor(textIn, out);
    if (!out.invalid || text[0] != u'#')
        return out;
    uview digits(text);
    digits.remove_prefix(digits.size() > 1 && digits[1] == u'#' ? 2 : 1);
    for (char16_t c : digits)
        if (!IsHexDigit(c))
            return out;
    ustr hex(digits);
    if (hex.size() == 3)
        hex = ustr{hex[0], hex[0], hex[1], hex[1], hex[2], hex[2]};
    if (hex.size() > 6)
        hex.resize(6);
    BYTE* channels[3] = {&out.red, &out.green, &out.blue};
    for (size_t i = 0, ch = 0; i < hex.size() && ch < 3; i += 2, ++ch)
    {
        int v = HexValue(hex[i]);
        if (i + 1 < hex.size())
            v = v * 16 + HexValue(hex[i + 1]);
        *channels[ch] = static_cast<BYTE>(v);
    }
    out.invalid = 0;
    return out;
}

CSSColorBytes& ParseHSLColor(const CString& textIn, CSSColorBytes& out)
{
    out = CSSColorBytes();
    double h, s, l, a;
    if (!parseHSLParts(ToU16(textIn), false, h, s, l, a))
        return out;
    double r, g, b;
    HSLToRGB(h, s, l, r, g, b);
    out.red = toByte(r);
    out.green = toByte(g);
    out.blue = toByte(b);
    out.invalid = 0;
    return out;
}

bool ParseHSLColorRGBA(const CString& textIn, CSSColorRGBA& out)
{
    double h, s, l, a;
    if (!parseHSLParts(ToU16(textIn), true, h, s, l, a))
        return false;
    double r, g, b;
    HSLToRGB(h, s, l, r, g, b);
    out =
        CSSColorRGBA{static_cast<float>(std::clamp(r, 0.0, 1.0)), static_cast<float>(std::clamp(g, 0.0, 1.0)),
                     static_cast<float>(std::clamp(b, 0.0, 1.0)), static_cast<float>(a)};
    return true;
}

CSSColorBytes& ParseRGBColor(const CString& textIn, CSSColorBytes& out)
{
    out = CSSColorBytes();
    const ustr text = ToU16(textIn);
    size_t p = text.rfind(u'(');
    if (p == ustr::npos || p < 3 || (p == 4 && text[3] != u'a'))
        return out;
    std::vector<ustr> tokens = rgbTokens(text, p);
    BYTE channels[3] = {};
    bool percent = false;
    for (size_t i = 0; i < 3; ++i)
    {
        if (i >= tokens.size() || tokens[i].empty())
            return out;
        ustr t = tokens[i];
        bool hasPercent = t.back() == u'%';
        if (i == 0)
            percent = hasPercent;
        else if (hasPercent != percent)
            return out;
        if (hasPercent)
            t.pop_back();
        long long v;
        if (!readInt(t, v))
            return out;
        BYTE byte = static_cast<BYTE>(v & 0xFF);
        if (percent)
            byte = static_cast<BYTE>((byte * 255 / 100) & 0xFF);
        channels[i] = byte;
    }
    out.red = channels[0];
    out.green = channels[1];
    out.blue = channels[2];
    out.invalid = 0;
    return out;
}

bool ParseRGBColorRGBA(const CString& textIn, CSSColorRGBA& out)
{
    const ustr text = ToU16(textIn);
    size_t p = text.rfind(u'(');
    if (p == ustr::npos || p < 3 || (p > 3 && text[3] != u'a'))
        return false;
    const size_t count = p == 4 ? 4 : 3;
    std::vector<ustr> tokens = rgbTokens(text, p);
    double values[4] = {0, 0, 0, 1};
    bool percent = false;
    for (size_t i = 0; i < count; ++i)
    {
        if (i >= tokens.size() || tokens[i].empty())
            return false;
        ustr t = tokens[i];
        bool hasPercent = t.back() == u'%';
        if (i == 0)
            percent = hasPercent;
        if (i < 3)
        {
            if (hasPercent != percent)
                return false;
            if (hasPercent)
                t.pop_back();
            long long v;
            if (!readInt(t, v))
                return false;
            values[i] = static_cast<double>(v & 0xFF) * (percent ? 0.01 : 1.0 / 255.0);
        }
        else
        {
            if (percent && hasPercent)
                t.pop_back();
            if (!readDouble(t, values[3]))
                return false;
        }
    }
    out = CSSColorRGBA{static_cast<float>(std::clamp(values[0], 0.0, 1.0)),
                       static_cast<float>(std::clamp(values[1], 0.0, 1.0)),
                       static_cast<float>(std::clamp(values[2], 0.0, 1.0)),
                       static_cast<float>(std::clamp(values[3], 0.0, 1.0))};
    return true;
}

bool ParseCSSColorRGBA(const CString& textIn, CSSColorRGBA& out)
{
    out = CSSColorRGBA();
    const ustr text = ToU16(textIn);
    if (text.empty())
        return false;
    if (startsWith(text, u"hsl"))
        return ParseHSLColorRGBA(textIn, out);
    if (startsWith(text, u"rgb"))
        return ParseRGBColorRGBA(textIn, out);
    CSSColorBytes bytes;
    ParseCSSColor(textIn, bytes);
    if (!bytes.invalid)
    {
        out = CSSColorRGBA{bytes.red / 255.0f, bytes.green / 255.0f, bytes.blue / 255.0f, 1.0f};
        return true;
    }
    return EqualsNoCase(text, u"transparent");
}

bool IsHexColorText(const CString& textIn, int& prefixKind)
{
    const ustr text = ToU16(textIn);
    size_t i = 0;
    while (i < text.size() && isSpace(text[i]))
        ++i;
    if (i >= text.size() || text[i] != u'#')
        return false;
    prefixKind = 1;
    ++i;
    if (i < text.size() && text[i] == u'#')
    {
        prefixKind = 2;
        ++i;
    }
    size_t digits = 0;
    while (i < text.size() && IsHexDigit(text[i]))
        ++i, ++digits;
    if (digits < 1 || digits > 6)
        return false;
    while (i < text.size() && isSpace(text[i]))
        ++i;
    return i == text.size();
}

void RGBToHSL(double r, double g, double b, double& h, double& s, double& l)
{
    double mx = std::max({r, g, b});
    double mn = std::min({r, g, b});
    l = (mx + mn) / 2;
    double d = mx - mn;
    if (!(d > 0))
    {
        h = s = 0;
        return;
    }
    s = l < 0.5 ? d / (2 * l) : d / (2 - 2 * l);
    if (r == mx)
        h = (g - b) / d;
    else if (g == mx)
        h = (b - r) / d + 2;
    else
        h = (r - g) / d + 4;
    h /= 6;
    if (h < 0)
        h += 1;
    if (h > 1)
        h -= 1;
}

void HSLToRGB(double h, double s, double l, double& r, double& g, double& b)
{
    double m2 = l <= 0.5 ? l * (s + 1) : l + s - l * s;
    double m1 = 2 * l - m2;
    if (m2 <= 0)
    {
        r = g = b = l;
        return;
    }
    double h6 = h * 6;
    int k = static_cast<int>(h6);
    double f = h6 - k;
    double v = m2;
    double vsf = v * ((v - m1) / v) * f;
    double mid1 = m1 + vsf, mid2 = v - vsf;
    switch (k)
    {
    case 0:
        r = v, g = mid1, b = m1;
        break;
    case 1:
        r = mid2, g = v, b = m1;
        break;
    case 2:
        r = m1, g = v, b = mid1;
        break;
    case 3:
        r = m1, g = mid2, b = v;
        break;
    case 4:
        r = mid1, g = m1, b = v;
        break;
    case 5:
        r = v, g = m1, b = mid2;
        break;
    default:
        r = g = b = l;
        break;
    }
}

namespace
{
CString formatColor(int r, int g, int b, int notation, bool withAlpha, float alpha)
{
    CString out;
    switch (notation)
    {
    case kColorHex3:
        if ((r >> 4) == (r & 0xF) && (g >> 4) == (g & 0xF) && (b >> 4) == (b & 0xF))
        {
            out.Format(u"#%01X%01X%01X", r & 0xF, g & 0xF, b & 0xF);
            return out;
        }
        break;
    case kColorRGB:
        out.Format(u"rgb(%d,%d,%d)", r, g, b);
        return out;
    case kColorRGBA:
        if (withAlpha)
            out.Format(u"rgba(%d,%d,%d,%.2f)", r, g, b, static_cast<double>(alpha));
        else
            out.Format(u"rgba(%d,%d,%d,1)", r, g, b);
        return out;
    case kColorHSL:
    case kColorHSLA: {
        auto unit = [](int c) { return c >= 255 ? 1.0 : c / 255.0; };
        double h, s, l;
        RGBToHSL(unit(r), unit(g), unit(b), h, s, l);
        int hi = channelFor(h * 360), si = channelFor(s * 100), li = channelFor(l * 100);
        if (notation == kColorHSL)
            out.Format(u"hsl(%d,%d%%,%d%%)", hi, si, li);
        else if (withAlpha)
            out.Format(u"hsla(%d,%d%%,%d%%,%.2f)", hi, si, li, static_cast<double>(alpha));
        else
            out.Format(u"hsla(%d,%d%%,%d%%,1)", hi, si, li);
        return out;
    }
    case kColorRGBPercent:
        out.Format(u"rgb(%d%%,%d%%,%d%%)", r * 100 / 255, g * 100 / 255, b * 100 / 255);
        return out;
    case kColorRGBAPercent:
        if (withAlpha)
            out.Format(u"rgba(%d%%,%d%%,%d%%,%.2f)", r * 100 / 255, g * 100 / 255, b * 100 / 255,
                       static_cast<double>(alpha));
        else
            out.Format(u"rgba(%d%%,%d%%,%d%%,1)", r * 100 / 255, g * 100 / 255, b * 100 / 255);
        return out;
    default:
        break;
    }
    out.Format(u"#%02X%02X%02X", r & 0xFF, g & 0xFF, b & 0xFF);
    return out;
}
} // namespace

CString FormatCSSColorText(int r, int g, int b, int notation)
{
    return formatColor(r, g, b, notation, false, 1);
}

CString FormatCSSColorWithAlpha(int r, int g, int b, float alpha, int notation)
{
    return formatColor(r, g, b, notation, true, alpha);
}

void FormatCSSColor(const CSSColorBytes& color, CString& out, int notation)
{
    out = color.invalid ? CString() : FormatCSSColorText(color.red, color.green, color.blue, notation);
}

CString CSSColorToText(const CSSColorBytes& color, int notation)
{
    CString out;
    FormatCSSColor(color, out, notation);
    return out;
}

namespace
{
void ensureResolution()
{
    if (g_dpiX != 0)
        return;
    int x = 96, y = 96;
    if (services().screenResolution)
        services().screenResolution(x, y);
    g_dpiX = x > 0 ? x : 96;
    g_dpiY = y > 0 ? y : 96;
}

double perInch(int unit)
{
    switch (unit)
    {
    case kUnitPt:
        return 72;
    case kUnitMm:
        return 25.4;
    case kUnitCm:
        return 2.54;
    case kUnitPc:
        return 6;
    case kUnitPxHorizontal:
        return g_dpiX;
    case kUnitPxVertical:
        return g_dpiY;
    default:
        return 1;
    }
}

bool isAbsolute(int unit)
{
    return unit >= 1 && unit <= 12;
}

double relativeFactor(int unit)
{
    switch (unit)
    {
    case kUnitEx:
    case kUnitCh:
        return 0.5;
    default:
        return 1.0;
    }
}
} // namespace

void ResetScreenResolution()
{
    g_dpiX = g_dpiY = 0;
}

double InchesToUnits(double inches, int unit)
{
    ensureResolution();
    return inches * perInch(unit);
}

double UnitsToInches(double value, int unit)
{
    ensureResolution();
    return value / perInch(unit);
}

double ConvertLength(double value, int from, int to, double reference)
{
    if (from == to)
        return value;
    const bool fromAbs = isAbsolute(from), toAbs = isAbsolute(to);
    if (fromAbs && toAbs)
        return InchesToUnits(UnitsToInches(value, from), to);
    if (fromAbs)
    {
        double points = UnitsToInches(value, from) * 72;
        double denominator = relativeFactor(to) * reference;
        return denominator != 0 ? points / denominator : 0;
    }
    if (toAbs)
        return InchesToUnits(relativeFactor(from) * value * reference / 72, to);
    return value * relativeFactor(from) / relativeFactor(to);
}
