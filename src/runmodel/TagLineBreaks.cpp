#include "runmodel/TagLineBreaks.h"

#include "mfc/CArchive.h"

#include <algorithm>
#include <cstring>

bool TagLineBreaks::Equals(const TagLineBreaks& a, const TagLineBreaks& b)
{
    return std::memcmp(a.bytes, b.bytes, sizeof a.bytes) == 0;
}

void TagLineBreaks::Fill(TagLineBreaks& value, std::uint8_t byte)
{
    std::fill(std::begin(value.bytes), std::end(value.bytes), byte);
}

void TagLineBreaks::FillGroup(std::uint8_t* group, std::uint8_t byte)
{
    std::fill(group, group + 3, byte);
}

void TagLineBreaks::Serialize(TagLineBreaks& value, CArchive& archive)
{
    for (std::uint8_t& b : value.bytes)
    {
        if (archive.IsLoading())
        {
            BYTE read = 0;
            archive >> read;
            b = read;
        }
        else
            archive << static_cast<BYTE>(b);
    }
}

int ParseEntityEncodeKeyword(const char16_t* text)
{
    if (!text)
        return 0;
    auto equalsFolded = [text](const char16_t* word) {
        std::size_t i = 0;
        for (; text[i] && word[i]; ++i)
        {
            char16_t c = text[i];
            if (c >= u'A' && c <= u'Z')
                c = static_cast<char16_t>(c + 32);
            if (c != word[i])
                return false;
        }
        return text[i] == 0 && word[i] == 0;
    };
    if (equalsFolded(u"always"))
        return 1;
    if (equalsFolded(u"never"))
        return 2;
    return 0;
}
