#include "runmodel/RunTextHelpers.h"

#include "foundation/URLEscaping.h"
#include "runmodel/EntityCodec.h"
#include "runmodel/Run.h"

#include <string>

namespace
{
constexpr std::int64_t kAttrOrig = 258;

bool IsDecimalDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

bool IsHexDigit(char16_t c)
{
    return IsDecimalDigit(c) || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

// Length of the numeric reference "&#…;" or "&#x…;" (at most four digits) that starts at i, or 0.
std::size_t NumericReferenceLength(std::u16string_view text, std::size_t i)
{
    std::size_t j = i + 2;
    bool hex = false;
    if (j < text.size() && (text[j] == u'x' || text[j] == u'X'))
    {
        hex = true;
        ++j;
    }
    const std::size_t digitsStart = j;
    while (j < text.size() && j - digitsStart < 4 && (hex ? IsHexDigit(text[j]) : IsDecimalDigit(text[j])))
        ++j;
    if (j == digitsStart || j >= text.size() || text[j] != u';')
        return 0;
    return j + 1 - i;
}
} // namespace

bool GetDecodedAttributeValue(const Run* run, CString& output, int codePage)
{
    const char16_t* orig = run ? run->GetAttribute(kAttrOrig, nullptr) : nullptr;
    if (!orig)
        return false;
    UnescapeURL(CString(orig), output, nullptr, codePage, kUnescapeNoServerMarkup);
    return true;
}

void EncodeEntityText(EntityCodec& codec, const CString& input, CString& out, bool keepASCII,
                      bool doNotPreserve)
{
    const std::u16string_view text(input.GetString(), static_cast<std::size_t>(input.GetLength()));
    std::u16string result;
    result.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i)
    {
        const char16_t c = text[i];
        if (c < 127 && keepASCII)
        {
            result.push_back(c);
            continue;
        }
        if (!doNotPreserve && c == u'&')
        {
            std::size_t length = 0;
            if (i + 1 < text.size() && text[i + 1] == u'#')
                length = NumericReferenceLength(text, i);
            else if (std::size_t semicolon = text.find(u';', i + 1); semicolon != std::u16string_view::npos)
            {
                const std::u16string name(text.substr(i, semicolon + 1 - i));
                if (codec.LookupEntity(name.c_str()))
                    length = name.size();
            }
            if (length)
            {
                result.append(text.substr(i, length));
                i += length - 1;
                continue;
            }
        }
        if (const char16_t* entity = codec.GetEntityForChar(c))
        {
            result.push_back(u'&');
            result.append(entity);
            result.push_back(u';');
        }
        else
            result.push_back(c);
    }
    out = CString(result.c_str(), static_cast<int>(result.size()));
}

void EncodeEntities(CString& out, int codePage, const CString& input, bool keepASCII, bool doNotPreserve)
{
    EntityCodec codec(codePage);
    EncodeEntityText(codec, input, out, keepASCII, doNotPreserve);
}
