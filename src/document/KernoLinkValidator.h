#pragma once
// Rewrites a page's links when the page moves to another folder, so that every relative
// link still reaches the same file. Root-relative links stay unless asked for; anchors,
// empty links, links into the Configuration folder and other schemes never change.

#include "mfc/CString.h"

#include <string>

class KernoLinkValidator
{
public:
    void SetRecord(const CString& newFolder, const CString& oldFolder, const CString& oldSiteRoot,
                   const CString& newSiteRoot, bool rewriteRootRelative, int callerFlag);

    // True when `result` holds a new link text; `result` starts as a copy of `link`.
    bool RewriteURL(const CString& link, CString& result, bool rootRelativeAware,
                    const CString& serverModelName = CString());
    // The plain variant for directives and server code.
    bool RewriteSimpleURL(const CString& link, CString& result);

    // Rewrites the link attributes of every tag of `source`; true when it changed.
    bool RewriteLinksInSource(std::u16string& source);

    bool IsChanged() const { return m_changed; }

private:
    bool RewriteDecoded(const CString& decoded, CString& result);

    CString m_newFolder;
    CString m_oldFolder;
    CString m_oldSiteRoot;
    CString m_newSiteRoot;
    bool m_rewriteRootRelative = false;
    int m_callerFlag = 0;
    bool m_changed = false;
};

// The link from a document in `folderURL` (ending in "/") to `targetURL`, relative to the
// document; the target itself when the two share no file-URL root.
CString MakeDocumentRelativeLink(const CString& folderURL, const CString& targetURL);
