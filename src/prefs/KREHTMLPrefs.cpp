#include "prefs/KREHTMLPrefs.h"

#include "prefs/PreferenceProfile.h"
#include "runmodel/HTMLParserContext.h"

namespace
{
const char16_t kHTML[] = u"HTML Preferences";

const char16_t kFixInvalidNesting[] = u"Fix Invalid Nesting";
const char16_t kThrowAwayExtraEndTags[] = u"Throw Away Extra End Tags";
const char16_t kWarnWhenRewriting[] = u"Warn When Rewriting Invalid HTML";

void readBool(int& member, LPCTSTR entry)
{
    member = GetProfileBool(kHTML, entry, member != 0) ? 1 : 0;
}

void readWrapKind(int& member, LPCTSTR entry)
{
    member =
        KREHTMLPrefs::WrapKindOf(GetProfileStringLogged(kHTML, entry, KREHTMLPrefs::WrapKindText(member)));
}
} // namespace

KREHTMLPrefs::KREHTMLPrefs()
{
    InitDefaults();
}

const char16_t* KREHTMLPrefs::DefaultNeverRewriteExtensions()
{
    return u".as .asr .asc .asp .ascx .asmx .aspx .gqc .gqm .gqml .config .ihtml .js .jsp .php .php3 .svg "
           u".xml "
           u".xsl .xslt .xul";
}

int KREHTMLPrefs::WrapKindOf(const CString& text)
{
    if (text.CompareNoCase(u"comment") == 0)
        return kWrapComment;
    if (text.CompareNoCase(u"cdata") == 0)
        return kWrapCData;
    return kWrapNone;
}

const char16_t* KREHTMLPrefs::WrapKindText(int kind)
{
    return kind == kWrapComment ? u"comment" : kind == kWrapCData ? u"cdata" : u"none";
}

void KREHTMLPrefs::InitDefaults()
{
    m_fixInvalidNesting = 0;
    m_throwAwayExtraEndTags = 0;
    m_warnWhenRewriting = 0;
    m_neverRewriteCertainFiles = 1;
    m_neverRewriteExtensions = DefaultNeverRewriteExtensions();
    m_encodeSpecialCharsInURLs = 0;
    m_encodeEntitiesInAttributeValues = 1;
    m_showDataAttributeTagId = 0;
    m_wrapScriptTags = kWrapNone;
    m_wrapScriptTagsXHTML = kWrapNone;
    m_wrapStyleTags = kWrapNone;
    m_wrapStyleTagsXHTML = kWrapNone;
    m_doubleByteNBSP = 0;
    m_fixupActiveContent = 1;
    m_checkActiveContentOnOpen = 1;
    m_changed = 1;
}

KREHTMLPrefs& KREHTMLPrefs::Assign(const KREHTMLPrefs& o)
{
    if (&o == this)
        return *this;
    AssignValue(m_fixInvalidNesting, o.m_fixInvalidNesting);
    AssignValue(m_throwAwayExtraEndTags, o.m_throwAwayExtraEndTags);
    AssignValue(m_warnWhenRewriting, o.m_warnWhenRewriting);
    AssignValue(m_neverRewriteCertainFiles, o.m_neverRewriteCertainFiles);
    AssignValue(m_neverRewriteExtensions, o.m_neverRewriteExtensions);
    AssignValue(m_encodeSpecialCharsInURLs, o.m_encodeSpecialCharsInURLs);
    AssignValue(m_encodeEntitiesInAttributeValues, o.m_encodeEntitiesInAttributeValues);
    AssignValue(m_showDataAttributeTagId, o.m_showDataAttributeTagId);
    AssignValue(m_wrapScriptTags, o.m_wrapScriptTags);
    AssignValue(m_wrapScriptTagsXHTML, o.m_wrapScriptTagsXHTML);
    AssignValue(m_wrapStyleTags, o.m_wrapStyleTags);
    AssignValue(m_wrapStyleTagsXHTML, o.m_wrapStyleTagsXHTML);
    AssignValue(m_doubleByteNBSP, o.m_doubleByteNBSP);
    AssignValue(m_fixupActiveContent, o.m_fixupActiveContent);
    AssignValue(m_checkActiveContentOnOpen, o.m_checkActiveContentOnOpen);
    return *this;
}

void KREHTMLPrefs::Load(bool defaultsOnly)
{
    InitDefaults();
    // The first-run migration keeps these at their defaults whatever an earlier version stored.
    if (!defaultsOnly)
    {
        m_encodeEntitiesInAttributeValues =
            GetProfileBool(kHTML, u"Encode Entities in Attribute Values", true);
        readBool(m_showDataAttributeTagId, u"Show Data Attribute tag ID");
        readBool(m_throwAwayExtraEndTags, kThrowAwayExtraEndTags);
        readBool(m_fixInvalidNesting, kFixInvalidNesting);
        m_encodeSpecialCharsInURLs =
            GetProfileIntLogged(kHTML, u"Encode Special Characters in URLs", m_encodeSpecialCharsInURLs);
    }
    readBool(m_neverRewriteCertainFiles, u"Never Rewrite Certain Files");
    m_neverRewriteExtensions =
        GetProfileStringLogged(kHTML, u"Never Rewrite Extension List", DefaultNeverRewriteExtensions());
    readBool(m_warnWhenRewriting, kWarnWhenRewriting);
    readBool(m_doubleByteNBSP, u"Double Byte NBSP");
    readWrapKind(m_wrapScriptTags, u"Wrap Script Tags");
    readWrapKind(m_wrapScriptTagsXHTML, u"Wrap Script Tags - XHTML");
    readWrapKind(m_wrapStyleTags, u"Wrap Style Tags");
    readWrapKind(m_wrapStyleTagsXHTML, u"Wrap Style Tags - XHTML");
    readBool(m_fixupActiveContent, u"Fixup Active Content");
    readBool(m_checkActiveContentOnOpen, u"Check Active Content on Open");
    m_changed = 0;
}

void KREHTMLPrefs::Save(bool force)
{
    LogSaveEvent(u"Preference - Code Rewriting Changed");
    if (!force && !m_changed)
        return;
    WriteProfileBool(kHTML, u"Encode Entities in Attribute Values", m_encodeEntitiesInAttributeValues);
    WriteProfileBool(kHTML, u"Show Data Attribute tag ID", m_showDataAttributeTagId);
    WriteProfileBool(kHTML, u"Never Rewrite Certain Files", m_neverRewriteCertainFiles);
    WriteProfileStringLogged(kHTML, u"Never Rewrite Extension List", m_neverRewriteExtensions.GetString());
    WriteProfileBool(kHTML, kThrowAwayExtraEndTags, m_throwAwayExtraEndTags);
    WriteProfileBool(kHTML, kFixInvalidNesting, m_fixInvalidNesting);
    WriteProfileBool(kHTML, kWarnWhenRewriting, m_warnWhenRewriting);
    WriteProfileIntLogged(kHTML, u"Encode Special Characters in URLs", m_encodeSpecialCharsInURLs);
    WriteProfileBool(kHTML, u"Double Byte NBSP", m_doubleByteNBSP);
    WriteProfileBool(kHTML, u"Fixup Active Content", m_fixupActiveContent);
    WriteProfileBool(kHTML, u"Check Active Content on Open", m_checkActiveContentOnOpen);
    WriteProfileStringLogged(kHTML, u"Wrap Script Tags", WrapKindText(m_wrapScriptTags));
    WriteProfileStringLogged(kHTML, u"Wrap Script Tags - XHTML", WrapKindText(m_wrapScriptTagsXHTML));
    WriteProfileStringLogged(kHTML, u"Wrap Style Tags", WrapKindText(m_wrapStyleTags));
    WriteProfileStringLogged(kHTML, u"Wrap Style Tags - XHTML", WrapKindText(m_wrapStyleTagsXHTML));
    m_changed = 0;
}

void ReadHTMLParseSettings(HTMLParseSettings& settings, bool forPaste)
{
    settings.fixInvalidNesting = GetProfileBool(kHTML, kFixInvalidNesting, !forPaste) ? 1 : 0;
    settings.throwAwayExtraEndTags = GetProfileBool(kHTML, kThrowAwayExtraEndTags, !forPaste) ? 1 : 0;
    settings.warnRewrite = GetProfileBool(kHTML, kWarnWhenRewriting, false) ? 1 : 0;
}
