#include "win/RegistryFile.h"

#include "win/Registry.h"

#include <unicode/uchar.h>

#include <cstdio>
#include <optional>

namespace RegistryFile
{
namespace
{
constexpr std::string_view kHeader = "ZELVANE REGISTRY 1";

bool isSurrogate(char16_t c)
{
    return c >= 0xD800 && c <= 0xDFFF;
}

void appendHex4(std::string& out, char16_t c)
{
    char buffer[5];
    std::snprintf(buffer, sizeof buffer, "%04X", static_cast<unsigned>(c));
    out += buffer;
}

void appendUtf8(std::string& out, char32_t c)
{
    if (c < 0x80)
        out.push_back(static_cast<char>(c));
    else if (c < 0x800)
    {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
    else if (c < 0x10000)
    {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
    else
    {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

// Writes text as UTF-8; escape(c) decides which units are written as escapes instead.
template <typename Escape> void appendText(std::string& out, std::u16string_view text, Escape escape)
{
    for (std::size_t i = 0; i < text.size(); ++i)
    {
        const char16_t c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF)
        {
            appendUtf8(out, 0x10000 + ((static_cast<char32_t>(c) - 0xD800) << 10) + (text[i + 1] - 0xDC00));
            ++i;
        }
        else if (!escape(out, c))
            appendUtf8(out, c);
    }
}

void appendQuoted(std::string& out, std::u16string_view text)
{
    out.push_back('"');
    appendText(out, text, [](std::string& o, char16_t c) {
        switch (c)
        {
        case u'\\':
            o += "\\\\";
            return true;
        case u'"':
            o += "\\\"";
            return true;
        case u'\n':
            o += "\\n";
            return true;
        case u'\r':
            o += "\\r";
            return true;
        case u'\t':
            o += "\\t";
            return true;
        default:
            break;
        }
        if (c < 0x20 || c == 0x7F || isSurrogate(c))
        {
            o += "\\u";
            appendHex4(o, c);
            return true;
        }
        return false;
    });
    out.push_back('"');
}

void appendKeyName(std::string& out, std::u16string_view name)
{
    appendText(out, name, [](std::string& o, char16_t c) {
        if (c == u'%' || c == u'[' || c == u']' || c < 0x20 || c == 0x7F || isSurrogate(c))
        {
            o.push_back('%');
            appendHex4(o, c);
            return true;
        }
        return false;
    });
}

std::u16string unitsOf(const std::vector<BYTE>& data)
{
    std::u16string units(data.size() / 2, u'\0');
    for (std::size_t i = 0; i < units.size(); ++i)
        units[i] = static_cast<char16_t>(data[2 * i] | (data[2 * i + 1] << 8));
    return units;
}

std::vector<BYTE> bytesOf(std::u16string_view units)
{
    std::vector<BYTE> data;
    data.reserve(units.size() * 2);
    for (char16_t c : units)
    {
        data.push_back(static_cast<BYTE>(c & 0xFF));
        data.push_back(static_cast<BYTE>(c >> 8));
    }
    return data;
}

// A string value whose bytes are exactly its text and one NUL.
std::optional<std::u16string> asString(const std::vector<BYTE>& data)
{
    if (data.size() < 2 || data.size() % 2)
        return std::nullopt;
    std::u16string units = unitsOf(data);
    if (units.back() != 0)
        return std::nullopt;
    units.pop_back();
    if (units.find(u'\0') != std::u16string::npos)
        return std::nullopt;
    return units;
}

std::vector<BYTE> multiBytes(const std::vector<std::u16string>& strings)
{
    std::u16string units;
    for (const std::u16string& s : strings)
    {
        units += s;
        units.push_back(0);
    }
    units.push_back(0);
    return bytesOf(units);
}

std::optional<std::vector<std::u16string>> asMulti(const std::vector<BYTE>& data)
{
    if (data.size() < 4 || data.size() % 2)
        return std::nullopt;
    std::u16string units = unitsOf(data);
    std::vector<std::u16string> strings;
    std::size_t start = 0;
    while (start + 1 < units.size())
    {
        const std::size_t end = units.find(u'\0', start);
        if (end == std::u16string::npos || end == start)
            return std::nullopt;
        strings.push_back(units.substr(start, end - start));
        start = end + 1;
    }
    if (multiBytes(strings) != data)
        return std::nullopt;
    return strings;
}

void appendHexBytes(std::string& out, const std::vector<BYTE>& data)
{
    char buffer[4];
    for (std::size_t i = 0; i < data.size(); ++i)
    {
        std::snprintf(buffer, sizeof buffer, i ? ",%02x" : "%02x", data[i]);
        out += buffer;
    }
}

std::uint64_t littleEndian(const std::vector<BYTE>& data)
{
    std::uint64_t n = 0;
    for (std::size_t i = data.size(); i-- > 0;)
        n = (n << 8) | data[i];
    return n;
}

void appendValue(std::string& out, const Value& value)
{
    if (value.name.empty())
        out.push_back('@');
    else
        appendQuoted(out, value.name);
    out.push_back('=');
    char buffer[32];
    switch (value.type)
    {
    case REG_SZ:
    case REG_EXPAND_SZ:
        if (auto text = asString(value.data))
        {
            out += value.type == REG_SZ ? "sz:" : "expand:";
            appendQuoted(out, *text);
            return;
        }
        break;
    case REG_MULTI_SZ:
        if (auto strings = asMulti(value.data))
        {
            out += "multi:";
            for (std::size_t i = 0; i < strings->size(); ++i)
            {
                if (i)
                    out.push_back(',');
                appendQuoted(out, (*strings)[i]);
            }
            return;
        }
        break;
    case REG_DWORD:
        if (value.data.size() == 4)
        {
            std::snprintf(buffer, sizeof buffer, "dword:%08x",
                          static_cast<unsigned>(littleEndian(value.data)));
            out += buffer;
            return;
        }
        break;
    case REG_QWORD:
        if (value.data.size() == 8)
        {
            std::snprintf(buffer, sizeof buffer, "qword:%016llx",
                          static_cast<unsigned long long>(littleEndian(value.data)));
            out += buffer;
            return;
        }
        break;
    case REG_BINARY:
        out += "hex:";
        appendHexBytes(out, value.data);
        return;
    default:
        break;
    }
    std::snprintf(buffer, sizeof buffer, "hex(%u):", static_cast<unsigned>(value.type));
    out += buffer;
    appendHexBytes(out, value.data);
}

void appendKey(std::string& out, const Key& key, const std::string& path)
{
    out += '[';
    out += path;
    out += "]\n";
    for (const Value& value : key.values)
    {
        appendValue(out, value);
        out.push_back('\n');
    }
    for (const auto& entry : key.subkeys)
    {
        const Key& child = *entry.second;
        if (child.isVolatile)
            continue;
        std::string childPath = path;
        if (!childPath.empty())
            childPath.push_back('\\');
        appendKeyName(childPath, child.name);
        appendKey(out, child, childPath);
    }
}

// ---- Reading ----

// Strict UTF-8 to UTF-16; false on any malformed, overlong or surrogate sequence.
bool decodeUtf8(std::string_view in, std::u16string& out)
{
    out.clear();
    for (std::size_t i = 0; i < in.size();)
    {
        const auto b = static_cast<unsigned char>(in[i]);
        char32_t c;
        std::size_t n;
        if (b < 0x80)
        {
            c = b;
            n = 1;
        }
        else if (b >= 0xC2 && b <= 0xDF)
        {
            c = b & 0x1F;
            n = 2;
        }
        else if (b >= 0xE0 && b <= 0xEF)
        {
            c = b & 0x0F;
            n = 3;
        }
        else if (b >= 0xF0 && b <= 0xF4)
        {
            c = b & 0x07;
            n = 4;
        }
        else
            return false;
        if (i + n > in.size())
            return false;
        for (std::size_t k = 1; k < n; ++k)
        {
            const auto t = static_cast<unsigned char>(in[i + k]);
            if ((t & 0xC0) != 0x80)
                return false;
            c = (c << 6) | (t & 0x3F);
        }
        if ((n == 3 && c < 0x800) || (n == 4 && (c < 0x10000 || c > 0x10FFFF)) ||
            (c >= 0xD800 && c <= 0xDFFF))
            return false;
        if (c >= 0x10000)
        {
            out.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
        }
        else
            out.push_back(static_cast<char16_t>(c));
        i += n;
    }
    return true;
}

int hexDigit(char16_t c)
{
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    return -1;
}

bool readHex4(std::u16string_view s, std::size_t at, char16_t& unit)
{
    if (at + 4 > s.size())
        return false;
    unsigned v = 0;
    for (std::size_t k = 0; k < 4; ++k)
    {
        const int d = hexDigit(s[at + k]);
        if (d < 0)
            return false;
        v = (v << 4) | static_cast<unsigned>(d);
    }
    unit = static_cast<char16_t>(v);
    return true;
}

class LineReader
{
public:
    explicit LineReader(std::u16string_view line) : m_s(line) {}

    bool atEnd() const { return m_pos >= m_s.size(); }
    bool take(char16_t c)
    {
        if (m_pos < m_s.size() && m_s[m_pos] == c)
        {
            ++m_pos;
            return true;
        }
        return false;
    }
    bool takeWord(std::u16string_view word)
    {
        if (m_s.substr(m_pos, word.size()) != word)
            return false;
        m_pos += word.size();
        return true;
    }

    bool quoted(std::u16string& out)
    {
        out.clear();
        if (!take(u'"'))
            return false;
        while (m_pos < m_s.size())
        {
            const char16_t c = m_s[m_pos++];
            if (c == u'"')
                return true;
            if (c != u'\\')
            {
                out.push_back(c);
                continue;
            }
            if (m_pos >= m_s.size())
                return false;
            const char16_t e = m_s[m_pos++];
            switch (e)
            {
            case u'\\':
            case u'"':
                out.push_back(e);
                break;
            case u'n':
                out.push_back(u'\n');
                break;
            case u'r':
                out.push_back(u'\r');
                break;
            case u't':
                out.push_back(u'\t');
                break;
            case u'u': {
                char16_t unit;
                if (!readHex4(m_s, m_pos, unit))
                    return false;
                out.push_back(unit);
                m_pos += 4;
                break;
            }
            default:
                return false;
            }
        }
        return false;
    }

    bool hexNumber(std::size_t digits, std::uint64_t& n)
    {
        n = 0;
        if (m_pos + digits != m_s.size())
            return false;
        for (std::size_t k = 0; k < digits; ++k)
        {
            const int d = hexDigit(m_s[m_pos + k]);
            if (d < 0)
                return false;
            n = (n << 4) | static_cast<unsigned>(d);
        }
        m_pos += digits;
        return true;
    }

    bool hexBytes(std::vector<BYTE>& data)
    {
        data.clear();
        while (!atEnd())
        {
            if (!data.empty() && !take(u','))
                return false;
            if (m_pos + 2 > m_s.size())
                return false;
            const int hi = hexDigit(m_s[m_pos]);
            const int lo = hexDigit(m_s[m_pos + 1]);
            if (hi < 0 || lo < 0)
                return false;
            data.push_back(static_cast<BYTE>((hi << 4) | lo));
            m_pos += 2;
        }
        return true;
    }

    bool decimal(DWORD& n)
    {
        const std::size_t start = m_pos;
        std::uint64_t v = 0;
        while (m_pos < m_s.size() && m_s[m_pos] >= u'0' && m_s[m_pos] <= u'9' && m_pos - start < 10)
            v = v * 10 + (m_s[m_pos++] - u'0');
        if (m_pos == start || v > 0xFFFFFFFFu)
            return false;
        n = static_cast<DWORD>(v);
        return true;
    }

private:
    std::u16string_view m_s;
    std::size_t m_pos = 0;
};

std::vector<BYTE> numberBytes(std::uint64_t n, std::size_t size)
{
    std::vector<BYTE> data(size);
    for (std::size_t i = 0; i < size; ++i)
        data[i] = static_cast<BYTE>(n >> (8 * i));
    return data;
}

bool parseValue(std::u16string_view line, Value& value)
{
    LineReader r(line);
    if (r.take(u'@'))
        value.name.clear();
    else if (!r.quoted(value.name))
        return false;
    if (!r.take(u'='))
        return false;
    std::uint64_t n = 0;
    const bool isExpand = r.takeWord(u"expand:");
    if (isExpand || r.takeWord(u"sz:"))
    {
        value.type = isExpand ? REG_EXPAND_SZ : REG_SZ;
        std::u16string text;
        if (!r.quoted(text) || !r.atEnd())
            return false;
        text.push_back(0);
        value.data = bytesOf(text);
        return true;
    }
    if (r.takeWord(u"multi:"))
    {
        value.type = REG_MULTI_SZ;
        std::vector<std::u16string> strings;
        while (!r.atEnd())
        {
            if (!strings.empty() && !r.take(u','))
                return false;
            std::u16string s;
            if (!r.quoted(s) || s.empty())
                return false;
            strings.push_back(std::move(s));
        }
        value.data = multiBytes(strings);
        return true;
    }
    if (r.takeWord(u"dword:"))
    {
        value.type = REG_DWORD;
        if (!r.hexNumber(8, n))
            return false;
        value.data = numberBytes(n, 4);
        return true;
    }
    if (r.takeWord(u"qword:"))
    {
        value.type = REG_QWORD;
        if (!r.hexNumber(16, n))
            return false;
        value.data = numberBytes(n, 8);
        return true;
    }
    if (r.takeWord(u"hex:"))
    {
        value.type = REG_BINARY;
        return r.hexBytes(value.data);
    }
    if (r.takeWord(u"hex("))
    {
        return r.decimal(value.type) && r.take(u')') && r.take(u':') && r.hexBytes(value.data);
    }
    return false;
}

// "[A\B%005DC]" → the names; false when a name is empty or an escape is malformed.
bool parseKeyPath(std::u16string_view inner, std::vector<std::u16string>& names)
{
    names.clear();
    if (inner.empty())
        return true; // the hive's root
    std::u16string current;
    for (std::size_t i = 0; i < inner.size(); ++i)
    {
        const char16_t c = inner[i];
        if (c == u'\\')
        {
            if (current.empty())
                return false;
            names.push_back(std::move(current));
            current.clear();
        }
        else if (c == u'%')
        {
            char16_t unit;
            if (!readHex4(inner, i + 1, unit))
                return false;
            current.push_back(unit);
            i += 4;
        }
        else if (c == u'[' || c == u']')
            return false;
        else
            current.push_back(c);
    }
    if (current.empty())
        return false;
    names.push_back(std::move(current));
    return true;
}
} // namespace

std::u16string fold(std::u16string_view name)
{
    std::u16string folded(name);
    for (char16_t& c : folded)
        if (!isSurrogate(c))
            c = static_cast<char16_t>(u_foldCase(c, U_FOLD_CASE_DEFAULT));
    return folded;
}

std::string serialize(const Key& root)
{
    std::string out(kHeader);
    out.push_back('\n');
    appendKey(out, root, std::string());
    return out;
}

ParseReport parse(std::string_view text, Key& root, FILETIME loadTime)
{
    ParseReport report;
    auto damaged = [&report](std::size_t lineNumber) {
        if (report.damagedLines++ == 0)
            report.firstDamagedLine = lineNumber;
    };
    Key* current = nullptr;
    std::size_t lineNumber = 0;
    std::size_t pos = 0;
    bool sawHeader = false;
    std::u16string line;
    std::vector<std::u16string> names;
    while (pos < text.size())
    {
        std::size_t end = text.find('\n', pos);
        const bool terminated = end != std::string_view::npos;
        if (!terminated)
            end = text.size();
        std::string_view raw = text.substr(pos, end - pos);
        pos = terminated ? end + 1 : end;
        ++lineNumber;
        if (!raw.empty() && raw.back() == '\r')
            raw.remove_suffix(1);
        if (lineNumber == 1 && raw == kHeader)
        {
            sawHeader = true;
            continue;
        }
        if (raw.empty())
            continue;
        // Every line we write ends with a newline: an unterminated last line is a cut-off one.
        if (!terminated || !decodeUtf8(raw, line))
        {
            damaged(lineNumber);
            continue;
        }
        if (line.front() == u'[')
        {
            if (line.back() != u']' ||
                !parseKeyPath(std::u16string_view(line).substr(1, line.size() - 2), names))
            {
                damaged(lineNumber);
                current = nullptr; // its values have no key to go to
                continue;
            }
            current = &root;
            for (std::u16string& name : names)
            {
                std::u16string folded = fold(name);
                auto& slot = current->subkeys[folded];
                if (!slot)
                {
                    slot = std::make_unique<Key>();
                    slot->name = std::move(name);
                    slot->lastWrite = loadTime;
                }
                current = slot.get();
            }
            continue;
        }
        Value value;
        if (!current || !parseValue(line, value))
        {
            damaged(lineNumber);
            continue;
        }
        value.folded = fold(value.name);
        bool replaced = false;
        for (Value& existing : current->values)
            if (existing.folded == value.folded)
            {
                existing = std::move(value);
                replaced = true;
                break;
            }
        if (!replaced)
            current->values.push_back(std::move(value));
    }
    if (!sawHeader)
    {
        damaged(1);
        report.firstDamagedLine = 1;
    }
    root.lastWrite = loadTime;
    return report;
}
} // namespace RegistryFile
