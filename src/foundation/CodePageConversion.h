#pragma once
// Every conversion between the program's UTF-16 text and bytes in a code page goes
// through here: the code-page service first, then the code page's family, then the
// plain system conversions. Also buffer sizing, code-page tests, charset names,
// Unicode normalisation and short-lived multibyte strings for byte-string interfaces.

#include "mfc/CString.h"
#include "win/WinTypes.h"

#include <string>
#include <string_view>

// Code page -1 is the system's ANSI code page.
int MultiByteToWide(int codePage, const char* bytes, int byteCount, char16_t* dest, int capacity,
                    HRESULT* result);
int MultiByteToWide(int codePage, const char* bytes, int byteCount, char16_t* dest, int capacity);
int MultiByteToCString(int codePage, const char* bytes, int byteCount, CString& out);
int MultiByteToCString(int codePage, const char* bytes, int byteCount, CString& out, HRESULT* result);
// Bit 0 of the flags allows the family and system fallbacks.
int WideToMultiByte(int codePage, const char16_t* text, int count, char* dest, int capacity, HRESULT* result,
                    unsigned flags);
int WideToMultiByte(int codePage, const char16_t* text, int count, char* dest, int capacity);
int GetMultiByteBufferSize(int codePage, int unitCount);
void CStringFromUTF8(const char* utf8, CString& out);

inline bool IsUTF8CodePage(int codePage)
{
    return codePage == 65001;
}
inline bool IsUnicodeCodePage(int codePage)
{
    return codePage == 1200 || codePage == 1201 || codePage == 12000 || codePage == 12001 ||
           codePage == 65001;
}
inline bool IsSameCodePage(int a, int b)
{
    return a == b;
}
UINT GetSystemCodePage();
bool GetCharsetNameOfCodePage(CString& name, int codePage);
bool GetCharsetNameOfCodePage(char16_t* buffer, int length, int codePage);

// Forms: 2 NFD, 3 NFC, 4 NFKD, 5 NFKC; any other form leaves the text alone.
int GetNormalizedLength(int form, const char16_t* text, int length);
int NormalizeText(int form, const char16_t* text, int length, char16_t* dest, int capacity);
int NormalizeCString(int form, CString& text);

void StartTextServices();
void StopTextServices();
// Remembered once the name "gb18030" has been resolved (0 until then).
int GetGB18030CodePage();
void SetGB18030CodePage(int codePage);

// A UTF-16 text converted to bytes for a byte-string interface. Short texts share one
// process-wide buffer, so they allocate nothing; one thread at a time.
class TempMBConvertionString
{
public:
    TempMBConvertionString(int codePage, const char16_t* text, int count);
    virtual ~TempMBConvertionString();
    TempMBConvertionString(const TempMBConvertionString&) = delete;
    TempMBConvertionString& operator=(const TempMBConvertionString&) = delete;

    virtual int Convert(int codePage, const char16_t* text, int count);
    virtual const char* GetBytes() const { return m_buffer; }
    virtual int GetByteLength() const { return m_length; }
    bool UsesSharedBuffer() const { return m_shared; }

protected:
    TempMBConvertionString() = default;
    void Reserve(int length);
    void Release();

    char* m_buffer = nullptr;
    int m_capacity = 0;
    int m_length = 0;
    bool m_shared = false;
};

// The same in the system's ANSI code page; a negative count means up to the NUL.
class MBAPIString : public TempMBConvertionString
{
public:
    MBAPIString() = default;
    MBAPIString(const char16_t* text, int count = -1);
    virtual const char* SetText(const char16_t* text, int count = -1);
};

// Text files read and saved back unchanged even where their bytes are invalid in the
// code page: each byte that does not convert becomes the lone surrogate U+DC00 + byte,
// and such a surrogate becomes that byte again on the way out.
std::u16string DecodeBytesKeepingInvalid(int codePage, std::string_view bytes);
std::string EncodeTextRestoringBytes(int codePage, std::u16string_view text);
