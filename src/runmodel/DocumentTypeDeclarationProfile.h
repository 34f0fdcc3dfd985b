#pragma once
// DOCTYPE declaration profiles: the DOCTYPEs documents can carry, read from the
// Configuration "DocumentTypes" files, with the questions asked of them (which profile
// a DOCTYPE text is, which profiles a document type offers, which one is the default).

#include "mfc/CString.h"

#include <functional>
#include <memory>
#include <vector>

class BlankDocumentProfile;
class IKernoDoc;

class DocumentTypeDeclarationProfile;
using DeclarationProfileRef = std::shared_ptr<DocumentTypeDeclarationProfile>;

// The nine parts of a parsed declaration.
struct DoctypeDeclarationParts
{
    CString rootName;
    CString externalIdKeyword;
    CString ownerPrefix;
    CString ownerName;
    CString textClass;
    CString descriptionName;
    CString descriptionRest;
    CString language;
    CString systemId;
    unsigned char hasInternalSubset = 0;
};

class DocumentTypeDeclarationProfile
{
public:
    DocumentTypeDeclarationProfile();
    virtual ~DocumentTypeDeclarationProfile();

    bool SetDeclaration(const CString& text);
    // A profile for a declaration no shipped profile matches; it is not registered.
    bool InitFromDeclaration(const CString& text);
    CString GetPublicIdentifier() const;

    CString GetRootName() const { return parts.rootName; }
    CString GetExternalIdKeyword() const { return parts.externalIdKeyword; }
    CString GetOwnerPrefix() const { return parts.ownerPrefix; }
    CString GetOwnerName() const { return parts.ownerName; }
    CString GetTextClass() const { return parts.textClass; }
    CString GetDescriptionName() const { return parts.descriptionName; }
    CString GetDescriptionRest() const { return parts.descriptionRest; }
    CString GetLanguage() const { return parts.language; }
    CString GetSystemId() const { return parts.systemId; }

    CString id;
    CString title;
    CString declaration;
    CString lowerDeclaration;
    CString rootElement;
    std::vector<CString> dtdContexts;
    DoctypeDeclarationParts parts;
};

bool ParseDoctypeDeclaration(const CString& text, CString& declaration, DoctypeDeclarationParts& parts);
bool DoctypeDeclarationsMatch(const CString& a, const CString& b);
CString GetDeclarationBody(const DocumentTypeDeclarationProfile* profile, bool stripMarkers);

void RegisterDeclarationProfile(const DeclarationProfileRef& profile);
const std::vector<DeclarationProfileRef>& GetDeclarationProfiles();
void ClearDeclarationProfiles();
DeclarationProfileRef FindDeclarationProfile(const CString& id);
DeclarationProfileRef FindDeclarationProfileForText(const CString& text);
DeclarationProfileRef GetNoneDeclarationProfile();

// 0 optional, 1 required, 2 none.
int GetDoctypeRequirement(const BlankDocumentProfile* type);
bool ProfileAppliesToContexts(const DocumentTypeDeclarationProfile* profile,
                              const std::vector<CString>& contexts);
std::vector<DeclarationProfileRef> GetProfilesForContexts(const std::vector<CString>& contexts);
std::vector<DeclarationProfileRef> GetProfilesForDocumentType(const BlankDocumentProfile* type);
std::vector<DeclarationProfileRef> GetProfilesForDocument(IKernoDoc* document);
std::vector<DeclarationProfileRef> GetFramesetProfiles();
std::vector<DeclarationProfileRef> GetFrameProfiles();

// The new-document preferences' table of default profiles, by document type id
// ("HTML" stands for every HTML-family type), and the source-format switch that
// makes HTML5 count as XHTML.
struct NewDocumentDoctypeDefaults
{
    std::vector<std::pair<CString, CString>> defaultProfiles; // type id -> profile id
    CString defaultExtension = CString(u"html");
    bool writeHtml5InXhtml = false;
    CString Lookup(const CString& typeId) const;
    // A choice for an HTML-family type is stored under "HTML".
    void SetDefaultFor(const BlankDocumentProfile& type, const CString& profileId);
};
void SetNewDocumentDoctypeDefaults(NewDocumentDoctypeDefaults defaults);
const NewDocumentDoctypeDefaults& GetNewDocumentDoctypeDefaults();
NewDocumentDoctypeDefaults& EditNewDocumentDoctypeDefaults();

// What the profiles need from the document layer; empty hooks mean no document facts.
struct DeclarationProfileServices
{
    std::function<bool(IKernoDoc*)> isFramesetDocument;
    std::function<const BlankDocumentProfile*(IKernoDoc*)> documentType;
};
void SetDeclarationProfileServices(DeclarationProfileServices services);

DeclarationProfileRef GetDefaultDeclarationProfile(const BlankDocumentProfile* type);
DeclarationProfileRef GetDefaultHtmlDeclarationProfile();
DeclarationProfileRef GetDefaultXhtmlDeclarationProfile();
DeclarationProfileRef GetDefaultDeclarationProfileForDocument(IKernoDoc* document);
DeclarationProfileRef GetHtml401FramesetProfile();
DeclarationProfileRef GetXhtml1FramesetProfile();

bool IsHtmlRootedProfile(const DocumentTypeDeclarationProfile* profile);
bool IsHtml5Profile(const DocumentTypeDeclarationProfile* profile);
bool IsXhtmlProfile(const DocumentTypeDeclarationProfile* profile);
bool IsPlainHtmlProfile(const DocumentTypeDeclarationProfile* profile);
bool IsHtml4StrictProfile(const DocumentTypeDeclarationProfile* profile);
bool IsHtml4TransitionalProfile(const DocumentTypeDeclarationProfile* profile);
bool IsXhtmlStrictProfile(const DocumentTypeDeclarationProfile* profile);
bool IsFramesetProfile(const DocumentTypeDeclarationProfile* profile);
bool IsNoneProfile(const DocumentTypeDeclarationProfile* profile);
bool ProfileMatchesDeclaration(const DocumentTypeDeclarationProfile* profile, const CString& text);
bool ProfilesHaveSameId(const DocumentTypeDeclarationProfile* a, const DocumentTypeDeclarationProfile* b);
