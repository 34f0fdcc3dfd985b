#pragma once
// Whether a file is read as XML: an XML file name or a head text that starts with "<",
// except XSL style sheets while an XSLT document type is registered.

#include "mfc/CString.h"
#include "win/WinTypes.h"

class ZVFile;

bool IsXmlText(const CString& fileName, const CString& headText, bool checkXsl);
// The head text is the file's leading XML declaration.
bool IsXmlFile(ZVFile& file, const CString& fileName, bool checkXsl);
// At most 256 characters of the declaration found in the bytes become the head text.
bool IsXmlBytes(const CString& fileName, const BYTE* bytes, size_t length, CString& headText, bool checkXsl);
// Whether XSL style sheets are told apart: while the registry is empty, yes (not remembered).
bool XslCheckWanted();
