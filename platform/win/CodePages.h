#pragma once
// Code pages keep their Windows numbers throughout the program. CodePageService maps each
// number onto an ICU converter through one table (CodePageTable.inc) and plays the part of
// the system's multi-language service: conversions both ways, family code pages, web charset
// names and the list of encodings. MultiByteToWideChar and WideCharToMultiByte keep the
// Windows signatures, counts, flags and GetLastError codes on top of it.
//
// Conversions are byte-faithful: a byte-order mark is neither added nor removed (U+FEFF
// converts like any other character), so BOM handling stays with the file readers.

#include "win/WinTypes.h"

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#define CP_ACP 0
#define CP_OEMCP 1
#define CP_MACCP 2
#define CP_THREAD_ACP 3
#define CP_SYMBOL 42
#define CP_WINUNICODE 1200
#define CP_UTF7 65000
#define CP_UTF8 65001

#define MB_PRECOMPOSED 0x00000001
#define MB_COMPOSITE 0x00000002
#define MB_USEGLYPHCHARS 0x00000004
#define MB_ERR_INVALID_CHARS 0x00000008

#define WC_DISCARDNS 0x00000010
#define WC_SEPCHARS 0x00000020
#define WC_DEFAULTCHAR 0x00000040
#define WC_ERR_INVALID_CHARS 0x00000080
#define WC_COMPOSITECHECK 0x00000200
#define WC_NO_BEST_FIT_CHARS 0x00000400

#define MAX_DEFAULTCHAR 2
#define MAX_LEADBYTES 12

struct CPINFO
{
    UINT MaxCharSize;
    BYTE DefaultChar[MAX_DEFAULTCHAR];
    BYTE LeadByte[MAX_LEADBYTES];
};
using LPCPINFO = CPINFO*;

// Bytes to UTF-16. cbMultiByte -1 converts up to and including the terminating NUL. With a
// null destination or cchWideChar 0 the needed count is returned. Errors return 0 with
// ERROR_INVALID_PARAMETER (bad code page or arguments), ERROR_INVALID_FLAGS,
// ERROR_INSUFFICIENT_BUFFER, or ERROR_NO_UNICODE_TRANSLATION (invalid input under
// MB_ERR_INVALID_CHARS; without it invalid input becomes U+FFFD).
int MultiByteToWideChar(UINT CodePage, DWORD dwFlags, LPCSTR lpMultiByteStr, int cbMultiByte,
                        LPWSTR lpWideCharStr, int cchWideChar);

// UTF-16 to bytes. lpDefaultChar (one or two bytes, NUL-terminated) replaces characters the code
// page cannot hold, else the code page's own default ('?'); *lpUsedDefaultChar tells whether
// that happened. Both must be null for CP_UTF7 and CP_UTF8. Unless WC_NO_BEST_FIT_CHARS is given,
// best-fit mappings are used first and do not count as default characters.
// WC_ERR_INVALID_CHARS makes an unpaired surrogate fail with ERROR_NO_UNICODE_TRANSLATION.
int WideCharToMultiByte(UINT CodePage, DWORD dwFlags, LPCWSTR lpWideCharStr, int cchWideChar,
                        LPSTR lpMultiByteStr, int cbMultiByte, LPCSTR lpDefaultChar,
                        LPBOOL lpUsedDefaultChar);

// The system's ANSI and OEM code pages. This platform answers 1252 and 437 unless the
// process chose otherwise through CodePageService::setAnsiCodePage.
UINT GetACP();
UINT GetOEMCP();
BOOL IsValidCodePage(UINT CodePage);
BOOL GetCPInfo(UINT CodePage, LPCPINFO lpCPInfo);

struct CodePageInfo
{
    UINT codePage;
    const char* converterName;  // ICU converter name
    const char* webCharsetName; // the web (MIME) name, lower case
    UINT familyCodePage;        // the Windows code page of the same script family
    BYTE gdiCharSet;            // the GDI character set that goes with it
    const char* description;
};

class CodePageService
{
public:
    // Outcome of one conversion.
    enum class Status
    {
        Ok,              // everything converted exactly (or by best fit)
        Substituted,     // some input was invalid or unmappable and was replaced
        Stopped,         // stopped at the first invalid/unmappable input (as asked)
        UnknownCodePage, // no converter for this code page
        Failed           // converter error
    };

    struct DecodeOptions
    {
        bool stopOnInvalid = false; // stop instead of writing U+FFFD
    };

    struct EncodeOptions
    {
        // Bytes written for a character the code page cannot hold; empty means the code
        // page's default character.
        std::string_view defaultChar;
        bool bestFit = true;              // allow best-fit (fallback) mappings
        bool stopOnUnmappable = false;    // stop instead of writing the default character
        bool stopOnLoneSurrogate = false; // fail on an unpaired surrogate
    };

    struct DecodeResult
    {
        Status status = Status::UnknownCodePage;
        std::u16string text;
        std::vector<std::size_t> invalidOffsets; // byte offsets of the replaced sequences
    };

    struct EncodeResult
    {
        Status status = Status::UnknownCodePage;
        std::string bytes;
        std::vector<std::size_t> unmappedIndexes; // UTF-16 unit index of each replaced character
    };

    // One guess of detectCodePages: the code page, how sure the detector is (0-100) and the share
    // of the text that supports it (0-100; the detector judges the whole text, so always 100).
    struct DetectedCodePage
    {
        UINT codePage;
        int confidence;
        int documentPercent;
    };

    static CodePageService& instance();

    ~CodePageService();
    CodePageService(const CodePageService&) = delete;
    CodePageService& operator=(const CodePageService&) = delete;

    // CP_ACP, CP_OEMCP and CP_THREAD_ACP become the real numbers; others stay as they are.
    UINT resolve(UINT codePage) const;
    UINT ansiCodePage() const;
    void setAnsiCodePage(UINT codePage);

    // The table row of a code page (after resolve), or null.
    const CodePageInfo* info(UINT codePage) const;
    bool isKnown(UINT codePage) const { return info(codePage) != nullptr; }
    // Both code pages known and a conversion between them possible (every known code page
    // converts to and from UTF-16).
    bool isConvertible(UINT fromCodePage, UINT toCodePage) const;
    // 0 when the code page is unknown.
    UINT familyCodePage(UINT codePage) const;
    // The web charset name ("utf-8" for 65001); empty when unknown.
    std::u16string charsetName(UINT codePage) const;
    // Case-insensitive lookup of a charset name or alias ("Shift_JIS", "latin1", "utf8"...);
    // 0 when no code page of the table answers to it.
    UINT codePageOfCharsetName(std::u16string_view name) const;
    // Every code page of the table, in table order.
    std::vector<UINT> codePages() const;
    // The most bytes one UTF-16 unit can need, shift sequences included: 1 for single-byte code
    // pages, 2 for the double-byte ones, 4 for UTF-8.
    UINT maxCharSize(UINT codePage) const;

    // The likeliest code pages of 8-bit text, best first, at most maxCandidates and only code pages
    // of the table; empty when nothing fits.
    std::vector<DetectedCodePage> detectCodePages(std::string_view bytes, std::size_t maxCandidates) const;

    DecodeResult decode(UINT codePage, std::string_view bytes, const DecodeOptions& options) const;
    DecodeResult decode(UINT codePage, std::string_view bytes) const { return decode(codePage, bytes, {}); }
    EncodeResult encode(UINT codePage, std::u16string_view text, const EncodeOptions& options) const;
    EncodeResult encode(UINT codePage, std::u16string_view text) const { return encode(codePage, text, {}); }

private:
    CodePageService();
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};
