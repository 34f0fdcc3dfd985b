#pragma once
// The URI value of the maker's core services: a generic URI split after RFC 3986, held as UTF-8
// text, with the file-URL form of local paths. Callers convert to and from UTF-16 themselves.
// Header-only so that non-window code can use it without the UI kit.

#include <string>
#include <string_view>

namespace LX
{
class URI
{
public:
    URI() = default;
    explicit URI(std::string_view text) { Parse(text); }
    explicit URI(const char* text) { Parse(text ? std::string_view(text) : std::string_view()); }

    // Invalid: empty text, a control character or a bad escape. Blanks, "|" and non-ASCII text
    // are taken as written, as in the file URLs that stored settings and links hold.
    bool IsValidURI() const { return m_valid; }
    bool IsAbsolute() const { return m_valid && !m_scheme.empty(); }
    bool IsOfType(std::string_view scheme) const { return m_valid && EqualsNoCase(m_scheme, scheme); }

    const std::string& GetScheme() const { return m_scheme; }
    // Without user information the host and port alone.
    std::string GetAuthority(bool withUserInfo = true) const
    {
        if (withUserInfo)
            return m_authority;
        const std::size_t at = m_authority.rfind('@');
        return at == std::string::npos ? m_authority : m_authority.substr(at + 1);
    }
    const std::string& GetPath() const { return m_path; }
    const std::string& GetQuery() const { return m_query; }
    const std::string& GetFragment() const { return m_fragment; }
    // The last segment of the path, decoded.
    std::string GetFilename() const
    {
        const std::size_t slash = m_path.rfind('/');
        return Decode(slash == std::string::npos ? m_path : m_path.substr(slash + 1));
    }
    // The file name's text after its last dot, without the dot.
    std::string GetExtension() const
    {
        const std::string name = GetFilename();
        const std::size_t dot = name.rfind('.');
        return dot == std::string::npos ? std::string() : name.substr(dot + 1);
    }

    std::string ToString() const
    {
        if (!m_valid)
            return {};
        std::string out;
        if (!m_scheme.empty())
            out += m_scheme + ":";
        if (m_hasAuthority)
            out += "//" + m_authority;
        out += m_path;
        if (m_hasQuery)
            out += "?" + m_query;
        if (m_hasFragment)
            out += "#" + m_fragment;
        return out;
    }

    // Makes this the file URI of a local path: "file://" + the absolute path, escaped. A Windows
    // path read from a stored file ("C:\dir\x") keeps its drive as the first segment.
    void LocalPathToURI(std::string_view path)
    {
        std::string p(path);
        for (char& c : p)
            if (c == '\\')
                c = '/';
        if (p.empty() || p[0] != '/')
            p.insert(p.begin(), '/');
        std::string escaped;
        for (unsigned char c : p)
        {
            if (IsUnreserved(c) || c == '/' || c == ':' || c == '@' || IsSubDelimiter(c))
                escaped.push_back(static_cast<char>(c));
            else
                escaped += Escape(c);
        }
        *this = URI();
        m_valid = true;
        m_scheme = "file";
        m_hasAuthority = true;
        m_path = escaped;
    }

    // The local path of a file URI, decoded; empty for any other URI. A drive segment
    // ("/C:/x" or "/C|/x") gives the Windows form "C:/x"; a host other than localhost gives
    // "//host/path".
    std::string ToLocalPath() const
    {
        if (!IsOfType("file"))
            return {};
        std::string path = Decode(m_path);
        if (path.size() >= 3 && path[0] == '/' && IsAlpha(path[1]) && (path[2] == ':' || path[2] == '|'))
        {
            path.erase(0, 1);
            path[1] = ':';
        }
        const std::string host = GetAuthority(false);
        if (!host.empty() && !EqualsNoCase(host, "localhost"))
            path = "//" + host + path;
        return path;
    }

private:
    static bool IsAlpha(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
    static bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }
    static bool IsHex(unsigned char c)
    {
        return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    }
    static int HexValue(unsigned char c)
    {
        return IsDigit(c) ? c - '0' : (c >= 'a' && c <= 'f') ? c - 'a' + 10 : c - 'A' + 10;
    }
    static bool IsUnreserved(unsigned char c)
    {
        return IsAlpha(c) || IsDigit(c) || c == '-' || c == '.' || c == '_' || c == '~';
    }
    static bool IsSubDelimiter(unsigned char c)
    {
        return std::string_view("!$&'()*+,;=").find(static_cast<char>(c)) != std::string_view::npos;
    }
    static std::string Escape(unsigned char c)
    {
        static const char kHex[] = "0123456789ABCDEF";
        return std::string{'%', kHex[c >> 4], kHex[c & 15]};
    }
    static bool EqualsNoCase(std::string_view a, std::string_view b)
    {
        if (a.size() != b.size())
            return false;
        for (std::size_t i = 0; i < a.size(); ++i)
        {
            const auto fold = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
            if (fold(a[i]) != fold(b[i]))
                return false;
        }
        return true;
    }
    static std::string Decode(std::string_view text)
    {
        std::string out;
        for (std::size_t i = 0; i < text.size(); ++i)
        {
            const auto c = static_cast<unsigned char>(text[i]);
            if (c == '%' && i + 2 < text.size() && IsHex(text[i + 1]) && IsHex(text[i + 2]))
            {
                out.push_back(static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2])));
                i += 2;
            }
            else
                out.push_back(static_cast<char>(c));
        }
        return out;
    }

    void Parse(std::string_view text)
    {
        *this = URI();
        if (text.empty())
            return;
        for (std::size_t i = 0; i < text.size(); ++i)
        {
            const auto c = static_cast<unsigned char>(text[i]);
            if (c < 0x20 || c == 0x7F)
                return;
            if (c == '%' && !(i + 2 < text.size() && IsHex(text[i + 1]) && IsHex(text[i + 2])))
                return;
        }
        std::string_view rest = text;
        // A scheme is a letter followed by letters, digits, "+", "-" or "." before the first ':'.
        const std::size_t colon = rest.find(':');
        if (colon != std::string_view::npos && colon > 0 && IsAlpha(rest[0]))
        {
            bool scheme = true;
            for (std::size_t i = 1; i < colon; ++i)
                scheme = scheme && (IsAlpha(rest[i]) || IsDigit(rest[i]) || rest[i] == '+' ||
                                    rest[i] == '-' || rest[i] == '.');
            if (scheme && rest.substr(0, colon).find_first_of("/?#") == std::string_view::npos)
            {
                m_scheme = std::string(rest.substr(0, colon));
                rest.remove_prefix(colon + 1);
            }
        }
        if (const std::size_t hash = rest.find('#'); hash != std::string_view::npos)
        {
            m_hasFragment = true;
            m_fragment = std::string(rest.substr(hash + 1));
            rest = rest.substr(0, hash);
        }
        if (const std::size_t question = rest.find('?'); question != std::string_view::npos)
        {
            m_hasQuery = true;
            m_query = std::string(rest.substr(question + 1));
            rest = rest.substr(0, question);
        }
        if (rest.substr(0, 2) == "//")
        {
            rest.remove_prefix(2);
            const std::size_t slash = rest.find('/');
            m_hasAuthority = true;
            m_authority = std::string(rest.substr(0, slash));
            rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash);
        }
        m_path = std::string(rest);
        m_valid = true;
    }

    bool m_valid = false;
    std::string m_scheme;
    std::string m_authority;
    std::string m_path;
    std::string m_query;
    std::string m_fragment;
    bool m_hasAuthority = false;
    bool m_hasQuery = false;
    bool m_hasFragment = false;
};
} // namespace LX
