#pragma once
// A URI split into its parts, with reference resolution and dot-segment removal
// after RFC 3986; the path arithmetic between a site's folder and its web address
// rests on it.

#include <string>
#include <string_view>

struct SimpleURI
{
    std::u16string scheme;
    std::u16string authority;
    std::u16string path;
    std::u16string query;
    std::u16string fragment;
    bool hasAuthority = false;
    bool hasQuery = false;
    bool hasFragment = false;

    static SimpleURI Parse(std::u16string_view text);
    // The target of `reference` taken relative to this URI.
    SimpleURI Resolve(std::u16string_view reference) const;
    std::u16string ToString() const;

    static std::u16string RemoveDotSegments(std::u16string_view path);
    // Decodes %XX escapes as UTF-8; an invalid escape or byte sequence is kept as written.
    static std::u16string PercentDecode(std::u16string_view text);
};
