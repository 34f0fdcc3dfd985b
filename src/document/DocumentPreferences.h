#pragma once
// The preferences the document core reads. The preference store comes later in the
// build order, so the application copies the values here when it loads or changes
// the general preferences.

struct DocumentPreferences
{
    // "Update Links when file change": 0 never, 1 ask, 2 always.
    int updateLinksWhenFileChanges = 1;
    // "Write Unicode Signature for UTF-8 Files".
    bool writeUnicodeSignatureUTF8 = false;
    // "Unicode Normalization Form": 1 none, 2 D, 3 C, 4 KD, 5 KC.
    int unicodeNormalizationForm = 3;
    // "Active Document Undo" as it was at start-up: off makes related documents share
    // one undo timeline.
    bool activeDocumentUndo = false;
    // "HTML Preferences" markup repairs for a user page parsed from text: "Fix Invalid
    // Nesting", "Throw Away Extra End Tags", "Warn When Rewriting Invalid HTML".
    bool fixInvalidNesting = false;
    bool throwAwayExtraEndTags = false;
    bool warnRewritingInvalidHTML = false;
    // "Wrap Script Tags" and "Wrap Script Tags - XHTML" of "HTML Preferences": they also decide
    // how the text of a new STYLE element is wrapped, 0 none, 1 an HTML comment, 2 a CDATA section.
    int wrapScriptTags = 0;
    int wrapScriptTagsXHTML = 0;
};

const DocumentPreferences& GetDocumentPreferences();
void SetDocumentPreferences(const DocumentPreferences& preferences);
