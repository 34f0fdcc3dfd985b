#pragma once
// Document types: one record per type read from the Configuration "DocumentTypes"
// files, kept in loading order in one process-wide registry, and the questions the
// rest of the program asks of it (the type of a file, MIME types, server models).

#include "mfc/CString.h"

#include <functional>
#include <memory>
#include <vector>

class IKernoDoc;
class ServerModel;

class BlankDocumentProfile
{
public:
    BlankDocumentProfile();
    virtual ~BlankDocumentProfile();

    ServerModel* GetServerModel();
    ServerModel* GetPriorServerModel();
    int AskUsePriorServerModel();
    BlankDocumentProfile* FindTypeWithDynamicId() const;
    bool IsBuiltInType() const;
    bool IsJavaScriptType() const;
    // 1 when the type takes a DOCTYPE (optional or required).
    bool AcceptsDoctype() const;

    CString id;
    CString title;
    CString description;
    CString previewFile;
    CString newDocumentPath;
    std::vector<CString> extensions;
    std::vector<CString> dtdContexts;
    CString mimeType;
    CString defaultExtension;
    CString serverModelName;
    CString priorServerModelName;
    unsigned char htmlFamily = 0;
    unsigned char dynamic = 0;
    unsigned char writeByteOrderMark = 1;
    int internalType = -1;
    int iconId = 6182;
    CString newDocumentName;
    CString dynamicId;
    // Caches of the server-model look-ups; kNotLookedUp until first asked.
    ServerModel* serverModel;
    ServerModel* priorServerModel;

    static ServerModel* const kNotLookedUp;
};

using DocumentTypeRef = std::shared_ptr<BlankDocumentProfile>;

// What the document types need from layers built later (documents, sites, server
// models, preferences). Each hook may be left empty; the registry then answers as if
// there were no document, no site and no server model.
struct DocumentTypeServices
{
    std::function<ServerModel*(const CString& name)> findServerModel;
    std::function<CString(ServerModel*)> serverModelDisplayName;
    // -1 when the model cannot tell.
    std::function<int(ServerModel*, IKernoDoc*)> canRecognizeDocument;
    // The display name of the server model of the document's site; empty when none.
    std::function<CString(IKernoDoc*)> documentSiteServerModelName;
    // Whether the document's html or body start tag was implied.
    std::function<bool(IKernoDoc*)> isFragmentDocument;
    std::function<bool()> hasCurrentSite;
    std::function<CString()> currentSiteDefaultDocumentTypeId;
    std::function<int()> currentSiteServerObjectsVersion;
    // The server-objects version dialog: 1 or 0 when confirmed, -1 when cancelled.
    std::function<int(BlankDocumentProfile*)> askServerObjectsVersion;
    std::function<bool(const CString& name)> isConfiguredServerModel;
};
void SetDocumentTypeServices(DocumentTypeServices services);
const DocumentTypeServices& GetDocumentTypeServices();

// The registry, in loading order.
const std::vector<DocumentTypeRef>& GetDocumentTypes();
void AddDocumentType(DocumentTypeRef type);
// Internal type, htmlFamily and dynamic for an `internaltype` value.
void ApplyInternalTypeName(BlankDocumentProfile& type, const CString& internalTypeName);

BlankDocumentProfile* FindDocumentTypeInfo(const CString& id);
BlankDocumentProfile* FindDocumentTypeInfoForFile(const CString& fileName, IKernoDoc* document = nullptr,
                                                  int* matched = nullptr);
BlankDocumentProfile* FindDocumentTypeForServerModel(ServerModel* model);
BlankDocumentProfile* FindDocumentTypeByIdOrInternalType(const CString& id, int internalType);
BlankDocumentProfile* GetHtmlDocumentTypeInfo();
BlankDocumentProfile* GetXmlDocumentTypeInfo();
CString GetDefaultDocumentTypeId();
CString GetDocumentTypeIdForInternalType(int internalType, const CString& fileName);
CString GetDocumentTypeIdForTitle(const CString& title);
int GetInternalTypeForId(const CString& id);
int GetDocumentTypeIndex(const BlankDocumentProfile* type);
// filter: 0 every type, 1 server types other than XSLT, 2 static types.
void ListDocumentTypes(bool useTitles, int filter, std::vector<CString>& list, bool includeRetired);

CString GetServerLanguageName(const BlankDocumentProfile* type);
CString GetServerName(const BlankDocumentProfile* type);
CString GetServerModelFolderName(const BlankDocumentProfile* type);

void RegisterExtensionMimeType(const CString& extension, const CString& mimeType);
CString GetMimeTypeForExtension(const CString& extension);
CString GetMimeTypeForURI(const CString& uri);
bool IsRegisteredMimeType(const CString& mimeType);
bool IsXmlFileName(const CString& fileName);

void RemoveTypesWithMissingServerModels();
void ClearDocumentTypes();
