#include "prefs/KREGeneral.h"

#include "prefs/PreferenceProfile.h"

#include <cstdlib>

namespace
{
const char16_t kGeneral[] = u"General Preferences";
const char16_t kHTML[] = u"HTML Preferences";
const char16_t kSettings[] = u"Settings";
const char16_t kUnicode[] = u"Unicode Preferences";
const char16_t kEncoding[] = u"Encoding Preferences";

CString defaultDocumentsFolder()
{
    const auto& services = GetPreferenceStoreServices();
    if (services.documentsFolder)
        return services.documentsFolder();
    const char* home = std::getenv("HOME");
    return CString::FromUtf8(std::string(home ? home : "") + "/Documents");
}

const char16_t* relatedModeText(int mode)
{
    return mode == 0 ? u"automatic" : mode == 2 ? u"disabled" : u"manual";
}

int normalizationFormOf(const CString& textIn)
{
    CString text = textIn;
    text.MakeLower();
    if (text == u"d")
        return 2;
    if (text == u"c")
        return 3;
    if (text == u"kd")
        return 4;
    if (text == u"kc")
        return 5;
    return 1;
}

const char16_t* normalizationText(int form)
{
    switch (form)
    {
    case 1:
        return u"None";
    case 2:
        return u"D";
    case 4:
        return u"KD";
    case 5:
        return u"KC";
    default:
        return u"C";
    }
}

const char16_t* fluidMediaText(int value)
{
    return value == 0 ? u"never" : value == 1 ? u"always" : u"check";
}

int fluidMediaOf(const CString& text)
{
    if (text.CompareNoCase(u"never") == 0 || text.CompareNoCase(u"false") == 0)
        return 0;
    if (text.CompareNoCase(u"always") == 0 || text.CompareNoCase(u"true") == 0)
        return 1;
    return 2;
}

void readBool(int& member, LPCTSTR section, LPCTSTR entry)
{
    member = GetProfileBool(section, entry, member != 0) ? 1 : 0;
}
} // namespace

KREGeneral::KREGeneral()
{
    InitDefaults();
}

void KREGeneral::InitDefaults()
{
    m_showDialogWhenInserting = 1;
    m_lastDirectory = defaultDocumentsFolder();
    m_defaultURLFormat = 1;
    m_htmlInspectorAutoIndent = 0;
    m_updateLinksWhenFileChanges = 1;
    m_discoverDynamicRelatedFiles = kManual;
    m_relatedFilesFromLiveView = kManual;
    m_embeddedEditorProcessGrouping = 1;
    m_showLastOpenDocuments = 1;
    m_showOpenFileMessage = 1;
    m_newFileExtension = u".htm";
    m_inlineInputEnabled = 1;
    m_bidirectionalLocale = 0;
    m_makeWritable = 1;
    m_historySteps = 50;
    m_autoRenameFormItems = 1;
    m_blocksWithNoVerticalSpace = 0;
    m_multipleSpaces = 0;
    m_avoidBoldAndItalic = 1;
    m_renderToStandards = 1;
    m_followHeadingWithParagraph = 1;
    m_useCenterTag = 0;
    m_showRelatedDocuments = 1;
    m_showCodeNavigatorPopup = 1;
    m_disableCodeViewToLiveViewSync = 0;
    m_activeDocumentUndo = 0;
    m_brightnessModified = 0;
    m_showTableHeaders = 1;
    m_unicodeSignatureUTF8 = 0;
    m_unicodeSignatureUTF16 = 1;
    m_unicodeNormalizationForm = 3;
    m_openFileDialogEncoding = -1;
    m_fluidMedia = kFluidCheck;
    m_typingIdleDelay = 333;
    m_dropOfficeAction.Empty();
    m_activeInspectorId = 4;
    m_compiledInPreviousRun = 0;
    m_changed = 1;
}

KREGeneral& KREGeneral::Assign(const KREGeneral& o)
{
    if (&o == this)
        return *this;
    AssignValue(m_showDialogWhenInserting, o.m_showDialogWhenInserting);
    AssignValue(m_lastDirectory, o.m_lastDirectory);
    AssignValue(m_defaultURLFormat, o.m_defaultURLFormat);
    AssignValue(m_htmlInspectorAutoIndent, o.m_htmlInspectorAutoIndent);
    AssignValue(m_updateLinksWhenFileChanges, o.m_updateLinksWhenFileChanges);
    AssignValue(m_discoverDynamicRelatedFiles, o.m_discoverDynamicRelatedFiles);
    AssignValue(m_relatedFilesFromLiveView, o.m_relatedFilesFromLiveView);
    AssignValue(m_embeddedEditorProcessGrouping, o.m_embeddedEditorProcessGrouping);
    AssignValue(m_showLastOpenDocuments, o.m_showLastOpenDocuments);
    AssignValue(m_showOpenFileMessage, o.m_showOpenFileMessage);
    AssignValue(m_newFileExtension, o.m_newFileExtension);
    AssignValue(m_inlineInputEnabled, o.m_inlineInputEnabled);
    AssignValue(m_bidirectionalLocale, o.m_bidirectionalLocale);
    AssignValue(m_makeWritable, o.m_makeWritable);
    AssignValue(m_historySteps, o.m_historySteps);
    AssignValue(m_autoRenameFormItems, o.m_autoRenameFormItems);
    AssignValue(m_blocksWithNoVerticalSpace, o.m_blocksWithNoVerticalSpace);
    AssignValue(m_multipleSpaces, o.m_multipleSpaces);
    AssignValue(m_avoidBoldAndItalic, o.m_avoidBoldAndItalic);
    AssignValue(m_renderToStandards, o.m_renderToStandards);
    AssignValue(m_followHeadingWithParagraph, o.m_followHeadingWithParagraph);
    AssignValue(m_useCenterTag, o.m_useCenterTag);
    AssignValue(m_showRelatedDocuments, o.m_showRelatedDocuments);
    AssignValue(m_showCodeNavigatorPopup, o.m_showCodeNavigatorPopup);
    AssignValue(m_disableCodeViewToLiveViewSync, o.m_disableCodeViewToLiveViewSync);
    AssignValue(m_activeDocumentUndo, o.m_activeDocumentUndo);
    AssignValue(m_brightnessModified, o.m_brightnessModified);
    AssignValue(m_showTableHeaders, o.m_showTableHeaders);
    AssignValue(m_unicodeSignatureUTF8, o.m_unicodeSignatureUTF8);
    AssignValue(m_unicodeSignatureUTF16, o.m_unicodeSignatureUTF16);
    AssignValue(m_unicodeNormalizationForm, o.m_unicodeNormalizationForm);
    AssignValue(m_openFileDialogEncoding, o.m_openFileDialogEncoding);
    AssignValue(m_fluidMedia, o.m_fluidMedia);
    AssignValue(m_typingIdleDelay, o.m_typingIdleDelay);
    AssignValue(m_dropOfficeAction, o.m_dropOfficeAction);
    AssignValue(m_activeInspectorId, o.m_activeInspectorId);
    AssignValue(m_compiledInPreviousRun, o.m_compiledInPreviousRun);
    return *this;
}

void KREGeneral::Load(bool defaultsOnly)
{
    InitDefaults();
    if (!defaultsOnly)
        readBool(m_autoRenameFormItems, kGeneral, u"Autorename Form Items");
    readBool(m_embeddedEditorProcessGrouping, kGeneral, u"Enable Scriva Process Grouping");
    m_lastDirectory = GetProfileStringLogged(kSettings, u"LastDirectory", m_lastDirectory.GetString());
    readBool(m_showTableHeaders, kSettings, u"ShowTableHeaders");
    if (!defaultsOnly)
        readBool(m_showLastOpenDocuments, kGeneral, u"Show Last Open Documents");
    readBool(m_renderToStandards, kSettings, u"RenderToStandards");
    readBool(m_useCenterTag, kHTML, u"Use CENTER Tag");
    readBool(m_showRelatedDocuments, kGeneral, u"Show Related Docs");
    m_discoverDynamicRelatedFiles = GetProfileAutoManual(kGeneral, u"Discover Dynamic Related Docs Method",
                                                         m_discoverDynamicRelatedFiles);
    m_relatedFilesFromLiveView = GetProfileAutoManual(
        kGeneral, u"Show Related Files from the Live View Browser", m_relatedFilesFromLiveView);
    readBool(m_showCodeNavigatorPopup, kGeneral, u"Show Code Navigator Popup");
    readBool(m_disableCodeViewToLiveViewSync, kGeneral, u"Disable Code View to Live View Auto Sync");
    m_updateLinksWhenFileChanges =
        GetProfileIntLogged(kGeneral, u"Update Links when file change", m_updateLinksWhenFileChanges);
    readBool(m_showDialogWhenInserting, kGeneral, u"Show Dialog");
    readBool(m_showOpenFileMessage, kGeneral, u"Show Open File Message");
    m_historySteps = GetProfileIntLogged(kGeneral, u"Max number of history steps", m_historySteps);
    readBool(m_makeWritable, kGeneral, u"Make Writable");
    m_defaultURLFormat = GetProfileIntLogged(kHTML, u"Default URL Format", m_defaultURLFormat);
    readBool(m_htmlInspectorAutoIndent, kHTML, u"HTML inspector Autoindent");
    m_newFileExtension = GetProfileStringLogged(kGeneral, u"File Extension", m_newFileExtension.GetString());
    readBool(m_inlineInputEnabled, kGeneral, u"Inline Input Enabled");
    readBool(m_bidirectionalLocale, kGeneral, u"Bidirectional Locale");
    readBool(m_blocksWithNoVerticalSpace, kGeneral, u"Allow Blocks with no Vertical Space");
    readBool(m_multipleSpaces, kGeneral, u"Allow Multiple Spaces");
    readBool(m_activeDocumentUndo, kGeneral, u"Active Document Undo");
    readBool(m_brightnessModified, kGeneral, u"Brightness Modified");
    readBool(m_avoidBoldAndItalic, kGeneral, u"Avoid Bold and Italic");
    readBool(m_followHeadingWithParagraph, kGeneral, u"Follow Heading with Paragraph");
    readBool(m_unicodeSignatureUTF8, kUnicode, u"Write Unicode Signature for UTF-8 Files");
    readBool(m_unicodeSignatureUTF16, kUnicode, u"Write Unicode Signature for UTF-16 Files");
    if (!defaultsOnly)
        m_unicodeNormalizationForm =
            normalizationFormOf(GetProfileStringLogged(kUnicode, u"Unicode Normalization Form", u"C"));
    m_openFileDialogEncoding = GetProfileIntLogged(kEncoding, u"Open file dialog encoding", -1);
    m_fluidMedia =
        fluidMediaOf(GetProfileStringLogged(kGeneral, u"Use Fluid Media", fluidMediaText(m_fluidMedia)));
    m_typingIdleDelay = GetProfileIntLogged(kGeneral, u"Typing OnIdle Delay", 333);
    m_dropOfficeAction =
        GetProfileStringLogged(kGeneral, u"Drop Office Action", m_dropOfficeAction.GetString());
    m_activeInspectorId = GetProfileIntLogged(kGeneral, u"Active Inspector ID", 4);
    m_compiledInPreviousRun =
        GetProfileIntLogged(kGeneral, u"Complied in Prev Session", m_compiledInPreviousRun);
    SetBidirectionalTextOn(m_bidirectionalLocale != 0);
    m_changed = 0;
}

void KREGeneral::Save(bool force)
{
    LogSaveEvent(u"Preference - General Changed");
    if (!force && !m_changed)
        return;
    const auto& services = GetPreferenceStoreServices();
    WriteProfileBool(kGeneral, u"Autorename Form Items", m_autoRenameFormItems);
    WriteProfileBool(kGeneral, u"Show Start Page", services.showStartPage ? services.showStartPage() : true);
    WriteProfileBool(kGeneral, u"Enable Scriva Process Grouping", m_embeddedEditorProcessGrouping);
    WriteProfileBool(kGeneral, u"Show Related Docs", m_showRelatedDocuments);
    GetPreferenceProfile().WriteProfileString(kGeneral, u"Discover Dynamic Related Docs Method",
                                              relatedModeText(m_discoverDynamicRelatedFiles));
    GetPreferenceProfile().WriteProfileString(kGeneral, u"Show Related Files from the Live View Browser",
                                              relatedModeText(m_relatedFilesFromLiveView));
    WriteProfileBool(kGeneral, u"Show Code Navigator Popup", m_showCodeNavigatorPopup);
    WriteProfileBool(kGeneral, u"Disable Code View to Live View Auto Sync", m_disableCodeViewToLiveViewSync);
    WriteProfileStringLogged(kSettings, u"LastDirectory", m_lastDirectory.GetString());
    WriteProfileBool(kSettings, u"ShowTableHeaders", m_showTableHeaders);
    WriteProfileBool(kGeneral, u"Show Last Open Documents", m_showLastOpenDocuments);
    WriteProfileIntLogged(kGeneral, u"Update Links when file change", m_updateLinksWhenFileChanges);
    WriteProfileBool(kGeneral, u"Show Dialog", m_showDialogWhenInserting);
    WriteProfileBool(kGeneral, u"Make Writable", m_makeWritable);
    WriteProfileBool(kGeneral, u"Show Open File Message", m_showOpenFileMessage);
    WriteProfileIntLogged(kGeneral, u"Max number of history steps", m_historySteps);
    WriteProfileIntLogged(kHTML, u"Default URL Format", m_defaultURLFormat);
    WriteProfileBool(kHTML, u"Use CENTER Tag", m_useCenterTag);
    WriteProfileBool(kHTML, u"HTML inspector Autoindent", m_htmlInspectorAutoIndent);
    WriteProfileStringLogged(kGeneral, u"File Extension", m_newFileExtension.GetString());
    WriteProfileBool(kGeneral, u"Inline Input Enabled", m_inlineInputEnabled);
    WriteProfileBool(kGeneral, u"Bidirectional Locale", m_bidirectionalLocale);
    WriteProfileBool(kGeneral, u"Allow Blocks with no Vertical Space", m_blocksWithNoVerticalSpace);
    WriteProfileBool(kGeneral, u"Allow Multiple Spaces", m_multipleSpaces);
    WriteProfileBool(kGeneral, u"Active Document Undo", m_activeDocumentUndo);
    WriteProfileBool(kGeneral, u"Brightness Modified", m_brightnessModified);
    WriteProfileBool(kGeneral, u"Avoid Bold and Italic", m_avoidBoldAndItalic);
    WriteProfileBool(kGeneral, u"Follow Heading with Paragraph", m_followHeadingWithParagraph);
    WriteProfileBool(kUnicode, u"Write Unicode Signature for UTF-8 Files", m_unicodeSignatureUTF8);
    WriteProfileBool(kUnicode, u"Write Unicode Signature for UTF-16 Files", m_unicodeSignatureUTF16);
    WriteProfileStringLogged(kUnicode, u"Unicode Normalization Form",
                             normalizationText(m_unicodeNormalizationForm));
    WriteProfileIntLogged(kEncoding, u"Open file dialog encoding", m_openFileDialogEncoding);
    WriteProfileStringLogged(kGeneral, u"Use Fluid Media", fluidMediaText(m_fluidMedia));
    WriteProfileIntLogged(kGeneral, u"Typing OnIdle Delay", m_typingIdleDelay);
    WriteProfileStringLogged(kGeneral, u"Drop Office Action", m_dropOfficeAction.GetString());
    WriteProfileIntLogged(kGeneral, u"Active Inspector ID", m_activeInspectorId);
    WriteProfileIntLogged(kGeneral, u"Complied in Prev Session", m_compiledInPreviousRun);
    m_changed = 0;
}

void KREGeneral::LogUsageDataGroup(const UsageDataGroupSink& sink) const
{
    if (sink.newDataGroup)
        sink.newDataGroup(u"ZV Usage Data", u"Prefs", u"General Prefs");
    if (!sink.addToGroup)
        return;
    auto yes = [](bool v) { return CString(v ? u"yes" : u"no"); };
    const auto& services = GetPreferenceStoreServices();
    sink.addToGroup(u"Show Start Page", yes(services.showStartPage ? services.showStartPage() : true));
    const struct
    {
        const char16_t* name;
        bool value;
    } pairs[] = {
        {u"Show dialog when insert", m_showDialogWhenInserting != 0},
        {u"Show related files", m_showRelatedDocuments != 0},
        {u"Liveview DRF", m_relatedFilesFromLiveView != 0},
        {u"Show last open docs", m_showLastOpenDocuments != 0},
        {u"Render to standards", m_renderToStandards != 0},
        {u"Warn when open readonly files", m_makeWritable != 0},
        {u"Allow double byte inline input", m_inlineInputEnabled != 0},
        {u"Use bidirectional locale", m_bidirectionalLocale != 0},
        {u"Use STRONG and EM", m_avoidBoldAndItalic != 0},
        {u"Follow styles", m_followHeadingWithParagraph != 0},
        {u"Use CENTER", m_useCenterTag != 0},
        {u"Show code nav", m_showCodeNavigatorPopup != 0},
        {u"Disable Code To Live Sync", m_disableCodeViewToLiveViewSync != 0},
        {u"Autorename form items", m_autoRenameFormItems != 0},
        {u"Allow close blocks", m_blocksWithNoVerticalSpace != 0},
        {u"Allow consecutive spaces", m_multipleSpaces != 0},
        {u"Show table headers", m_showTableHeaders != 0},
        {u"Preference-Limit_undo_to_active_document", m_activeDocumentUndo != 0},
    };
    for (const auto& p : pairs)
        sink.addToGroup(p.name, yes(p.value));
}
