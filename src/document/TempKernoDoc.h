#pragma once
// An invisible page document: features that read or rewrite files as full documents
// (deleted-files list, template updates, find in files, data sources) open one, walk or
// edit it, then save or discard it. Outcomes go to an observer, never to the user.

#include "document/IDocumentHost.h"
#include "document/KernoDoc.h"

class CFileException;

class ITempKernoDocObserver
{
public:
    virtual ~ITempKernoDocObserver() = default;
    // The result of a parse of the document's text and the parse flags it ran with.
    virtual void OnParseResult(KernoDoc* doc, int result, unsigned parseFlags) = 0;
    virtual void OnLoadSaveException(KernoDoc* doc, const CFileException& error, bool saving) = 0;
};

class TempKernoDoc : public KernoDoc, private IDocumentHost
{
public:
    enum LastError
    {
        kErrorNone = 0,
        kErrorSaveAccessDenied = 4,
        kErrorFailed = 5,
        kErrorNotFound = 6,
        kErrorLoadAccessDenied = 7,
    };
    // The parse flag that captures localisable strings.
    static constexpr unsigned kParseIntlStrings = 0x10;
    static constexpr unsigned kParseCss = 0x20;

    explicit TempKernoDoc(ITempKernoDocObserver* observer = nullptr, unsigned parseFlags = 0);
    ~TempKernoDoc() override;

    // Both clear the last error first and answer it through `lastError` when given.
    BOOL OpenDocument(LPCTSTR path, int* lastError = nullptr);
    BOOL SaveDocumentAs(LPCTSTR path, int* lastError = nullptr);

    int GetLastError() const { return m_lastError; }
    unsigned GetParseFlags() const { return m_parseFlags; }
    // The flags every parse of this document runs with.
    unsigned EffectiveParseFlags() const;

    // Sets the last error from a file exception and tells the observer.
    void HandleLoadSaveException(const CFileException& error, bool saving);

private:
    int ShowLocalizedMessage(const char16_t* key, unsigned flags) override;
    int ShowMessage(const std::u16string& text, unsigned flags) override;

    ITempKernoDocObserver* m_observer;
    int m_lastError = kErrorNone;
    unsigned m_parseFlags;
};
