#include "DocumentPreferenceBridge.h"

#include "document/DocumentPreferences.h"
#include "document/ReformatSource.h"
#include "prefs/KernoPreferences.h"
#include "runmodel/HTMLParserContext.h"

void CopyPreferencesToDocuments(const KernoPreferences& store)
{
    DocumentPreferences prefs = GetDocumentPreferences();
    prefs.updateLinksWhenFileChanges = store.m_general.m_updateLinksWhenFileChanges;
    prefs.writeUnicodeSignatureUTF8 = store.m_general.m_unicodeSignatureUTF8 != 0;
    prefs.unicodeNormalizationForm = store.m_general.m_unicodeNormalizationForm;
    prefs.activeDocumentUndo = store.m_general.m_activeDocumentUndo != 0;
    prefs.wrapScriptTags = store.m_htmlPrefs.m_wrapScriptTags;
    prefs.wrapScriptTagsXHTML = store.m_htmlPrefs.m_wrapScriptTagsXHTML;
    // A page being opened reads the repair switches straight from the profile, with the
    // opening defaults when a key is missing.
    HTMLParseSettings repairs;
    ReadHTMLParseSettings(repairs, false);
    prefs.fixInvalidNesting = repairs.fixInvalidNesting != 0;
    prefs.throwAwayExtraEndTags = repairs.throwAwayExtraEndTags != 0;
    prefs.warnRewritingInvalidHTML = repairs.warnRewrite != 0;
    SetDocumentPreferences(prefs);

    ReformatPreferences reformat = GetReformatPreferences();
    reformat.encodeEntities = store.m_htmlPrefs.m_encodeEntitiesInAttributeValues != 0;
    SetReformatPreferences(reformat);
}
