#pragma once
// What a document is: its type, its DOCTYPE profile, the language its text is read as
// and, for extension interface files, the layout-engine version they ask for. A plain
// value; copies share the profile and keep their own remembered answers.

#include "mfc/CString.h"
#include "runmodel/DocumentTypeDeclarationProfile.h"

class BlankDocumentProfile;
class IKernoDoc;
class Run;

class DocTypeContext
{
public:
    enum LanguageKind
    {
        kNoDocument = -2,
        kPlainText = -1,
        kHtml = 0,
        kXml = 1,
        kExtensionHtml = 2,
        kExtensionXml = 3,
        kExtensionOther = 4,
        kXslt = 5,
        kTemplate = 6,
    };

    DocTypeContext() = default;

    void SetLanguageKind(int kind);
    void SetDeclarationProfile(DeclarationProfileRef profile);
    void SetDoctypeRun(Run* run, int codePage);
    void SetDoctypeText(const CString& text);
    void UpdateFromDoctype();
    void InitForFile(const CString& uri, const CString& doctypeText = CString());

    CString GetMimeType() const;
    CString GetServerModelName() const;
    static CString GetDocumentServerModelName(IKernoDoc* document);

    bool HasDocument() const;
    bool IsXmlDocument() const;
    bool IsExtensionDocument() const;
    bool IsHtmlDocument();
    bool IsPlainHtmlDocument();
    bool IsXhtmlDocument();
    bool IsXhtmlStrictDocument();
    bool IsXmlSyntaxDocument();
    bool IsSvgDocument() const;

    int extensionKind = 0;
    int extensionMajorVersion = 4;
    int extensionMinorVersion = 0;
    BlankDocumentProfile* documentType = nullptr;
    DeclarationProfileRef declarationProfile;
    int languageKind = kPlainText;
    unsigned char fixed = 0;
    unsigned char usePriorServerModel = 0;
    Run* doctypeRun = nullptr;
    int codePage = -1;
    CString schemaLibraryName;
    CString doctypeText;
    int xhtmlAnswer = -1;
    int xhtmlStrictAnswer = -1;
    int xmlSyntaxAnswer = -1;
    int htmlAnswer = -1;
    int plainHtmlAnswer = -1;

private:
    void forgetAnswers();
    static DeclarationProfileRef profileForText(const CString& text);
};

// The shared contexts set up when the document types are loaded: HTML where no
// document is at hand, and the context of no document at all.
DocTypeContext& GetDefaultHtmlDocTypeContext();
DocTypeContext& GetNoDocumentDocTypeContext();
void ResetSharedDocTypeContexts();

// The document layer answers these for a document; empty hooks mean no document.
struct DocTypeContextServices
{
    std::function<IKernoDoc*()> activeDocument;
    std::function<DocTypeContext*(IKernoDoc*)> documentContext;
};
void SetDocTypeContextServices(DocTypeContextServices services);
