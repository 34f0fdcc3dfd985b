#pragma once
// Style sheets of a page copy that a browser shows from a temporary place: the sheets a page
// links or imports are brought into the copy's text, imported sheets first, with every URL in
// them made relative to the page so nothing depends on where the copy lies.

#include <string>
#include <string_view>

namespace css
{

class StyleSheet;

// Rewrites the URLs of one sheet for the page.
class LinkReplacer
{
public:
    LinkReplacer(const std::u16string& documentURL, const std::u16string& baseURL,
                 const std::u16string& siteRootURL)
        : m_documentURL(documentURL), m_baseURL(baseURL), m_siteRootURL(siteRootURL)
    {}
    virtual ~LinkReplacer() = default;

    // 0 keep the URL, 2 replace it by `replacement`.
    virtual int OnLink(std::u16string_view url, std::u16string& replacement);
    // Every url() of the sheet's declarations and every import location; answers the count
    // of URLs replaced.
    int ReplaceLinks(StyleSheet& sheet);

private:
    const std::u16string& m_documentURL;
    const std::u16string& m_baseURL;
    const std::u16string& m_siteRootURL;
};

// A link from the folder of `documentURL` to `url` when both lie on the same server; empty
// when they do not.
std::u16string MakeRelativeLink(std::u16string_view url, std::u16string_view documentURL);

// Appends (or, for a sheet written inside "<!--", puts after that marker) the preview text of
// the sheet and, before it, of the sheets it imports for the screen. The sheet itself is left
// unchanged.
void FlattenSheetForPreview(const StyleSheet& sheet, std::u16string& text, const std::u16string& documentURL,
                            const std::u16string& baseURL, const std::u16string& siteRootURL);

// The text an import or link gets in front of its URL once its sheet is in the page.
std::u16string GetPreviewURLPrefix();

} // namespace css
