#pragma once
// An XML page into runs in the two passes a document reads it with: the validating reader
// builds the element structure (XMLParserManager), then the source pass (XMLParserContext)
// reads the same text again and puts back what the reader does not keep, so that the tree
// writes back as the text it was read from. The runs are built apart from the target and
// reach it only when both passes succeed: a page either pass rejects leaves the target as
// it was, and the caller reads the page another way.

#include "mfc/CString.h"
#include "runmodel/SAXToRunHandler.h"

#include <string>

class DocTypeContext;
class EntityCodec;
class IHTMLParseHost;
class IHTMLParseNameProfile;
class IKernoDoc;
class IKernoRunFactory;
class RunList;
class TagInfoTable;

struct XMLDocumentParseSettings
{
    // The declaration text the XML test found; with "SYSTEM" in it the DTD is read and
    // the page validated against it.
    CString doctypeText;
    // The page's path or URL: the base of a relative grammar address.
    CString systemId;
    // The parse flags of the source pass (0x10 captures localisable strings).
    unsigned parseFlags = 0;
    // Whether the grammar location is worked out after the read (XMLParserManager::GetLocation).
    bool reportLocation = false;
    // Parser components of the document; null ones take the source pass's defaults.
    IHTMLParseNameProfile* profile = nullptr;
    TagInfoTable* tagTable = nullptr;
    IHTMLParseHost* host = nullptr;
    DocTypeContext* docType = nullptr;
    IKernoDoc* document = nullptr;
};

enum class XMLDocumentParseStatus
{
    kParsed = 0,
    // No target list, or no text.
    kUnusable,
    // The validating reader rejected the text (not well-formed, or invalid against its
    // grammar); the messages say why.
    kRejected,
    // The source pass could not follow the text over the tree.
    kSourceMismatch,
};

struct XMLDocumentParseResult
{
    XMLDocumentParseStatus status = XMLDocumentParseStatus::kUnusable;
    // The reader's messages by source file, also when the text was rejected.
    SAXToRunHandler::MessageMap messages;
    // The XML declaration's values, empty when absent.
    std::u16string version, encoding, standalone;
    // The code page the declaration names, 65001 when the page has none, or -1.
    int declaredCodePage = -1;
    // With reportLocation: the DTD or schema location.
    CString grammarLocation;
};

// Parses `length` UTF-16 characters of text and appends the runs (one "{ANY}" list run holding
// the page) to target. `codec` is the document's entity codec; a declared encoding switches it.
XMLDocumentParseStatus ParseXMLDocumentText(const char16_t* text, size_t length, RunList* target,
                                            IKernoRunFactory& factory, EntityCodec* codec,
                                            const XMLDocumentParseSettings& settings,
                                            XMLDocumentParseResult* result = nullptr);
