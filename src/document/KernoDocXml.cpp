// XML pages: the tests that decide whether a page is read by the XML reader, and the XML
// parse itself with its messages and document-type context.
#include "document/KernoDoc.h"

#include "foundation/EncodingDetection.h"
#include "foundation/URLPathConversions.h"
#include "mfc/CException.h"
#include "mfc/CFile.h"
#include "runmodel/DTDParseContext.h"
#include "runmodel/XMLDocumentParse.h"
#include "runmodel/XmlFileDetection.h"

#include <algorithm>

namespace
{
// The XML test looks for a declaration in this many characters of the page.
constexpr std::size_t kXmlHeadLength = 256;

bool ContainsNoCaseAscii(const CString& text, const char16_t* word)
{
    CString upper = text;
    upper.MakeUpper();
    return upper.Find(word) >= 0;
}
} // namespace

bool KernoDoc::IsXmlContent(std::u16string_view text, bool textForm, CString& dtdText)
{
    dtdText.Empty();
    // The head is the page's leading XML declaration, as a file's test takes it; a page
    // without one is XML only by its name.
    char16_t head[kXmlHeadLength + 1];
    const int found =
        FindXmlDeclaration(text.data(), std::min(text.size(), kXmlHeadLength), head, kXmlHeadLength + 1);
    const CString headText = found > 0 ? CString(head, found) : CString();
    // While a file is opened its path stands for the document's.
    const CString& path = !m_representedPath.IsEmpty() ? m_representedPath
                          : !m_loadPath.IsEmpty()      ? m_loadPath
                                                       : m_pathName;
    if (!::IsXmlText(path, headText, XslCheckWanted()))
        return false;

    DTDParseContext reader(&m_parseCodec);
    std::u16string declaration;
    reader.ReadDeclarationFromText(declaration, std::u16string(text));
    dtdText = CString(declaration.data(), static_cast<int>(declaration.size()));
    // Reading the declaration may have switched the codec.
    m_parseCodec.SetCodePage(m_codePage);

    if (dtdText.Find(u"HTML") >= 0 || dtdText.Find(u"html") >= 0 ||
        m_docTypeContext.languageKind == DocTypeContext::kXslt)
        return false;
    // A text names no grammar the reader could fetch.
    if (textForm && (ContainsNoCaseAscii(dtdText, u"SYSTEM") || ContainsNoCaseAscii(dtdText, u"PUBLIC")))
        return false;
    return true;
}

BOOL KernoDoc::IsXmlText(const char16_t* text, int length, CString& dtdText)
{
    dtdText.Empty();
    if (!text)
        return FALSE;
    const std::size_t n =
        length > 0 ? static_cast<std::size_t>(length) : std::char_traits<char16_t>::length(text);
    return IsXmlContent(std::u16string_view(text, n), true, dtdText) ? TRUE : FALSE;
}

BOOL KernoDoc::IsXmlFile(CFile& file, CString& dtdText)
{
    dtdText.Empty();
    ULONGLONG position = 0;
    try
    {
        position = file.GetPosition();
        file.SeekToBegin();
    }
    catch (CFileException* e)
    {
        e->Delete();
        return FALSE;
    }
    std::string bytes;
    std::u16string text;
    int codePage = 0;
    bool hasBOM = false;
    const BOOL read = ReadFileText(file, bytes, text, codePage, hasBOM, false);
    try
    {
        file.Seek(static_cast<LONGLONG>(position), CFile::begin);
    }
    catch (CFileException* e)
    {
        e->Delete();
    }
    return read && IsXmlContent(text, false, dtdText) ? TRUE : FALSE;
}

KernoDoc::XmlChoice KernoDoc::ChooseXmlParse()
{
    XmlChoice choice;
    if (m_xmlTestOfFile)
    {
        choice.fromFile = true;
        choice.xml = IsXmlContent(m_source.View(), false, choice.dtdText);
    }
    else if (m_xmlParseMode == kXmlParseDecide)
        choice.xml = IsXmlContent(m_source.View(), true, choice.dtdText);
    else
        choice.xml = m_xmlParseMode == kXmlParseAlways;
    return choice;
}

unsigned KernoDoc::BaseParseFlags(unsigned parseFlags) const
{
    // Pages of the program's own (not the user's) have their localisable strings resolved.
    if (!m_userDocument)
        parseFlags |= 0x10;
    if (parseFlags & 0x04)
        parseFlags |= 0x40;
    return parseFlags;
}

CString KernoDoc::XmlSystemId() const
{
    const CString& path = !m_loadPath.IsEmpty() ? m_loadPath : m_pathName;
    if (path.IsEmpty())
        return GetDocumentURLString();
    CString url;
    FilePathToFileURL(path.GetString(), url);
    return url;
}

void KernoDoc::AdoptXmlDeclaration(const CString& dtdText)
{
    const bool wasXml = m_docTypeContext.languageKind == DocTypeContext::kXml;
    m_docTypeContext.SetLanguageKind(DocTypeContext::kXml);
    if (!wasXml)
        m_docTypeContext.documentType = GetDefaultHtmlDocTypeContext().documentType;
    m_docTypeContext.SetDoctypeText(dtdText);
}

BOOL KernoDoc::ParseXMLText(const char16_t* text, int length, const CString& dtdText, RunList* target,
                            unsigned parseFlags)
{
    m_xmlMessages.clear();
    if (!text || !target)
        return FALSE;
    const std::size_t n =
        length > 0 ? static_cast<std::size_t>(length) : std::char_traits<char16_t>::length(text);

    XMLDocumentParseSettings settings;
    settings.doctypeText = dtdText;
    settings.systemId = XmlSystemId();
    settings.parseFlags = parseFlags;
    XMLDocumentParseResult result;
    const XMLDocumentParseStatus status =
        ParseXMLDocumentText(text, n, target, m_runFactory, &m_parseCodec, settings, &result);
    // The codec serves the document's code page, whatever the declaration switched it to.
    m_parseCodec.SetCodePage(m_codePage);
    if (status != XMLDocumentParseStatus::kParsed)
    {
        for (const auto& [source, messages] : result.messages)
            m_xmlMessages.insert(m_xmlMessages.end(), messages.begin(), messages.end());
        return FALSE;
    }

    // The code page follows the declaration in the synchronisation pass that ends the rebuild,
    // by the rule it applies to the charset META as well.
    AdoptXmlDeclaration(dtdText);
    return TRUE;
}
