#include "runmodel/IEConditional.h"

#include <cmath>
#include <cstdlib>
#include <string>

namespace
{
int g_mode = 0;

bool IsSpace(char16_t c)
{
    return c < 256 && (c == u' ' || (c >= 9 && c <= 13));
}

char16_t Lower(char16_t c)
{
    return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + 32) : c;
}

bool StartsWithFolded(const std::u16string& s, std::size_t at, const char16_t* word)
{
    for (std::size_t i = 0; word[i]; ++i)
        if (at + i >= s.size() || Lower(s[at + i]) != word[i])
            return false;
    return true;
}

bool StartsFolded(std::u16string_view s, std::u16string_view word)
{
    if (s.size() < word.size())
        return false;
    for (std::size_t i = 0; i < word.size(); ++i)
        if (Lower(s[i]) != word[i])
            return false;
    return true;
}

bool EndsWith(std::u16string_view s, std::u16string_view word)
{
    return s.size() >= word.size() && s.substr(s.size() - word.size()) == word;
}
} // namespace

ConditionalCommentMark ClassifyConditionalDirective(std::u16string_view text)
{
    if (StartsFolded(text, u"[endif]"))
        return kConditionalEnd;
    if (StartsFolded(text, u"--<![endif]"))
    {
        // Only the closer itself: "<!--<![endif]-->", white space allowed before the "--".
        std::u16string_view rest = text.substr(11);
        while (!rest.empty() && IsSpace(rest.front()))
            rest.remove_prefix(1);
        return rest == u"--" ? kConditionalEnd : kNotConditional;
    }
    if (!StartsFolded(text, u"[if") && !StartsFolded(text, u"--[if"))
        return kNotConditional;
    std::u16string_view body = text;
    if (EndsWith(body, u"--"))
        body.remove_suffix(2);
    if (EndsWith(body, u"]"))
    {
        const std::u16string_view before = body.substr(0, body.size() - 1);
        return before.size() >= 8 && StartsFolded(before.substr(before.size() - 8), u"<![endif")
                   ? kConditionalFull
                   : kConditionalStart;
    }
    // An opener closed at once for other browsers: the condition, then "><!" or ">" alone.
    std::size_t close = body.find(u']');
    if (close == std::u16string_view::npos)
        return kNotConditional;
    const std::u16string_view after = body.substr(close + 1);
    if ((after == u"><!" || after == u">") &&
        IEConditional(std::u16string(body.substr(0, close + 1))).IsValid())
        return kConditionalStart;
    return kNotConditional;
}

IEConditional::IEConditional(const std::u16string& input)
{
    std::size_t begin = 0, end = input.size();
    while (begin < end && IsSpace(input[begin]))
        ++begin;
    while (end > begin && IsSpace(input[end - 1]))
        --end;
    if (begin == end)
        return;
    const std::u16string s = input.substr(begin, end - begin);
    std::size_t p = 0;
    while (p < s.size() && s[p] == u'-')
        ++p;
    if (s.size() - p <= 5 || !StartsWithFolded(s, p, u"[if") || s.back() != u']')
        return;
    p += 3;
    if (!IsSpace(s[p]))
        return;
    auto skipSpace = [&]() {
        while (p < s.size() && IsSpace(s[p]))
            ++p;
    };
    auto skipNots = [&]() {
        while (p < s.size() && (s[p] == u'!' || IsSpace(s[p])))
        {
            if (s[p] == u'!')
                m_negated = !m_negated;
            ++p;
        }
    };
    skipSpace();
    skipNots();
    if (p + 3 < s.size() && IsSpace(s[p + 3]) &&
        (StartsWithFolded(s, p, u"gte") || StartsWithFolded(s, p, u"lte")))
    {
        m_operator = Lower(s[p]) == u'g' ? 2 : 4;
        p += 4;
        skipSpace();
    }
    else if (p + 2 < s.size() && IsSpace(s[p + 2]) &&
             (StartsWithFolded(s, p, u"gt") || StartsWithFolded(s, p, u"lt")))
    {
        m_operator = Lower(s[p]) == u'g' ? 1 : 3;
        p += 3;
        skipSpace();
    }
    skipNots();
    while (p < s.size() && !IsSpace(s[p]) && s[p] != u']')
        m_feature.push_back(s[p++]);
    skipSpace();
    if (m_feature.empty())
        return;
    if (p < s.size() && s[p] != u']')
    {
        std::string version;
        bool dot = false;
        while (p < s.size() && !IsSpace(s[p]) && s[p] != u']')
        {
            char16_t c = s[p++];
            if (c == u'.')
                dot = true;
            else if (c < u'0' || c > u'9')
                return;
            version.push_back(static_cast<char>(c));
        }
        if (!version.empty())
        {
            double v = std::strtod(version.c_str(), nullptr);
            if (!(v < 100000.0))
                return;
            long n = static_cast<long>(std::floor((v + 0.00005) * 10000));
            m_major = static_cast<int>(n / 10000);
            if (dot)
                m_minor = static_cast<int>(n % 10000);
        }
        skipSpace();
    }
    m_valid = p < s.size() && s[p] == u']';
}

bool IEConditional::Evaluate(const std::u16string& feature, int a, int b) const
{
    bool same = feature.size() == m_feature.size();
    for (std::size_t i = 0; same && i < feature.size(); ++i)
        same = Lower(feature[i]) == Lower(m_feature[i]);
    bool holds;
    const int M = m_major, m = m_minor;
    const bool inclusive = m_operator == 0 || m_operator == 2 || m_operator == 4;
    if (M < 0 || a < 0)
        holds = inclusive;
    else if (M != a)
        holds = m_operator == 0 ? false : (m_operator <= 2 ? a > M : a < M);
    else if (m < 0 || b < 0)
        holds = inclusive;
    else
    {
        switch (m_operator)
        {
        case 1:
            holds = b > m;
            break;
        case 2:
            holds = b >= m;
            break;
        case 3:
            holds = b < m;
            break;
        case 4:
            holds = b <= m;
            break;
        default:
            holds = b == m;
        }
    }
    return (same && holds) != m_negated;
}

int GetConditionalCommentMode()
{
    return g_mode;
}

void SetConditionalCommentMode(int mode)
{
    g_mode = mode;
}
