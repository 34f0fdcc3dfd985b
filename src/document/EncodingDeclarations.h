#pragma once
// The declarations through which a page names its encoding: the charset META (its
// `charset` attribute or its http-equiv Content-Type `content`), the XML declaration's
// `encoding` and a style sheet's leading @charset rule. These helpers find and rewrite
// them in source text; the document applies the result as one edit.

#include <string>

struct EncodingDeclarationOptions
{
    bool styleSheet = false; // the page is a CSS file: only @charset applies
    bool addMissing = false; // add a charset META or @charset rule the page lacks
    std::u16string contentPrefix = u"text/html; charset=";
    std::u16string httpEquiv = u"Content-Type";
};

// The source with every declaration naming `charsetName`; the source itself when there is
// nothing to rewrite.
std::u16string RewriteEncodingDeclarations(const std::u16string& source, const std::u16string& charsetName,
                                           const EncodingDeclarationOptions& options);

// True when `text`, lower-cased, holds "charset=" followed directly by a character that is
// not white space.
bool HasCharsetValue(const std::u16string& text);

// The charset name in a content value ("text/html; charset=x", or "charset:x"), copied from
// the text and trimmed of white space and quotes on the right; empty when there is none.
std::u16string FindCharsetInContent(const std::u16string& text);
