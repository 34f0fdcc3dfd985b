#include "foundation/LocalizedFormat.h"

#include "foundation/LocalizedText.h"
#include "foundation/U16Bridge.h"

#include <fstream>
#include <string>

using namespace zv;
using ustr = std::u16string;

namespace
{
constexpr int kExaminedConversions = 16;
constexpr int IDOK_ = 1;

enum Kind
{
    kInteger = 0,
    kChar = 1,
    kNarrowChar = 2,
    kWideChar = 3,
    kText = 4,
    kNarrowText = 5,
    kWideText = 6,
    kReal = 8,
    kPointerKind = 9,
    kCount = 10,
    kUnknown = 11,
};

struct Conversion
{
    size_t start = 0; // in the format without markers
    size_t end = 0;
    Kind kind = kUnknown;
    bool is64 = false;
    bool starWidth = false;
    bool starPrecision = false;
    int position = -1;
    int slots() const { return (starWidth ? 1 : 0) + (starPrecision ? 1 : 0) + (kind == kUnknown ? 0 : 1); }
};

Kind kindOf(char16_t type, const ustr& size)
{
    switch (type)
    {
    case u'd':
    case u'i':
    case u'o':
    case u'u':
    case u'x':
    case u'X':
        return kInteger;
    case u'c':
    case u'C':
        return size == u"h" ? kNarrowChar : size == u"l" ? kWideChar : kChar;
    case u's':
        return size == u"h" ? kNarrowText : size == u"l" ? kWideText : kText;
    case u'S':
        return size == u"l" ? kWideText : kNarrowText;
    case u'e':
    case u'f':
    case u'g':
    case u'G':
        return kReal;
    case u'p':
        return kPointerKind;
    case u'n':
        return kCount;
    default:
        return kUnknown;
    }
}

// Parses the conversions of `format`, removing their position markers into `clean`.
std::vector<Conversion> parseConversions(const ustr& format, ustr& clean)
{
    std::vector<Conversion> list;
    size_t i = 0;
    while (i < format.size())
    {
        if (format[i] != u'%')
        {
            clean += format[i++];
            continue;
        }
        if (i + 1 < format.size() && format[i + 1] == u'%')
        {
            clean += u"%%";
            i += 2;
            continue;
        }
        Conversion c;
        c.start = clean.size();
        size_t j = i + 1;
        while (j < format.size() && ustr(u"#* +-0").find(format[j]) != ustr::npos)
            c.starWidth = c.starWidth || format[j++] == u'*';
        while (j < format.size() && IsAsciiDigit(format[j]))
            ++j;
        if (j < format.size() && format[j] == u'.')
        {
            ++j;
            if (j < format.size() && format[j] == u'*')
                c.starPrecision = true, ++j;
            while (j < format.size() && IsAsciiDigit(format[j]))
                ++j;
        }
        ustr size;
        if (format.compare(j, 3, u"I64") == 0)
            c.is64 = true, j += 3;
        else if (j < format.size() && (format[j] == u'h' || format[j] == u'l'))
            size = format[j++];
        while (j < format.size() && (format[j] == u'F' || format[j] == u'L' || format[j] == u'N'))
            ++j;
        if (j >= format.size())
        {
            clean += format.substr(i);
            break;
        }
        c.kind = kindOf(format[j], size);
        ++j;
        clean += format.substr(i, j - i);
        c.end = clean.size();
        if (j < format.size() && format[j] == u'^' && j + 1 < format.size() && IsAsciiDigit(format[j + 1]))
        {
            int position = 0;
            for (++j; j < format.size() && IsAsciiDigit(format[j]); ++j)
                position = std::min(position * 10 + (format[j] - u'0'), 1000);
            c.position = position;
        }
        list.push_back(c);
        i = j;
    }
    return list;
}

// The argument index each conversion starts at, after the reordering rules.
std::vector<size_t> argumentStarts(const std::vector<Conversion>& list)
{
    std::vector<size_t> starts(list.size());
    const size_t examined = std::min<size_t>(list.size(), kExaminedConversions);
    bool anyMarker = false;
    for (size_t k = 0; k < examined; ++k)
        anyMarker = anyMarker || list[k].position >= 0;
    bool reorder = anyMarker && examined > 1;
    std::vector<int> byPosition(examined, -1);
    for (size_t k = 0; reorder && k < examined; ++k)
    {
        const int p = list[k].position;
        if (list[k].kind == kUnknown || p < 0 || p >= static_cast<int>(examined) || byPosition[p] != -1)
            reorder = false;
        else
            byPosition[p] = static_cast<int>(k);
    }
    size_t slot = 0;
    if (reorder)
    {
        std::vector<size_t> positionStart(examined);
        for (size_t p = 0; p < examined; ++p)
        {
            positionStart[p] = slot;
            slot += list[static_cast<size_t>(byPosition[p])].slots();
        }
        for (size_t k = 0; k < examined; ++k)
            starts[k] = positionStart[static_cast<size_t>(list[k].position)];
    }
    else
    {
        for (size_t k = 0; k < examined; ++k)
        {
            starts[k] = slot;
            slot += list[k].slots();
        }
    }
    for (size_t k = examined; k < list.size(); ++k)
    {
        starts[k] = slot;
        slot += list[k].slots();
    }
    return starts;
}

bool isInteger(const FormatArgument& a)
{
    return a.type == FormatArgument::Type::Int32 || a.type == FormatArgument::Type::Int64;
}

// Formats one conversion with its arguments; false when they do not fit.
bool formatOne(const ustr& directiveIn, const Conversion& c, const std::vector<FormatArgument>& args,
               size_t at, CString& out)
{
    ustr directive = directiveIn;
    auto take = [&](size_t index) -> const FormatArgument* {
        return index < args.size() ? &args[index] : nullptr;
    };
    size_t index = at;
    // Star width and precision become plain numbers in the directive.
    for (bool star : {c.starWidth, c.starPrecision})
    {
        if (!star)
            continue;
        const FormatArgument* a = take(index++);
        if (!a || !isInteger(*a))
            return false;
        size_t pos = directive.find(u'*');
        directive.replace(pos, 1, Widen(std::to_string(static_cast<int>(a->integer))));
    }
    const FormatArgument* a = take(index);
    if (!a)
        return false;
    using T = FormatArgument::Type;
    switch (c.kind)
    {
    case kInteger:
        if (!isInteger(*a))
            return false;
        if (c.is64)
            out.Format(directive.c_str(), static_cast<long long>(a->integer));
        else
            out.Format(directive.c_str(), static_cast<int>(a->integer));
        return true;
    case kChar:
    case kNarrowChar:
    case kWideChar:
        if (!isInteger(*a))
            return false;
        out.Format(directive.c_str(), static_cast<int>(a->integer & 0xFFFF));
        return true;
    case kText:
    case kWideText:
        if (a->type != T::WideText)
            return false;
        out.Format(directive.c_str(), a->wide);
        return true;
    case kNarrowText:
        if (a->type != T::NarrowText)
            return false;
        out.Format(directive.c_str(), a->narrow);
        return true;
    case kReal:
        if (a->type != T::Double)
            return false;
        out.Format(directive.c_str(), a->real);
        return true;
    case kPointerKind:
        if (a->type == T::Pointer)
            out.Format(directive.c_str(), a->pointer);
        else if (a->type == T::WideText)
            out.Format(directive.c_str(), static_cast<const void*>(a->wide));
        else if (a->type == T::NarrowText)
            out.Format(directive.c_str(), static_cast<const void*>(a->narrow));
        else
            return false;
        return true;
    default:
        return false; // %n writes through a pointer: never
    }
}

struct MessageBoxState
{
    std::function<int(const MessageBoxRequest&)> presenter;
    CString qaOutputFile;
};
MessageBoxState& boxes()
{
    static MessageBoxState s;
    return s;
}

std::string xmlText(const CString& text)
{
    std::string out;
    for (char c : text.ToUtf8())
    {
        switch (c)
        {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        default:
            out += c;
        }
    }
    return out;
}
} // namespace

bool FormatChecked(CString& text, LPCTSTR formatText, const std::vector<FormatArgument>& args)
{
    const ustr format = ToU16(formatText);
    ustr clean;
    const std::vector<Conversion> list = parseConversions(format, clean);
    const std::vector<size_t> starts = argumentStarts(list);
    ustr out;
    bool ok = true;
    size_t literal = 0;
    auto appendLiteral = [&](size_t end) {
        for (size_t i = literal; i < end; ++i)
        {
            out += clean[i];
            if (clean[i] == u'%' && i + 1 < end && clean[i + 1] == u'%')
                ++i;
        }
    };
    for (size_t k = 0; k < list.size(); ++k)
    {
        const Conversion& c = list[k];
        appendLiteral(c.start);
        const ustr directive = clean.substr(c.start, c.end - c.start);
        CString piece;
        if (c.kind != kUnknown && formatOne(directive, c, args, starts[k], piece))
            out += ToU16(piece);
        else
        {
            // Unknown conversions stand as written; a refused one too, and it is reported.
            out += directive;
            ok = ok && c.kind == kUnknown;
        }
        literal = c.end;
    }
    appendLiteral(clean.size());
    text = ToCString(out);
    return ok;
}

void SetMessageBoxPresenter(std::function<int(const MessageBoxRequest&)> presenter)
{
    boxes().presenter = std::move(presenter);
}

void SetMessageBoxQAOutputFile(const CString& path)
{
    boxes().qaOutputFile = path;
}

int ShowAppMessageBox(const MessageBoxRequest& request)
{
    MessageBoxState& s = boxes();
    if (!s.qaOutputFile.IsEmpty())
    {
        std::ofstream out(s.qaOutputFile.ToUtf8(), std::ios::binary | std::ios::app);
        out << "<message>" << xmlText(request.text) << "</message>\n";
        return IDOK_;
    }
    return s.presenter ? s.presenter(request) : IDOK_;
}

int LocalizedMessageBox(LPCTSTR id, UINT type, HWND parent)
{
    MessageBoxRequest request;
    GetLocalizedString(request.text, id);
    request.type = type;
    request.parent = parent;
    return ShowAppMessageBox(request);
}
