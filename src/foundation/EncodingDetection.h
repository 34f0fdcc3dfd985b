#pragma once
// Finding the code page of a byte stream: byte-order marks, a leading XML
// declaration, a CSS @charset rule, byte-fed detectors (meta charset, UTF-8
// validity, Japanese multibyte patterns) and, when sniffing is allowed, the
// statistics of the content.

#include "win/WinTypes.h"

#include <functional>

class CFile;

bool DetectBOM(const BYTE* bytes, size_t length, int& codePage);
int GetBOMLength(const BYTE* bytes, size_t length);
int DetectBOMLength(const BYTE* bytes, size_t length, int& codePage);
int GetBOMBytes(BYTE* buffer, size_t bufferSize, int codePage);

bool ParseCharsetName(const char16_t* text, int length, int& codePage);
bool DetectCSSCharset(const BYTE* bytes, size_t length, int& codePage);

int ExtractXmlDeclaration(const BYTE* source, size_t length, BYTE* dest, size_t capacity);
int ExtractXmlDeclaration(const BYTE* source, size_t length, char16_t* dest, size_t capacity);
int ExtractXmlDeclaration(const char16_t* source, size_t length, char16_t* dest, size_t capacity);
int FindXmlDeclaration(const BYTE* source, size_t length, BYTE* dest, size_t capacity);
int FindXmlDeclaration(const BYTE* source, size_t length, char16_t* dest, size_t capacity);
int FindXmlDeclaration(const char16_t* source, size_t length, char16_t* dest, size_t capacity);
bool DetectXmlDeclEncoding(const BYTE* bytes, size_t length, int& codePage);

class EncodingDetector
{
public:
    explicit EncodingDetector(int result) : m_result(result) {}
    virtual ~EncodingDetector() = default;
    // Returns whether feeding should go on.
    virtual bool Feed(BYTE byte) = 0;
    int GetResult() const { return m_result; }

protected:
    int m_result;
    int m_state = 0;
};

// Reports 65001 once it sees UTF-8 multibyte sequences, -1 once it sees bytes that
// cannot be UTF-8 (four-byte sequences included); otherwise keeps its starting result.
class UTF8Detector : public EncodingDetector
{
public:
    explicit UTF8Detector(int initialResult) : EncodingDetector(initialResult) {}
    bool Feed(BYTE byte) override;
};

class JapaneseDetector : public EncodingDetector
{
public:
    JapaneseDetector() : EncodingDetector(-1) {}
    bool Feed(BYTE byte) override;
};

// Finds charset=... inside a meta tag before </head>.
class MetaTagDetector : public EncodingDetector
{
public:
    MetaTagDetector() : EncodingDetector(-1) {}
    bool Feed(BYTE byte) override;

private:
    const char* m_literal = nullptr;
    char16_t m_value[512] = {};
    int m_valueLength = 0;
};

bool DetectWithByteDetectors(const BYTE* bytes, size_t length, int& codePage, int initialUTF8Result,
                             bool sniff);
bool GuessEncodingFromContent(const BYTE* bytes, size_t length, int& codePage);
bool DetectEncodingFromBytes(const BYTE* bytes, size_t length, int& codePage, int initialUTF8Result,
                             bool sniff);
bool DetectDocumentEncoding(const BYTE* bytes, size_t length, int& codePage, bool uiLanguageFallback);

// The settings the document policy reads; the document-encoding and text services
// install them. Unset members give 65001, the ANSI code page, TRUE, the ANSI code
// page and false.
struct EncodingPolicyServices
{
    std::function<int()> newDocumentCodePage;
    std::function<int()> defaultCodePage;
    std::function<bool()> useDefaultEncodingForUndeclaredFiles;
    std::function<int()> uiLanguageCodePage;
    std::function<bool()> uiCharsetIsJapanese;
};
void SetEncodingPolicyServices(EncodingPolicyServices services);
// The new-document code page the policy uses (65001 unless installed).
int GetPolicyNewDocumentCodePage();
