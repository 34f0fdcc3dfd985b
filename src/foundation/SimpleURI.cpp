#include "foundation/SimpleURI.h"

#include <unicode/ustring.h>

#include <string>

using ustr = std::u16string;
using uview = std::u16string_view;

namespace
{
bool isSchemeChar(char16_t c, bool first)
{
    bool alpha = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
    if (first)
        return alpha;
    return alpha || (c >= u'0' && c <= u'9') || c == u'+' || c == u'-' || c == u'.';
}

ustr mergePaths(const SimpleURI& base, uview refPath)
{
    if (base.hasAuthority && base.path.empty())
        return u"/" + ustr(refPath);
    size_t slash = base.path.rfind(u'/');
    if (slash == ustr::npos)
        return ustr(refPath);
    return base.path.substr(0, slash + 1) + ustr(refPath);
}

int hexValue(char16_t c)
{
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    return -1;
}
} // namespace

SimpleURI SimpleURI::Parse(uview text)
{
    SimpleURI u;
    size_t i = 0;
    size_t colon = text.find_first_of(u":/?#");
    if (colon != uview::npos && colon > 0 && text[colon] == u':')
    {
        bool ok = true;
        for (size_t k = 0; k < colon && ok; ++k)
            ok = isSchemeChar(text[k], k == 0);
        if (ok)
        {
            u.scheme = ustr(text.substr(0, colon));
            i = colon + 1;
        }
    }
    if (text.substr(i, 2) == u"//")
    {
        size_t end = text.find_first_of(u"/?#", i + 2);
        if (end == uview::npos)
            end = text.size();
        u.hasAuthority = true;
        u.authority = ustr(text.substr(i + 2, end - i - 2));
        i = end;
    }
    size_t end = text.find_first_of(u"?#", i);
    if (end == uview::npos)
        end = text.size();
    u.path = ustr(text.substr(i, end - i));
    i = end;
    if (i < text.size() && text[i] == u'?')
    {
        size_t hash = text.find(u'#', i);
        if (hash == uview::npos)
            hash = text.size();
        u.hasQuery = true;
        u.query = ustr(text.substr(i + 1, hash - i - 1));
        i = hash;
    }
    if (i < text.size() && text[i] == u'#')
    {
        u.hasFragment = true;
        u.fragment = ustr(text.substr(i + 1));
    }
    return u;
}

SimpleURI SimpleURI::Resolve(uview reference) const
{
    SimpleURI r = Parse(reference);
    SimpleURI t;
    if (!r.scheme.empty())
    {
        t = r;
        t.path = RemoveDotSegments(r.path);
        return t;
    }
    t.scheme = scheme;
    if (r.hasAuthority)
    {
        t.hasAuthority = true;
        t.authority = r.authority;
        t.path = RemoveDotSegments(r.path);
        t.hasQuery = r.hasQuery, t.query = r.query;
    }
    else
    {
        t.hasAuthority = hasAuthority;
        t.authority = authority;
        if (r.path.empty())
        {
            t.path = path;
            if (r.hasQuery)
                t.hasQuery = true, t.query = r.query;
            else
                t.hasQuery = hasQuery, t.query = query;
        }
        else
        {
            t.path = RemoveDotSegments(r.path[0] == u'/' ? r.path : mergePaths(*this, r.path));
            t.hasQuery = r.hasQuery, t.query = r.query;
        }
    }
    t.hasFragment = r.hasFragment, t.fragment = r.fragment;
    return t;
}

ustr SimpleURI::ToString() const
{
    ustr s;
    if (!scheme.empty())
        s += scheme + u":";
    if (hasAuthority)
        s += u"//" + authority;
    s += path;
    if (hasQuery)
        s += u"?" + query;
    if (hasFragment)
        s += u"#" + fragment;
    return s;
}

ustr SimpleURI::RemoveDotSegments(uview in)
{
    ustr input(in);
    ustr out;
    while (!input.empty())
    {
        if (input.rfind(u"../", 0) == 0)
            input.erase(0, 3);
        else if (input.rfind(u"./", 0) == 0)
            input.erase(0, 2);
        else if (input.rfind(u"/./", 0) == 0)
            input.erase(0, 2);
        else if (input == u"/.")
            input = u"/";
        else if (input.rfind(u"/../", 0) == 0 || input == u"/..")
        {
            input = input.size() == 3 ? ustr(u"/") : input.substr(3);
            size_t slash = out.rfind(u'/');
            out.erase(slash == ustr::npos ? 0 : slash);
        }
        else if (input == u"." || input == u"..")
            input.clear();
        else
        {
            size_t next = input.find(u'/', input[0] == u'/' ? 1 : 0);
            if (next == ustr::npos)
                next = input.size();
            out += input.substr(0, next);
            input.erase(0, next);
        }
    }
    return out;
}

ustr SimpleURI::PercentDecode(uview text)
{
    ustr out;
    size_t i = 0;
    while (i < text.size())
    {
        if (text[i] != u'%' || i + 2 >= text.size() || hexValue(text[i + 1]) < 0 || hexValue(text[i + 2]) < 0)
        {
            out += text[i++];
            continue;
        }
        // Gather a run of escapes and decode it as UTF-8 as a whole.
        std::string bytes;
        size_t j = i;
        while (j + 2 < text.size() && text[j] == u'%' && hexValue(text[j + 1]) >= 0 &&
               hexValue(text[j + 2]) >= 0)
        {
            bytes += static_cast<char>(hexValue(text[j + 1]) * 16 + hexValue(text[j + 2]));
            j += 3;
        }
        std::u16string decoded(bytes.size() + 1, u'\0');
        int32_t length = 0;
        UErrorCode status = U_ZERO_ERROR;
        u_strFromUTF8(decoded.data(), static_cast<int32_t>(decoded.size()), &length, bytes.data(),
                      static_cast<int32_t>(bytes.size()), &status);
        if (U_FAILURE(status))
        {
            out += ustr(text.substr(i, j - i));
        }
        else
        {
            decoded.resize(static_cast<size_t>(length));
            out += decoded;
        }
        i = j;
    }
    return out;
}
