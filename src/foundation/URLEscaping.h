#pragma once
// Decoding and encoding of link texts. Server markup embedded in a link (a PHP or
// ASP block inside an attribute value) is left as it stands, and a "javascript:"
// URL is never touched.

#include "mfc/CString.h"

#include <functional>
#include <string>
#include <string_view>

class DocTypeContext;

// Services of later subsystems that the escaping code asks for; each may be left empty.
struct URLEscapingServices
{
    // Appends the server-markup block that begins at `start` to `out` and returns the
    // index just after it, or returns -1 when no block begins there.
    std::function<int(std::u16string_view text, std::u16string& out, int start,
                      const DocTypeContext* context)>
        findServerMarkup;
    // The "Encode Special Characters in URLs" preference of "HTML Preferences" (default 0).
    std::function<int()> encodingMode;
    // Whether the active document is an XSLT document.
    std::function<bool()> activeDocumentIsXSLT;
};
void SetURLEscapingServices(URLEscapingServices services);

enum : unsigned
{
    kUnescapeNoServerMarkup = 4,
};
enum : unsigned
{
    kEscapeAlways = 1,
    kEscapeAsBytes = 2,
    kEscapeNoServerMarkup = 4,
    kEscapeNumericReferenceAmpersand = 8,
};

bool IsJavascriptURL(LPCTSTR text);
void UnescapeURL(const CString& input, CString& out, int* firstServerMarkup = nullptr, int codePage = -1,
                 unsigned flags = 0, const DocTypeContext* context = nullptr);
void EscapeURL(const CString& input, CString& out, unsigned flags = 0, int codePage = -1,
               const DocTypeContext* context = nullptr);
bool SplitURLQuery(const CString& url, CString& query, int& position);

// While one of these lives, results are remembered; the last one to go empties the cache.
class StUnescapeURLCache
{
public:
    StUnescapeURLCache();
    ~StUnescapeURLCache();
    StUnescapeURLCache(const StUnescapeURLCache&) = delete;
    StUnescapeURLCache& operator=(const StUnescapeURLCache&) = delete;
};

class StSplitURLQueryCache
{
public:
    StSplitURLQueryCache();
    ~StSplitURLQueryCache();
    StSplitURLQueryCache(const StSplitURLQueryCache&) = delete;
    StSplitURLQueryCache& operator=(const StSplitURLQueryCache&) = delete;
};
