#pragma once
// Builds a run tree from the events of the Xerces scanner, the same tree the HTML parser
// builds, so that XML documents are handled like any other. Beside the tree it keeps the
// XML declaration, the grammar location, the declared namespace URIs and the validation
// messages by source file.

#include "runmodel/ErrorInterface.h"
#include "runmodel/ValidRunPtr.h"

#include <xercesc/framework/XMLDocumentHandler.hpp>
#include <xercesc/sax/DTDHandler.hpp>
#include <xercesc/sax/ErrorHandler.hpp>

#include <map>
#include <string>
#include <vector>

class IKernoRunFactory;
class Run;
class RunList;
class RunText;

namespace XERCES_CPP_NAMESPACE
{
class SAXParser;
}

// Installed as the parser's DTD handler too, so that the scanner reports the DOCTYPE.
class SAXToRunHandler : public XERCES_CPP_NAMESPACE::XMLDocumentHandler,
                        public XERCES_CPP_NAMESPACE::ErrorHandler,
                        public XERCES_CPP_NAMESPACE::DTDHandler
{
public:
    using MessageMap = std::map<std::u16string, std::vector<ErrorRef>>;

    SAXToRunHandler(IKernoRunFactory& factory, RunList* target, bool collectMessages,
                    XERCES_CPP_NAMESPACE::SAXParser* parser);
    ~SAXToRunHandler() override;
    SAXToRunHandler(const SAXToRunHandler&) = delete;
    SAXToRunHandler& operator=(const SAXToRunHandler&) = delete;

    void SetStopAtFirstFatalError(bool stop) { m_stopAtFirstFatal = stop; }
    void SetSuppressErrors(bool suppress) { m_suppressErrors = suppress; }

    // The document-type identifier when there is one, else the schema location.
    bool GetGrammarLocation(std::u16string& location) const;
    bool GetNamespaceURIs(std::vector<std::u16string>& uris) const;
    const MessageMap* GetMessages() const { return m_collectMessages ? &m_messages : nullptr; }
    bool FatalErrorSeen() const { return m_fatalErrorSeen; }
    const std::u16string& GetVersion() const { return m_version; }
    const std::u16string& GetEncoding() const { return m_encoding; }
    const std::u16string& GetStandalone() const { return m_standalone; }
    const std::u16string& GetActualEncoding() const { return m_actualEncoding; }
    const std::u16string& GetDocumentTypeId() const { return m_documentTypeId; }
    const std::u16string& GetSchemaLocation() const { return m_schemaLocation; }
    const std::u16string& GetSystemId() const { return m_systemId; }
    // Frees the runs built so far, or the tree once it was attached to the target; the target's
    // other children are the caller's and stay.
    void DiscardRuns();

    // The scanner's DOCTYPE event, handed on by the parser the manager makes.
    void doctypeDecl(const XMLCh* publicId, const XMLCh* systemId);

    // XMLDocumentHandler
    void docCharacters(const XMLCh* chars, XMLSize_t length, bool cdataSection) override;
    void docComment(const XMLCh* comment) override;
    void docPI(const XMLCh* target, const XMLCh* data) override;
    void endDocument() override;
    void endElement(const XERCES_CPP_NAMESPACE::XMLElementDecl& elemDecl, unsigned int uriId, bool isRoot,
                    const XMLCh* prefixName) override;
    void endEntityReference(const XERCES_CPP_NAMESPACE::XMLEntityDecl& entDecl) override;
    void ignorableWhitespace(const XMLCh* chars, XMLSize_t length, bool cdataSection) override;
    void resetDocument() override;
    void startDocument() override;
    void startElement(const XERCES_CPP_NAMESPACE::XMLElementDecl& elemDecl, unsigned int uriId,
                      const XMLCh* prefixName,
                      const XERCES_CPP_NAMESPACE::RefVectorOf<XERCES_CPP_NAMESPACE::XMLAttr>& attrList,
                      XMLSize_t attrCount, bool isEmpty, bool isRoot) override;
    void startEntityReference(const XERCES_CPP_NAMESPACE::XMLEntityDecl& entDecl) override;
    void XMLDecl(const XMLCh* versionStr, const XMLCh* encodingStr, const XMLCh* standaloneStr,
                 const XMLCh* autoEncodingStr) override;

    // ErrorHandler
    void warning(const XERCES_CPP_NAMESPACE::SAXParseException& exc) override;
    void error(const XERCES_CPP_NAMESPACE::SAXParseException& exc) override;
    void fatalError(const XERCES_CPP_NAMESPACE::SAXParseException& exc) override;
    void resetErrors() override;

    // DTDHandler: nothing to do.
    void notationDecl(const XMLCh*, const XMLCh*, const XMLCh*) override {}
    void unparsedEntityDecl(const XMLCh*, const XMLCh*, const XMLCh*, const XMLCh*) override {}
    void resetDocType() override {}

private:
    void appendRun(Run* run, bool enter);
    void closeElement(const std::u16string& name);
    void record(const XERCES_CPP_NAMESPACE::SAXParseException& exc, bool warning);
    void freeTree();
    std::u16string uriText(unsigned int uriId) const;

    IKernoRunFactory& m_factory;
    Run* m_lastRun = nullptr;
    Run* m_currentParent = nullptr;
    Run* m_topRun = nullptr;
    RunText* m_currentText = nullptr;
    std::u16string m_version, m_encoding, m_standalone, m_actualEncoding;
    bool m_grammarKnown = false;
    std::u16string m_documentTypeId;
    std::u16string m_schemaLocation;
    std::u16string m_systemId;
    std::vector<std::u16string> m_namespaceURIs;
    RunList* m_target = nullptr;
    ValidRunPtr<Run> m_attachedRun;
    bool m_fatalErrorSeen = false;
    bool m_stopAtFirstFatal = false;
    bool m_collectMessages = false;
    bool m_suppressErrors = false;
    MessageMap m_messages;
    XERCES_CPP_NAMESPACE::SAXParser* m_parser = nullptr;
    bool m_insideEntityReference = false;
};
