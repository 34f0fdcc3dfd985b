#pragma once
// The code-rewriting preferences ("HTML Preferences"): repairs of invalid markup, files that
// are never rewritten, URL and attribute-value encoding, wrapping of script and style blocks,
// active-content fix-ups.

#include "prefs/KernoPreferenceEntry.h"

struct HTMLParseSettings;

class KREHTMLPrefs : public KernoPreferenceEntry
{
public:
    // How the content of a script or style block is wrapped.
    enum WrapKind
    {
        kWrapNone = 0,
        kWrapComment = 1,
        kWrapCData = 2,
    };

    KREHTMLPrefs();
    void InitDefaults();
    KREHTMLPrefs& Assign(const KREHTMLPrefs& other);
    void Load(bool defaultsOnly);
    void Save(bool force);

    static const char16_t* DefaultNeverRewriteExtensions();
    static int WrapKindOf(const CString& text);
    static const char16_t* WrapKindText(int kind);

    int m_fixInvalidNesting;
    int m_throwAwayExtraEndTags;
    int m_warnWhenRewriting;
    int m_neverRewriteCertainFiles;
    CString m_neverRewriteExtensions;
    int m_encodeSpecialCharsInURLs;
    int m_encodeEntitiesInAttributeValues;
    int m_showDataAttributeTagId;
    int m_wrapScriptTags;
    int m_wrapScriptTagsXHTML;
    int m_wrapStyleTags;
    int m_wrapStyleTagsXHTML;
    int m_doubleByteNBSP;
    int m_fixupActiveContent;
    int m_checkActiveContentOnOpen;
};

// The repair switches of a parse, read straight from the profile. A document being opened
// falls back to repairing nesting and dropping extra end tags without a warning; pasted or
// dropped markup falls back to no repairs at all.
void ReadHTMLParseSettings(HTMLParseSettings& settings, bool forPaste);
