#include "runmodel/XmlFileDetection.h"

#include "foundation/EncodingDetection.h"
#include "foundation/ZVFile.h"
#include "runmodel/BlankDocumentProfile.h"

bool IsXmlText(const CString& fileName, const CString& headText, bool checkXsl)
{
    if (headText.IsEmpty() ? !IsXmlFileName(fileName) : headText[0] != u'<')
        return false;
    if (checkXsl && headText.Left(5) == u"<?xml")
    {
        const bool xslName = fileName.GetLength() >= 4 && fileName.Right(4).CompareNoCase(u".xsl") == 0;
        if (xslName || headText.Find(u"xsl:stylesheet") >= 0 || headText.Find(u"xsl:template") >= 0)
            return false;
    }
    return true;
}

bool IsXmlFile(ZVFile& file, const CString& fileName, bool checkXsl)
{
    CString head;
    file.GetXmlDeclaration(head);
    return IsXmlText(fileName, head, checkXsl);
}

bool IsXmlBytes(const CString& fileName, const BYTE* bytes, size_t length, CString& headText, bool checkXsl)
{
    char16_t buffer[256];
    const int n = bytes ? FindXmlDeclaration(bytes, length, buffer, 256) : 0;
    headText = n > 0 ? CString(buffer, n) : CString();
    return IsXmlText(fileName, headText, checkXsl);
}

bool XslCheckWanted()
{
    static int answer = -1;
    if (answer >= 0)
        return answer == 1;
    if (GetDocumentTypes().empty())
        return true;
    answer = 0;
    for (const DocumentTypeRef& type : GetDocumentTypes())
        if (type->internalType == 5)
            answer = 1;
    return answer == 1;
}
