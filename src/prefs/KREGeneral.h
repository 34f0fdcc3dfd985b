#pragma once
// The general preferences: dialogs, related files, undo depth, new-file extension,
// text input, some HTML-writing choices, Unicode signatures and normalisation, and a
// few values remembered between runs.

#include "prefs/KernoPreferenceEntry.h"

#include <functional>

// Receives the name/value pairs of a usage-data group.
struct UsageDataGroupSink
{
    std::function<void(LPCTSTR category, LPCTSTR feature, LPCTSTR group)> newDataGroup;
    std::function<void(LPCTSTR name, const CString& value)> addToGroup;
};

class KREGeneral : public KernoPreferenceEntry
{
public:
    enum RelatedFilesMode
    {
        kAutomatic = 0,
        kManual = 1,
        kDisabled = 2,
    };
    enum FluidMedia
    {
        kFluidNever = 0,
        kFluidAlways = 1,
        kFluidCheck = 2,
    };

    KREGeneral();
    void InitDefaults();
    KREGeneral& Assign(const KREGeneral& other);
    void Load(bool defaultsOnly);
    void Save(bool force);
    void LogUsageDataGroup(const UsageDataGroupSink& sink) const;

    int m_showDialogWhenInserting;
    CString m_lastDirectory;
    int m_defaultURLFormat;
    int m_htmlInspectorAutoIndent;
    int m_updateLinksWhenFileChanges;
    int m_discoverDynamicRelatedFiles;
    int m_relatedFilesFromLiveView;
    int m_embeddedEditorProcessGrouping;
    int m_showLastOpenDocuments;
    int m_showOpenFileMessage;
    CString m_newFileExtension;
    int m_inlineInputEnabled;
    int m_bidirectionalLocale;
    int m_makeWritable;
    int m_historySteps;
    int m_autoRenameFormItems;
    int m_blocksWithNoVerticalSpace;
    int m_multipleSpaces;
    int m_avoidBoldAndItalic;
    int m_renderToStandards;
    int m_followHeadingWithParagraph;
    int m_useCenterTag;
    int m_showRelatedDocuments;
    int m_showCodeNavigatorPopup;
    int m_disableCodeViewToLiveViewSync;
    int m_activeDocumentUndo;
    int m_brightnessModified;
    int m_showTableHeaders;
    int m_unicodeSignatureUTF8;
    int m_unicodeSignatureUTF16;
    int m_unicodeNormalizationForm;
    int m_openFileDialogEncoding;
    int m_fluidMedia;
    int m_typingIdleDelay;
    CString m_dropOfficeAction;
    int m_activeInspectorId;
    int m_compiledInPreviousRun;
};
