#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Tag and attribute names are held as numbers: row numbers of two built-in tables, and
// dynamic ids handed out on first use for every other name.

using KERNO_TAG_ID = std::uint64_t;
using KERNO_ATTR_ID = std::uint64_t;

inline constexpr KERNO_TAG_ID kInvalidTagId = 0;
inline constexpr KERNO_TAG_ID kBuiltInTagCount = 298;
inline constexpr KERNO_TAG_ID kFirstDynamicTagId = 4096;
inline constexpr KERNO_ATTR_ID kInvalidAttrId = 0;
inline constexpr KERNO_ATTR_ID kBuiltInAttrCount = 417;
inline constexpr KERNO_ATTR_ID kFirstDynamicAttrId = 0x10000;

struct TagNameRow
{
    std::uint64_t id;
    const char16_t* name;
};

// The transcribed tables themselves; the row number equals the id.
const TagNameRow* BuiltInTagTable();
const TagNameRow* BuiltInAttrTable();

KERNO_TAG_ID LookupTagId(const char16_t* name, bool exactCase);
KERNO_ATTR_ID LookupAttrId(const char16_t* name, bool exactCase, bool add);
const char16_t* GetTagName(KERNO_TAG_ID id);
const char16_t* GetAttrName(KERNO_ATTR_ID id);
const char16_t* GetTagNameForOutput(KERNO_TAG_ID id);
std::u16string GetTagNameLower(KERNO_TAG_ID id);
std::u16string GetAttrNameLower(KERNO_ATTR_ID id);
bool IsBuiltInTagName(const char16_t* name);

// A -1-terminated id list; empty items between commas are skipped, items are not trimmed.
std::vector<std::int64_t> ParseTagIdList(const char16_t* text);

bool IsGqTagName(const char16_t* name);
bool IsGqTagId(KERNO_TAG_ID id);
bool IsLxTagId(KERNO_TAG_ID id);
bool IsTemplateTagId(KERNO_TAG_ID id);
bool IsInstanceTagId(KERNO_TAG_ID id);
bool IsXslRootTagId(KERNO_TAG_ID id);

// The tag library manager is built later; until it registers itself no tag has a detail text.
using TagLibraryDetailHook = bool (*)(KERNO_TAG_ID id);
void SetTagLibraryDetailHook(TagLibraryDetailHook hook);
bool HasTagLibraryDetail(KERNO_TAG_ID id, bool acceptTabbedOutline);
bool ShouldTrackOutputItem(KERNO_TAG_ID id, int reasonCode);

inline bool IsZero(std::int64_t value)
{
    return value == 0;
}

void ClearDynamicTagNames();
void ClearDynamicAttrNames();

// Case folding shared by the name maps: ASCII and Latin-1 letters.
inline char16_t FoldNameChar(char16_t c)
{
    if (c >= u'A' && c <= u'Z')
        return static_cast<char16_t>(c + 32);
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7)
        return static_cast<char16_t>(c + 32);
    return c;
}
