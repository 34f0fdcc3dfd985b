#pragma once
// Small text helpers used across the program: hex text, URL and path shapes, comma
// lists, white space and line ends, and list numbering.

#include "mfc/CString.h"

#include <list>
#include <vector>

void BytesToHex(int length, const BYTE* bytes, char16_t* output);
void FileURLToPath(LPCTSTR text, CString& output);
bool ToBackslashPath(CString& path, bool addTrailing);
// 0 empty, 1 scheme or drive ("x:" after at least one character), 2 site-root relative, 3 document relative.
int GetURLKind(LPCTSTR text);
CString ResolveTemplateOrLibraryPath(const CString& documentURL, const CString& path);
void AppendTabAndResourceStrings(CString& text, UINT id1, UINT id2);
void FormatCSSColorRGB(COLORREF color, CString& output, int notation);

void SplitQuotedCommaList(const CString& text, std::vector<CString>& elements);
void SplitCommaList(const CString& text, std::list<CString>& parts);
void CopyStringList(const std::list<CString>& source, std::list<CString>& destination);

void CollapseWhiteSpaceInPlace(CString& text, int codePage);
CString CollapseWhiteSpace(const CString& text);
void NormalizeLineEndsToLF(const CString& text, CString& output);
// Modes: 10 LF, 3338 CR LF, 13 CR.
void ConvertLineEndsFromLF(const CString& text, CString& output, int lineEndMode);

void FormatAlphabeticNumber(int n, CString& output, bool upperCase);
void FormatRomanNumber(int n, CString& output, bool upperCase);
